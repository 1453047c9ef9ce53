#pragma once
// The small colour buttons of the Position Mode window (Command4), one per curve. Each shows its
// curve's colour as its face; a click lets the engineer pick another one for the curve.

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <functional>

namespace kestrune {

class Dialogs;
struct CurveColours;

constexpr int kCurveColourButtons = 9;  // Command4(0) .. Command4(8)

// The curve colour that button `index` stands for: 0 P_Err, 1 P_Bak, 2 P_Ref, 4 velocity,
// 7 current. nullptr for 3, 5, 6 and 8, which sit beside the disabled boxes (V_Err, V_Ref,
// I_Err, I_Ref), and for indices out of range.
QColor CurveColours::*curveColourOf(int index);

class CurveColourButton final : public QPushButton {
 public:
  // `redraw` runs after a colour was chosen. Buttons without a curve are disabled.
  CurveColourButton(int index, CurveColours& colours, Dialogs& dialogs,
                    std::function<void()> redraw, QWidget* parent = nullptr);

  int index() const { return index_; }
  // The colour shown on the face; invalid for a button without a curve.
  QColor backColour() const { return back_; }
  // Shows the curve's colour as it is now in CurveColours.
  void refresh();

 private:
  void choose();
  void setBackColour(const QColor& colour);

  int index_;
  CurveColours& colours_;
  Dialogs& dialogs_;
  std::function<void()> redraw_;
  QColor back_;
};

// The nine buttons of one window, sharing the colours, the dialog and the redraw. The buttons
// belong to `parent` (the window places them beside their check boxes and names them).
class CurveColourButtons {
 public:
  CurveColourButtons(CurveColours& colours, Dialogs& dialogs, std::function<void()> redraw,
                     QWidget* parent);

  CurveColourButton* button(int index) const { return buttons_.at(index).data(); }
  // The start-up colours again, shown on the buttons and in the view; the window does this
  // whenever it is asked to close.
  void restoreDefaults();

 private:
  CurveColours& colours_;
  std::function<void()> redraw_;
  std::array<QPointer<CurveColourButton>, kCurveColourButtons> buttons_{};
};

}  // namespace kestrune
