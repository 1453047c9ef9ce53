// The texts of the main window's status line.
#include "shell/status_line.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(StatusLine, PortAndDriveTexts) {
  EXPECT_EQ(statusPortText(std::nullopt), "No port open");
  EXPECT_EQ(statusDriveText(std::nullopt), "");
  ConnectedDrive drive{3, "/dev/ttyUSB0", {440, 0x0105}};
  EXPECT_EQ(statusPortText(drive), "COM3  /dev/ttyUSB0");
  EXPECT_EQ(statusDriveText(drive), "Drive ID 440 / 261 (0x01B8 / 0x0105)");
  // Words read unsigned: a word above 32767 is not shown negative.
  drive.identification[0] = 0xFFFE;
  drive.identification[1] = 0;
  EXPECT_EQ(statusDriveText(drive), "Drive ID 65534 / 0 (0xFFFE / 0x0000)");
}

TEST(StatusLine, StateFollowsThePortUnlessASequenceRuns) {
  const struct {
    bool portOpen, running;
    LineStatus status;
    const char* text;
  } cases[] = {{false, false, LineStatus::NotConnected, "Not connected"},
               {true, false, LineStatus::Connected, "Connected"},
               {true, true, LineStatus::Busy, "Busy"},
               // The connect probes run before the port counts as connected.
               {false, true, LineStatus::Busy, "Busy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(lineStatus(c.portOpen, c.running), c.status) << c.text;
    EXPECT_EQ(statusStateText(c.status), c.text);
  }
}

}  // namespace
}  // namespace kestrune
