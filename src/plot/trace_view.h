#pragma once
// The plot area with its four axes, shared by the Scope and the Position Mode window. The view
// paints what TraceState holds and forwards the mouse to the zoom stack; the arithmetic lives
// in trace_axes and trace_zoom. Where the labels sit around the plot is in trace_view_layout.cpp,
// the markers in trace_view_markers.cpp.

#include <QImage>
#include <QLabel>
#include <QShortcut>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/plot_markers.h"
#include "plot/plot_surface.h"
#include "plot/trace_painter.h"
#include "traces/trace_axes.h"
#include "traces/trace_zoom.h"

namespace kestrune {

struct CurveColours;

enum class Axis { Current, Time, Velocity, Position };

// What differs between the windows that carry a trace view.
struct TraceViewOptions {
  QSize plotSize{601, 400};  // initial size of the plot area (Picture1) in pixels
  // Curves in drawing order, with the fixed colours; with userColours the colours come from
  // the CurveColours handed to the view instead.
  std::vector<CurveStyle> curves;
  bool userColours = false;
  // Position Mode: current labels in the current curve's colour, position labels in the colour
  // of the last shown position curve.
  bool colourLabelsByCurves = false;
  bool readout = false;  // emit the values under the pointer
  int emptyCurrentDecimals = 3;
  QString currentTitle = "Current (A)";
  QString velocityTitle = "Velocity (rpm)";
  QString positionTitle = "Position Error (p)";
  QString timeTitle = "Time(ms)";
};

// How many labels of an axis can be shown without touching: 1 shows every label, 2 every second
// one, 5 and 10 fewer still. `spacing` is the distance between grid lines, `extent` the size of
// the widest label along the axis, `gap` the room wanted between neighbours.
int axisLabelStride(double spacing, int extent, int gap);

class TraceView : public QWidget {
  Q_OBJECT
 public:
  TraceView(TraceState& traces, const CurveColours* colours, TraceViewOptions options,
            QWidget* parent = nullptr);

  // The window's drawing mark: curves (and labels that follow them) only once it is set.
  void setCurvesAllowed(bool allowed) { curvesAllowed_ = allowed; }
  bool curvesAllowed() const { return curvesAllowed_; }
  // The mouse acts only while this is true (DriveIdle, and Position Mode's started mark).
  void setMouseGate(std::function<bool()> gate) { gate_ = std::move(gate); }
  // Shows the frequency characteristic instead of the traces; nullopt for the traces again.
  // While it is shown the mouse does not zoom.
  void setSpectrum(std::optional<SpectrumLayout> layout);
  bool showsSpectrum() const { return spectrum_.has_value(); }
  // Curves of earlier captures, drawn faint under the live ones in every drawing, in the order
  // given, with a legend of the labelled ones, until cleared with none (the Scope keeps none).
  // Redraws unless told not to (a drawing follows anyway).
  void setReferences(std::vector<ReferenceCurves> references, bool redraw = true);
  const std::vector<ReferenceCurves>& references() const { return references_; }

  // Level-0 labels from the channel scales, back to level 0 of the zoom.
  void relabel();
  void setLabels(const AxisTexts& texts);
  void drawTraces();

  QLabel* label(Axis axis, int index) const;
  QLabel* title(Axis axis) const;
  void setAxisVisible(Axis axis, bool visible);
  // A small control in the titles' line above the plot's right end (the Export button).
  void setTitleBarWidget(QWidget* widget);
  QWidget* plotArea() const;
  // Where the drawing surface (frame and grid) sits in this widget's coordinates; the labels
  // are centred on its grid lines.
  QRect screenRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  const QImage& image() const { return plot_->image(); }
  TraceZoom& zoom() { return zoom_; }
  // The curves in drawing order with the colours they are drawn in.
  std::vector<CurveStyle> curveStyles() const;
  // One zoom level back, as a drag too small to zoom does.
  void zoomOut();
  // What the plot shows in its own coordinates: the zoom level, or the spectrum's extent.
  PlotWindow shownWindow();

  // Markers A and B: Ctrl+click without movement drops A on the sample nearest the pointer,
  // Ctrl+Shift+click B (a plain click keeps stepping the zoom back); they stay on their samples
  // through a zoom and are drawn while inside the view. Dropping needs curves on the plot. `x` is
  // in the plot's coordinates.
  void dropMarker(Marker which, double x);
  // M and Shift+M: at the pointer's last place over the plot, or the middle of the view.
  void dropMarkerAtPointer(Marker which);
  void clearMarkers();
  const PlotMarkers& markers() const { return markers_; }
  // The readout line of the shown channels at the markers; empty without markers.
  QString markerText() const;
  // M, Shift+M and Escape (only while a marker stands) anywhere in `window`; a text box keeps
  // its own keys.
  void addMarkerShortcuts(QWidget* window);
  int positionChannel() const { return kPosErr + traces_.positionAxisSelector; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 signals:
  void readoutChanged(const CursorReadout& readout);
  void zoomed();
  // The markers moved, were cleared, or the samples under them changed.
  void markersChanged(const QString& readout);

 private:
  void pressed(QPointF px);
  void moved(QPointF px, bool leftHeld);
  void released(QPointF px);
  void zoomTo(PlotPoint from, PlotPoint to);
  bool mouseAllowed() const { return !gate_ || gate_(); }
  void colourLabels();
  bool paintOverlay(QPainter& painter);
  void markersMoved();
  QSize surfaceSize() const;
  struct Margins;
  Margins margins() const;
  void layoutAxes();
  void placeVertical(Axis axis, int x, int width, Qt::Alignment align, const QRect& screen);
  void placeTime(const QRect& screen, int top);

  TraceState& traces_;
  const CurveColours* colours_;
  TraceViewOptions options_;
  TraceZoom zoom_;
  PlotSurface* plot_;
  std::array<std::array<QLabel*, 11>, 4> labels_{};
  std::array<bool, 4> axisVisible_{true, true, true, true};
  QRect ticksFor_;  // the screen the tick marks were last painted around
  std::optional<std::array<QColor, 2>> labelColours_;  // current and position labels, as set
  // What the level-0 labels are written from, and the texts written for it last.
  struct LevelZeroKey {
    float currentFullScale, currentDivision, velocityFullScale, velocityDivision;
    float positionFullScale, positionDivision;
    int traceTimeCode, positionChannel;
    QChar separator;
    bool operator==(const LevelZeroKey&) const = default;
  };
  std::optional<std::pair<LevelZeroKey, AxisTexts>> levelZero_;
  // What the last drawing covered of the frame (one of the two, the other is filled by the next
  // drawing), and the image as it left it.
  std::array<CoveredPixels, 2> covered_;
  int lastCovered_ = 0;
  std::optional<qint64> coveredImage_;
  std::array<QLabel*, 4> titles_{};
  std::function<bool()> gate_;
  std::optional<SpectrumLayout> spectrum_;
  std::vector<ReferenceCurves> references_;
  bool curvesAllowed_ = false;
  bool dragging_ = false;
  PlotPoint from_, to_;
  QPointF pressedAt_;                  // in the drawing's pixels, to tell a click from a drag
  Qt::KeyboardModifiers pressedWith_;  // the keys held as the button went down
  std::optional<QPointF> pointer_;
  PlotMarkers markers_;
  QString markerText_;
  QShortcut* clearMarkersKey_ = nullptr;
  QWidget* titleBarWidget_ = nullptr;
};

}  // namespace kestrune
