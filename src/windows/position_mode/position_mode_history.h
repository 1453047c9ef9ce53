#pragma once
// What the Position Mode window's side list shows of the tuning history: one row per Start of
// the connection, newest first, with its time, the gains that differ between the runs listed
// (Kp1 alone while none does), the move when the runs' moves differ, and the figures of its
// capture: peak and RMS following error, peak current. The run a sweep chose is marked, and
// each row's tooltip names every gain and the move.

#include <QChar>
#include <QStringList>
#include <vector>

#include "state/tuning_history.h"
#include "windows/tuning/history_table.h"

namespace kestrune {

// The names of the gains whose values differ between `runs`, in the order of the window's
// boxes; {"Kp1"} when none differs.
QStringList varyingGains(const std::vector<const TuningRun*>& runs);
// Whether the runs' moves (velocity, acceleration, distance, interval, repeats) differ.
bool movesVary(const std::vector<const TuningRun*>& runs);

std::vector<HistoryColumn> positionHistoryColumns(const TuningHistory& history);
// The Position Mode runs of `history`, newest first; `best` (a run's number, 0 for none) marked.
std::vector<HistoryRow> positionHistoryRows(const TuningHistory& history, int best,
                                            QChar separator = '.');

// "Run 3: Kp1 97, Vp1 3000": a ticked run in the plot's legend, named by the gains that differ
// between the runs of the history.
QString positionRunLabel(const TuningRun& run, const QStringList& gains, QChar separator = '.');
// "300 rpm, 200 r/s², 40000 p, 100 ms, 1×": the move of a run.
QString moveText(const MotionProfile& move, QChar separator = '.');

}  // namespace kestrune
