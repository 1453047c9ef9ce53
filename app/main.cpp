// Orvane Kestrune for KD440: builds the state that lives for the whole run, the seams to the
// serial port, clock, dialogs and preferences, and the main window.
#include <QApplication>

#include "platform/qt_app_settings.h"
#include "platform/qt_clock.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_serial_port.h"
#include "session/settings_commands.h"
#include "session/startup.h"
#include "shell/main_window.h"
#include "state/app_state.h"
#include "ui/caret_rest.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrune");
  QApplication::setOrganizationName("Orvane");
  // The main window decides when the program ends: only after its closing question.
  QApplication::setQuitOnLastWindowClosed(false);
  // A window left open with the caret in one of its boxes stops repainting it after a while.
  kestrune::CaretRest caretRest;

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
