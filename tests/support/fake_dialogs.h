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
    if (onMessage) onMessage(m);
    if (m.buttons == MessageButtons::Ok) return Answer::Ok;
    if (answers.empty()) return m.defaultButton;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<QString> openFileName(const QString& filter) override {
    filters.push_back(filter);
    return next(openNames);
  }
  std::optional<QString> saveFileName(const QString& filter) override {
    filters.push_back(filter);
    return next(saveNames);
  }
  std::optional<QColor> chooseColour(const QColor&) override {
    if (colours.empty()) return std::nullopt;
    auto c = colours.front();
    colours.pop_front();
    return c;
  }
  void openUrl(const QString& url) override { urls.push_back(url); }

  std::vector<Message> messages;
  std::deque<Answer> answers;  // for Yes/No questions, in order; empty: the default button
  std::deque<std::optional<QString>> openNames, saveNames;  // nullopt = Cancel
  std::deque<std::optional<QColor>> colours;
  std::vector<QString> filters, urls;
  std::function<void(const Message&)> onMessage;

 private:
  static std::optional<QString> next(std::deque<std::optional<QString>>& q) {
    // Unpacked by hand: copying the optional makes GCC 12 -O2 warn about an uninitialised read.
    if (q.empty() || !q.front().has_value()) {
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
    if (it == ports.end()) return std::nullopt;
    return it->second;
  }
  QString webHost() const override { return host; }
  QString aboutLink(int index) const override { return index == 0 ? link1 : link2; }
  double stepSamplePeriodMs() const override { return samplePeriodMs; }

  std::map<int, QString> ports;
  QString host = "https://www.orvane.example";
  QString link1 = "https://www.orvane.example", link2 = "https://usa.orvane.example";
  double samplePeriodMs = kDefaultStepSamplePeriodMs;
};

}  // namespace kestrune::test
