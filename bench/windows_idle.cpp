// What each window costs while it sits open and nothing runs: the main window, and each tool
// window after its opening against the in-process simulated drive, before any Test, Start or
// capture. For every window, over several runs of a few seconds each, the process's CPU time as
// a share of the wall time (min / median / max), and per second the paint events, the area they
// painted and the timer events, so a figure above the floor says what keeps ticking; --verbose
// lists them by receiver, with every other event that reached a window meanwhile (a layout, a
// change of style).
//
//   build/bench/windows_idle [SECONDS_PER_RUN=3] [RUNS=5] [--settle MS] [--window NAME]
//                            [--verbose]
//
// Each window first sits open for the settle time (11 s unless told), past the opening's
// deferred work and past the point where an engineer who has stopped typing sees the text
// caret stop blinking.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (under Xvfb: QT_QPA_PLATFORM=xcb); each
// window is measured alone, with no other window open.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaEnum>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/printed_dialogs.h"
#include "platform/app_settings.h"
#include "platform/qt_clock.h"
#include "shell/main_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "ui/caret_rest.h"
#include "windows/current_loop/current_loop_window.h"
#include "windows/error_log/error_log_window.h"
#include "windows/position_mode/position_mode_window.h"
#include "windows/scope/scope_window.h"

using namespace kestrune;

namespace {

class NoSettings final : public AppSettings {
 public:
  std::optional<QString> portPath(int) const override { return std::nullopt; }
  QString webHost() const override { return {}; }
  QString aboutLink(int) const override { return {}; }
};

// Counts what the event loop delivers while the window sits open.
class EventCounter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!counting) return false;
    if (event->type() == QEvent::Paint) {
      ++paints;
      const QRect r = static_cast<QPaintEvent*>(event)->rect();
      area += double(r.width()) * r.height();
      ++paintsBy[watched->metaObject()->className()];
    } else if (event->type() == QEvent::Timer) {
      ++timers;
      ++timersBy[watched->metaObject()->className()];
    } else {
      // Anything else that reaches a window while it sits open: a layout, a style or palette
      // change, a posted update.
      const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
      ++othersBy[std::string(watched->metaObject()->className()) + " " +
                 (type ? type : std::to_string(int(event->type())).c_str())];
    }
    return false;
  }
  void reset() {
    paints = timers = 0;
    area = 0;
    paintsBy.clear();
    timersBy.clear();
    othersBy.clear();
  }
  bool counting = false;
  long paints = 0, timers = 0;
  double area = 0;
  std::map<std::string, long> paintsBy, timersBy, othersBy;
};

// One window under test with the drive it talks to.
struct Rig {
  QtClock clock;
  sim::SimDrive drive;
  sim::SimPort port{drive, clock};
  AppState state{port, clock};
  bench::PrintedDialogs dialogs;
  NoSettings settings;
  std::unique_ptr<QWidget> window;
  Rig() {
    port.open("COM1", 38400, nullptr);
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
  }
};

template <typename Window>
void openTool(Rig& rig) {
  auto* w = new Window(rig.state, rig.dialogs);
  rig.window.reset(w);
  w->show();
  w->runOpening();
}

struct Subject {
  const char* name;
  std::function<void(Rig&)> open;
};

const Subject kSubjects[] = {
    {"main window",
     [](Rig& r) {
       auto* w = new MainWindow(r.state, r.dialogs, r.settings, {}, {});
       r.window.reset(w);
       w->show();
     }},
    {"Current Loop", openTool<CurrentLoopWindow>},
    {"Position Mode", openTool<PositionModeWindow>},
    {"Error Log", openTool<ErrorLogWindow>},
    {"Scope", openTool<ScopeWindow>},
};

void runEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Run {
  double cpuPercent, paintsPerS, areaPerS, timersPerS;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void printRow(const char* name, const std::vector<Run>& runs, const EventCounter& last,
              bool verbose) {
  auto column = [&](double Run::*field) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.*field);
    return std::array<double, 3>{*std::min_element(v.begin(), v.end()), median(v),
                                 *std::max_element(v.begin(), v.end())};
  };
  const auto cpu = column(&Run::cpuPercent), paints = column(&Run::paintsPerS);
  const auto area = column(&Run::areaPerS), timers = column(&Run::timersPerS);
  std::printf(
      "%-14s cpu %.3f / %.3f / %.3f %%   paints/s %.1f / %.1f / %.1f   painted kpx/s %.1f / "
      "%.1f / %.1f   timer events/s %.1f / %.1f / %.1f\n",
      name, cpu[0], cpu[1], cpu[2], paints[0], paints[1], paints[2], area[0] / 1e3, area[1] / 1e3,
      area[2] / 1e3, timers[0], timers[1], timers[2]);
  if (verbose) {
    for (const auto& [cls, n] : last.paintsBy)
      std::printf("    paint  %-28s %ld\n", cls.c_str(), n);
    for (const auto& [cls, n] : last.timersBy)
      std::printf("    timer  %-28s %ld\n", cls.c_str(), n);
    for (const auto& [what, n] : last.othersBy)
      std::printf("    event  %-40s %ld\n", what.c_str(), n);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<int> numbers;
  bool verbose = false;
  int settleMs = 11000;
  QString only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") == 0)
      verbose = true;
    else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc)
      settleMs = std::max(0, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc)
      only = QString::fromLocal8Bit(argv[++i]);
    else
      numbers.push_back(std::max(1, std::atoi(argv[i])));
  }
  const int seconds = numbers.size() > 0 ? numbers[0] : 3;
  const int runs = numbers.size() > 1 ? numbers[1] : 5;
  std::printf(
      "idle: %d runs of %d s per window after %d ms open, platform %s; min / median / max\n", runs,
      seconds, settleMs, qPrintable(QGuiApplication::platformName()));
  // As the tool runs: the caret stops blinking after the engineer's last key or click.
  CaretRest caretRest;
  EventCounter counter;
  app.installEventFilter(&counter);
  for (const Subject& subject : kSubjects) {
    if (!only.isEmpty() && only != subject.name) continue;
    Rig rig;
    subject.open(rig);
    if (rig.dialogs.messages > 0) return 1;
    runEventLoop(settleMs);
    std::vector<Run> measured;
    for (int run = 0; run < runs; ++run) {
      counter.reset();
      counter.counting = true;
      const double wall0 = bench::wallMs(), cpu0 = bench::processCpuMs();
      runEventLoop(seconds * 1000);
      const double wall = bench::wallMs() - wall0, cpu = bench::processCpuMs() - cpu0;
      counter.counting = false;
      const double s = wall / 1000;
      measured.push_back(
          {100 * cpu / wall, counter.paints / s, counter.area / s, counter.timers / s});
    }
    printRow(subject.name, measured, counter, verbose);
    rig.window->close();
    rig.window.reset();
    QApplication::processEvents();
  }
  return 0;
}
