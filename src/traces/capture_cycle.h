#pragma once
// One capture as both capturing windows run it: arm, await the status, read the buffer in
// twelve blocks, decode. The windows differ only in how they pace the status poll and where
// they look for a stop; those come in as options. The repeated captures of a run are the
// capture loop's (traces/capture_loop.h).

#include <functional>

#include "link/drive_link.h"
#include "traces/trace_state.h"

namespace kestrune {

// Where a running cycle looks whether the engineer has stopped the series.
enum class CapturePoint {
  BeforePoll,   // after the arm write
  AfterPoll,    // after each status read that succeeded, before its value is looked at
  AfterBuffer,  // the buffer has been read; a stop now drops the capture undecoded
};

struct CaptureOptions {
  bool arm = true;      // false when the caller armed the capture itself
  int pollPauseMs = 0;  // between two polls that did not read 1
  int pollLimit = 802;  // the poll that does not read 1 at which the cycle gives up
  // True: end the cycle here (the Scope's stop request, Position Mode's button caption).
  std::function<bool(CapturePoint)> stopRequested;
  // Checked before each block read: the window is being closed (Position Mode); the cycle
  // waits 200 ms and ends without decoding.
  std::function<bool()> closing;
  // Checked after every wait: the window has gone (closed after a failure elsewhere); the
  // cycle returns at once without touching the drive again.
  std::function<bool()> abandoned;
  // Called after the capture words have been read and copied, before decoding.
  std::function<void()> beforeDecode;
};

enum class CaptureOutcome {
  Decoded,    // the capture is decoded into TraceState
  Stopped,    // stopped before or during the poll: nothing was read
  Dropped,    // stopped after the buffer was read: the capture was not decoded
  Closing,    // the window is being closed
  Abandoned,  // the window went away during a wait
  Failed,     // arm, poll or a block failed: the caller shows the communication failure
};

// Reads count + 1 registers from `start` with up to 12 attempts and stores word j at index
// start - 256 + j of `words`. A failure sets blockFailed and stores nothing.
void readCaptureBlock(DriveLink& link, CaptureWords& words, int start, int count,
                      bool& blockFailed);

// Runs one cycle. It leaves DriveIdle alone: the caller runs it inside a DriveSequence (the
// capture loop does), so the drive shows busy for the whole cycle.
CaptureOutcome runCaptureCycle(DriveLink& link, TraceState& traces, const CaptureOptions& options);

// The trace times both windows offer: entry text and trace-time code, "2000ms" the default.
struct TraceTimeChoice {
  const char* text;
  int code;
};
inline constexpr TraceTimeChoice kTraceTimes[] = {
    {" 100ms", 1},  {" 200ms", 2},  {" 300ms", 3},  {" 400ms", 4},  {" 500ms", 5},
    {" 600ms", 6},  {" 700ms", 7},  {" 800ms", 8},  {" 900ms", 9},  {" 1000ms", 10},
    {"1200ms", 12}, {"1500ms", 15}, {"2000ms", 20}, {"2500ms", 25}, {"3000ms", 30}};
inline constexpr int kDefaultTraceTimeIndex = 12;

}  // namespace kestrune
