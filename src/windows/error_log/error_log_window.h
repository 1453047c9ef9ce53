#pragma once
// The Error Log (Form4): the drive's ten-entry fault history as a table of lamps, ten fault
// kinds down by ten entries across, the newest entry's red lamps blinking; it erases the
// history on request.

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>

#include "settings/fault_history.h"
#include "ui/tool_dialog.h"
#include "windows/error_log/error_log_lamps.h"

namespace kestrune {

// One lamp of the table (Shape1(n)): a circle with a black border, its fill masked with the
// window's background.
class LampShape final : public QWidget {
  Q_OBJECT
 public:
  explicit LampShape(QWidget* parent);
  void setLamp(Lamp lamp);
  Lamp lamp() const { return lamp_; }
  // The colour the lamp shows: its fill ANDed with the background.
  QColor shownColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Lamp lamp_ = Lamp::Green;
};

class ErrorLogWindow final : public ToolDialog {
  Q_OBJECT
 public:
  ErrorLogWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);

  LampShape* lampShape(int entry, int bit) const {
    return lamps_[static_cast<size_t>(lampIndex(entry, bit))];
  }
  // After a good read and until a read fails or the window closes, a blink pass runs on every
  // tick of the blink timer (Timer1).
  bool blinking() const { return blinking_; }
  // The history as last read, for Copy and Save As; nullopt before a good read.
  const std::optional<FaultHistory>& history() const { return history_; }

  // Copy: the ten entries as text, one line each with the names of its faults.
  void copyHistory();
  // Save As...: the ten entries as CSV, in a file the engineer chooses.
  void saveHistory();

 public slots:
  // The blink timer (Timer1): one pass over entry 0's red lamps.
  void onBlinkTick();

 protected:
  // Reads the history and paints it, then starts blinking.
  void opening() override;
  bool mayClose() override;
  void closing() override;

 private:
  void buildControls();
  // Reads the ten entries and colours the lamps; after five failed attempts the message, no
  // blinking, the lamps as they were.
  void readAndPaint();
  void eraseClicked(FaultErase what);

  std::array<LampShape*, kLampCount> lamps_{};
  Lamps colours_ = allGreenLamps();
  QPushButton* eraseCurrentButton_ = nullptr;
  QPushButton* eraseAllButton_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  std::optional<FaultHistory> history_;
  QTimer* blinkTimer_ = nullptr;
  BlinkPass blinkPass_;
  bool blinking_ = false;
  // The read or an erase is talking to the drive: a click meanwhile starts nothing.
  bool exchangeRunning_ = false;
};

}  // namespace kestrune
