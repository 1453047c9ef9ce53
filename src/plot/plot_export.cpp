#include "plot/plot_export.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QShortcut>

#include "common/numeric_text.h"
#include "platform/remembering_dialogs.h"
#include "session/messages.h"

namespace kestrune {

QString plotTitleLine(const QString& window, const QDateTime& when, int traceTimeMs) {
  return QStringLiteral("%1 - %2 - trace time %3 ms")
      .arg(window, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
      .arg(traceTimeMs);
}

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

QString csvField(QString text) {
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n')) return text;
  return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

}  // namespace

QString samplesCsv(const std::vector<ExportColumn>& columns) {
  QStringList header;
  size_t rows = 0;
  for (const ExportColumn& c : columns) {
    header << csvField(c.unit.isEmpty() ? c.name : QStringLiteral("%1 (%2)").arg(c.name, c.unit));
    rows = std::max(rows, c.values.size());
  }
  QString out = header.join(',') + '\n';
  for (size_t i = 0; i < rows; ++i) {
    QStringList fields;
    for (const ExportColumn& c : columns)
      fields << (i < c.values.size() ? formatFixed(c.values[i], c.decimals, '.') : QString());
    out += fields.join(',') + '\n';
  }
  return out;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QString exportFailedText(const QString& path) {
  return QStringLiteral("Could not write \"%1\".").arg(QDir::toNativeSeparators(path));
}

PlotExporter::PlotExporter(QWidget* plot, Dialogs& dialogs, std::function<PlotSnapshot()> snapshot,
                           QWidget* menuHost)
    : QObject(plot),
      plot_(plot),
      menuHost_(menuHost ? menuHost : plot),
      dialogs_(dialogs),
      snapshot_(std::move(snapshot)) {
  menuHost_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(menuHost_, &QWidget::customContextMenuRequested, this, &PlotExporter::showMenu);
}

PlotExporter::~PlotExporter() = default;

void PlotExporter::rememberFoldersIn(AppSettings& settings) {
  remembering_ = std::make_unique<RememberingDialogs>(dialogs_, settings, RecentFolder::PlotExport);
}

Dialogs& PlotExporter::fileDialogs() const {
  return remembering_ ? *remembering_ : dialogs_;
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
  QAction* chosen = menu.exec(menuHost_->mapToGlobal(at));
  if (chosen == png)
    savePlotPng();
  else if (chosen == csv)
    saveSamplesCsv();
  else if (chosen == copy)
    copyPlot();
}

QImage PlotExporter::image() const {
  const PlotSnapshot shot = snapshot_();
  const QPalette palette = plot_->palette();
  return titledPlotImage(plot_->grab().toImage(),
                         plotTitleLine(shot.window, now(), shot.traceTimeMs), plot_->font(),
                         palette.color(QPalette::Window), palette.color(QPalette::WindowText));
}

std::optional<QString> PlotExporter::askTarget(const QString& filter, const QString& suffix) {
  std::optional<QString> path = fileDialogs().saveFileName(filter);
  if (!path || path->isEmpty()) return std::nullopt;
  if (QFileInfo(*path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) *path += '.' + suffix;
  if (QFileInfo::exists(*path)) {
    const Message question{kExportOverwriteQuestion, MessageIcon::Warning, kProgramTitle,
                           MessageButtons::YesNo, Answer::No};
    if (dialogs_.message(question) != Answer::Yes) return std::nullopt;
  }
  return path;
}

bool PlotExporter::write(const QString& path, const QByteArray& bytes) {
  if (writeWholeFile(path, bytes)) return true;
  dialogs_.message({exportFailedText(path), MessageIcon::Error, kProgramTitle});
  return false;
}

bool PlotExporter::savePlotPng() {
  const auto path = askTarget(kPngFilter, "png");
  if (!path) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image().save(&buffer, "PNG")) {
    dialogs_.message({exportFailedText(*path), MessageIcon::Error, kProgramTitle});
    return false;
  }
  return write(*path, bytes);
}

bool PlotExporter::saveSamplesCsv() {
  const PlotSnapshot shot = snapshot_();
  if (shot.columns.empty()) return false;
  const auto path = askTarget(kCsvFilter, "csv");
  if (!path) return false;
  return write(*path, samplesCsv(shot.columns).toUtf8());
}

void PlotExporter::copyPlot() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image());
}

}  // namespace kestrune
