#pragma once
// A main window without a window: remembers what the commands asked of it.

#include <map>
#include <utility>
#include <vector>

#include "session/shell_view.h"

namespace kestrune::test {

class FakeShellView final : public ShellView {
 public:
  void setEnabled(Command command, bool on) override { enabled[command] = on; }
  bool isEnabled(Command command) const override {
    auto it = enabled.find(command);
    return it != enabled.end() && it->second;
  }
  void setCaptionFile(const QString& fileName) override { captions.push_back(fileName); }
  void setPointer(Pointer p) override { pointers.push_back(p); }
  void showWaiting(const QString& text) override {
    waitingTexts.push_back(text);
    waiting = true;
  }
  void hideWaiting() override {
    waiting = false;
    ++hides;
  }
  void showWaitingProgress(int done, int total) override {
    if (waiting) progress.emplace_back(done, total);
  }

  void enableAll() {
    for (Command c : kDriveCommands) enabled[c] = true;
    enabled[Command::FileClose] = true;
  }
  Pointer pointer() const { return pointers.empty() ? Pointer::Default : pointers.back(); }

  std::map<Command, bool> enabled;
  std::vector<QString> captions;  // every caption change, in order
  std::vector<Pointer> pointers;  // every pointer change, in order
  std::vector<QString> waitingTexts;
  bool waiting = false;  // the Process in Progress window is up
  int hides = 0;
  std::vector<std::pair<int, int>> progress;  // each count shown while waiting, in order
};

}  // namespace kestrune::test
