#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "plot/cursor_readout_bar.h"
#include "plot/curve_colour_button.h"
#include "plot/position_axis.h"
#include "plot/trace_view.h"
#include "state/app_state.h"
#include "tests/support/fake_dialogs.h"
#include "traces/autoscale.h"

namespace kestrune {
namespace {

TraceViewOptions positionModeOptions() {
  TraceViewOptions o;
  o.plotSize = {601, 200};
  // The colours are left unset because, with `userColours` on, the curves take theirs from the
  // CurveColours object given to the view.
  o.curves = {{kPosErr, {}}, {kPosBak, {}}, {kPosRef, {}}, {kVelocity, {}}, {kCurrent, {}}};
  o.userColours = true;
  o.colourLabelsByCurves = true;
  o.readout = true;
  o.timeTitle = "Time (ms)";
  return o;
}

// A Position Mode view over a capture whose three position curves are flat at known values.
class PositionView : public ::testing::Test {
 protected:
  void SetUp() override {
    t.posErr.fill(10);
    t.posBak.fill(-20);
    t.posRef.fill(30);
    t.velocityRpm.fill(100);
    setScale(kCurrent, 2500);
    setScale(kVelocity, 1000);
    setPositionScales(100, 200, 300);
    view.show();
  }
  void setScale(Channel c, float fullScale) {
    // Full scale lies 400 plot units from the middle, so a full scale of 2500 gives the factor 400
    // / 2500 = 0.16. The second value is one label step: eleven labels run from minus to plus full
    // scale in fifths of it.
    t.scale[c] = {fullScale, fullScale / 5, plotFactor(400, fullScale)};
  }
  void setPositionScales(float err, float bak, float ref) {
    setScale(kPosErr, err);
    setScale(kPosBak, bak);
    setScale(kPosRef, ref);
  }
  QString positionLabel(int i) const { return view.label(Axis::Position, i)->text(); }
  QString caption() const { return view.title(Axis::Position)->text(); }
  // Counts exact matches only, so a colour looked for must differ from every other colour in the
  // picture.
  int pixelsOf(QColor colour) const {
    const QImage& img = view.image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
  }

