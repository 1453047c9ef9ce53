#include "bench/support/window_build.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace kestrune::bench {

namespace {

// Notes the first paint event of the window itself: the window's paint pass starts with it, and
// the pass has ended when the event loop returns.
class FirstPaint final : public QObject {
 public:
  explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }
  bool seen = false;

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen = true;
    return false;
  }
};

}  // namespace

bool WindowBuild::show(const char* name, QWidget& window) {
  const double built = processCpuMs() - cpu0_;
  FirstPaint paint(window);
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.start(2000);
  window.show();
  // Sleeps between events: an expose that takes a while to come costs nothing meanwhile.
  while (!paint.seen && deadline.isActive())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double shown = processCpuMs() - cpu0_ - built;
  if (!paint.seen) {
    std::fprintf(stderr, "%s: not painted within two seconds of its show\n", name);
    return false;
  }
  std::printf("%s: construction %.1f ms cpu, show and first paint %.1f ms cpu\n", name, built,
              shown);
  std::fflush(stdout);
  return true;
}

}  // namespace kestrune::bench
