#pragma once
// The small dialog of a tuning window's "Sweep..." button: which gain, from, to, how many steps
// and the target, with the values the sweep will run or why it cannot. Only its Start button
// starts the sweep; Enter in a box does nothing, so the drive never moves by a slip of a key.
// Each window gives the gains it sweeps, its target's caption and how its texts read.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <functional>

namespace kestrune {

// The dialog's texts: the gain by its index in the list, the boxes as typed.
struct SweepTexts {
  int gain = 0;
  QString from, to, target;
  int steps = 5;
};

// What the texts come to: the line of values the sweep runs, or the problem that stops it.
struct SweepTextsCheck {
  bool ok = false;
  QString text;
};

struct GainSweepDialogSetup {
  QStringList gains;      // as the window names them: "Kp", "Ki"
  int firstGain = 0;      // the one chosen as the dialog opens
  QString targetCaption;  // "Overshoot at most (%)"
  int minSteps = 2, maxSteps = 12;
  // The texts for a gain chosen anew: its own default range; the target is kept once typed.
  std::function<SweepTexts(int gain)> defaults;
  std::function<SweepTextsCheck(const SweepTexts&)> check;
};

class GainSweepDialog : public QDialog {
  Q_OBJECT
 public:
  GainSweepDialog(GainSweepDialogSetup setup, QWidget* parent);

  SweepTexts texts() const;

 private:
  void gainChosen();
  void update();

  GainSweepDialogSetup setup_;
  QComboBox* gain_ = nullptr;
  QLineEdit *from_ = nullptr, *to_ = nullptr, *target_ = nullptr;
  QSpinBox* steps_ = nullptr;
  QLabel* values_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace kestrune
