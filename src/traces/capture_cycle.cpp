/*
 * Runs one capture against the drive: arm, poll the status, read the buffer block by block,
 * decode. The blocks go into a local copy, and TraceState changes only when all of them have
 * arrived and no stop was asked for. After each exchange or delay the cycle asks whether its
 * window has gone before it looks at the result, so a vanished window is reported as Abandoned
 * even when the exchange failed.
 */
#include "traces/capture_cycle.h"

#include "link/registers.h"
#include "traces/trace_decoding.h"

namespace kestrune {

namespace {

// readCaptureBlock asks for count + 1 registers, so 49 matches the step of 50 in runCaptureCycle;
// change the two together.
constexpr int kBlockCount = 49;  // each request reads 50 registers
constexpr int kClosingWaitMs = 200;

// An option left unset counts as "no"; calling an empty std::function would throw.
bool gone(const CaptureOptions& o) {
  return o.abandoned && o.abandoned();
}
bool stopAt(const CaptureOptions& o, CapturePoint p) {
  return o.stopRequested && o.stopRequested(p);
}

enum class PollResult { Complete, Stopped, Abandoned, Failed };

// Polls the status until it reads 1. Failed reads share one attempt budget over the whole
// poll; the poll limit counts only reads that succeeded with another value.
PollResult awaitCapture(DriveLink& link, const CaptureOptions& o) {
  // Declared outside the loop and handed to each exchange, which is how the reads share one
  // budget.
  int attempts = 0;
  int notComplete = 0;
  while (true) {
    const bool ok = link.exchange(Exchange::read(reg::kCaptureStatus), attempts);
    if (gone(o)) return PollResult::Abandoned;
    if (!ok) return PollResult::Failed;
    if (stopAt(o, CapturePoint::AfterPoll)) return PollResult::Stopped;
    if (link.replyWord(0) == 1) return PollResult::Complete;
    // Counted before the comparison: with a limit of 802, the 802nd read without a 1 ends the
    // poll, with no pause after it.
    if (++notComplete >= o.pollLimit) return PollResult::Failed;
    if (o.pollPauseMs > 0) {
      link.delay(o.pollPauseMs);
      if (gone(o)) return PollResult::Abandoned;
    }
  }
}

}  // namespace

void readCaptureBlock(DriveLink& link, CaptureWords& words, int start, int count,
                      bool& blockFailed) {
  Exchange ex = Exchange::read(static_cast<float>(start), static_cast<float>(count + 1));
  ex.afterSuccess.reset();  // the next block goes out at once
  int attempts = 0;
  if (!link.exchange(ex, attempts)) {
    blockFailed = true;
    return;
  }
  const auto& values = link.state().ReplyValues;
  for (int j = 0; j < static_cast<int>(values.size()); ++j) {
    // Word j lands at its distance from the buffer's start: the block from 306 fills index 50
    // onwards. Words beyond the array are dropped, and entries the reply does not cover keep their
    // earlier value.
    const int index = start - reg::kCaptureBuffer + j;
    if (index >= 0 && index < kCaptureWords)
      words[static_cast<size_t>(index)] = static_cast<int16_t>(values[j]);
  }
}

CaptureOutcome runCaptureCycle(DriveLink& link, TraceState& traces, const CaptureOptions& o) {
  // Without `arm` the cycle goes straight to the stop check and the poll, relying on the caller's
  // own arm write.
  if (o.arm) {
    const bool armed = link.exchange(Exchange::write(reg::kCaptureArm, reg::kSamplesPerChannel));
    if (gone(o)) return CaptureOutcome::Abandoned;
    if (!armed) return CaptureOutcome::Failed;
  }
  if (stopAt(o, CapturePoint::BeforePoll)) return CaptureOutcome::Stopped;
  switch (awaitCapture(link, o)) {
    case PollResult::Complete:
      break;
    case PollResult::Stopped:
      return CaptureOutcome::Stopped;
    case PollResult::Abandoned:
      return CaptureOutcome::Abandoned;
    case PollResult::Failed:
      return CaptureOutcome::Failed;
  }

  // Read into a buffer of our own so that a dropped or failed capture leaves the last decoded
  // one untouched on screen.
  CaptureWords words = traces.captureWords;
  bool blockFailed = false;
  for (int start = reg::kCaptureBuffer; start <= reg::kCaptureBufferEnd; start += 50) {
    // Asked before each block, so a close request waits for one block read at most.
    if (o.closing && o.closing()) {
      link.delay(kClosingWaitMs);
      return gone(o) ? CaptureOutcome::Abandoned : CaptureOutcome::Closing;
    }
    readCaptureBlock(link, words, start, kBlockCount, blockFailed);
    if (gone(o)) return CaptureOutcome::Abandoned;
    if (blockFailed) return CaptureOutcome::Failed;
  }
  if (stopAt(o, CapturePoint::AfterBuffer)) return CaptureOutcome::Dropped;

  traces.captureWords = words;
  traces.posErrOn = traces.velocityOn = traces.currentOn = true;
  traces.posBakOn = traces.posRefOn = false;
  // Runs after the words and channel switches are set, so whatever the callback changes in them is
  // not overwritten here and is in place when decoding starts.
  if (o.beforeDecode) o.beforeDecode();
  decodeCapture(traces, 3, kSamples);
  return CaptureOutcome::Decoded;
}

}  // namespace kestrune
