#pragma once
// The Position Mode window's boxes without the window: the register and settings entry behind
// each gain box, the input check with its messages, and which gains a Start writes.

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/registers.h"
#include "settings/settings_image.h"

namespace kestrune {

// The window's number boxes.
enum class PositionBox {
  Kp1,           // Text1(0)   Position Loop 1, Kp
  Kvff1,         // Text1(1)   Position Loop 1, Kvff
  Kd1,           // Text1(2)   Position Loop 1, Kd
  Vp1,           // Text1(3)   Position Loop 1, Vp
  Velocity,      // Text1(9)   pulse generator, rpm
  Acceleration,  // Text1(10)  pulse generator, r/s²
  Distance,      // Text1(11)  pulse generator, pulses
  Interval,      // Text1(12)  pulse generator, ms between moves
  Repeats,       // Text1(13)  pulse generator, moves there and back
  Vi1,           // Text1(14)  Position Loop 1, Vi
  Kp2,           // Text1(15)  Position Loop 2, Kp
  Ki2,           // Text1(16)  Position Loop 2, Ki
  Kd2,           // Text1(17)  Position Loop 2, Kd
  Vp2,           // Text1(18)  Position Loop 2, Vp
  Vi2,           // Text1(19)  Position Loop 2, Vi
  KvffLow,       // Text1(20)  feed-forward control, Kvff_L
  KaffLow,       // Text1(21)  feed-forward control, Kaff_L
  Kaff1,         // Text5      Position Loop 1, Kaff
};
inline constexpr int kPositionBoxCount = 18;

// The box's control name ("Text1(9)", "Text5").
QString positionBoxName(PositionBox box);

// A box of the drive's loop gains: the register it shows, the settings entry it is kept in, and
// the name the tuning history and its exports give it (loop 1's gains end in 1, loop 2's in 2).
struct GainBox {
  PositionBox box;
  uint16_t reg;
  Entry entry;
  const char* name;
};
inline constexpr int kGainCount = 13;
inline constexpr GainBox kGainBoxes[kGainCount] = {
    {PositionBox::Kp1, reg::kPositionHighKp, kEntryPositionHighKp, "Kp1"},
    {PositionBox::Kvff1, reg::kVelocityFeedForwardHigh, kEntryVelocityFeedForwardHigh, "Kvff1"},
    {PositionBox::Kd1, reg::kPositionHighKd, kEntryPositionHighKd, "Kd1"},
    {PositionBox::Vp1, reg::kVelocityHighKp, kEntryVelocityHighKp, "Vp1"},
    {PositionBox::Vi1, reg::kVelocityHighKi, kEntryVelocityHighKi, "Vi1"},
    {PositionBox::Kaff1, reg::kAccelFeedForwardHigh, kEntryAccelFeedForwardHigh, "Kaff1"},
    {PositionBox::Kp2, reg::kPositionLowKp, kEntryPositionLowKp, "Kp2"},
    {PositionBox::Ki2, reg::kPositionLowKi, kEntryPositionLowKi, "Ki2"},
    {PositionBox::Kd2, reg::kPositionLowKd, kEntryPositionLowKd, "Kd2"},
    {PositionBox::Vp2, reg::kVelocityLowKp, kEntryVelocityLowKp, "Vp2"},
    {PositionBox::Vi2, reg::kVelocityLowKi, kEntryVelocityLowKi, "Vi2"},
    {PositionBox::KvffLow, reg::kVelocityFeedForwardLow, kEntryVelocityFeedForwardLow, "Kvff_L"},
    {PositionBox::KaffLow, reg::kAccelFeedForwardLow, kEntryAccelFeedForwardLow, "Kaff_L"},
};
// Index of a gain's box in kGainBoxes, -1 for a box of the move.
int gainIndexOfBox(PositionBox box);
// The gain of a register read at opening; nullptr for the encoder resolution.
const GainBox* gainOfRegister(uint16_t reg);
// Index of a register's gain in kGainBoxes, -1 when it has none.
int gainIndexOfRegister(uint16_t reg);

// The opening reads, one register each and in this order; the progress window appears after
// Kd of loop 2.
inline constexpr uint16_t kOpeningReads[] = {
    reg::kPositionHighKp,      reg::kVelocityFeedForwardHigh, reg::kPositionHighKd,
    reg::kVelocityHighKp,      reg::kVelocityHighKi,          reg::kEncoderResolution,
    reg::kPositionLowKp,       reg::kPositionLowKi,           reg::kPositionLowKd,
    reg::kVelocityLowKp,       reg::kVelocityLowKi,           reg::kVelocityFeedForwardLow,
    reg::kAccelFeedForwardLow, reg::kAccelFeedForwardHigh};
inline constexpr uint16_t kProgressAfterRegister = reg::kPositionLowKd;

// Every box's number, as read from its text: the leading number, 0 when there is none.
using PositionBoxValues = std::array<float, kPositionBoxCount>;
float boxValue(const QString& text, QChar separator = QChar('.'));
inline float& valueOf(PositionBoxValues& v, PositionBox box) {
  return v[static_cast<size_t>(box)];
}
inline float valueOf(const PositionBoxValues& v, PositionBox box) {
  return v[static_cast<size_t>(box)];
}

// The title of the input check's messages, as this window has always spelt it.
inline constexpr const char* kPositionInvalidValueTitle = "Invalide Value";

struct InputFailure {
  PositionBox box;
  QString message;
};

// The check every click on Start or Stop runs first: the pulse-generator boxes, then the gains;
// the first box that fails gives its message. A pulse-generator value whose register value would
// not fit a word at this encoder resolution is refused as well, with the range that fits. The
// feed-forward boxes of Position Loop 2 are not checked: they are never written.
std::optional<InputFailure> checkPositionInputs(const PositionBoxValues& values,
                                                float encoderResolution);

// The gain writes of a Start, in the order they go out: every gain box whose number differs
// from the gain's last value, then Kaff of loop 1, which is written every time.
// The feed-forward boxes of Position Loop 2 are never written.
struct GainWrite {
  int gain;  // index in kGainBoxes
  float value;
};
using GainValues = std::array<float, kGainCount>;  // indexed like kGainBoxes
std::vector<GainWrite> gainWrites(const PositionBoxValues& values, const GainValues& last);

}  // namespace kestrune
