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

}  // namespace kestrune
