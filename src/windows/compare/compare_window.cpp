/*
 * Fills a dialog's table from two settings images and turns that table back into text for the
 * clipboard. The constructor builds and connects the widgets, then calls fill(), which runs again
 * whenever the box is toggled and compares the two stored images anew. copyTable() goes through
 * tableText(), which reads the cells and not the comparison, so a copy follows the sort and the
 * rows on screen.
 */
#include "windows/compare/compare_window.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "settings/parameter_table.h"
#include "settings/settings_comparison.h"

namespace kestrune {

namespace {

// The order must match the header labels in the constructor and the first line of tableText().
// kColumns stays last, because it serves as the column count.
enum Column { kName, kDrive, kFile, kUnit, kColumns };

// A cell that sorts by a key of its own: the values by number, not by their text.
class SortedItem final : public QTableWidgetItem {
 public:
  SortedItem(const QString& text, QVariant key) : QTableWidgetItem(text) {
    setData(Qt::UserRole, std::move(key));
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant a = data(Qt::UserRole), b = other.data(Qt::UserRole);
    // 9.5 sorts before 10 here, while as text "10" would come first. Names and units carry string
    // keys and fall through to the text comparison, which ignores case.
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
      return a.toDouble() < b.toDouble();
    return text().compare(other.text(), Qt::CaseInsensitive) < 0;
  }
};

}  // namespace

QString compareSummaryText(int differing, const QString& fileName) {
  if (differing == 0)
    return QStringLiteral("All %1 settings are the same in the drive's settings in memory and %2.")
        .arg(settingCount())
        .arg(fileName);
  // The file name goes in last, so a "%1" within it is not taken for a placeholder by a later
  // arg().
  return QStringLiteral("%1 of %2 settings differ between the drive's settings in memory and %3.")
      .arg(differing)
      .arg(settingCount())
      .arg(fileName);
}

// Both images are copied into members, so later changes to the caller's images don't reach the
// open window.
CompareWindow::CompareWindow(const SettingsImage& drive, const SettingsImage& file,
                             const QString& fileName, QChar separator, QWidget* parent)
    : QDialog(parent), drive_(drive), file_(file), fileName_(fileName), separator_(separator) {
  setObjectName("compareWindow");
  setWindowTitle(QStringLiteral("Compare with File - %1").arg(fileName));
  summary_ = new QLabel(this);
  summary_->setObjectName("compareSummary");
  summary_->setWordWrap(true);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName("compareTable");
  table_->setHorizontalHeaderLabels({"Parameter", "Drive", "File", "Unit"});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  // The rows come in the download's order until the engineer sorts by a column.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  showAll_ = new QCheckBox("Show all", this);
  showAll_->setObjectName("showAllBox");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
  copy->setObjectName("copyButton");
  connect(copy, &QPushButton::clicked, this, &CompareWindow::copyTable);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  connect(showAll_, &QCheckBox::toggled, this, &CompareWindow::fill);
  auto* copyKey = new QShortcut(QKeySequence::Copy, this);
  connect(copyKey, &QShortcut::activated, this, &CompareWindow::copyTable);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(table_, 1);
  layout->addWidget(showAll_);
  layout->addWidget(buttons);
  resize(720, 420);
  // Must come after the widgets are made: fill() uses the summary, the table and the box.
  fill();
}

void CompareWindow::fill() {
  const auto rows = compareSettings(drive_, file_, showAll_->isChecked());
  // The count comes from a second comparison that leaves out the box's state, since with the box
  // ticked `rows` holds equal settings too.
  summary_->setText(
      compareSummaryText(static_cast<int>(compareSettings(drive_, file_).size()), fileName_));
  // With sorting on, setting a cell in the sorted column could move its row at once, and the next
  // setItem(i, ...) would land in another setting's row.
  table_->setSortingEnabled(false);
  table_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const SettingRow& r = rows[static_cast<size_t>(i)];
    const Parameter& p = parameter(r.index);
    const auto value = [&](float v) {
      // Widened to double because operator< looks for that type; a float key would be compared as
      // text.
      return new SortedItem(settingValueText(p, v, separator_), static_cast<double>(v));
    };
    // The table owns its items and deletes the one a new item replaces, so refilling leaks
    // nothing.
    table_->setItem(i, kName, new SortedItem(settingName(p), settingName(p)));
    table_->setItem(i, kDrive, value(r.first));
    table_->setItem(i, kFile, value(r.second));
    table_->setItem(i, kUnit, new SortedItem(settingUnit(p), settingUnit(p)));
    for (int c = 0; c < kColumns; ++c)
      table_->item(i, c)->setFont(r.differs ? QFont(font().family(), -1, QFont::Bold) : font());
  }
  table_->setSortingEnabled(true);
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
}

QString CompareWindow::tableText() const {
  QStringList lines{"Parameter\tDrive\tFile\tUnit"};
  for (int row = 0; row < table_->rowCount(); ++row) {
    QStringList fields;
    // item() is null for a cell never set; fill() sets all four in each row it makes.
    for (int c = 0; c < kColumns; ++c) fields << table_->item(row, c)->text();
    lines << fields.join('\t');
  }
  return lines.join('\n') + '\n';
}

void CompareWindow::copyTable() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(tableText());
}

}  // namespace kestrune
