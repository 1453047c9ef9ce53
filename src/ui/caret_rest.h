#pragma once
// The text caret stops blinking once the engineer has neither typed nor clicked for a while
// and stays lit, as desktops do: a window left open with the caret in a box then repaints
// nothing. The next key, click or change of focus brings the blink back.

#include <QObject>
#include <QTimer>

namespace kestrune {

class CaretRest final : public QObject {
 public:
  static constexpr int kRestAfterMs = 10000;

  // Watches the whole application's input from now on; the blink is the platform's until it
  // rests.
  explicit CaretRest(int restAfterMs = kRestAfterMs, QObject* parent = nullptr);
  // The platform's blink again.
  ~CaretRest() override;
  CaretRest(const CaretRest&) = delete;
  CaretRest& operator=(const CaretRest&) = delete;

  bool resting() const { return resting_; }
  // The quiet time is over: every caret stays lit without blinking.
  void rest();
  // Falls due once the engineer has been quiet for the rest time.
  const QTimer& quietTimer() const { return quiet_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void wake();

  QTimer quiet_;
  int blinkMs_;  // the platform's flash time: one lit and one dark phase
  bool resting_ = false;
};

}  // namespace kestrune
