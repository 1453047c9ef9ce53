// The read of all settings and a download with its store against kd440-sim on a
// pseudo-terminal at 38400 baud, in real time: wall time against the nominal time of the
// waits the sequences ask for, and the CPU time of this process.
#include <QCoreApplication>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "session/settings_commands.h"

using namespace kestrune;

namespace {

class NoView final : public ShellView {
 public:
  void setEnabled(Command, bool) override {}
  bool isEnabled(Command) const override { return true; }
  void setCaptionFile(const QString&) override {}
  void setPointer(Pointer) override {}
  void showWaiting(const QString&) override {}
  void hideWaiting() override {}
};

// Answers Yes to the confirmation and remembers the last message.
class YesDialogs final : public Dialogs {
 public:
  Answer message(const Message& m) override {
    last = m.text;
    return m.buttons == MessageButtons::YesNo ? Answer::Yes : Answer::Ok;
  }
  std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
  std::optional<QString> saveFileName(const QString&) override { return std::nullopt; }
  std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
  bool openUrl(const QString&) override { return true; }
  QString last;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::SimLine line;
  if (!line.ok()) return 1;
  AppState state(line.port, line.clock);
  state.link.state().DriveAddress = 1;
  state.link.state().BaudFactor = 38;
  NoView view;
  YesDialogs dialogs;
  SettingsCommands commands(state, view, dialogs, QCoreApplication::applicationDirPath());

  bool read = false;
  bench::measure("settings readDrive (44 reads)    ", line.clock,
                 [&] { read = commands.readDrive(); });
  bench::measure("settings download (44 writes+store)", line.clock, [&] { commands.download(); });
  const bool downloaded = dialogs.last == kDownloadSucceededText;
  if (!read || !downloaded)
    std::printf("settings: read %s, download ended with \"%s\"\n", read ? "ok" : "failed",
                qPrintable(dialogs.last));
  return read && downloaded ? 0 : 1;
}
