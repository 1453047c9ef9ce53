#pragma once
// Exporting the plot a window shows: the picture as PNG with a title line (window, date, trace
// time) or on the clipboard, and the samples behind it as CSV in engineering units. A window
// hands over its plot widget and a function that describes what is shown; the exporter adds
// the context menu on the plot and Ctrl+C, which take no room among the window's controls.

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app_settings.h"
#include "platform/dialogs.h"
#include "plot/export_files.h"
#include "traces/samples_csv.h"

namespace kestrune {

// What the window shows at the moment of the export.
struct PlotSnapshot {
  QString window;                     // "Scope"
  int traceTimeMs = 0;                // length of the shown trace
  std::vector<ExportColumn> columns;  // empty while there are no samples to save
  // The curves shown, for the picture's legend, and the lines under it (the run's figures, the
  // zoomed range).
  std::vector<std::pair<QString, QColor>> legend = {};
  QStringList footer = {};
};

// "Scope - 2026-12-18 16:22:05 - trace time 2000 ms"
QString plotTitleLine(const QString& window, const QDateTime& when, int traceTimeMs);
// The picture of a report: the title line, the plot, a legend of its curves and the footer
// lines, each line cut to the plot's width so that nothing widens the picture.
QImage reportPlotImage(const QImage& plot, const PlotSnapshot& shot, const QString& title,
                       const QFont& font, const QColor& background, const QColor& text);
// The samples as the clipboard's text: the CSV layout with tabs, as spreadsheets paste it.
QString samplesTabText(const std::vector<ExportColumn>& columns);
// The plot's picture under a title line, on the window's background.
QImage titledPlotImage(const QImage& plot, const QString& title, const QFont& font,
                       const QColor& background, const QColor& text);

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
  // An "Export" button with the menu "Save Plot as PNG...", "Save Samples as CSV...", "Copy",
  // for the window to place beside its plot.
  QToolButton* makeExportButton(QWidget* parent);

  // The context menu's commands ("Save Plot as PNG...", "Save Samples as CSV...", "Copy Plot").
  // The saves return whether a file was written.
  bool savePlotPng();
  bool saveSamplesCsv();
  // The picture and the samples as tab-separated text, both on the clipboard.
  void copyPlot();
  // What the window shows now: the picture's title, legend and footer, and the samples.
  PlotSnapshot snapshot() const { return snapshot_(); }
  // The report picture, rendered at twice the plot's size on screen.
  QImage image() const;

  // A further command of the plot's context menu, after the export commands, offered while
  // `enabled` says so ("Clear Markers").
  void addMenuCommand(const QString& text, const QString& name, std::function<void()> run,
                      std::function<bool()> enabled);
  // A further export of the window's, in the Export button's menu as well as the context menu
  // ("Save History as CSV...").
  void addExportCommand(const QString& text, const QString& name, std::function<void()> run,
                        std::function<bool()> enabled);
  // Text of the window's own saved as the samples are: `proposedName` offered in the file
  // dialog, the question before a file is replaced, the file written whole or not at all.
  // False when nothing was written.
  bool saveCsv(const QString& proposedName, const QString& text);

  // The clock of the title line; tests pin it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  void showMenu(const QPoint& at);

  QWidget* plot_;
  QWidget* menuHost_;
  ExportFiles files_;
  std::function<PlotSnapshot()> snapshot_;
  struct MenuCommand {
    QString text, name;
    std::function<void()> run;
    std::function<bool()> enabled;
    bool inExportButton = false;
  };
  std::vector<MenuCommand> commands_;
  QMenu* exportMenu_ = nullptr;  // the Export button's, once made
};

}  // namespace kestrune
