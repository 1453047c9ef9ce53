#pragma once
// The file name an export dialog proposes: the window's name, then the gains the plot was made
// with ("current-loop-Kp1234-Ki87.csv"), or, for a plot made without gains, the minute it was
// made ("scope-2026-12-18-1902.png"). The engineer can always type another.
//
// Wiring: the exporter asks for `exportFileName(window title, now, gains of the shown run,
// "png" or "csv")` and hands it to the save dialog as the proposed name. Position Mode has
// thirteen gains: pass the ones the engineer tunes (Kp, Vp and Vi of Position Loop 1, say) or
// none, for a name with the time.

#include <QDateTime>
#include <QString>
#include <span>

namespace kestrune {

// A gain as the tuning windows name it: "Kp", "Ki", "Vp1", "Kvff_L".
struct NamedGain {
  QString name;
  float value = 0;
};

// The window's name in lower case with '-' between its words ("Current Loop" ->
// "current-loop"); each gain as its name and whole count (rounded as a request rounds it), with
// characters a file name cannot take left out; `suffix` with or without its dot.
QString exportFileName(const QString& window, const QDateTime& when,
                       std::span<const NamedGain> gains, const QString& suffix);

}  // namespace kestrune
