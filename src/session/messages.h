#pragma once
// The program's title and the message every drive window shows when an exchange has failed.

#include "link/drive_link.h"
#include "platform/dialogs.h"

namespace kestrune {

inline constexpr const char* kProgramTitle = "Orvane Kestrune for KD440";

// `detail`: where and why, shown under the message.
inline Message commFailureMessage(const QString& detail = {}) {
  Message m{kCommFailureText, MessageIcon::Error, kCommFailureTitle};
  m.detail = detail;
  return m;
}
inline void showCommFailure(Dialogs& dialogs, const QString& detail = {}) {
  dialogs.message(commFailureMessage(detail));
}

inline constexpr const char* kNoBrowserText =
    "No web browser could be started. The page is at this address; copy it into a browser:";

// Shows a web page (a manual, the maker's site); when the desktop has no browser to start, the
// engineer gets the address to copy instead of nothing at all.
inline void openWebAddress(Dialogs& dialogs, const QString& url) {
  if (dialogs.openUrl(url)) return;
  Message m{kNoBrowserText, MessageIcon::Information, kProgramTitle};
  m.detail = url;
  dialogs.message(m);
}

}  // namespace kestrune
