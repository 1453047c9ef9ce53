// The trace view's markers A and B: dropping them on samples, clearing them, their readout and
// their keys.
#include "common/numeric_text.h"
#include "plot/trace_markers.h"
#include "plot/trace_view.h"

namespace kestrune {

// Snaps x, given in the units of the shown axis, to a sample and keeps that sample rather than x;
// without a nearest sample the markers stay as they were.
void TraceView::dropMarker(Marker which, double x) {
  if (!curvesAllowed_) return;
  const std::optional<int> sample = nearestSample(markerSubject(traces_, showsSpectrum()).axis, x);
  if (!sample) return;
  markers_.drop(which, *sample);
  drawTraces();
}

void TraceView::dropMarkerAtPointer(Marker which) {
  const QSize size = surfaceSize();
  // With no pointer position the marker goes to the middle of the surface: 801 pixels wide gives
  // 400.5.
  const QPointF px = pointer_.value_or(QPointF(size.width() / 2.0, size.height() / 2.0));
  dropMarker(which, fromPixels(shownWindow(), size, px).x);
}

void TraceView::clearMarkers() {
  if (!markers_.a && !markers_.b) return;
  markers_.clear();
  drawTraces();
}

QString TraceView::markerText() const {
  if (!curvesAllowed_ || (!markers_.a && !markers_.b)) return {};
  const MarkerSubject subject = markerSubject(traces_, showsSpectrum());
  return markerReadoutText(markerReadout(subject.axis, markers_, subject.channels),
                           systemDecimalSeparator());
}

void TraceView::markersMoved() {
  // Null until addMarkerShortcuts has run. Set before the early return below, so the key follows
  // the markers even when the text stays the same.
  if (clearMarkersKey_) clearMarkersKey_->setEnabled(markers_.a || markers_.b);
  const QString text = markerText();
  if (text == markerText_) return;
  // Stored before the signal, so a slot that leads back here with the same text does not emit
  // again.
  markerText_ = text;
  emit markersChanged(text);
}

// The window, as parent, deletes the shortcuts; the connections end with the view if it goes
// first.
void TraceView::addMarkerShortcuts(QWidget* window) {
  auto* dropA = new QShortcut(QKeySequence(Qt::Key_M), window);
  dropA->setObjectName("dropMarkerAShortcut");
  connect(dropA, &QShortcut::activated, this, [this] {
    // Asked at each key press, since the answer may change after setup.
    if (mouseAllowed()) dropMarkerAtPointer(Marker::A);
  });
  auto* dropB = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_M), window);
  dropB->setObjectName("dropMarkerBShortcut");
  connect(dropB, &QShortcut::activated, this, [this] {
    if (mouseAllowed()) dropMarkerAtPointer(Marker::B);
  });
  // Only while a marker stands, so that Escape keeps its meaning in the window otherwise.
  clearMarkersKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  clearMarkersKey_->setObjectName("clearMarkersShortcut");
  clearMarkersKey_->setEnabled(false);
  connect(clearMarkersKey_, &QShortcut::activated, this, &TraceView::clearMarkers);
}

}  // namespace kestrune
