// Through real pseudo-terminals at 38400 8N2: kd440-sim against an independent Modbus RTU
// master (libmodbus), the tool's link over QSerialPort against an independent Modbus RTU
// server (libmodbus), and the tool's link against kd440-sim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <thread>

#include "link/drive_link.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"
#include "tests/sim/sim_process.h"

namespace kestrune::sim {
namespace {

using test::SimProcess;

class PtyTest : public ::testing::Test {
 protected:
  std::string linkPath(const char* name = "kd440") {
    return QDir(dir.path()).filePath(name).toStdString();
  }
  // The tool's side: DriveLink over QSerialPort at 38400, station 1.
  bool openLink(const std::string& device) {
    QString error;
    if (!port.open(QString::fromStdString(device), 38400, &error)) {
      ADD_FAILURE() << error.toStdString();
      return false;
    }
    link.state().DriveAddress = 1;
    link.state().BaudFactor = 38;
    return true;
  }
  uint16_t word(int i = 0) { return link.replyWord(i).value_or(0xDEAD); }

  QTemporaryDir dir;
  QtSerialPort port;
  QtClock clock;
  DriveLink link{port, clock};
};

TEST_F(PtyTest, LibmodbusMasterTalksToKd440Sim) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({linkPath()}));
  EXPECT_EQ(sim.line().rfind("kd440-sim: serving " + linkPath() + " (/dev/", 0), 0u) << sim.line();
  modbus_t* ctx = modbus_new_rtu(linkPath().c_str(), 38400, 'N', 8, 2);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(modbus_set_slave(ctx, 1), 0);
  ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
  uint16_t regs[125] = {};
  ASSERT_EQ(modbus_read_registers(ctx, 0, 1, regs), 1) << modbus_strerror(errno);
  EXPECT_EQ(regs[0], 800);
  ASSERT_EQ(modbus_write_register(ctx, 31, 1234), 1) << modbus_strerror(errno);
  ASSERT_EQ(modbus_read_registers(ctx, 31, 1, regs), 1);
  EXPECT_EQ(regs[0], 1234);
  ASSERT_EQ(modbus_read_registers(ctx, 16, 10, regs), 10);
  EXPECT_EQ(regs[0], 0x0201);
  ASSERT_EQ(modbus_read_registers(ctx, 256, 125, regs), 125);
  // What lies beyond the register map is refused as a Modbus server refuses it.
  EXPECT_EQ(modbus_read_registers(ctx, 880, 50, regs), -1);
  EXPECT_EQ(errno, EMBXILADD);
  EXPECT_EQ(modbus_write_register(ctx, 900, 1), -1);
  EXPECT_EQ(errno, EMBXILADD);
  // Another station's request is not answered.
  modbus_set_response_timeout(ctx, 0, 200000);
  modbus_set_slave(ctx, 7);
  EXPECT_EQ(modbus_read_registers(ctx, 0, 1, regs), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  modbus_close(ctx);
  modbus_free(ctx);
  EXPECT_EQ(sim.stop(), 0);
  struct stat st {};
  EXPECT_NE(lstat(linkPath().c_str(), &st), 0);  // the link is gone
}

// A libmodbus RTU server on the master side of a pseudo-terminal, in a thread of the test.
class LibmodbusServer {
 public:
  LibmodbusServer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slavePath_ = ptsname(master_);
    map_ = modbus_mapping_new(0, 0, 1000, 0);
    ctx_ = modbus_new_rtu("/dev/null", 38400, 'N', 8, 2);
    modbus_set_slave(ctx_, 1);
    modbus_set_socket(ctx_, master_);
    modbus_set_indication_timeout(ctx_, 0, 50000);
  }
  ~LibmodbusServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    modbus_mapping_free(map_);
    modbus_set_socket(ctx_, -1);
    modbus_free(ctx_);
    ::close(master_);
  }
  void start() {
    thread_ = std::thread([this] {
      uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!stop_) {
        const int n = modbus_receive(ctx_, req);
        if (n > 0) modbus_reply(ctx_, req, n, map_);
      }
    });
  }
  uint16_t* registers() { return map_->tab_registers; }
  const std::string& slavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  std::string slavePath_;
  modbus_mapping_t* map_ = nullptr;
  modbus_t* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(PtyTest, DriveLinkTalksToLibmodbusServer) {
  LibmodbusServer server;
  server.registers()[253] = 440;
  server.registers()[255] = 0x8001;
  for (int i = 0; i < 50; ++i) server.registers()[256 + i] = static_cast<uint16_t>(i * 1000);
  // The slave side must be open before the server reads, or the master reports a hang-up.
  ASSERT_TRUE(openLink(server.slavePath()));
  server.start();
  ASSERT_TRUE(link.readRegistersWithRetries(253, 1));
  EXPECT_EQ(word(), 440);
  ASSERT_TRUE(link.readRegistersWithRetries(255, 1));
  EXPECT_EQ(word(), 0x8001);
  EXPECT_EQ(link.state().ReplyValues[0], -32767.0f);
  ASSERT_TRUE(link.writeRegisterWithRetries(31, 1500));
  ASSERT_TRUE(link.readRegistersWithRetries(256, 50));
  ASSERT_EQ(link.state().ReplyValues.size(), 50u);
  EXPECT_EQ(word(49), 49000);
  EXPECT_EQ(server.registers()[31], 1500);
  EXPECT_FALSE(link.state().ReadFailed || link.state().WriteFailed);
}

