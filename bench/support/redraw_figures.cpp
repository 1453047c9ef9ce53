#include "bench/support/redraw_figures.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// Of the calls of one run the median: the few that another process on the machine slowed down
// leave it standing, where they would lift a mean.
double median(std::vector<double> v) {
  return spread(std::move(v)).median;
}

// Milliseconds a call of `step` takes, the median of `repeats` calls after a quarter as many
// untimed: the first calls after a pause run on cold caches and a slowed-down core, for the floor
// and the redraw alike.
template <typename Step>
double msPer(int repeats, Step step) {
  for (int i = 0; i < repeats / 4; ++i) step();
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    const double t0 = wallMs();
    step();
    ms.push_back(wallMs() - t0);
  }
  return median(ms);
}

// The value after `name` on the command line, taken out of it; empty when it is not there.
QString takeOption(int& argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) != 0) continue;
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    std::copy(argv + i + 2, argv + argc, argv + i);
    argc -= 2;
    return value;
  }
  return {};
}

int takeNumber(int& argc, char** argv, const char* name, int fallback) {
  const QString value = takeOption(argc, argv, name);
  return value.isEmpty() ? fallback : std::max(1, value.toInt());
}

// The floor's window stands beside the plot's window, or below it, covering none of it and
// wholly on the screen: a window covered or off the screen costs the display server less.
void placeBeside(QWidget& floor, const QWidget& window) {
  const QRect screen = window.screen()->geometry();
  const QRect w = window.frameGeometry();
  for (QPoint at : {QPoint(w.right() + 20, w.top()), QPoint(w.left(), w.bottom() + 20)}) {
    floor.move(at);
    if (screen.contains(QRect(at, floor.size()))) return;
  }
  // Offscreen nothing is shown, so nothing is cheaper off the screen.
  if (QGuiApplication::platformName() == "offscreen") return;
  std::printf(
      "  (the screen, %d x %d, holds the windows only overlapping or in part: the floor "
      "runs cheaper than it would)\n",
      screen.width(), screen.height());
}

}  // namespace

void settle() {
  // Layout requests post the paints they cause; a second pass delivers those.
  for (int i = 0; i < 2; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // A round trip to the display server: the picture has reached the screen, so its copy there
  // counts to the redraw that sent it.
  QGuiApplication::sync();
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
  const QStringList size = takeOption(argc, argv, "--redraw-size").split('x');
  if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
    o.sizes = {QSize(size[0].toInt(), size[1].toInt())};
  return o;
}

void printRedrawFigures(const RedrawSubject& s, const RedrawOptions& o) {
  std::printf("%s redraw, %d runs of %d, platform %s; ms, min / median / max\n", s.name, o.runs,
              o.repeats, qPrintable(QGuiApplication::platformName()));
  for (QSize size : o.sizes) {
    if (!fitDrawing(*s.window, *s.surface, size)) continue;
    FloorWindow floor(size);
    placeBeside(floor, *s.window);
    floor.show();
    settleFor(100);
    std::vector<double> full, drawing, blit, ratio;
    for (int run = 0; run < o.runs; ++run) {
      // A redraw and a floor in turn, so both run on the same state of the caches and the core.
      std::vector<double> fullMs, floorMs;
      for (int i = -o.repeats / 4; i < o.repeats; ++i) {
        const double t0 = wallMs();
        s.full();
        settle();
        const double t1 = wallMs();
        floor.update();
        settle();
        if (i < 0) continue;  // the first ones warm up
        fullMs.push_back(t1 - t0);
        floorMs.push_back(wallMs() - t1);
      }
      full.push_back(median(fullMs));
      blit.push_back(median(floorMs));
      ratio.push_back(full.back() / blit.back());
      drawing.push_back(msPer(o.repeats, s.drawing));
      settle();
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
