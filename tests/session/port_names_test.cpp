// COM1..COM12 as the Connect window lists them: a configured device, else the n-th serial
// device of the system, else none.
#include <gtest/gtest.h>

#include "session/connect_sequence.h"
#include "tests/support/fake_dialogs.h"

namespace kestrune {
namespace {

TEST(PortNames, ConfiguredThenSystemThenNone) {
  test::FakeAppSettings settings;
  settings.ports[1] = "/tmp/kd440-link";
  settings.ports[2] = "";  // an empty setting is no setting
  settings.ports[12] = "/dev/ttyACM7";
  const QStringList system{"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"};

  const PortTable table = PortTable::resolve(settings, system);
  struct Case {
    int port;
    std::optional<QString> device;
    const char* text;
  } cases[] = {
      {1, "/tmp/kd440-link", "COM1  /tmp/kd440-link"},
      {2, "/dev/ttyS1", "COM2  /dev/ttyS1"},  // the second in name order
      {3, "/dev/ttyUSB0", "COM3  /dev/ttyUSB0"},
      {4, std::nullopt, "COM4  (none)"},
      {12, "/dev/ttyACM7", "COM12  /dev/ttyACM7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(table.device(c.port), c.device);
    EXPECT_EQ(table.listText(c.port), c.text);
  }
  EXPECT_EQ(table.device(0), std::nullopt);
  EXPECT_EQ(table.device(13), std::nullopt);
}

TEST(PortNames, NoSystemPortsAndNoSettingsListTwelveEmptyPorts) {
  const PortTable table = PortTable::resolve(test::FakeAppSettings{}, {});
  for (int n = 1; n <= kPortCount; ++n)
    EXPECT_EQ(table.listText(n), QString("COM%1  (none)").arg(n));
}

}  // namespace
}  // namespace kestrune
