#pragma once
// What a window costs before its opening sends anything: its construction, then its show and
// first paint. The tool shows a window and starts its opening at once, so that first paint falls
// into the opening's first wait; it is the window's own one-off cost, not the paced exchanges',
// and the window benchmarks measure it here, apart from the opening.

#include <QWidget>

#include "bench/support/bench_support.h"

namespace kestrune::bench {

// Counts from its creation: create one just before the window.
class WindowBuild {
 public:
  WindowBuild() : cpu0_(processCpuMs()) {}

  // Shows `window` and runs events until it has been painted once, then prints
  // "name: construction 8.4 ms cpu, show and first paint 9.1 ms cpu". False (and the reason
  // printed) when no paint came within two seconds.
  bool show(const char* name, QWidget& window);

 private:
  double cpu0_;
};

}  // namespace kestrune::bench