// An independent server's refusals, read by the tool's link over the real port: a read and a
// write beyond its 1000 registers draw exception replies that the link names as such.
TEST_F(PtyTest, DriveLinkReadsTheRefusalsOfALibmodbusServer) {
  LibmodbusServer server;
  ASSERT_TRUE(openLink(server.slavePath()));
  server.start();
  for (Exchange ex : {Exchange::read(990, 50), Exchange::write(1200, 7)}) {
    ex.maxAttempts = 1;
    const LinkOutcome o = link.exchange(ex);
    EXPECT_FALSE(o) << int(ex.function);
    EXPECT_EQ(o.fault, LinkFault::Refused) << int(ex.function);
    EXPECT_EQ(o.exceptionCode, 2) << int(ex.function);
  }
  ASSERT_TRUE(link.readRegistersWithRetries(950, 50));  // the end of its map still reads
}

TEST_F(PtyTest, DriveLinkTalksToKd440Sim) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({linkPath(), "--station", "3"}));
  ASSERT_TRUE(openLink(linkPath()));
  link.state().DriveAddress = 3;
  ASSERT_TRUE(link.readRegistersWithRetries(253, 1));
  EXPECT_EQ(word(), 440);
  ASSERT_TRUE(link.readRegistersWithRetries(254, 1));
  ASSERT_TRUE(link.readRegistersWithRetries(255, 1));
  EXPECT_EQ(word(), 326);
  ASSERT_TRUE(link.writeRegisterWithRetries(0, 900));
  // Closing and opening the port again does not upset the simulator's side of the line.
  port.close();
  ASSERT_TRUE(openLink(linkPath()));
  link.state().DriveAddress = 3;
  ASSERT_TRUE(link.readRegistersWithRetries(0, 1));
  EXPECT_EQ(word(), 900);
  ASSERT_TRUE(link.readRegistersWithRetries(256, 50));
  EXPECT_EQ(link.state().ReplyValues.size(), 50u);
  EXPECT_EQ(sim.stop(), 0);
}

// The drive's end of the line goes away: the port closes itself and says so once, and the
// link fails at once instead of waiting on a dead line.
TEST_F(PtyTest, PortClosesItselfOnceWhenTheLineGoesAway) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({linkPath()}));
  ASSERT_TRUE(openLink(linkPath()));
  int lost = 0;
  port.onLost = [&](const QString&) { ++lost; };
  ASSERT_TRUE(link.readRegistersWithRetries(253, 1));
  sim.stop();
  clock.delay(100);
  link.exchange(Exchange::read(253));
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(port.lostReason().isEmpty());
  EXPECT_FALSE(link.exchange(Exchange::read(253)));
  EXPECT_EQ(link.state().LinkErrorCount, 1);  // refused at once: no wait on a dead line
  EXPECT_EQ(lost, 1);
}

TEST_F(PtyTest, Kd440SimSilentAfterN) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({linkPath(), "--silent-after", "1"}));
  ASSERT_TRUE(openLink(linkPath()));
  int attempts = 0;
  ASSERT_TRUE(link.exchange(Exchange::read(253), attempts));
  Exchange once = Exchange::read(253);
  once.maxAttempts = 1;
  attempts = 0;
  EXPECT_FALSE(link.exchange(once, attempts));
  EXPECT_EQ(link.state().LinkErrorCount, 12);
}

TEST_F(PtyTest, Kd440SimLinkPathHandling) {
  const std::string path = linkPath("stale");
  ASSERT_EQ(symlink("/dev/does-not-exist", path.c_str()), 0);
  {
    SimProcess sim;
    ASSERT_TRUE(sim.start({path}));  // a stale link is replaced
    char target[256] = {};
    ASSERT_GT(readlink(path.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u);
    EXPECT_EQ(sim.stop(), 0);
  }
  const std::string file = linkPath("regular");
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0644));
  SimProcess refused;
  EXPECT_FALSE(refused.start({file}, 2000));
  EXPECT_NE(refused.waitExit(), 0);
  struct stat st {};
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));  // left as it was
  SimProcess badArgs;
  EXPECT_FALSE(badArgs.start({linkPath("x"), "--station"}, 2000));
  EXPECT_EQ(badArgs.waitExit(), 2);
}

}  // namespace
}  // namespace kestrune::sim
