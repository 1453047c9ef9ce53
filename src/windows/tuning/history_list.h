#pragma once
// The side list of a tuning window's history: one row per run of the connection, newest first,
// the columns its window chooses. A tick draws the run faint under the live curves, in the
// colour its row shows beside the tick; the run a sweep chose is in bold.

#include <QColor>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "windows/tuning/history_table.h"

namespace kestrune {

class HistoryList final : public QTreeWidget {
  Q_OBJECT
 public:
  // The column of the time and the tick: always the first.
  static constexpr int Time = 0;

  // `colourOfRun` gives the colour a ticked run is drawn in; `swatchFrame` edges its swatch.
  HistoryList(QWidget* parent, std::function<QColor(int run)> colourOfRun, QColor swatchFrame);

  // Shows `rows` in the order given under `columns`; the columns are laid out anew only when
  // they changed.
  void showRows(const std::vector<HistoryColumn>& columns, const std::vector<HistoryRow>& rows);
  // The row of run `run`, or nullptr.
  QTreeWidgetItem* rowOf(int run) const;
  static int runOf(const QTreeWidgetItem* row);
  QSize sizeHint() const override;

 signals:
  // The engineer ticked or unticked a row.
  void tickChanged(int run, bool ticked);

 private:
  void setColumns(const std::vector<HistoryColumn>& columns);
  void itemChanged(QTreeWidgetItem* item, int column);
  int columnWidth(int column) const;
  QIcon swatch(int run) const;

  std::function<QColor(int)> colourOfRun_;
  QColor swatchFrame_;
  std::vector<HistoryColumn> columns_;
  bool filling_ = false;
};

}  // namespace kestrune
