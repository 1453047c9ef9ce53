// The pulse-generator run as the Position Mode window drives it: gains, then the profile
// (registers 19, 22, 21, 23, 24, 27, 25, 26), the capture set-up (17, 20) and 2 to register 9;
// the trace read from 256 in twelve blocks. The run is checked by what the engineer looks at:
// how the error, velocity and current change with the gains, and that the feedback the tool
// rebuilds from its reference model is the motion the drive counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tests/sim/sim_test_frames.h"
#include "traces/trace_decoding.h"

namespace kestrune::sim {
namespace {

using namespace kestrune::sim::test;
using Gains = std::vector<std::pair<int, int>>;

constexpr int kPulsesPerRev = 10000;  // the factory encoder resolution

// Register values as the window computes them; the default is its 300 rpm, 200 r/s^2,
// 40000 p, 100 ms, one repeat, a 2 s trace.
struct Profile {
  int velocity = 300 * kPulsesPerRev / 1200;
  int acceleration = 200 * kPulsesPerRev / 2000 / 20;
  int distance = 40000;
  int dwell = 200;
  int repeats = 1;
  int code = 20;
};

struct Trace {
  std::vector<int> error, velocity, current;  // pulses, pulses a sample, 1/1024 A
};

int signChanges(const std::vector<int>& v, int from, int to, int deadBand) {
  int changes = 0, side = 0;
  for (int k = from; k < to; ++k) {
    const int now = v[k] > deadBand ? 1 : v[k] < -deadBand ? -1 : side;
    if (side != 0 && now != side) ++changes;
    side = now;
  }
  return changes;
}

int peakAbs(const std::vector<int>& v, int from, int to) {
  int peak = 0;
  for (int k = from; k < to; ++k) peak = std::max(peak, std::abs(v[k]));
  return peak;
}

double mean(const std::vector<int>& v, int from, int to) {
  return std::accumulate(v.begin() + from, v.begin() + to, 0.0) / (to - from);
}

class PositionRunTest : public ::testing::Test, public FrameMaster {
 protected:
  PositionRunTest() { waitMs(700); }  // the machine is moving under its normal command

