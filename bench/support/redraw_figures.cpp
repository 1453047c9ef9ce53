#include "bench/support/redraw_figures.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "bench/support/bench_support.h"
#include "plot/plot_painter.h"
#include "plot/plot_surface.h"

namespace kestrune::bench {

namespace {

// The floor: a window of the plot's size whose every paint fills a frame and blits it, the
// least any redraw of that size shown on the screen can cost.
class FloorWindow final : public QWidget {
 public:
  explicit FloorWindow(QSize size) : frame_(size, QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    frame_.fill(kPlotBackground);
    QPainter p(this);
    p.drawImage(0, 0, frame_);
  }

 private:
  QImage frame_;
};

// Milliseconds per call of `step`, each followed by what the event loop has pending.
template <typename Step>
double msPer(int repeats, Step step) {
  const double t0 = wallMs();
  for (int i = 0; i < repeats; ++i) step();
  return (wallMs() - t0) / repeats;
}

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

int takeNumber(int& argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    const int value = std::max(1, std::atoi(argv[i + 1]));
    std::copy(argv + i + 2, argv + argc, argv + i);
    argc -= 2;
    return value;
  }
  return fallback;
}

}  // namespace

void settle() {
  // Layout requests post the paints they cause; a second pass delivers those.
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

void settleFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  settle();
}

bool fitDrawing(QWidget& window, const PlotSurface& surface, QSize size) {
  for (int attempt = 0; attempt < 4 && surface.drawingSize() != size; ++attempt) {
    window.resize(window.size() + (size - surface.drawingSize()));
    settleFor(100);
  }
  if (surface.drawingSize() == size) return true;
  std::printf("  cannot reach %d x %d px: the layout gives %d x %d\n", size.width(), size.height(),
              surface.drawingSize().width(), surface.drawingSize().height());
  return false;
}

RedrawOptions redrawOptions(int& argc, char** argv) {
  RedrawOptions o;
  o.runs = takeNumber(argc, argv, "--redraw-runs", o.runs);
  o.repeats = takeNumber(argc, argv, "--redraw-repeats", o.repeats);
  return o;
}

void printRedrawFigures(const RedrawSubject& s, const RedrawOptions& o,
                        const std::vector<QSize>& sizes) {
  std::printf("%s redraw, %d runs of %d, platform %s; ms, min / median / max\n", s.name, o.runs,
              o.repeats, qPrintable(QGuiApplication::platformName()));
  for (QSize size : sizes) {
    if (!fitDrawing(*s.window, *s.surface, size)) continue;
    FloorWindow floor(size);
    std::vector<double> full, drawing, blit, ratio;
    for (int run = 0; run < o.runs; ++run) {
      // The floor's window is shown only while it is measured, so it never covers the plot
      // while the plot is timed (a covered window costs the display server less).
      floor.show();
      settleFor(100);
      blit.push_back(msPer(o.repeats, [&] {
        floor.update();
        settle();
      }));
      floor.hide();
      settleFor(100);
      full.push_back(msPer(o.repeats, [&] {
        s.full();
        settle();
      }));
      drawing.push_back(msPer(o.repeats, s.drawing));
      settle();
      ratio.push_back(full.back() / blit.back());
    }
    const Spread f = spread(full), d = spread(drawing), b = spread(blit), r = spread(ratio);
    std::printf(
        "  %4d x %4d px  full redraw %.3f / %.3f / %.3f   drawing alone %.3f / %.3f / %.3f   "
        "fill-and-blit floor %.3f / %.3f / %.3f   ratio %.2f / %.2f / %.2f\n",
        size.width(), size.height(), f.min, f.median, f.max, d.min, d.median, d.max, b.min,
        b.median, b.max, r.min, r.median, r.max);
    std::fflush(stdout);
  }
}

}  // namespace kestrune::bench
