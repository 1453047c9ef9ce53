#pragma once
// The program's title and the message every drive window shows when an exchange has failed.

#include "link/drive_link.h"
#include "platform/dialogs.h"

namespace kestrune {

inline constexpr const char* kProgramTitle = "Orvane Kestrune for KD440";

inline Message commFailureMessage() {
  return {kCommFailureText, MessageIcon::Error, kCommFailureTitle};
}
inline void showCommFailure(Dialogs& dialogs) {
  dialogs.message(commFailureMessage());
}

}  // namespace kestrune
