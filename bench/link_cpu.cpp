// CPU per exchange on a pseudo-terminal to kd440-sim at 38400 baud: the tool's link (a
// one-register read with the 12-attempt exchange, its eight request bytes sent one by one a
// millisecond apart as the drive expects) beside libmodbus reading the same register on the same
// line (its eight bytes in one write, no pacing), and the ratio of the two. Beside them, the
// floor that pacing sets: the same eight bytes written one by one a millisecond apart and the
// reply waited for, with nothing else (no events, no reply read), which is what any link that
// paces its bytes as the drive expects must pay for the wake-ups and the writes.
//   link_cpu [EXCHANGES]   (40 by default; libmodbus does five times as many)
#include <modbus.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "link/drive_link.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

using namespace kestrune;

namespace {

// Microseconds of CPU per exchange, or a negative number when an exchange failed.
double linkCpuUs(const QString& device, int exchanges) {
  QtSerialPort port;
  QtClock clock;
  QString error;
  if (!port.open(device, 38400, &error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(device), qPrintable(error));
    return -1;
  }
  DriveLink link(port, clock);
  link.state().DriveAddress = 1;
  link.state().BaudFactor = 38;
  const double cpu0 = bench::processCpuMs();
  for (int i = 0; i < exchanges; ++i)
    if (!link.exchange(Exchange::read(static_cast<float>(i % 40)))) return -1;
  return 1000 * (bench::processCpuMs() - cpu0) / exchanges;
}

double pacingFloorUs(const QString& device, int exchanges) {
  QtSerialPort port;
  QtClock clock(QtClock::Events::None);
  if (!port.open(device, 38400, nullptr)) return -1;
  // A read of register 0, its CRC included: the simulated drive answers it as it would the link.
  const uint8_t frame[8] = {1, 3, 0, 0, 0, 1, 0x84, 0x0A};
  const double cpu0 = bench::processCpuMs();
  for (int i = 0; i < exchanges; ++i) {
    port.clear();
    for (uint8_t byte : frame) {
      port.writeByte(byte);
      clock.delay(1);
    }
    clock.delay(101);  // the reply time before the receive and after it, slept as one
  }
  return 1000 * (bench::processCpuMs() - cpu0) / exchanges;
}

double libmodbusCpuUs(const QString& device, int exchanges) {
  modbus_t* ctx = modbus_new_rtu(qPrintable(device), 38400, 'N', 8, 2);
  if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "libmodbus cannot open %s: %s\n", qPrintable(device),
                 modbus_strerror(errno));
    if (ctx) modbus_free(ctx);
    return -1;
  }
  double result = 0;
  const double cpu0 = bench::processCpuMs();
  for (int i = 0; i < exchanges && result >= 0; ++i) {
    uint16_t word = 0;
    if (modbus_read_registers(ctx, i % 40, 1, &word) != 1) result = -1;
  }
  if (result >= 0) result = 1000 * (bench::processCpuMs() - cpu0) / exchanges;
  modbus_close(ctx);
  modbus_free(ctx);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int exchanges = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 40;
  bench::SimProcess sim;
  if (!sim.ok()) {
    std::fprintf(stderr, "kd440-sim did not start (%s)\n", qPrintable(bench::simExecutable()));
    return 1;
  }
  const double link = linkCpuUs(sim.device(), exchanges);
  const double modbus = libmodbusCpuUs(sim.device(), 5 * exchanges);
  const double floor = pacingFloorUs(sim.device(), exchanges);
  if (link < 0 || modbus < 0 || floor < 0) {
    std::printf("link_cpu: an exchange FAILED\n");
    return 1;
  }
  std::printf(
      "link_cpu: link %.0f us cpu per exchange, libmodbus %.0f us, ratio %.2f; pacing floor %.0f "
      "us, link at %.2f x the floor\n",
      link, modbus, link / modbus, floor, link / floor);
  return 0;
}
