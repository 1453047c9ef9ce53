#pragma once
// Marks a multi-request sequence as running for as long as it is on the stack.

#include "link/drive_link.h"

namespace kestrune {

// DriveIdle is clear from the sequence's start to its end, across the composite operations
// inside it (which on their own set DriveIdle again after each success), so the plot's mouse,
// the closing of the capturing windows and the line-lost report all see one sequence. Guards
// nest: DriveIdle is set again when the outermost one ends.
class DriveSequence {
 public:
  explicit DriveSequence(DriveLink& link) : state_(link.state()) {
    ++state_.SequenceDepth;
    state_.DriveIdle = false;
  }
  ~DriveSequence() {
    if (--state_.SequenceDepth == 0 && !keepBusy_) state_.DriveIdle = true;
  }
  DriveSequence(const DriveSequence&) = delete;
  DriveSequence& operator=(const DriveSequence&) = delete;

  // The sequence failed and its report comes later (a window's deferred failure report, which
  // sets DriveIdle itself): the drive stays marked busy until then.
  void keepBusy() { keepBusy_ = true; }

 private:
  LinkState& state_;
  bool keepBusy_ = false;
};

}  // namespace kestrune
