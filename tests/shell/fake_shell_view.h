/*
 * Stands in for the main window behind the ShellView interface: it records captions, pointers and
 * waiting texts in public fields for a test to compare, and answers questions about commands from
 * what was last set.
 */
#pragma once
// A main window without a window: remembers what the commands asked of it.

#include <map>
#include <vector>

#include "shell/shell_view.h"

namespace kestrune::test {

class FakeShellView final : public ShellView {
 public:
  void setEnabled(Command command, bool enabled) override { enabled_[command] = enabled; }
  // A command that was never set counts as disabled, and looking it up adds no entry.
  bool isEnabled(Command command) const override {
    auto it = enabled_.find(command);
    return it != enabled_.end() && it->second;
  }
  void setCaptionFile(const QString& fileName) override { caption = fileName; }
  void setPointer(Pointer p) override { pointers.push_back(p); }
  void showWaiting(const QString& text) override { waiting.push_back(text); }
  void hideWaiting() override { ++hides; }

  void enableAll() {
    for (Command c : kDriveCommands) enabled_[c] = true;
    enabled_[Command::FileClose] = true;
  }
  // The latest pointer set, or Default before the first.
  Pointer pointer() const { return pointers.empty() ? Pointer::Default : pointers.back(); }

  QString caption;
  std::vector<Pointer> pointers;
  std::vector<QString> waiting;
  int hides = 0;

 private:
  std::map<Command, bool> enabled_;
};

}  // namespace kestrune::test
