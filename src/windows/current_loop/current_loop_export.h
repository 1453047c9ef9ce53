#pragma once
// Exporting the Current Loop plot: the picture as PNG at twice its size on screen, a title line
// above it (the window, the date and the range shown) and a footer below it (the gains, the test
// current and the figures); the samples as CSV; both at once on the clipboard (Copy: the picture
// and tab-separated samples); and the tuning history as CSV. The save dialogs propose a name
// with the gains, "current-loop-Kp1234-Ki87.png". The frame is painted anew at twice its size,
// so that lines and letters stay sharp; the files go through the one atomic file writer.

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app_settings.h"
#include "platform/dialogs.h"
#include "plot/export_files.h"
#include "traces/samples_csv.h"
#include "windows/current_loop/current_loop_painter.h"

namespace kestrune {

// What the window shows at the moment of the export.
struct StepExportView {
  StepPlot frame;  // as drawn on screen; its samples stay the window's during the export
  QSize plotSize;  // the drawing's size on screen
  bool zoomed = false;
  std::optional<CurrentLoopValues> gains;  // of the response shown; none before the first Test
  QString figures;                         // the line of figures under the plot
  QString markers;                         // the markers' readout; empty without markers
  std::vector<ExportColumn> columns;       // empty while there is no response
};

// "Current Loop - 2026-12-18 16:22:05 - whole response, 200 samples (10.00 ms)"; zoomed,
// "... - samples 40 to 120 (2.00 to 6.00 ms), -0.50 to 2.00 A".
QString stepExportTitle(const QDateTime& when, const StepView& view, bool zoomed,
                        double samplePeriodMs, QChar separator = '.');
// "Kp 1500, Ki 40, test current 1 A - Rise 10-90 %: ..."; the figures alone before a Test; the
// markers' readout on a line of its own when markers stand.
QString stepExportFooter(const std::optional<CurrentLoopValues>& gains, const QString& figures,
                         const QString& markers = {}, QChar separator = '.');

struct StepPicture {
  QImage image;
  QRect title, plot, footer;      // where each lies in the image
  QString titleText, footerText;  // what was painted there
};
// The frame painted at twice `plotSize`, the title above and the footer below it, both wrapped
// to the plot's width so that no strip of bare background runs beside the plot.
StepPicture stepPicture(StepPlot frame, QSize plotSize, const QString& title, const QString& footer,
                        const QFont& font);

class StepExporter final : public QObject {
  Q_OBJECT
 public:
  StepExporter(QWidget* window, Dialogs& dialogs, std::function<StepExportView()> view);
  ~StepExporter() override;

  // The save dialogs open in the folder used last, kept in `settings`.
  void rememberFoldersIn(AppSettings& settings);
  // Ctrl+C anywhere in `window` copies (a text box keeps its own Ctrl+C).
  void addCopyShortcut(QWidget* window);

  // "Save Plot as PNG...", "Save Samples as CSV...", "Copy". The saves return whether a file
  // was written.
  bool savePlotPng();
  bool saveSamplesCsv();
  void copy();
  // Saves a CSV text, the dialog proposing `proposedName`.
  bool saveCsv(const QString& proposedName, const QString& text);
  StepPicture picture() const;
  // The name the dialog proposes for the plot's picture or samples.
  QString proposedName(const QString& suffix) const;

  // The clock of the title line and of names without gains; tests pin it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

 private:
  QWidget* window_;
  ExportFiles files_;
  std::function<StepExportView()> view_;
};

}  // namespace kestrune
