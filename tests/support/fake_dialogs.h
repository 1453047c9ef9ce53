/*
 * Answers dialogs and preferences from plain members, so a test runs with no user and no stored
 * settings. The test fills the queues first; a question takes its answer from the front, and an
 * empty queue falls back to the default button or a cancel. Preferences live in public members, so
 * a value the tested code saves can be read back or preset directly.
 */
#pragma once
// Scripted dialog answers; every message is recorded so a test can check text, icon and title.

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/app_settings.h"
#include "platform/dialogs.h"

namespace kestrune::test {

class FakeDialogs final : public Dialogs {
 public:
  Answer message(const Message& m) override {
    messages.push_back(m);
    // Runs after the message is recorded and before the answer is chosen, so the callback can
    // still queue the answer to this very message.
    if (onMessage) onMessage(m);
    // A message with just an Ok button takes nothing from the queue, so answers need scripting
    // only for messages that offer a choice.
    if (m.buttons == MessageButtons::Ok) return Answer::Ok;
    if (answers.empty()) return m.defaultButton;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<QString> openFileName(const QString& filter) override {
    return openFileNameIn(filter, QString());
  }
  std::optional<QString> saveFileName(const QString& filter) override {
    return saveFileNameIn(filter, QString());
  }
  std::optional<QString> openFileNameIn(const QString& filter, const QString& folder) override {
    // Pushed together with the folder, so filters[i] and folders[i] describe the same call. Open
    // and save dialogs share both lists, in call order.
    filters.push_back(filter);
    folders.push_back(folder);
    return next(openNames);
  }
  std::optional<QString> saveFileNameIn(const QString& filter, const QString& folder) override {
    filters.push_back(filter);
    folders.push_back(folder);
    return next(saveNames);
  }
  std::optional<QColor> chooseColour(const QColor&) override {
    if (colours.empty()) return std::nullopt;
    auto c = colours.front();
    colours.pop_front();
    return c;
  }
  bool openUrl(const QString& url) override {
    urls.push_back(url);
    return browserStarts;
  }

  std::vector<Message> messages;
  std::deque<Answer> answers;  // for Yes/No questions, in order; empty: the default button
  std::deque<std::optional<QString>> openNames, saveNames;  // nullopt = Cancel
  std::deque<std::optional<QColor>> colours;
  std::vector<QString> filters, urls;
  bool browserStarts = true;     // what openUrl answers
  std::vector<QString> folders;  // the folder each file dialog opened in, empty for none
  std::function<void(const Message&)> onMessage;

 private:
  static std::optional<QString> next(std::deque<std::optional<QString>>& q) {
    // Unpacked by hand: copying the optional makes GCC 12 -O2 warn about an uninitialised read.
    if (q.empty() || !q.front().has_value()) {
      // A queued nullopt is used up as one cancel. With {nullopt, "a"} queued, the calls give
      // cancel, "a", then cancel from then on.
      if (!q.empty()) q.pop_front();
      return std::nullopt;
    }
    QString value = *q.front();
    q.pop_front();
    return value;
  }
};

class FakeAppSettings final : public AppSettings {
 public:
  std::optional<QString> portPath(int n) const override {
    auto it = ports.find(n);
    // A port without an entry gives nullopt, which differs from an entry holding an empty path.
    if (it == ports.end()) return std::nullopt;
    return it->second;
  }
  QString webHost() const override { return host; }
  QString aboutLink(int index) const override { return index == 0 ? link1 : link2; }
  double stepSamplePeriodMs() const override { return samplePeriodMs; }
  std::optional<int> lastPort() const override { return rememberedPort; }
  void setLastPort(int n) override { rememberedPort = n; }
  QString recentFolder(RecentFolder kind) const override {
    auto it = folders.find(kind);
    // Looked up with find, because operator[] would insert an entry and cannot be used in a const
    // method.
    return it == folders.end() ? QString() : it->second;
  }
  void setRecentFolder(RecentFolder kind, const QString& folder) override {
    folders[kind] = folder;
  }

  std::map<int, QString> ports;
  std::optional<int> rememberedPort;
  std::map<RecentFolder, QString> folders;
  QString host = "https://www.orvane.example";
  QString link1 = "https://www.orvane.example", link2 = "https://usa.orvane.example";
  double samplePeriodMs = kDefaultStepSamplePeriodMs;
};

}  // namespace kestrune::test
