#pragma once
// File dialogs that open in the folder the engineer used last for that kind of file, and keep
// the folder of every file chosen in the tool's preferences. Everything else goes straight to
// the dialogs underneath.

#include "platform/app_settings.h"
#include "platform/dialogs.h"

namespace kestrune {

class RememberingDialogs final : public Dialogs {
 public:
  RememberingDialogs(Dialogs& dialogs, AppSettings& settings, RecentFolder kind)
      : dialogs_(dialogs), settings_(settings), kind_(kind) {}

  Answer message(const Message& message) override { return dialogs_.message(message); }
  std::optional<QString> openFileName(const QString& filter) override;
  std::optional<QString> saveFileName(const QString& filter) override;
  std::optional<QColor> chooseColour(const QColor& initial) override {
    return dialogs_.chooseColour(initial);
  }
  bool openUrl(const QString& url) override { return dialogs_.openUrl(url); }

 private:
  std::optional<QString> remember(std::optional<QString> path);

  Dialogs& dialogs_;
  AppSettings& settings_;
  RecentFolder kind_;
};

}  // namespace kestrune
