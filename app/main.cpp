// Orvane Kestrune for KD440: builds the state that lives for the whole run, the seams to the
// serial port, clock, dialogs and preferences, and the main window.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "platform/qt_app_settings.h"
#include "platform/qt_clock.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_serial_port.h"
#include "session/settings_commands.h"
#include "session/startup.h"
#include "shell/main_window.h"
#include "state/app_state.h"

namespace {

bool asksForVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the application object exists, which needs a display: --version works on a
  // plain terminal and opens neither a window nor a port.
  if (asksForVersion(argc, argv)) {
    std::printf("kestrune %s\n", KESTRUNE_VERSION);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrune");
  QApplication::setOrganizationName("Orvane");
  // The main window decides when the program ends: only after its closing question.
  QApplication::setQuitOnLastWindowClosed(false);

  kestrune::QtSerialPort port;
  kestrune::QtClock clock;
  kestrune::QtDialogs dialogs;
  kestrune::QtAppSettings settings;
  kestrune::AppState state(port, clock);

  const QString programFolder = kestrune::programDataFolder(QCoreApplication::applicationDirPath(),
                                                            kestrune::kDefaultsFileName);
  kestrune::MainWindow window(state, dialogs, settings, kestrune::systemSerialPorts, programFolder);
  port.onLost = [&window](const QString&) { window.lineLost(); };
  window.showMaximized();
  return app.exec();
}
