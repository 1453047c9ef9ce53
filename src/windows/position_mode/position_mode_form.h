#pragma once
// The controls of the Position Mode window and their layout: the gain boxes of both position
// loops, the pulse-generator boxes, the scope settings with the channel boxes and their colour
// buttons, the tabs and the four Start/Stop buttons. It holds none of the test's logic: the
// window reads the boxes from it and shows the run in it.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

#include "plot/position_axis.h"
#include "state/app_state.h"
#include "windows/position_mode/position_mode_controller.h"

class QTabWidget;

namespace kestrune {

class CurveColourButtons;

class PositionModeForm {
 public:
  // What the controls' clicks are forwarded to.
  struct Actions {
    std::function<void()> startStop;   // any of the four Start/Stop buttons
    std::function<void(int)> channel;  // a channel box, by its index
  };

  // Makes the colour buttons, the first controls of the window; `redraw` draws the plot again
  // after a colour changed.
  PositionModeForm(AppState& app, Dialogs& dialogs, QWidget* window, std::function<void()> redraw);
  ~PositionModeForm();
  PositionModeForm(const PositionModeForm&) = delete;
  PositionModeForm& operator=(const PositionModeForm&) = delete;

  // Makes the other controls and lays the window out around the plot, the status bar below.
  void build(QWidget* plot, QWidget* statusBar, const Actions& actions);

  QLineEdit* box(PositionBox box) const { return boxes_[static_cast<size_t>(box)]; }
  CurveColourButtons& colourButtons() const { return *colourButtons_; }
  // The main Start/Stop button's caption says Start.
  bool showsStart() const;

  // What the boxes ask for: their numbers and the trace time chosen.
  PositionTest test() const;
  // The opening: the default trace time, nothing to start until the gains are read.
  void resetForOpening();
  // The opening went through: the last Start's pulse-generator values, Start usable.
  void showOpened(const PulseGeneratorSettings& pulse);
  void showGain(int gain, float value);
  void focusBox(PositionBox box);
  // A Start was taken: the main button lights.
  void showStartTaken();
  // The run can be stopped (the buttons say Stop, the test's boxes are locked), or not.
  void showStopOffered(bool offered);
  // A capture is shown: it is the position error that the position axis shows.
  void tickPositionErrorOnly();
  bool ticked(int channel) const;
  PositionCurves positionCurves() const;

 private:
  QWidget* buildGainFrames();
  QWidget* buildPulseFrame();
  QWidget* buildScopeFrame();
  QWidget* buildTabs();
  QWidget* buildFeedForwardPage();
  QWidget* buildCurvesPage();
  QWidget* buildJogPage();
  QLineEdit* makeBox(PositionBox box, const QString& text);
  QCheckBox* makeChannelBox(int index, const char* caption, bool enabled);
  QPushButton* makeStartStopButton(int index);
  QPushButton* colourButton(int index) const;
  void setRunControlsEnabled(bool enabled);
  void guardAgainstStrayKeys();
  // The tooltip of the Start/Stop buttons names the key of what a click does now.
  void showKeyOnButtons(bool start);

  QWidget* window_;
  Actions actions_;
  std::unique_ptr<CurveColourButtons> colourButtons_;
  std::array<QLineEdit*, kPositionBoxCount> boxes_{};
  std::array<QCheckBox*, 9> channelBoxes_{};        // by index, as the window numbers them
  std::array<QPushButton*, 4> startStopButtons_{};  // one a tab, the main one last
  QComboBox* traceTimeBox_ = nullptr;
  QTabWidget* tabs_ = nullptr;
};

}  // namespace kestrune
