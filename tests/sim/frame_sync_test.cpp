// Finding request frames in the byte stream: eight bytes with a sound CRC make a request however
// long the PC paused between them, bytes that make none are left behind, and a pause is known
// with the frame it held up (on a line read late only a pause that was seen as quiet).
#include "sim/frame_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/frame_crc.h"

namespace kestrune::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// A read request for one register, as the tool sends it.
Bytes request(uint8_t reg) {
  Bytes frame{1, 3, 0, reg, 0, 1};
  appendFrameCrc(frame);
  return frame;
}

Bytes part(const Bytes& frame, size_t from, size_t to) {
  return Bytes(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(to));
}

// What happens on the line: bytes fed 1 ms apart starting at `atMs`, or a look at the line that
// finds it quiet at `atMs`.
struct Step {
  enum Kind { Feed, FeedRead, Quiet } kind;
  int64_t atMs;
  Bytes bytes = {};
};

struct Outcome {
  std::vector<Bytes> frames;
  int leftBehind = 0;
  int64_t pause = 0;  // the longest pause known within the last frame
};

Outcome run(const std::vector<Step>& steps) {
  FrameSync sync;
  Outcome out;
  for (const Step& s : steps) {
    if (s.kind == Step::Quiet) {
      sync.quietUntil(s.atMs);
      continue;
    }
    for (size_t i = 0; i < s.bytes.size(); ++i) {
      const int64_t at = s.atMs + static_cast<int64_t>(i);
      auto frame = s.kind == Step::Feed ? sync.feed(s.bytes[i], at) : sync.feedRead(s.bytes[i], at);
      if (frame) out.frames.push_back(*frame);
    }
  }
  out.leftBehind = sync.takeLeftBehind();
  out.pause = sync.lastFramePauseMs();
  return out;
}

TEST(FrameSync, SoundFramesAreRequestsWhateverThePausesAndTheBytesBefore) {
  const Bytes a = request(10), b = request(30);
  Bytes badCrc = a;
  badCrc[7] ^= 0x01;
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<Bytes> frames;
    int leftBehind;
    int64_t pause;
  } cases[] = {
      {"eight bytes a millisecond apart", {{Step::Feed, 0, a}}, {a}, 0, 1},
      {"two requests one after the other", {{Step::Feed, 0, a}, {Step::Feed, 60, b}}, {a, b}, 0, 1},
      // Three bytes at 0..2 ms, the rest after the PC held up the line for 100 ms.
      {"a request held up in the middle is one request",
       {{Step::Feed, 0, part(a, 0, 3)}, {Step::Feed, 102, part(a, 3, 8)}},
       {a},
       0,
       100},
      {"a request cut short is left behind by the next",
       {{Step::Feed, 0, part(a, 0, 3)}, {Step::Feed, 60, b}},
       {b},
       3,
       1},
      {"a frame with a bad CRC is no request",
       {{Step::Feed, 0, badCrc}, {Step::Feed, 60, b}},
       {b},
       8,
       1},
      // Read late, long after they arrived: no pause is judged from the time of reading.
      {"bytes read late are one request without a pause",
       {{Step::FeedRead, 0, part(a, 0, 3)}, {Step::FeedRead, 300, part(a, 3, 8)}},
       {a},
       0,
       0},
      {"a quiet line seen in the middle of a request is a pause until its next byte",
       {{Step::FeedRead, 0, part(a, 0, 3)}, {Step::Quiet, 30}, {Step::FeedRead, 60, part(a, 3, 8)}},
       {a},
       0,
       58},
      {"a quiet line with nothing partial is no pause",
       {{Step::Quiet, 500}, {Step::FeedRead, 600, b}, {Step::Quiet, 900}},
       {b},
       0,
       0},
  };
  for (const Case& c : cases) {
    const Outcome out = run(c.steps);
    EXPECT_EQ(out.frames, c.frames) << c.name;
    EXPECT_EQ(out.leftBehind, c.leftBehind) << c.name;
    EXPECT_EQ(out.pause, c.pause) << c.name;
  }
}

}  // namespace
}  // namespace kestrune::sim
