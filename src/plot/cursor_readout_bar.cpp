/*
 * Shows the values under the plot's pointer in four labels that share the bar's width. A view's
 * readoutChanged signal leads to showReadout, which puts the ready-made texts into the labels by
 * fixed index, in the same order as kPanelWidths.
 */
#include "plot/cursor_readout_bar.h"

#include "plot/trace_view.h"

namespace kestrune {

namespace {

// Widest texts a panel shows on a plain zoom, so the panels do not jump as the pointer moves.
const char* const kPanelWidths[] = {"Current:-00.0000", "Velocity:-0000.000", "P_Err:-000000.000",
                                    "Time:00000.0"};

}  // namespace

CursorReadoutBar::CursorReadoutBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar1");
  setSizeGripEnabled(false);
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString("Panel%1").arg(2 * i + 2));
    panels_[i]->setMinimumWidth(fontMetrics().horizontalAdvance(kPanelWidths[i]) + 8);
    addWidget(panels_[i], 1);
  }
}

void CursorReadoutBar::follow(TraceView* view) {
  connect(view, &TraceView::readoutChanged, this,
          [this](const CursorReadout& r) { showReadout(r); });
}

void CursorReadoutBar::showReadout(const CursorReadout& r) {
  panels_[0]->setText(r.current);
  panels_[1]->setText(r.velocity);
  panels_[2]->setText(r.position);
  panels_[3]->setText(r.time);
}

QString CursorReadoutBar::panelText(int panel) const {
  // Only the even numbers 2 to 8 name a panel: 6 gives index 6 / 2 - 1 = 2, the position text.
  if (panel < 2 || panel > 8 || panel % 2 != 0) return {};
  return panels_[panel / 2 - 1]->text();
}

}  // namespace kestrune
