#pragma once
// Exporting the plot a window shows: the picture as PNG with a title line (window, date, trace
// time) or on the clipboard, and the samples behind it as CSV in engineering units. A window
// hands over its plot widget and a function that describes what is shown; the exporter adds
// the context menu on the plot and Ctrl+C, which take no room among the window's controls.

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app_settings.h"
#include "platform/dialogs.h"

namespace kestrune {

// One CSV column: "Current (A)" in the header, then the values with `decimals` decimals.
struct ExportColumn {
  QString name;
  QString unit;
  int decimals = 3;
  std::vector<double> values;
};

// What the window shows at the moment of the export.
struct PlotSnapshot {
  QString window;                     // "Scope"
  int traceTimeMs = 0;                // length of the shown trace
  std::vector<ExportColumn> columns;  // empty while there are no samples to save
};

// "Scope - 2026-12-18 16:22:05 - trace time 2000 ms"
QString plotTitleLine(const QString& window, const QDateTime& when, int traceTimeMs);
// The plot's picture under a title line, on the window's background.
QImage titledPlotImage(const QImage& plot, const QString& title, const QFont& font,
                       const QColor& background, const QColor& text);
// A header line, then one line per sample; '.' as decimal point and ',' between fields
// whatever the locale, so that every spreadsheet reads it the same. A shorter column leaves
// its fields empty.
QString samplesCsv(const std::vector<ExportColumn>& columns);
// Writes through a temporary file renamed into place: never a half-written file.
bool writeWholeFile(const QString& path, const QByteArray& bytes);

inline constexpr const char* kPngFilter = "PNG image (*.png)";
inline constexpr const char* kCsvFilter = "CSV file (*.csv)";
inline constexpr const char* kExportOverwriteQuestion =
    "The file already exists. Do you want to replace it?";
// "Could not write "<path>"."
QString exportFailedText(const QString& path);

class PlotExporter final : public QObject {
  Q_OBJECT
 public:
  // `plot` is grabbed as the picture and gets the context menu, unless `menuHost` takes it (a
  // plot whose right button is already taken, as the Current Loop's unzoom); `dialogs` asks for
  // file names and shows messages.
  PlotExporter(QWidget* plot, Dialogs& dialogs, std::function<PlotSnapshot()> snapshot,
               QWidget* menuHost = nullptr);
  ~PlotExporter() override;

  // The save dialogs open in the folder used last, kept in `settings`.
  void rememberFoldersIn(AppSettings& settings);
  // Ctrl+C anywhere in `window` copies the plot (a text box keeps its own Ctrl+C).
  void addCopyShortcut(QWidget* window);

  // The context menu's commands ("Save Plot as PNG...", "Save Samples as CSV...", "Copy Plot").
  // The saves return whether a file was written.
  bool savePlotPng();
  bool saveSamplesCsv();
  void copyPlot();
  QImage image() const;

  // The clock of the title line; tests pin it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  void showMenu(const QPoint& at);
  std::optional<QString> askTarget(const QString& filter, const QString& suffix);
  bool write(const QString& path, const QByteArray& bytes);
  Dialogs& fileDialogs() const;

  QWidget* plot_;
  QWidget* menuHost_;
  Dialogs& dialogs_;
  std::unique_ptr<Dialogs> remembering_;
  std::function<PlotSnapshot()> snapshot_;
};

}  // namespace kestrune