  TraceState t;
  CurveColours colours;
  TraceView view{t, &colours, positionModeOptions()};
};

TEST_F(PositionView, AxisFollowsTheShownCurveWithTheLargestFullScale) {
  struct Case {
    bool err, bak, ref;
    float fsErr, fsBak, fsRef;
    int selector;
    const char* caption;
  };
  // Hidden curves do not count, even with the largest full scale: in the fourth row P_Ref has 900
  // but is off, so P_Err wins with 300 over 200. On a tie the earlier of P_Err, P_Bak and P_Ref
  // wins, so 100/300/300 picks P_Bak. The caption of P_Err starts with a space when P_Err and
  // P_Ref are shown without P_Bak, and the comparison is exact.
  const Case cases[] = {
      {true, false, false, 100, 300, 300, 0, "P_Err(P)"},
      {false, true, false, 300, 100, 300, 1, "P_Bak(P)"},
      {false, false, true, 300, 300, 100, 2, "P_Ref(P)"},
      {true, true, false, 300, 200, 900, 0, "P_Err(P)"},
      {true, true, false, 100, 200, 900, 1, "P_Bak(P)"},
      {true, true, false, 200, 200, 900, 0, "P_Err(P)"},
      {false, true, true, 900, 300, 200, 1, "P_Bak(P)"},
      {false, true, true, 900, 200, 300, 2, "P_Ref(P)"},
      {false, true, true, 900, 200, 200, 1, "P_Bak(P)"},
      {true, false, true, 300, 900, 200, 0, " P_Err(P)"},
      {true, false, true, 100, 900, 300, 2, "P_Ref(P)"},
      {true, false, true, 200, 900, 200, 0, " P_Err(P)"},
      {true, true, true, 300, 200, 100, 0, "P_Err(P)"},
      {true, true, true, 100, 300, 200, 1, "P_Bak(P)"},
      {true, true, true, 100, 200, 300, 2, "P_Ref(P)"},
      {true, true, true, 200, 200, 200, 0, "P_Err(P)"},
      {true, true, true, 100, 300, 300, 1, "P_Bak(P)"},
      {true, true, true, 300, 100, 300, 0, "P_Err(P)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.err << c.bak << c.ref << " " << c.fsErr << "/" << c.fsBak << "/" << c.fsRef);
    setPositionScales(c.fsErr, c.fsBak, c.fsRef);
    t.positionAxisSelector = (c.selector + 1) % 3;  // a stale choice that must not survive
    // Any caption that differs from the expected ones will do, to show that the call writes the
    // text itself.
    view.title(Axis::Position)->setText("Position Error (p)");

    const auto axis = applyPositionAxis(view, t, {c.err, c.bak, c.ref});

    ASSERT_TRUE(axis);
    EXPECT_EQ(t.positionAxisSelector, c.selector);
    EXPECT_EQ(caption(), c.caption);
    EXPECT_EQ(std::tuple(t.posErrOn, t.posBakOn, t.posRefOn), std::tuple(c.err, c.bak, c.ref));
    // The selector is an offset from kPosErr, so the three position channels must stay next to
    // each other in the order P_Err, P_Bak, P_Ref. With a chosen full scale of 200 the factor is
    // 2, and the flat P_Bak at -20 is drawn at -40 whatever its own scale is.
    const ChannelScale& chosen = t.scale[kPosErr + c.selector];
    EXPECT_EQ(positionLabel(10), QString::number(chosen.fullScale));
    EXPECT_EQ(positionLabel(0), QString::number(-chosen.fullScale));
    // Every position curve is drawn against the chosen axis.
    EXPECT_FLOAT_EQ(t.plot[kPosBak][7], -20 * chosen.factor);
    EXPECT_FLOAT_EQ(t.plot[kPosRef][7], 30 * chosen.factor);
  }
}

TEST_F(PositionView, NoPositionCurveShownZeroesThePositionLabelsAndKeepsTheAxis) {
  applyPositionAxis(view, t, {false, false, true});
  ASSERT_EQ(caption(), "P_Ref(P)");
  view.zoom().release(t, {0, 400}, {100, 0}, 2);
  // The view has to be zoomed in here, or finding level 0 at the end would prove nothing.
  ASSERT_EQ(view.zoom().level(), 1);

  // With no curve to choose, the result is empty, but the call still switches the curves off,
  // zeroes the labels and leaves the zoom.
  EXPECT_FALSE(applyPositionAxis(view, t, {}));

  EXPECT_EQ(t.positionAxisSelector, 2);
  EXPECT_EQ(caption(), "P_Ref(P)");
  EXPECT_FALSE(t.posErrOn || t.posBakOn || t.posRefOn);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(positionLabel(i), "0") << i;
  EXPECT_EQ(view.label(Axis::Velocity, 10)->text(), "1000");
  EXPECT_EQ(view.zoom().level(), 0);
  // The curves keep the scale of the last axis, P_Ref with full scale 300: 10 * 400 / 300 is about
  // 13.33.
  EXPECT_FLOAT_EQ(t.plot[kPosErr][3], 10 * t.scale[kPosRef].factor);
}

TEST_F(PositionView, ReadoutPanelsShowTheValuesUnderThePointer) {
  applyPositionAxis(view, t, {false, true, false});  // axis on P_Bak, full scale 200
  CursorReadoutBar bar;
  bar.follow(&view);
  struct Case {
    PlotPoint at;
    const char *current, *velocity, *position, *time;
  };
  // Current factor 0.16 and 100.1 plot units: 625.625 mA, shown as 0.626 A with four decimals.
  const Case cases[] = {
      {{123.4, 100.1}, "Current:0.6260", "Velocity:250.250", "P_Bak:50.050", "Time:617.0"},
      {{0, -400}, "Current:-2.5000", "Velocity:-1000.000", "P_Bak:-200.000", "Time:0.0"},
  };
  // With this code a plot unit across is 5 ms, so 123.4 units read 617.0. Upwards, velocity has
  // the factor 0.4 and P_Bak the factor 2, which turns 100.1 units into 250.25 and 50.05.
  t.traceTimeCode = 10;
  for (const Case& c : cases) {
    // The signal is emitted by hand, so the bar is checked without moving a real pointer.
    emit view.readoutChanged(
        cursorReadout(view.zoom().current(t), t.positionAxisSelector, t.traceTimeCode, c.at));
    EXPECT_EQ(bar.panelText(2), c.current);
    EXPECT_EQ(bar.panelText(4), c.velocity);
    EXPECT_EQ(bar.panelText(6), c.position);
    EXPECT_EQ(bar.panelText(8), c.time);
  }
  EXPECT_EQ(bar.objectName(), "StatusBar1");
  EXPECT_EQ(bar.panelText(3), "");
}

// The pointer moved over the plot, at each grid line, gives each axis's own number there: the
// current, velocity and position axes run to different full scales (2.5 A, 1000 rpm, 200 p), so
// a reading taken from another channel's scale, or from the curve instead of the pointer's
// height, shows. The same after a drag has zoomed in (labels of level 1 are whole numbers).
TEST_F(PositionView, PointerReadsEveryAxisAtItsOwnScale) {
  applyPositionAxis(view, t, {false, true, false});  // the position axis on P_Bak
  view.setCurvesAllowed(true);
  CursorReadoutBar bar;
  bar.follow(&view);
  QWidget* plot = view.plotArea();
  const QRect screen = view.screenRect();
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button) {
    const QPointF local = at + QPointF(PlotSurface::kBezel, PlotSurface::kBezel);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, local, plot->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(plot, &e);
  };
  const auto number = [](const QString& text) { return text.section(':', 1).toDouble(); };
  const auto checkGridLines = [&](double tolerance) {
    for (int line : {0, 2, 5, 7, 10}) {
      SCOPED_TRACE(::testing::Message() << "grid line " << line << " from the top");
      send(QEvent::MouseMove, {screen.width() / 3.0, screen.height() * line / 10.0}, Qt::NoButton);
      const int label = 10 - line;
      EXPECT_NEAR(number(bar.panelText(2)), view.label(Axis::Current, label)->text().toDouble(),
                  0.0005);
      EXPECT_NEAR(number(bar.panelText(4)), view.label(Axis::Velocity, label)->text().toDouble(),
                  tolerance);
      EXPECT_NEAR(number(bar.panelText(6)), positionLabel(label).toDouble(), tolerance);
      EXPECT_TRUE(bar.panelText(6).startsWith("P_Bak:"));
    }
  };
  ASSERT_EQ(view.label(Axis::Velocity, 10)->text(), "1000");
  ASSERT_EQ(positionLabel(10), "200");
  checkGridLines(0.0005);

  send(QEvent::MouseButtonPress, {50, screen.height() * 0.2}, Qt::LeftButton);
  send(QEvent::MouseMove, {400, screen.height() * 0.7}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {400, screen.height() * 0.7}, Qt::LeftButton);
  ASSERT_EQ(view.zoom().level(), 1);
  ASSERT_NE(view.label(Axis::Velocity, 10)->text(), "1000");
  checkGridLines(0.5);
}

// A kept capture lies faint under the live curves, only for the channels shown when it was
// kept, in every drawing until it is cleared.
TEST_F(PositionView, KeptCurvesLieFaintUnderTheLiveOnes) {
  // Only P_Err stays on, so it is the one position channel the kept capture may show.
  t.currentOn = t.velocityOn = t.posBakOn = t.posRefOn = false;
  view.setCurvesAllowed(true);
  view.relabel();
  view.setReferences({referenceOf(t)});
  ASSERT_EQ(view.references().size(), 1u);
  const ReferenceCurves& reference = view.references()[0];
  EXPECT_TRUE(reference.shown[kPosErr]);
  EXPECT_FALSE(reference.shown[kPosBak]);
  EXPECT_EQ(reference.plot[kPosErr], t.plot[kPosErr]);
  const QColor faintErr = referenceColour(colours.posErr);
  const QColor faintBak = referenceColour(colours.posBak);
  // The faint colour must differ from both the live colour and the background, or the pixel counts
  // below could not tell them apart.
  EXPECT_NE(faintErr, colours.posErr);
  EXPECT_NE(faintErr, kPlotBackground);
  // On the same samples the live curve covers its kept copy pixel for pixel.
  EXPECT_EQ(pixelsOf(faintErr), 0);
  EXPECT_GT(pixelsOf(colours.posErr), 0);

  // A later capture: the live curve moves, the kept one stays where it was drawn.
  const PlotArray kept = t.plot[kPosErr];
  // Moving the live curve away from 10 uncovers the kept copy, which still lies at the old height.
  t.posErr.fill(-40);
  t.posBak.fill(-60);
  t.posBakOn = true;
  view.relabel();
  view.drawTraces();
  // If the live points had not moved, the next check could not tell a kept copy from the live
  // data.
  ASSERT_NE(t.plot[kPosErr], kept);
  EXPECT_EQ(view.references()[0].plot[kPosErr], kept);
  // The flat kept curve is a faint line across the plot.
  EXPECT_GT(pixelsOf(faintErr), view.image().width() / 2);
  EXPECT_GT(pixelsOf(colours.posErr), 0);
  EXPECT_GT(pixelsOf(colours.posBak), 0);
  EXPECT_EQ(pixelsOf(faintBak), 0);  // not shown when the capture was kept

  // No drawTraces follows, since setting the references redraws the picture by itself.
  view.setReferences({});
  EXPECT_EQ(pixelsOf(faintErr), 0);
  EXPECT_GT(pixelsOf(colours.posErr), 0);
}

// The fake dialogs, also noting the colour each colour dialog opens with.
class ColourDialogs final : public Dialogs {
 public:
  Answer message(const Message& m) override { return fake.message(m); }
  std::optional<QString> openFileName(const QString& f) override { return fake.openFileName(f); }
  std::optional<QString> saveFileName(const QString& f) override { return fake.saveFileName(f); }
  std::optional<QColor> chooseColour(const QColor& initial) override {
    // Noted before the fake answers, so a cancelled dialog is recorded too.
    initials.push_back(initial);
    return fake.chooseColour(initial);
  }
  bool openUrl(const QString& url) override { return fake.openUrl(url); }

