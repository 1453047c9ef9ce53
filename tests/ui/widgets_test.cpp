// Windows laid out in twips for 96 dpi are kept on screens that are smaller in logical pixels,
// as 1366 x 768 at 150 % scaling is (910 x 512).
#include "ui/widgets.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(FitInside, KeepsTheWholeWindowOnTheScreen) {
  const QRect laptop(0, 0, 1366, 768), scaled(0, 0, 910, 512), shifted(1366, 0, 910, 512);
  const QSize scope(860, 516), strip(830, 300);
  const struct {
    const char* what;
    QRect area;
    QSize size, minimum;
    QPoint position;
    QRect expected;
  } cases[] = {
      {"fits as given", laptop, scope, strip, {200, 133}, {200, 133, 860, 516}},
      {"too tall at 150 %: shorter, its title bar at the top",
       scaled,
       scope,
       strip,
       {200, 133},
       {42, 0, 860, 478}},
      {"never below what the layout needs", scaled, {400, 200}, strip, {0, 0}, {0, 0, 830, 300}},
      {"larger than the screen: the title bar stays in view",
       scaled,
       {2000, 2000},
       {1200, 900},
       {300, 300},
       {0, 0, 1200, 900}},
      {"on a second screen", shifted, scope, strip, {1500, 100}, {1408, 0, 860, 478}},
      {"moved up just enough", laptop, {860, 600}, strip, {200, 300}, {200, 134, 860, 600}},
  };
  const QMargins frame(4, 30, 4, 4);  // borders and a title bar of 30
  for (const auto& c : cases)
    EXPECT_EQ(fitInside(c.area, frame, c.size, c.minimum, c.position), c.expected) << c.what;
}

}  // namespace
}  // namespace kestrune
