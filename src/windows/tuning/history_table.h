#pragma once
// What a tuning window's history list shows, without the list: its columns and its rows, built
// by each window's core from the tuning history and shown by the shared HistoryList.

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrune {

struct HistoryColumn {
  QString caption;  // the header, a short name over its unit: "Rise\nms"
  QString tip;      // what the column says in full
  QString widest;   // the widest text the column usually shows, for its width
};

struct HistoryRow {
  int run = 0;        // the history's number of the run
  QStringList texts;  // in column order; the first is the time of the run
  QString tip;        // of the time cell
  bool ticked = false;
  bool best = false;  // the run a sweep chose: shown in bold
};

}  // namespace kestrune
