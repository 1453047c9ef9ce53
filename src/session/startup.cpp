/*
 * Fills the shared AppState with fresh starting values, overwriting what it held, and picks the
 * folder that a program file is loaded from.
 */
#include "session/startup.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune {

QString programDataFolder(const QString& executableFolder, const QString& fileName) {
  const QDir own(executableFolder);
  const QString installed = QDir::cleanPath(own.filePath(QStringLiteral(KESTRUNE_DATA_FROM_BIN)));
  // The first match wins, so a copy beside the executable hides the installed one. A directory of
  // that name does not count.
  for (const QString& folder : {executableFolder, installed})
    if (QFileInfo(QDir(folder).filePath(fileName)).isFile()) return folder;
  return executableFolder;
}

void applyStartupDefaults(AppState& state, int screenWidth, int screenHeight) {
  // Integer division drops the remainder: a width of 1366 gives 341.
  state.ScreenQuarterWidth = screenWidth / 4;
  state.ScreenQuarterHeight = screenHeight / 4;

  TraceState& t = state.traces;
  t.currentOn = true;
  t.velocityOn = true;
  t.posErrOn = true;
  t.posBakOn = false;
  t.posRefOn = false;
  t.encoderResolution = 4000;
  t.traceTimeCode = 10;

  state.pulseGenerator = PulseGeneratorSettings{};
  state.ToolWindowOpen = false;
  state.OpenWindowMarks.fill(false);
  state.curveColours = CurveColours{};
}

}  // namespace kestrune