  void start(const Profile& p, const Gains& gains = {}) {
    profile = p;
    ASSERT_TRUE(writeAll(gains));
    ASSERT_TRUE(writeAll({{19, kPulsesPerRev},
                          {22, p.velocity},
                          {21, p.acceleration},
                          {23, p.distance / 65536},
                          {24, p.distance % 65536},
                          {27, p.dwell},
                          {25, p.repeats},
                          {26, p.code},
                          {17, 145},
                          {20, 200},
                          {9, 2}}));
  }
  // Polls the status as the window does and reads the trace once it is complete.
  Trace awaitTrace(int limitMs) {
    for (int waited = 0; readOne(28) != 1; waited += 50) {
      if (waited > limitMs) {
        ADD_FAILURE() << "no complete capture within " << limitMs << " ms";
        return {};
      }
      waitMs(50);
    }
    const auto words = readBlocks(256, 12);
    if (words.size() != 600) return {};
    return {{words.begin(), words.begin() + 200},
            {words.begin() + 200, words.begin() + 400},
            {words.begin() + 400, words.end()}};
  }
  // Stops the run and lets the machine go back to its normal motion for a while.
  void stop() {
    ASSERT_TRUE(writeOk(9, 0));
    waitMs(1500);
  }
  Trace run(const Gains& gains, const Profile& p = {}) {
    start(p, gains);
    return awaitTrace(p.code * 100 + 1000);
  }
  // The tool's decoding of this trace: reference rebuilt from the profile, feedback derived.
  TraceState decoded(const Trace& t) const {
    TraceState s;
    s.traceTimeCode = profile.code;
    s.encoderResolution = kPulsesPerRev;
    s.pulse = {float(profile.velocity), float(profile.acceleration),
               float(profile.distance / 65536), float(profile.distance % 65536),
               float(profile.dwell)};
    for (int k = 0; k < 200; ++k) {
      s.captureWords[k] = int16_t(t.error[k]);
      s.captureWords[200 + k] = int16_t(t.velocity[k]);
      s.captureWords[400 + k] = int16_t(t.current[k]);
    }
    decodeCapture(s);
    return s;
  }
  // Samples where the rebuilt reference stands at the far end of the move.
  std::pair<int, int> farDwell(const Trace& t) const {
    const TraceState s = decoded(t);
    int first = -1, last = -1;
    for (int k = 0; k < 200; ++k)
      if (std::abs(s.posRef[k] - profile.distance) < 0.5f) {
        if (first < 0) first = k;
        last = k;
      }
    return {first, last + 1};
  }
  // The feedback the tool derives minus the pulses the drive counted since the trace began:
  // constant when the drive's move starts where the tool's reference model starts it.
  double feedbackMismatch(const Trace& t) const {
    const TraceState s = decoded(t);
    double lo = 1e9, hi = -1e9, counted = 0;
    for (int k = 0; k < 200; ++k) {
      counted += t.velocity[k];
      const double d = s.posBak[k] - counted;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    return hi - lo;
  }

  Profile profile;
};

// Cruise forward, well after the acceleration, before the deceleration (2 s trace).
constexpr int kCruiseFrom = 20, kCruiseTo = 80;

TEST_F(PositionRunTest, TraceUnitsAndTheMoveThereAndBack) {
  // 4000 pulses a revolution, a 3 s trace at 15 ms a sample.
  Profile p;
  p.velocity = 1000;
  p.acceleration = 20;
  p.code = 30;
  ASSERT_TRUE(writeOk(19, 4000));
  ASSERT_TRUE(writeAll({{22, p.velocity},
                        {21, p.acceleration},
                        {23, 0},
                        {24, p.distance},
                        {27, p.dwell},
                        {25, 1},
                        {26, p.code},
                        {17, 145},
                        {20, 200},
                        {9, 2}}));
  EXPECT_TRUE(drive.pulseRunActive());
  const auto words = readBlocks(256, 12);
  waitMs(3400);
  ASSERT_EQ(readOne(28), 1);
  const auto trace = readBlocks(256, 12);
  ASSERT_EQ(trace.size(), 600u);
  EXPECT_NE(trace, words);
  // 300 rpm is 20000 pulses a second: 300 a sample, forward and back.
  const auto [lo, hi] = std::minmax_element(trace.begin() + 200, trace.begin() + 400);
  EXPECT_NEAR(*hi, 300, 15);
  EXPECT_NEAR(*lo, -300, 15);
  const auto [clo, chi] = std::minmax_element(trace.begin() + 400, trace.end());
  EXPECT_GT(*chi, 500);  // accelerating takes current, braking the opposite
  EXPECT_LT(*clo, -500);
  waitMs(2000);
  readOne(28);
  EXPECT_FALSE(drive.pulseRunActive());  // one repeat there and back takes 4.25 s
  ASSERT_TRUE(writeOk(9, 2));
  EXPECT_TRUE(drive.pulseRunActive());
  ASSERT_TRUE(writeOk(9, 0));
  EXPECT_FALSE(drive.pulseRunActive());
}

TEST_F(PositionRunTest, MoveStartsWhereTheToolsReferenceStartsIt) {
  for (int code : {1, 5, 20}) {
    SCOPED_TRACE(code);
    // More repeats than the trace shows: the tool's reference model knows no end of a run.
    Profile p;
    p.code = code;
    p.repeats = 3;
    const Trace t = run({}, p);
    ASSERT_EQ(t.velocity.size(), 200u);
    // Still for the six samples before the move, then moving.
    EXPECT_LE(peakAbs(t.velocity, 0, 6), 8);
    EXPECT_GT(peakAbs(t.velocity, 6, 200), 20 * code);
    EXPECT_LE(feedbackMismatch(t), 3.0);
    stop();
  }
}

TEST_F(PositionRunTest, RearmedCaptureWaitsForTheNextMove) {
  Profile p;
  p.repeats = 5;
  run({}, p);
  waitMs(500);  // somewhere in the second move
  ASSERT_TRUE(writeOk(20, 200));
  const Trace t = awaitTrace(5000);
  ASSERT_EQ(t.velocity.size(), 200u);
  EXPECT_LE(peakAbs(t.velocity, 0, 6), 8);
  EXPECT_GT(mean(t.velocity, kCruiseFrom, kCruiseTo), 450);
  EXPECT_LE(feedbackMismatch(t), 3.0);
}

TEST_F(PositionRunTest, CaptureWithNoMoveInSightRecordsAtOnce) {
  // 400000 pulses: eight seconds of cruise; a trace of 0.5 s armed in the middle of it.
  Profile p;
  p.distance = 400000;
  p.code = 5;
  run({}, p);
  waitMs(2000);
  ASSERT_TRUE(writeOk(20, 200));
  const Trace t = awaitTrace(2 * 500 + 200);
  ASSERT_EQ(t.velocity.size(), 200u);
  EXPECT_NEAR(mean(t.velocity, 0, 200), 300.0 * kPulsesPerRev / 60 * 0.0025, 5);
}

TEST_F(PositionRunTest, HigherPositionGainFollowsCloser) {
  int previous = 1 << 30;
  for (int kp : {40, 120, 300}) {
    SCOPED_TRACE(kp);
    const Trace t = run({{6, kp}});
    ASSERT_EQ(t.error.size(), 200u);
    const int lag = peakAbs(t.error, 0, 100);
    EXPECT_LT(lag, previous * 0.6);
    previous = lag;
    // The motor still makes the move: cruise speed is the profile's.
    EXPECT_NEAR(mean(t.velocity, kCruiseFrom, kCruiseTo), 500, 5);
    stop();
  }
}

TEST_F(PositionRunTest, TooMuchGainRings) {
  struct Case {
    const char* name;
    Gains gains;
    bool atStandstill;  // rings in the dwell (loop 2) rather than on the move (loop 1)
  };
  const Trace factory = run({});
  stop();
  const auto [dwellFrom, dwellTo] = farDwell(factory);
  ASSERT_GT(dwellTo - dwellFrom, 5);
  EXPECT_EQ(signChanges(factory.error, kCruiseFrom, kCruiseTo, 3), 0);
  EXPECT_EQ(signChanges(factory.error, dwellFrom, dwellTo, 3), 0);
  EXPECT_LT(peakAbs(factory.current, kCruiseFrom, kCruiseTo), 1024);
  for (const Case& c : {Case{"position Kp 1", {{6, 3000}}, false},
                        Case{"velocity Vp 1 too soft for its Vi", {{31, 300}}, false},
                        Case{"position Kp 2", {{42, 1200}}, true}}) {
    SCOPED_TRACE(c.name);
    const Trace t = run(c.gains);
    ASSERT_EQ(t.error.size(), 200u);
    if (c.atStandstill) {
      EXPECT_GE(signChanges(t.error, dwellFrom, dwellTo, 3), 2);
      EXPECT_GT(peakAbs(t.current, dwellFrom, dwellTo),
                2 * peakAbs(factory.current, dwellFrom, dwellTo));
    } else {
      EXPECT_GE(signChanges(t.error, kCruiseFrom, kCruiseTo, 3), 10);
      EXPECT_GT(peakAbs(t.current, kCruiseFrom, kCruiseTo), 5 * 1024);
      EXPECT_GT(peakAbs(t.velocity, kCruiseFrom, kCruiseTo), 600);
    }
    stop();
  }
}

TEST_F(PositionRunTest, LoopTwoSettlesTheStandstillLoopOneTheMove) {
  const Trace factory = run({});
  stop();
  const Trace softLoop2 = run({{42, 10}});
  stop();
  const auto [dwellFrom, dwellTo] = farDwell(factory);
  // The move itself does not see loop 2's gain.
  EXPECT_NEAR(mean(softLoop2.error, kCruiseFrom, kCruiseTo),
              mean(factory.error, kCruiseFrom, kCruiseTo), 3);
  // At the far end the soft loop 2 leaves the motor short of its target.
  EXPECT_LT(std::abs(factory.error[dwellTo - 1]), 10);
  EXPECT_GT(softLoop2.error[dwellTo - 1], 40);
}

TEST_F(PositionRunTest, VelocityFeedForwardCutsTheLag) {
  const Trace none = run({{33, 0}});
  stop();
  const Trace factory = run({{33, 80}});
  stop();
  const Trace full = run({{33, 100}});
  const double lagNone = mean(none.error, kCruiseFrom, kCruiseTo);
  const double lagFactory = mean(factory.error, kCruiseFrom, kCruiseTo);
  EXPECT_GT(lagNone, 3 * lagFactory);
  EXPECT_GT(lagFactory, 20);
  EXPECT_LT(std::abs(mean(full.error, kCruiseFrom, kCruiseTo)), 3);
  // Without it the motor comes up to speed later.
  EXPECT_LT(none.velocity[8], factory.velocity[8] * 0.8);
}

TEST_F(PositionRunTest, AccelerationFeedForwardCutsTheErrorWhileAccelerating) {
  // 1500 rpm reached in 125 ms; with the full velocity feed-forward the error left is the
  // velocity loop's lag, which the acceleration feed-forward takes away.
  Profile p;
  p.velocity = 1500 * kPulsesPerRev / 1200;
  p.distance = 200000;
  const Trace without = run({{33, 100}, {13, 0}}, p);
  stop();
  const Trace with = run({{33, 100}, {13, 100}}, p);
  ASSERT_EQ(with.error.size(), 200u);
  EXPECT_LT(peakAbs(with.error, 6, 30), 0.6 * peakAbs(without.error, 6, 30));
  EXPECT_NE(with.current, without.current);
}

}  // namespace
}  // namespace kestrune::sim