  test::FakeDialogs fake;
  std::vector<QColor> initials;
};

// Colour buttons over the view, redrawing it after each choice.
class ColourButtons : public PositionView {
 protected:
  void SetUp() override {
    // The base SetUp comes first because it fills the samples and sets the scales that
    // applyPositionAxis needs. Afterwards P_Err is the only curve left on, so pixels in its colour
    // can come from no other curve.
    PositionView::SetUp();
    t.currentOn = t.velocityOn = false;
    view.setCurvesAllowed(true);
    applyPositionAxis(view, t, {true, false, false});
  }
  void click(int index) { buttons.button(index)->click(); }

  ColourDialogs dialogs;
  int redraws = 0;
  // Declared last, so it is destroyed before the dialogs and the redraw counter it uses, and
  // before the colours and the view in the base class.
  CurveColourButtons buttons{colours, dialogs,
                             [this] {
                               ++redraws;
                               view.drawTraces();
                             },
                             &view};
};

TEST_F(ColourButtons, StartWithTheDefaultsAndOnlyCurvesHaveButtons) {
  const QColor none;
  // The index is the button's place in the row, not the channel number. The tests below use 0 for
  // the position error, 2 for the position reference, 4 for velocity and 7 for current. A default
  // QColor is invalid and marks a place without a curve, whose button must be disabled.
  const QColor expected[kCurveColourButtons] = {QColor(0xFC, 0x80, 0xFF),
                                                QColor(0x82, 0x00, 0xFF),
                                                QColor(0x84, 0x80, 0xFF),
                                                none,
                                                QColor(0x80, 0xFF, 0x80),
                                                none,
                                                none,
                                                QColor(0xFF, 0x00, 0x00),
                                                none};
  for (int i = 0; i < kCurveColourButtons; ++i) {
    EXPECT_EQ(buttons.button(i)->backColour(), expected[i]) << i;
    EXPECT_EQ(buttons.button(i)->isEnabled(), expected[i].isValid()) << i;
  }
}

TEST_F(ColourButtons, ChosenColourRecoloursTheCurveAndRedraws) {
  const QColor chosen(1, 2, 250);
  dialogs.fake.colours = {chosen};
  // Draws once before counting, so that the zero is taken from a current picture.
  view.drawTraces();
  ASSERT_EQ(pixelsOf(chosen), 0);

  click(0);

  // The dialog opens with the colour the curve has now, which is still the default.
  EXPECT_EQ(dialogs.initials, std::vector{CurveColours{}.posErr});
  EXPECT_EQ(colours.posErr, chosen);
  EXPECT_EQ(buttons.button(0)->backColour(), chosen);
  EXPECT_TRUE(buttons.button(0)->styleSheet().contains(chosen.name()));
  EXPECT_EQ(redraws, 1);
  EXPECT_GT(pixelsOf(chosen), 100);  // the P_Err curve across the plot
}

TEST_F(ColourButtons, CancelChangesNothing) {
  // The dialog does open, as the last check shows, but an empty answer leaves the colour alone and
  // triggers no redraw.
  dialogs.fake.colours = {std::nullopt};
  click(4);
  EXPECT_EQ(colours.velocity, CurveColours{}.velocity);
  EXPECT_EQ(buttons.button(4)->backColour(), CurveColours{}.velocity);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(dialogs.initials, std::vector{CurveColours{}.velocity});
}

TEST_F(ColourButtons, RestoreDefaultsUndoesEveryChoice) {
  dialogs.fake.colours = {QColor(1, 1, 1), QColor(2, 2, 2)};
  click(2);
  click(7);
  // Makes sure that the choices took effect, so that there is something to restore.
  ASSERT_EQ(colours.current, QColor(2, 2, 2));

  buttons.restoreDefaults();

  const CurveColours defaults;
  EXPECT_EQ(colours.posRef, defaults.posRef);
  EXPECT_EQ(colours.current, defaults.current);
  EXPECT_EQ(buttons.button(2)->backColour(), defaults.posRef);
  EXPECT_EQ(buttons.button(7)->backColour(), defaults.current);
  // One redraw for each of the two clicks and a single one for the restore, however many colours
  // it resets.
  EXPECT_EQ(redraws, 3);
}

}  // namespace
}  // namespace kestrune
