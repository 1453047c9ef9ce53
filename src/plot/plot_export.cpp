#include "plot/plot_export.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <algorithm>

#include "common/numeric_text.h"
#include "session/messages.h"
#include "traces/export_file_name.h"

namespace kestrune {

QString plotTitleLine(const QString& window, const QDateTime& when, int traceTimeMs) {
  return QStringLiteral("%1 - %2 - trace time %3 ms")
      .arg(window, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
      .arg(traceTimeMs);
}

// The picture is widened to fit the title, so a narrow plot gets background at its right. With a
// ratio of 2, an 800 by 600 pixel plot is 400 by 300 logical; a font height of 16 gives a band of
// 24, and a short title leaves the output at 800 by 648 pixels.
QImage titledPlotImage(const QImage& plot, const QString& title, const QFont& font,
                       const QColor& background, const QColor& text) {
  // The grab carries the screen's scaling; the title is drawn at the same scale.
  const qreal ratio = plot.devicePixelRatio();
  const QFontMetrics fm(font);
  const int band = fm.height() + 8;
  const QSize logical(qRound(plot.width() / ratio), qRound(plot.height() / ratio));
  const int width = std::max(logical.width(), fm.horizontalAdvance(title) + 16);
  QImage out(QSize(qRound(width * ratio), qRound((logical.height() + band) * ratio)),
             QImage::Format_RGB32);
  out.setDevicePixelRatio(ratio);
  out.fill(background);
  QPainter p(&out);
  p.setFont(font);
  p.setPen(text);
  p.drawText(QRect(8, 0, width - 16, band), Qt::AlignLeft | Qt::AlignVCenter, title);
  p.drawImage(QPointF(0, band), plot);
  p.end();
  return out;
}

namespace {

constexpr int kPad = 8;

void drawLine(QPainter& p, const QFontMetrics& fm, int y, int width, const QString& line) {
  p.drawText(QRect(kPad, y, width - 2 * kPad, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(line, Qt::ElideRight, width - 2 * kPad));
}

void drawLegend(QPainter& p, const QFontMetrics& fm, int y, int width,
                const std::vector<std::pair<QString, QColor>>& legend, const QColor& text) {
  int x = kPad;
  const int square = fm.height() - 4;
  for (const auto& [name, colour] : legend) {
    const int w = square + 4 + fm.horizontalAdvance(name) + 2 * kPad;
    // The first entry that does not fit ends the legend, even if a later one is shorter. With a
    // font height of 16 and names 40 wide, w is 12 + 4 + 40 + 16 = 72; in a width of 200 the
    // entries start at 8 and 80, and a third would end at 224 and is left out.
    if (x + w > width) break;
    p.fillRect(QRect(x, y + 2, square, square), colour);
    p.setPen(text);
    p.drawText(QPoint(x + square + 4, y + fm.ascent()), name);
    x += w;
  }
}

}  // namespace

QImage reportPlotImage(const QImage& plot, const PlotSnapshot& shot, const QString& title,
                       const QFont& font, const QColor& background, const QColor& text) {
  const qreal ratio = plot.devicePixelRatio();
  const QFontMetrics fm(font);
  const int line = fm.height() + 4;
  const QSize logical(qRound(plot.width() / ratio), qRound(plot.height() / ratio));
  // The legend takes a line only when there is one. With a font height of 16, a legend and two
  // footers, line is 20 and below is 60; a plot 300 high then gives 20 + 300 + 60 + 4 = 384
  // logical pixels.
  const int below = (shot.legend.empty() ? 0 : line) + line * int(shot.footer.size());
  const int height = line + logical.height() + below + (below ? 4 : 0);
  QImage out(QSize(plot.width(), qRound(height * ratio)), QImage::Format_RGB32);
  out.setDevicePixelRatio(ratio);
  out.fill(background);
  QPainter p(&out);
  p.setFont(font);
  p.setPen(text);
  drawLine(p, fm, 2, logical.width(), title);
  p.drawImage(QPointF(0, line), plot);
  int y = line + logical.height() + 2;
  if (!shot.legend.empty()) {
    drawLegend(p, fm, y, logical.width(), shot.legend, text);
    y += line;
  }
  p.setPen(text);
  for (const QString& footer : shot.footer) {
    drawLine(p, fm, y, logical.width(), footer);
    y += line;
  }
  p.end();
  return out;
}

QString samplesTabText(const std::vector<ExportColumn>& columns) {
  // The CSV's fields are plain names and numbers with '.' for the decimals, never quoted, so
  // the separator can be swapped.
  return samplesCsv(columns).replace(',', '\t');
}

PlotExporter::PlotExporter(QWidget* plot, Dialogs& dialogs, std::function<PlotSnapshot()> snapshot,
                           QWidget* menuHost)
    : QObject(plot),
      plot_(plot),
      menuHost_(menuHost ? menuHost : plot),
      files_(dialogs),
      snapshot_(std::move(snapshot)) {
  menuHost_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(menuHost_, &QWidget::customContextMenuRequested, this, &PlotExporter::showMenu);
}

PlotExporter::~PlotExporter() = default;

void PlotExporter::rememberFoldersIn(AppSettings& settings) {
  files_.rememberFoldersIn(settings);
}

void PlotExporter::addCopyShortcut(QWidget* window) {
  auto* copy = new QShortcut(QKeySequence::Copy, window);
  copy->setObjectName("copyPlotShortcut");
  connect(copy, &QShortcut::activated, this, &PlotExporter::copyPlot);
}

void PlotExporter::showMenu(const QPoint& at) {
  QMenu menu(menuHost_);
  menu.setObjectName("plotExportMenu");
  QAction* png = menu.addAction("Save Plot as PNG...");
  png->setObjectName("savePlotPng");
  QAction* csv = menu.addAction("Save Samples as CSV...");
  csv->setObjectName("saveSamplesCsv");
  csv->setEnabled(!snapshot_().columns.empty());
  menu.addSeparator();
  QAction* copy = menu.addAction("Copy Plot");
  copy->setObjectName("copyPlot");
  copy->setShortcut(QKeySequence::Copy);
  if (!commands_.empty()) menu.addSeparator();
  std::vector<std::pair<QAction*, const MenuCommand*>> extra;
  for (const MenuCommand& c : commands_) {
    QAction* action = menu.addAction(c.text);
    action->setObjectName(c.name);
    action->setEnabled(!c.enabled || c.enabled());
    // Points into commands_, so the list must not grow while the menu is open.
    extra.emplace_back(action, &c);
  }
  // Blocks until the menu closes and gives null when it is dismissed, which matches none of the
  // actions below.
  QAction* chosen = menu.exec(menuHost_->mapToGlobal(at));
  for (const auto& [action, command] : extra)
    if (chosen == action) command->run();
  if (chosen == png)
    savePlotPng();
  else if (chosen == csv)
    saveSamplesCsv();
  else if (chosen == copy)
    copyPlot();
}

void PlotExporter::addMenuCommand(const QString& text, const QString& name,
                                  std::function<void()> run, std::function<bool()> enabled) {
  commands_.push_back({text, name, std::move(run), std::move(enabled)});
}

// Call this after makeExportButton: the entry in the button's menu is made here, while a command
// added earlier is only kept for the context menu.
void PlotExporter::addExportCommand(const QString& text, const QString& name,
                                    std::function<void()> run, std::function<bool()> enabled) {
  commands_.push_back({text, name, std::move(run), std::move(enabled), true});
  if (!exportMenu_) return;
  // The new command is already in the list, so a count of 1 means it is the first export command
  // and needs the separator.
  if (std::count_if(commands_.begin(), commands_.end(),
                    [](const MenuCommand& c) { return c.inExportButton; }) == 1)
    exportMenu_->addSeparator();
  QAction* action = exportMenu_->addAction(text);
  action->setObjectName(name);
  const MenuCommand& c = commands_.back();
  // The lambdas hold copies of run and enabled, because c refers into commands_ and dangles once a
  // later push_back moves the elements.
  connect(action, &QAction::triggered, this, [run = c.run] { run(); });
  connect(exportMenu_, &QMenu::aboutToShow, this,
          [action, enabled = c.enabled] { action->setEnabled(!enabled || enabled()); });
}

QImage PlotExporter::image() const {
  const PlotSnapshot shot = snapshot_();
  const QPalette palette = plot_->palette();
  // Twice the size on screen, so the picture stays sharp in a report.
  QImage plot(plot_->size() * 2, QImage::Format_RGB32);
  // A plot of 400 by 300 has 800 by 600 pixels here, and the ratio lets render still lay it out as
  // 400 by 300.
  plot.setDevicePixelRatio(2);
  plot.fill(palette.color(QPalette::Window));
  // The Export button stays out of the picture.
  QWidget* button = plot_->findChild<QWidget*>("exportButton");
  // Only a visible button is hidden and shown again, so one that was already hidden stays so. A
  // button placed outside the plot is not found and needs no hiding.
  const bool buttonShown = button && button->isVisible();
  if (buttonShown) button->hide();
  plot_->render(&plot);
  if (buttonShown) button->show();
  return reportPlotImage(plot, shot, plotTitleLine(shot.window, now(), shot.traceTimeMs),
                         plot_->font(), palette.color(QPalette::Window),
                         palette.color(QPalette::WindowText));
}

QToolButton* PlotExporter::makeExportButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName("exportButton");
  button->setText("Export");
  button->setPopupMode(QToolButton::InstantPopup);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  auto* menu = new QMenu(button);
  menu->setObjectName("exportMenu");
  menu->addAction("Save Plot as PNG...", this, &PlotExporter::savePlotPng)
      ->setObjectName("exportPng");
  QAction* csv = menu->addAction("Save Samples as CSV...", this, &PlotExporter::saveSamplesCsv);
  csv->setObjectName("exportCsv");
  menu->addAction("Copy", this, &PlotExporter::copyPlot)->setObjectName("exportCopy");
  connect(menu, &QMenu::aboutToShow, this,
          [this, csv] { csv->setEnabled(!snapshot_().columns.empty()); });
  button->setMenu(menu);
  exportMenu_ = menu;
  return button;
}

bool PlotExporter::savePlotPng() {
  return files_.savePng(exportFileName(snapshot_().window, now(), {}, "png"),
                        [this] { return image(); });
}

bool PlotExporter::saveSamplesCsv() {
  const PlotSnapshot shot = snapshot_();
  if (shot.columns.empty()) return false;
  return files_.saveCsv(exportFileName(shot.window, now(), {}, "csv"), samplesCsv(shot.columns));
}

bool PlotExporter::saveCsv(const QString& proposedName, const QString& text) {
  return files_.saveCsv(proposedName, text);
}

void PlotExporter::copyPlot() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  auto* data = new QMimeData;
  data->setImageData(image());
  const PlotSnapshot shot = snapshot_();
  if (!shot.columns.empty()) data->setText(samplesTabText(shot.columns));
  // The clipboard takes ownership of data and deletes it.
  clipboard->setMimeData(data);
}

}  // namespace kestrune
