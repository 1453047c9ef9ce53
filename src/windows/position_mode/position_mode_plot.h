#pragma once
// The display of the Position Mode window: the trace view with its curves and axes, the cursor
// readout with the figures of the capture shown beside it, the plot's export, and how much of
// this window's test the plot shows.

#include <QLabel>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/dialogs.h"
#include "plot/trace_view.h"
#include "state/app_state.h"
#include "windows/position_mode/position_mode_reference.h"

namespace kestrune {

class CursorReadoutBar;
class MarkerReadoutLabel;
class PlotExporter;
struct PlotSnapshot;
struct PositionCurves;

class PositionModePlot {
 public:
  PositionModePlot(AppState& app, Dialogs& dialogs, QWidget* window);
  ~PositionModePlot();
  PositionModePlot(const PositionModePlot&) = delete;
  PositionModePlot& operator=(const PositionModePlot&) = delete;

  TraceView* view() const { return view_; }
  CursorReadoutBar* readout() const { return readout_; }
  // The readout of the markers A and B above the status bar; statusArea() holds both.
  MarkerReadoutLabel* markerReadout() const { return markerReadout_; }
  QWidget* statusArea() const { return statusArea_; }
  QLabel* figures() const { return figures_; }
  PlotExporter* plotExport() const { return plotExport_; }
  // A Start has been taken since the opening: the curves are this window's test.
  bool started() const { return shows_ != Shows::Nothing; }
  // A capture has been drawn since the opening: there are samples to keep or export.
  bool captureDrawn() const { return shows_ == Shows::Capture; }

  // The opening: empty axes, no figures, nothing of a test shown.
  void reset();
  // A Start was taken: the curves may show from now on.
  void startTaken();
  // The Start's gains are written: the last capture goes until the first one of this run.
  void clearForRun();
  // A capture decoded, kept as run `run` of the history (0 when none): the position axis back on
  // the position error, the curves the boxes ask for, the figures of the capture.
  void showCapture(bool currentOn, bool velocityOn, int run = 0);
  // A capture was lost to a failure: no curves any more.
  void forgetCurves();
  // The channel box of this index was clicked; `positions` are the three position boxes.
  void channelClicked(int index, bool ticked, const PositionCurves& positions);
  // The ticked runs of the history, drawn faint under the live curves in their own colours and
  // named in the legend by `labels`, on whatever axes the live capture brings.
  void setKeptRuns(std::vector<const TuningRun*> runs, QStringList labels);

 private:
  // How much of this window's test the plot shows.
  enum class Shows {
    Nothing,  // since the opening: the empty axes, no readout
    Test,     // a Start was taken: its curves may show
    Capture,  // a capture of this opening was drawn
    Lost,     // a capture failed: no curves any more
  };

  PlotSnapshot snapshot() const;
  void updateDrawingMark();
  void buildStatusArea(QWidget* window);
  // The kept runs scaled again for the axes shown now, and drawn unless a drawing follows.
  void redrawReference(bool draw = true);

  AppState& app_;
  QWidget* window_;
  TraceView* view_ = nullptr;
  CursorReadoutBar* readout_ = nullptr;
  MarkerReadoutLabel* markerReadout_ = nullptr;
  QWidget* statusArea_ = nullptr;
  QLabel* figures_ = nullptr;
  // The ticked runs, valid until the history changes: the window hands them over anew then.
  std::vector<const TuningRun*> kept_;
  QStringList keptLabels_;
  int shownRun_ = 0;  // the history's run of the capture shown
  PlotExporter* plotExport_ = nullptr;
  Shows shows_ = Shows::Nothing;
};

}  // namespace kestrune
