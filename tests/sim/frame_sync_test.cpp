// Finding request frames in the byte stream: a pause drops a partial request, and on a line
// read late (the pseudo-terminal) only a pause that was seen as quiet does; a shorter pause
// is known with the frame it held up.
#include "sim/frame_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::sim {
namespace {

// What happens on the line: bytes numbered from `first`, fed 1 ms apart starting at `atMs`, or
// a look at the line that finds it quiet at `atMs`.
struct Step {
  enum Kind { Feed, FeedRead, Quiet } kind;
  int64_t atMs;
  int count = 0;
  uint8_t first = 0;
};

struct Outcome {
  std::vector<std::vector<uint8_t>> frames;
  int dropped = 0;
  int64_t pause = 0;  // the longest pause known within the last frame
};

Outcome run(const std::vector<Step>& steps) {
  FrameSync sync;
  Outcome out;
  for (const Step& s : steps) {
    if (s.kind == Step::Quiet) {
      out.dropped += sync.quietUntil(s.atMs);
      continue;
    }
    for (int i = 0; i < s.count; ++i) {
      const uint8_t byte = static_cast<uint8_t>(s.first + i);
      const int64_t at = s.atMs + i;
      auto frame = s.kind == Step::Feed ? sync.feed(byte, at) : sync.feedRead(byte, at);
      if (frame) out.frames.push_back(*frame);
    }
  }
  out.pause = sync.lastFramePauseMs();
  return out;
}

std::vector<uint8_t> bytes(uint8_t first, int count) {
  std::vector<uint8_t> b;
  for (int i = 0; i < count; ++i) b.push_back(static_cast<uint8_t>(first + i));
  return b;
}

TEST(FrameSync, PausesDropPartialRequests) {
  const int64_t gap = FrameSync::kSilenceGapMs;
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::vector<uint8_t>> frames;
    int dropped;
    int64_t pause;
  } cases[] = {
      {"eight bytes a millisecond apart", {{Step::Feed, 0, 8, 10}}, {bytes(10, 8)}, 0, 1},
      {"two requests back to back",
       {{Step::Feed, 0, 8, 10}, {Step::Feed, 60, 8, 30}},
       {bytes(10, 8), bytes(30, 8)},
       0,
       1},
      // Three bytes at 0..2 ms, the rest after a pause just short of the gap.
      {"a pause just short of the gap keeps the request",
       {{Step::Feed, 0, 3, 10}, {Step::Feed, 2 + gap - 1, 5, 13}},
       {bytes(10, 8)},
       0,
       gap - 1},
      {"a pause of the gap drops the partial request",
       {{Step::Feed, 0, 3, 10}, {Step::Feed, 2 + gap, 8, 30}},
       {bytes(30, 8)},
       0,
       1},
      // Read late, long after they arrived: no pause is judged from the time of reading.
      {"bytes read late are one request",
       {{Step::FeedRead, 0, 3, 10}, {Step::FeedRead, 2 + 3 * gap, 5, 13}},
       {bytes(10, 8)},
       0,
       0},
      {"a quiet line just short of the gap keeps the request",
       {{Step::FeedRead, 0, 3, 10}, {Step::Quiet, 2 + gap - 1}, {Step::FeedRead, 60, 5, 13}},
       {bytes(10, 8)},
       0,
       gap - 1},
      {"a quiet line for the gap drops the partial request",
       {{Step::FeedRead, 0, 3, 10}, {Step::Quiet, 2 + gap}, {Step::FeedRead, 60, 8, 30}},
       {bytes(30, 8)},
       3,
       0},
      {"a quiet line with nothing partial drops nothing",
       {{Step::Quiet, 500}, {Step::FeedRead, 600, 8, 30}, {Step::Quiet, 900}},
       {bytes(30, 8)},
       0,
       0},
  };
  for (const Case& c : cases) {
    const Outcome out = run(c.steps);
    EXPECT_EQ(out.frames, c.frames) << c.name;
    EXPECT_EQ(out.dropped, c.dropped) << c.name;
    EXPECT_EQ(out.pause, c.pause) << c.name;
  }
}

}  // namespace
}  // namespace kestrune::sim
