/*
 * Fills a tree widget with history rows and reports a change of a row's tick as tickChanged.
 * showRows empties the list, lays out the columns if needed and builds every row again, storing
 * the run number in the row so that it can be found whatever the order. Qt signals the code's own
 * edits of an item just as it does the user's, so filling_ is held true around them and
 * itemChanged then returns without reporting.
 */
#include "windows/tuning/history_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>

namespace kestrune {

namespace {

constexpr int kCellPad = 10;
// Beside the time: the tick box and the colour's swatch.
constexpr int kTickRoom = 32;
constexpr int kRunRole = Qt::UserRole;

// The form of std::equal with both ends also compares lengths, so a list that merely begins like
// the other counts as different.
bool sameColumns(const std::vector<HistoryColumn>& a, const std::vector<HistoryColumn>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const HistoryColumn& x, const HistoryColumn& y) {
                      return x.caption == y.caption && x.tip == y.tip && x.widest == y.widest;
                    });
}

}  // namespace

HistoryList::HistoryList(QWidget* parent, std::function<QColor(int)> colourOfRun,
                         QColor swatchFrame)
    : QTreeWidget(parent), colourOfRun_(std::move(colourOfRun)), swatchFrame_(swatchFrame) {
  setObjectName("tuningHistory");
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(10, 10));
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setMinimumSectionSize(24);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  // The signal is named through QTreeWidget because this class has a method of the same name.
  connect(this, &QTreeWidget::itemChanged, this, &HistoryList::itemChanged);
}

// A small square of the run's colour, beside its tick.
QIcon HistoryList::swatch(int run) const {
  QPixmap pixmap(10, 10);
  pixmap.fill(colourOfRun_(run));
  QPainter p(&pixmap);
  p.setPen(swatchFrame_);
  // A one-pixel outline reaches one pixel beyond the given size, so 9 covers pixels 0 to 9 of the
  // 10.
  p.drawRect(0, 0, 9, 9);
  return QIcon(pixmap);
}

// Takes the widest of the sample text and each caption line, measured apart because the header
// breaks at the newline. A text 60 pixels wide gives 60 + 10 = 70, or 102 in the time column.
// Reads columns_, which must already hold the new columns.
int HistoryList::columnWidth(int column) const {
  const QFontMetrics fm = fontMetrics();
  const HistoryColumn& c = columns_[size_t(column)];
  // The time as wide as the bold row of a sweep's chosen run needs: it is the column cut first.
  QFont bold = font();
  bold.setBold(true);
  int text = (column == Time ? QFontMetrics(bold) : fm).horizontalAdvance(c.widest);
  for (const QString& line : c.caption.split('\n'))
    text = std::max(text, fm.horizontalAdvance(line));
  return text + kCellPad + (column == Time ? kTickRoom : 0);
}

QSize HistoryList::sizeHint() const {
  // Room for the scroll bar is always counted, so its appearance does not cut into the columns.
  int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int c = 0; c < int(columns_.size()); ++c) width += columnWidth(c);
  return {width, QTreeWidget::sizeHint().height()};
}

void HistoryList::setColumns(const std::vector<HistoryColumn>& columns) {
  // Returning here keeps widths the user has dragged. The count is compared too, since a new tree
  // widget has one column while columns_ is still empty.
  if (sameColumns(columns, columns_) && columnCount() == int(columns.size())) return;
  columns_ = columns;
  setColumnCount(int(columns_.size()));
  // Each caption over its unit, so that a column is no wider than its numbers.
  auto* head = new QTreeWidgetItem;
  for (int c = 0; c < int(columns_.size()); ++c) {
    head->setText(c, columns_[size_t(c)].caption);
    head->setToolTip(c, columns_[size_t(c)].tip);
    head->setTextAlignment(c, c == Time ? Qt::AlignLeft : Qt::AlignRight);
  }
  setHeaderItem(head);
  for (int c = 0; c < int(columns_.size()); ++c) header()->resizeSection(c, columnWidth(c));
  // sizeHint adds up the column widths, so the layout must ask for it again.
  updateGeometry();
}

void HistoryList::showRows(const std::vector<HistoryColumn>& columns,
                           const std::vector<HistoryRow>& rows) {
  // Each row belongs to the tree from its construction, so setting its data, tick or icon below
  // signals itemChanged.
  filling_ = true;
  clear();
  setColumns(columns);
  for (const HistoryRow& r : rows) {
    auto* row = new QTreeWidgetItem(this, r.texts);
    row->setData(Time, kRunRole, r.run);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Time, r.ticked ? Qt::Checked : Qt::Unchecked);
    if (r.ticked) row->setIcon(Time, swatch(r.run));
    for (int c = Time + 1; c < columnCount(); ++c)
      row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    row->setToolTip(Time, r.tip);
    if (r.best) {
      QFont bold = font();
      bold.setBold(true);
      for (int c = 0; c < columnCount(); ++c) row->setFont(c, bold);
    }
  }
  filling_ = false;
}

QTreeWidgetItem* HistoryList::rowOf(int run) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (runOf(topLevelItem(i)) == run) return topLevelItem(i);
  return nullptr;
}

// A null row gives 0, as does a row without a stored number.
int HistoryList::runOf(const QTreeWidgetItem* row) {
  return row ? row->data(Time, kRunRole).toInt() : 0;
}

void HistoryList::itemChanged(QTreeWidgetItem* item, int column) {
  if (filling_ || column != Time) return;
  const bool ticked = item->checkState(Time) == Qt::Checked;
  // The swatch says which colour the run is drawn in; changing it is no tick of its own.
  filling_ = true;
  item->setIcon(Time, ticked ? swatch(runOf(item)) : QIcon());
  filling_ = false;
  // Comes last because a listener may call showRows, which deletes the item.
  emit tickChanged(runOf(item), ticked);
}

}  // namespace kestrune
