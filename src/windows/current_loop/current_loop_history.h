#pragma once
// What the Current Loop's side list shows of the tuning history: one row per Test of the
// connection, newest first, with its time, Kp, Ki, test current, rise, overshoot and settling;
// the fastest run of the last sweep marked.

#include <QChar>
#include <vector>

#include "state/tuning_history.h"
#include "windows/tuning/history_table.h"

namespace kestrune {

// The list's columns, in order.
struct CurrentLoopColumn {
  enum : int { Time, Kp, Ki, TestCurrent, Rise, Overshoot, Settling, Columns };
};

std::vector<HistoryColumn> currentLoopHistoryColumns();
// The texts of one row, in column order.
QStringList historyRowTexts(const TuningRun& run, QChar separator = '.');
// The Current Loop runs of `history`, newest first; `best` (a run's number, 0 for none) marked.
std::vector<HistoryRow> currentLoopHistoryRows(const TuningHistory& history, int best,
                                               QChar separator = '.');

}  // namespace kestrune
