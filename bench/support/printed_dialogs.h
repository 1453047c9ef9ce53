#pragma once
// Dialogs for benchmarks of the windows: no dialog opens; a message means the measured run
// went wrong, so it is printed and counted instead of shown.

#include <cstdio>

#include "platform/dialogs.h"

namespace kestrune::bench {

class PrintedDialogs final : public Dialogs {
 public:
  Answer message(const Message& m) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
    ++messages;
    return Answer::Ok;
  }
  std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
  std::optional<QString> saveFileName(const QString&) override { return std::nullopt; }
  std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
  bool openUrl(const QString&) override { return true; }
  int messages = 0;
};

}  // namespace kestrune::bench
