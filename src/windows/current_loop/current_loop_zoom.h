#pragma once
// The Current Loop window's view stack over the step response: view 0 is the whole response,
// a left-button drag zooms one level deeper into the dragged rectangle, a click (or a drag too
// small to zoom) goes back one level, the right button returns to the whole response.

#include <QChar>
#include <QString>
#include <Qt>
#include <array>
#include <cstdint>

#include "common/plot_window.h"

namespace kestrune {

// Left edge and width in samples, top edge and height in amperes (height negative, so that
// values grow upwards).
struct StepView {
  int16_t left = 0;
  int16_t width = 0;
  float top = 0;
  float height = 0;
  bool operator==(const StepView&) const = default;
};

class StepResponseZoom {
 public:
  static constexpr int kLevels = 15;
  static constexpr int kDeepest = kLevels - 1;
  static constexpr double kMinDragSamples = 5;
  static constexpr double kMinDragAmperes = 0.005;

  // After a Test: the stack holds only the whole response, samples 0 to 199 and +fullScale
  // to -fullScale.
  void reset(float fullScale);

  int level() const { return level_; }
  const StepView& current() const { return views_[level_]; }
  const StepView& view(int level) const { return views_[level]; }
  // The current view as the plot's coordinate system.
  PlotWindow window() const;

  // The mouse on the plot, in plot coordinates (samples, amperes).
  void leftDown(PlotPoint at);
  void rightDown() { level_ = 0; }
  void moved(PlotPoint at, Qt::MouseButtons held);
  void leftUp(PlotPoint at);

  // The rectangle being dragged, while the dragging mark is set.
  bool dragging() const { return dragging_; }
  PlotPoint dragStart() const { return start_; }
  PlotPoint dragEnd() const { return end_; }

 private:
  std::array<StepView, kLevels> views_{};
  int level_ = 0;
  PlotPoint start_, end_;
  bool dragging_ = false;
};

// The view's readouts: its height in amperes ("0.00") for Label3(2) and its width in samples
// ("0") for Label3(3).
struct StepViewTexts {
  QString height, width;
};
StepViewTexts stepViewTexts(const StepView& view, QChar separator = '.');

}  // namespace kestrune
