#pragma once
// The Current Loop window's values without the window: the check of the three boxes (Kp, Ki,
// test current) with the message and the replacement text of the first bad box, the values
// written to the drive, and the recorded step response in amperes.

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/dialogs.h"

namespace kestrune {

constexpr int kStepSamples = 200;          // samples of the recorded step response
constexpr int kStepRawWords = 251;         // the raw buffer the four block reads fill, 0..250
constexpr int kStepBlockWords = 50;        // registers per block read
constexpr int kStepBlocks = 4;             // blocks from 256, 306, 356 and 406
constexpr float kTestCurrentScale = 1024;  // register 4 counts 1/1024 A
constexpr float kDefaultTestCurrent = 0.5f;

using StepResponse = std::array<float, kStepSamples>;
using StepRawBuffer = std::array<int16_t, kStepRawWords>;

// The three boxes: Text1(0) Kp, Text1(1) Ki, Text1(2) the test current in amperes.
enum class CurrentLoopBox { Kp = 0, Ki = 1, TestCurrent = 2 };

struct CurrentLoopTexts {
  QString kp, ki, testCurrent;
};

struct CurrentLoopValues {
  float kp = 0, ki = 0, testCurrent = 0;
};

// Why a box was refused: the message to show, and the text the box gets instead.
struct CurrentLoopRefusal {
  CurrentLoopBox box;
  Message message;
  QString replacement;
};

// Each box's leading number (0 when there is none), as the window reads it.
CurrentLoopValues currentLoopValues(const CurrentLoopTexts& texts, QChar separator = '.');

// Checks Kp (above 0, at most 65535), Ki (0 to 32767) and the test current (above 0, at most
// 5 A) in that order; nullopt when all three are acceptable, else the first refusal.
std::optional<CurrentLoopRefusal> checkCurrentLoopInputs(const CurrentLoopTexts& texts,
                                                         QChar separator = '.');

// The value written to register 4 for a test current in amperes (0.5 A -> 512); the request
// rounds it to a word.
float testCurrentWord(float amperes);

// The half height of the whole response's view: three times the test current, 0.2 A when
// there is no test current.
float stepFullScale(float testCurrent);

// Register 256 + k is sample k, a signed word of 1/1024 A.
StepResponse stepResponseFromRaw(const StepRawBuffer& raw);
// Where word j of the block read from register `start` goes in the raw buffer.
constexpr int stepRawIndex(int start, int j) {
  return start - 256 + j;
}
constexpr int stepBlockStart(int block) {
  return 256 + block * kStepBlockWords;
}

}  // namespace kestrune
