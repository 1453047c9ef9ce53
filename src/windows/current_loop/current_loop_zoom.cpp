/*
 * Turns presses, moves and releases on the plot into a stack of views, where level_ picks the one
 * on screen. A press fixes one corner, moves carry the other, and the release decides between
 * going one level deeper and stepping back. reset must come first, as until then view 0 has no
 * size.
 */
#include "windows/current_loop/current_loop_zoom.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

void StepResponseZoom::reset(float fullScale) {
  level_ = 0;
  views_[0] = {0, 199, fullScale, -2 * fullScale};
}

PlotWindow StepResponseZoom::window() const {
  const StepView& v = current();
  return {double(v.left), double(v.width), v.top, v.height};
}

void StepResponseZoom::leftDown(PlotPoint at) {
  start_ = at;
}

void StepResponseZoom::moved(PlotPoint at, Qt::MouseButtons held) {
  if (held & Qt::LeftButton) {
    dragging_ = true;
    end_ = at;
  } else if (held == Qt::NoButton) {
    dragging_ = false;
  }
}

void StepResponseZoom::leftUp(PlotPoint at) {
  // The rectangle is no longer being dragged once the button is up.
  dragging_ = false;
  if (level_ >= kDeepest) {
    --level_;
    return;
  }
  const StepView& v = current();
  // Height is negative, so top plus height is the lower bound that clamp needs first.
  end_.x = std::clamp(at.x, double(v.left), double(v.left) + v.width);
  end_.y = std::clamp(at.y, double(v.top) + v.height, double(v.top));
  const double dx = std::abs(end_.x - start_.x);
  const double dy = std::abs(end_.y - start_.y);
  // A drag from (50, 0.3) to (20, 0.1) gives left 20, width 30, top 0.3 and height -0.2, whichever
  // corner came first.
  if (dx >= kMinDragSamples && dy >= kMinDragAmperes) {
    StepView& next = views_[++level_];
    next.width = static_cast<int16_t>(roundHalfEven(dx));
    next.left = static_cast<int16_t>(roundHalfEven(std::min(start_.x, end_.x)));
    next.height = static_cast<float>(-dy);
    next.top = static_cast<float>(std::max(start_.y, end_.y));
    return;
  }
  if (level_ >= 1) --level_;
}

StepViewTexts stepViewTexts(const StepView& view, QChar separator) {
  return {formatFixed(-view.height, 2, separator), formatFixed(view.width, 0, separator)};
}

}  // namespace kestrune
