#pragma once
// The bench of the in-process kestrune-cli tests: one command on the simulated drive on the
// virtual clock, the requests it sent after the connect check, and files in a folder of its own.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "cli/drive_session.h"
#include "settings/config_file.h"
#include "tests/support/drive_rig.h"

namespace kestrune::cli {

inline constexpr int kConnectRequests = 3;  // the two identification probes and the flags word

class CliOnSim : public ::testing::Test {
 protected:
  PortResult run(const cli::Request& request, const QString& outputFile = {}) {
    const PortTarget target{"COM1", QString("/dev/ttyKD0"), outputFile};
    return runOnDrive(rig.port, rig.clock, target, request, progress, QChar('.'));
  }
  cli::Request command(CommandKind kind) {
    cli::Request r;
    r.kind = kind;
    return r;
  }
  // The requests the command sent after the connect check.
  std::vector<test::Request> commandRequests() const {
    const auto all = rig.requests();
    EXPECT_GE(all.size(), static_cast<size_t>(kConnectRequests));
    EXPECT_EQ(all[0], (test::Request{3, 253, 1}));
    EXPECT_EQ(all[1], (test::Request{3, 254, 1}));
    EXPECT_EQ(all[2], (test::Request{3, 255, 1}));
    return {all.begin() + kConnectRequests, all.end()};
  }
  QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
  // default.ini with a few entries changed, as a file the download reads.
  cli::Request fileRequest(CommandKind kind, std::initializer_list<std::pair<int, float>> changes) {
    const ConfigRead defaults = loadConfigFile(KESTRUNE_DEFAULT_INI, SettingsImage{}, QChar('.'));
    EXPECT_TRUE(defaults.image);
    SettingsImage image = defaults.image.value_or(SettingsImage{});
    for (auto [entry, value] : changes) image[entry] = value;
    cli::Request r = command(kind);
    r.file = path("line.ovd");
    EXPECT_TRUE(saveConfigFile(r.file, image, QChar('.')));
    EXPECT_EQ(prepareRequest(r, {}, QChar('.')), QString());
    return r;
  }

  test::DriveRig rig;
  PortProgress progress;
  QTemporaryDir dir;
};

}  // namespace kestrune::cli
