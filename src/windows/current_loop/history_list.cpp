/*
 * Shows the Current Loop runs as a table with a tick box on each row, and reports the user's ticks
 * through tickChanged. Each row carries its run number as hidden data in the Time column, which is
 * how a changed row is traced back to its run. Qt sends itemChanged for changes made by code as
 * well as by the user, so filling_ is set while the list alters its own rows and the handler
 * ignores those signals.
 */
#include "windows/current_loop/history_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>

#include "common/numeric_text.h"
#include "windows/current_loop/current_loop_painter.h"

namespace kestrune {

namespace {

// The header's short captions and what each says in full.
struct Heading {
  const char* caption;
  const char* tip;
};
// Each caption over its unit, so that a column is no wider than its numbers.
constexpr Heading kHeadings[] = {
    {"Time", "When the Test ran; tick a row to draw its response under the live one"},
    {"Kp", "Current loop proportional gain"},
    {"Ki", "Current loop integral gain"},
    {"Test\nA", "Test current (A)"},
    {"Rise\nms", "Rise time from 10 % to 90 % of the step (ms)"},
    {"Over\n%", "Overshoot beyond the final value (% of the step)"},
    {"Settle\nms", "Settling time to within 2 % of the final value (ms)"},
};
// The widest text a column usually shows.
constexpr const char* kWidest[] = {"00:00:00", "65535", "32767", "0.5", "00.00", "000.0", "00.00"};
constexpr int kCellPad = 10;
// Beside the time: the tick box and the colour's swatch.
constexpr int kTickRoom = 32;
constexpr int kRunRole = Qt::UserRole;

// Converts a count of samples to milliseconds: 12.5 samples at 0.1 ms give "1.25". A figure that
// could not be found shows as a dash.
QString ms(std::optional<double> samples, double periodMs, QChar sep) {
  return samples ? formatFixed(*samples * periodMs, 2, sep) : QStringLiteral("-");
}

// A small square of the run's colour, beside its tick.
QIcon swatch(const QColor& colour) {
  QPixmap pixmap(10, 10);
  pixmap.fill(colour);
  QPainter p(&pixmap);
  p.setPen(kStepFrameColour);
  // A one-pixel outline reaches one pixel past the given width and height, so 9 by 9 frames the 10
  // by 10 pixmap exactly.
  p.drawRect(0, 0, 9, 9);
  return QIcon(pixmap);
}

}  // namespace

// Returns seven texts in the order of kHeadings on either path; a run without figures says "no
// step" under Rise and leaves the last two blank.
QStringList historyRowTexts(const TuningRun& run, QChar sep) {
  const CurrentLoopRun* test = run.currentLoop();
  QStringList texts{run.time.toString(QStringLiteral("HH:mm:ss")),
                    formatShortest(run.gain("Kp").value_or(0), sep),
                    formatShortest(run.gain("Ki").value_or(0), sep)};
  texts << (test ? formatShortest(test->testCurrentA, sep) : QString());
  // Figures exist only where test does, so test may be dereferenced below the early return.
  const std::optional<StepFigures> f = test ? test->figures : std::nullopt;
  if (!f) return texts << "no step" << QString() << QString();
  return texts << ms(f->riseSamples, test->samplePeriodMs, sep)
               << formatFixed(f->overshootPercent, 1, sep)
               << ms(f->settlingSamples, test->samplePeriodMs, sep);
}

HistoryList::HistoryList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("tuningHistory");
  setColumnCount(Columns);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(10, 10));
  auto* head = new QTreeWidgetItem;
  for (int c = 0; c < Columns; ++c) {
    head->setText(c, kHeadings[c].caption);
    head->setToolTip(c, kHeadings[c].tip);
    head->setTextAlignment(c, c == Time ? Qt::AlignLeft : Qt::AlignRight);
  }
  setHeaderItem(head);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setMinimumSectionSize(24);
  for (int c = 0; c < Columns; ++c) header()->resizeSection(c, columnWidth(c));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  connect(this, &QTreeWidget::itemChanged, this, &HistoryList::itemChanged);
}

// The wider of the sample text and the longest caption line, plus padding. Captions are split at
// the line break because only their widest line counts: a Time text of 50 pixels gives 50 + 10 +
// 32 = 92.
int HistoryList::columnWidth(int column) const {
  const QFontMetrics fm = fontMetrics();
  int text = fm.horizontalAdvance(kWidest[column]);
  for (const QString& line : QString(kHeadings[column].caption).split('\n'))
    text = std::max(text, fm.horizontalAdvance(line));
  return text + kCellPad + (column == Time ? kTickRoom : 0);
}

// Adds the frame and a vertical scroll bar to the columns, so that the bar's appearance does not
// cover the last column.
QSize HistoryList::sizeHint() const {
  int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int c = 0; c < Columns; ++c) width += columnWidth(c);
  return {width, QTreeWidget::sizeHint().height()};
}

// Rebuilds all rows, so row pointers obtained earlier are invalid afterwards. The rows belong to
// the list from their creation, and without filling_ each setCheckState here would be taken for a
// user's tick.
void HistoryList::showRuns(const TuningHistory& history, int best, QChar sep) {
  filling_ = true;
  clear();
  const auto runs = history.runs(TuningTest::CurrentLoop);
  // Walked backwards, so the history's last run is the top row.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const TuningRun& run = **it;
    auto* row = new QTreeWidgetItem(this, historyRowTexts(run, sep));
    row->setData(Time, kRunRole, run.number);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Time, run.ticked ? Qt::Checked : Qt::Unchecked);
    if (run.ticked) row->setIcon(Time, swatch(keptRunColour(run.number)));
    for (int c = Kp; c < Columns; ++c) row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    row->setToolTip(Time, QStringLiteral("Run %1, %2")
                              .arg(run.number)
                              .arg(run.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    if (run.number == best) {
      QFont bold = font();
      bold.setBold(true);
      for (int c = 0; c < Columns; ++c) row->setFont(c, bold);
      row->setToolTip(Time, row->toolTip(Time) + ": the fastest run of the sweep");
    }
  }
  filling_ = false;
}

// Null when the run has no row in the list.
QTreeWidgetItem* HistoryList::rowOf(int run) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (runOf(topLevelItem(i)) == run) return topLevelItem(i);
  return nullptr;
}

// Gives 0 for a null row.
int HistoryList::runOf(const QTreeWidgetItem* row) {
  return row ? row->data(Time, kRunRole).toInt() : 0;
}

// Only the Time column has a tick box. Setting the icon changes that same column, so without
// filling_ this handler would be entered again from within itself.
void HistoryList::itemChanged(QTreeWidgetItem* item, int column) {
  if (filling_ || column != Time) return;
  const bool ticked = item->checkState(Time) == Qt::Checked;
  // The swatch says which colour the run is drawn in; changing it is no tick of its own.
  filling_ = true;
  item->setIcon(Time, ticked ? swatch(keptRunColour(runOf(item))) : QIcon());
  filling_ = false;
  emit tickChanged(runOf(item), ticked);
}

}  // namespace kestrune
