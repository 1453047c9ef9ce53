/*
 * Lets the user recolour curves with small buttons that write straight into a shared CurveColours.
 * A button finds its colour through curveColourOf, whose null result marks a button without a
 * curve. After a choice the button updates its own face and calls redraw. The colours and the
 * dialogs are held by reference, so both must outlive the buttons.
 */
#include "plot/curve_colour_button.h"

#include "platform/dialogs.h"
#include "traces/curve_colours.h"

namespace kestrune {

QColor CurveColours::*curveColourOf(int index) {
  switch (index) {
    case 0:
      return &CurveColours::posErr;
    case 1:
      return &CurveColours::posBak;
    case 2:
      return &CurveColours::posRef;
    case 4:
      return &CurveColours::velocity;
    case 7:
      return &CurveColours::current;
    default:
      return nullptr;
  }
}

CurveColourButton::CurveColourButton(int index, CurveColours& colours, Dialogs& dialogs,
                                     std::function<void()> redraw, QWidget* parent)
    : QPushButton(parent),
      index_(index),
      colours_(colours),
      dialogs_(dialogs),
      redraw_(std::move(redraw)) {
  setFixedSize(18, 18);
  setFocusPolicy(Qt::NoFocus);
  setEnabled(curveColourOf(index_) != nullptr);
  refresh();
  connect(this, &QPushButton::clicked, this, [this] { choose(); });
}

void CurveColourButton::refresh() {
  const auto member = curveColourOf(index_);
  setBackColour(member ? colours_.*member : QColor());
}

void CurveColourButton::setBackColour(const QColor& colour) {
  back_ = colour;
  setStyleSheet(colour.isValid() ? QString("background-color: %1;").arg(colour.name()) : QString());
}

void CurveColourButton::choose() {
  const auto member = curveColourOf(index_);
  if (!member) return;
  // The colour dialog runs its own event loop, in which the window may be closed and deleted.
  QPointer<CurveColourButton> self(this);
  const std::optional<QColor> chosen = dialogs_.chooseColour(colours_.*member);
  // self is tested before any member is touched, since a deleted button has none left. A cancelled
  // dialog or an invalid colour changes nothing.
  if (!self || !chosen || !chosen->isValid()) return;
  colours_.*member = *chosen;
  setBackColour(*chosen);
  if (redraw_) redraw_();
}

CurveColourButtons::CurveColourButtons(CurveColours& colours, Dialogs& dialogs,
                                       std::function<void()> redraw, QWidget* parent)
    : colours_(colours), redraw_(redraw) {
  for (int i = 0; i < kCurveColourButtons; ++i)
    buttons_[i] = new CurveColourButton(i, colours, dialogs, redraw, parent);
}

void CurveColourButtons::restoreDefaults() {
  colours_ = CurveColours{};
  // The parent may have deleted buttons already, which leaves their QPointer null. Redraw runs
  // once, after all the faces are up to date.
  for (const auto& b : buttons_)
    if (b) b->refresh();
  if (redraw_) redraw_();
}

}  // namespace kestrune
