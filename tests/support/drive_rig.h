#pragma once
// The bench every drive test stands on: a virtual clock, the simulated drive behind an
// in-process port opened at 38400 baud, and the link at station address 1, as Connect leaves
// it. The request log turns the frames the drive received into (function, register, value).

#include <algorithm>
#include <vector>

#include "link/drive_link.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune::test {

struct Request {
  int function = 0;
  int address = 0;
  int value = 0;  // the count of a read, the value of a write
  bool operator==(const Request&) const = default;
};

inline Request decodeRequest(const std::vector<uint8_t>& frame) {
  return {frame[1], frame[2] * 256 + frame[3], frame[4] * 256 + frame[5]};
}

struct DriveRig {
  DriveRig() {
    port.open("/dev/ttyKD0", 38400, nullptr);
    link.state().DriveAddress = 1;
    link.state().BaudFactor = 38;
  }

  // Every request the drive received, in order.
  std::vector<Request> requests() const {
    std::vector<Request> r;
    for (const auto& f : drive.requests()) r.push_back(decodeRequest(f));
    return r;
  }
  // Requests of one function to one register.
  int count(int function, int address) const {
    const auto r = requests();
    return static_cast<int>(std::count_if(r.begin(), r.end(), [&](const Request& q) {
      return q.function == function && q.address == address;
    }));
  }
  // The registers written, in order, with their values.
  std::vector<std::pair<int, int>> writes() const {
    std::vector<std::pair<int, int>> w;
    for (const auto& q : requests())
      if (q.function == 6) w.emplace_back(q.address, q.value);
    return w;
  }

  VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port{drive, clock};
  DriveLink link{port, clock};
};

}  // namespace kestrune::test
