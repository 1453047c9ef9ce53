#pragma once
// One frame of the Current Loop window's plot: a light screen inside a margin that carries the
// scales (amperes on the left, samples and milliseconds at the bottom), the step response over
// the current view, the ticked runs of the tuning history faint under it, the zero line, the
// test-current line, the markers A and B, and a legend that names each curve's gains; and the
// dotted rectangle of a drag. The export paints the same frame at twice the size.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "platform/app_settings.h"
#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_inputs.h"
#include "windows/current_loop/current_loop_zoom.h"

namespace kestrune {

inline const QColor kStepResponseColour{28, 249, 105};
// Beside the response on the light screen, so that its bright green keeps an edge.
inline const QColor kStepResponseEdgeColour{12, 112, 48};
inline const QColor kStepReferenceColour{120, 128, 150};  // the first ticked run, faint
inline const QColor kZeroLineColour{255, 20, 255};
inline const QColor kTestCurrentLineColour{243, 81, 33};
inline const QColor kDragRectangleColour{23, 32, 3};
// The light screen: a dark rectangle and the bright curves both read on it.
inline const QColor kStepScreenColour{246, 247, 240};
inline const QColor kStepGridColour{208, 212, 200};
inline const QColor kStepFrameColour{60, 66, 72};
inline const QColor kStepScaleTextColour{32, 36, 40};
inline const QColor kStepMarginColour{236, 236, 236};
inline const QColor kMarkerAColour{0, 84, 200};
inline const QColor kMarkerBColour{0, 128, 112};

// The faint colour a ticked run of the history is drawn in, by its number: the first ones
// differ most, and a run keeps its colour while it stays ticked.
QColor keptRunColour(int run);

// A ticked run of the history, drawn faint under the response.
struct KeptCurve {
  std::span<const float> samples;
  QColor colour;
  QString label;  // "Run 3: Kp 1500, Ki 40, 1 A"
};

struct StepPlot {
  const StepResponse* response = nullptr;  // nullptr: the empty screen and its frame only
  std::vector<KeptCurve> kept;             // drawn under the response, in this order
  StepView view;
  float testCurrent = 0;
  int lineWidth = 1;  // of the response, in pixels at scale 1
  double samplePeriodMs = kDefaultStepSamplePeriodMs;
  // The legend's text for the response: the gains it was recorded with.
  QString responseLabel;
  // The samples the markers stand on; a marker outside the view is not drawn.
  std::optional<int> markerA, markerB;
  // 2 for the exported picture: every length, line and letter twice as large.
  int scale = 1;
  QColor margin = kStepMarginColour;
  QChar separator = '.';
};

// The legend shows this many ticked runs at most, then how many more there are.
inline constexpr int kLegendKeptRows = 6;

// The font of the plot's texts (the scales, the legend, the markers' letters) at `scale`.
const QFont& stepScaleFont(int scale);

// The screen inside the scales' margin on a plot of `size` pixels: where the view is drawn,
// frame included.
QRect stepScreen(QSize size, int scale = 1);
// Between plot coordinates of `view` (samples, amperes) and the plot's pixels; a pixel outside
// the screen is taken at the screen's nearest edge.
QPointF stepToPixels(const StepView& view, QSize size, PlotPoint p, int scale = 1);
PlotPoint stepFromPixels(const StepView& view, QSize size, QPointF px);

// Paints into a 32-bit image (Format_RGB32 or an ARGB32 format) of the plot's size.
void paintStepResponse(QImage& image, const StepPlot& plot);
// The parts of the last frame that the next one reuses, kept by paintStepResponse (the window
// only holds them). A redraw on the same view and size into the same image, untouched since (a
// new response, a run ticked or unticked, a marker moved), takes the last frame's curves,
// markers and legend off the screen and draws the new ones, and leaves the margin and the
// scales' texts standing; a legend with the same rows is copied, not written.
struct StepFrameParts {
  struct MarginKey {
    QSize size;
    QImage::Format format;
    StepView view;
    double samplePeriodMs;
    QChar separator;
    QRgb margin;
    int scale;
    bool scales;   // drawn once there is a response
    qint64 image;  // the image as the last frame left it
    bool operator==(const MarginKey&) const = default;
  };
  struct Legend {
    struct Row {
      QRgb colour, edge;
      QString text;
      bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    QImage box;  // at scale 1
  };
  std::optional<MarginKey> margin;  // what the margin and its scales were painted for
  Legend legend;
  // What the last frame drew over the screen, and what it took off of the frame before; the
  // other of the two is filled by the next frame.
  std::array<CoveredPixels, 2> covered;
  int drawn = 0;
  bool tookOff = false;  // the last frame was drawn by taking the one before off
  const CoveredPixels& drawnLast() const { return covered[size_t(drawn)]; }
  const CoveredPixels& takenOff() const { return covered[size_t(1 - drawn)]; }
};
// The same frame, reusing what `kept` holds where it still fits.
void paintStepResponse(QImage& image, const StepPlot& plot, StepFrameParts& kept);
// The rectangle being dragged, dotted, one pixel wide.
void paintDragRectangle(QPainter& painter, QSize size, const StepView& view, PlotPoint from,
                        PlotPoint to);

}  // namespace kestrune
