#pragma once
// The Current Loop window's side list of its tuning history: one row per Test of the
// connection, newest first, with its time, Kp, Ki, test current, rise, overshoot and settling.
// A tick draws the run faint under the live curve, in the colour the row shows; the fastest run
// of the last sweep is in bold.

#include <QChar>
#include <QTreeWidget>

#include "state/tuning_history.h"

namespace kestrune {

// The texts of one row, in column order.
QStringList historyRowTexts(const TuningRun& run, QChar separator = '.');

class HistoryList final : public QTreeWidget {
  Q_OBJECT
 public:
  enum Column { Time, Kp, Ki, TestCurrent, Rise, Overshoot, Settling, Columns };

  explicit HistoryList(QWidget* parent);

  // Lists the Current Loop runs of `history`; `best` (a run's number, 0 for none) in bold.
  void showRuns(const TuningHistory& history, int best, QChar separator);
  // The row of run `run`, or nullptr.
  QTreeWidgetItem* rowOf(int run) const;
  static int runOf(const QTreeWidgetItem* row);
  QSize sizeHint() const override;

 signals:
  // The engineer ticked or unticked a row.
  void tickChanged(int run, bool ticked);

 private:
  void itemChanged(QTreeWidgetItem* item, int column);
  int columnWidth(int column) const;
  bool filling_ = false;
};

}  // namespace kestrune
