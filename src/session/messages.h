#pragma once
// The program's title and the message every drive window shows when an exchange has failed.

#include "link/drive_link.h"
#include "platform/dialogs.h"

namespace kestrune {

inline constexpr const char* kProgramTitle = "Orvane Kestrune for KD440";
// Asked before an export (a plot, samples, a history) replaces a file of the chosen name.
inline constexpr const char* kExportOverwriteQuestion =
    "The file already exists. Do you want to replace it?";

// `detail`: where and why, shown under the message.
inline Message commFailureMessage(const QString& detail = {}) {
  Message m{kCommFailureText, MessageIcon::Error, kCommFailureTitle};
  m.detail = detail;
  return m;
}
inline void showCommFailure(Dialogs& dialogs, const QString& detail = {}) {
  dialogs.message(commFailureMessage(detail));
}

// The message with the exchange that failed as its detail line, one sentence: "Reading
// register 19 (0x13): no reply after 12 attempts." or "The drive refused register 880
// (0x370): illegal data address (exception 2)." A sequence that gave up on a sound line (a
// capture that never completed) has no fault to tell.
inline Message commFailureMessage(const LinkOutcome& failed) {
  if (failed.ok) return commFailureMessage();
  QString line = linkFaultText(failed, FaultWording::RequestAndFault);
  if (!line.isEmpty()) line[0] = line[0].toUpper();
  return commFailureMessage(line + QLatin1Char('.'));
}
inline void showCommFailure(Dialogs& dialogs, const DriveLink& link) {
  dialogs.message(commFailureMessage(link.lastOutcome()));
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
