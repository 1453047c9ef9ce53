#pragma once
// Redraw figures of a window's plot at several sizes, printed side by side: the full redraw as
// the window runs it (labels, curves, the repaint and the flush to the screen), the drawing into
// the plot's image alone, and the floor: one fill of a frame of the plot's size and its blit to
// the screen, measured in the same run. The ratio is full redraw over floor.

#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

namespace kestrune {
class PlotSurface;
}

namespace kestrune::bench {

// The plot sizes every window's figures are printed for: the Scope's, twice and four times it.
inline const std::vector<QSize> kRedrawSizes{{601, 400}, {1202, 800}, {2404, 1600}};

struct RedrawSubject {
  const char* name;
  QWidget* window;                // the top-level window that holds the plot
  PlotSurface* surface;           // the plot's drawing surface
  std::function<void()> full;     // one full redraw, up to the window's update requests
  std::function<void()> drawing;  // the drawing into the plot's image alone
};

// Runs what the event loop has pending: the layout requests, the paints and the flush, and
// waits until the display server has shown them.
void settle();
// The same after running the event loop for `ms`, so that what the display server sends back
// (the exposure of a window uncovered, a new size) has arrived.
void settleFor(int ms);
// Resizes `window` until `surface`'s drawing is `size`; false (and the size reached printed)
// when its layout will not give it.
bool fitDrawing(QWidget& window, const PlotSurface& surface, QSize size);

// For each size, `runs` runs of `repeats` redraws each; prints min / median / max over the runs
// of the time of one redraw, the drawing alone and the floor (each the median of its run), and
// of the ratio of each run.
// Command line: --redraw-runs N, --redraw-repeats N, --redraw-size WxH (that size alone).
struct RedrawOptions {
  int runs = 7;
  int repeats = 100;
  std::vector<QSize> sizes = kRedrawSizes;
};
RedrawOptions redrawOptions(int& argc, char** argv);
void printRedrawFigures(const RedrawSubject& subject, const RedrawOptions& options);

}  // namespace kestrune::bench
