/*
 * Fits the shared gain sweep dialog to the Current Loop by handing its base callbacks that supply
 * default texts and check typed ones. request() repeats that check on the present texts, so both
 * judge a form by the same rules and separator.
 */
#include "windows/current_loop/sweep_dialog.h"

namespace kestrune {

namespace {

SweptGain gainOf(int index) {
  // Any index but 1 means Kp, matching the order of the captions in dialogSetup.
  return index == 1 ? SweptGain::Ki : SweptGain::Kp;
}

SweepForm formOf(const SweepTexts& t) {
  return {gainOf(t.gain), t.from, t.to, t.target, t.steps};
}

GainSweepDialogSetup dialogSetup(const SweepDialogSetup& s) {
  GainSweepDialogSetup d;
  d.gains = {"Kp", "Ki"};
  d.targetCaption = "Overshoot at most (%)";
  d.minSteps = kMinSweepSteps;
  d.maxSteps = kMaxSweepSteps;
  // The setup is captured by copy, since the base is constructed before setup_ exists.
  d.defaults = [s](int gain) {
    const SweptGain g = gainOf(gain);
    const SweepForm f = defaultSweepForm(g, g == SweptGain::Kp ? s.kp : s.ki, s.separator);
    return SweepTexts{gain, f.from, f.to, f.target, f.steps};
  };
  d.check = [s](const SweepTexts& t) {
    const SweepFormCheck check = checkSweepForm(formOf(t), s.separator);
    if (!check.request) return SweepTextsCheck{false, check.problem};
    return SweepTextsCheck{true,
                           sweepValuesText(*check.request, s.testMs, s.gainWriteMs, s.separator)};
  };
  return d;
}

}  // namespace

SweepDialog::SweepDialog(const SweepDialogSetup& setup, QWidget* parent)
    : GainSweepDialog(dialogSetup(setup), parent), setup_(setup) {}

std::optional<SweepRequest> SweepDialog::request() const {
  return checkSweepForm(formOf(texts()), setup_.separator).request;
}

}  // namespace kestrune
