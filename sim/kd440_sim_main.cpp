// kd440-sim: the simulated KD440 drive on a pseudo-terminal, so the tool (or any Modbus RTU
// master) can talk to it through a real serial device path.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/pty_server.h"
#include "sim/sim_drive.h"

namespace {

volatile int gStop = 0;

// Only sets the flag, as little else is allowed in a signal handler. The link is removed in main()
// once serve() has returned.
void onSignal(int) {
  gStop = 1;
}

void usage() {
  std::fprintf(stderr,
               "usage: kd440-sim LINKPATH [--station N] [--silent-after N] [--seed N]\n"
               "                 [--fault silent|bad-crc|extra-byte|wrong-echo|"
               "wrong-byte-count|wrong-station|\n"
               "                          stray-byte|late-last-byte=MS|refuse=CODE]\n"
               "Serves a simulated KD440 drive on a pseudo-terminal linked at LINKPATH\n"
               "(38400 8N2). SIGTERM or SIGINT removes the link and ends it.\n");
}

// Accepts whole numbers from 0 to 1000000 and leaves `out` alone otherwise. A number too long for
// strtol comes back as the largest long and fails the range test.
bool parseInt(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

// Faults add up when --fault is given more than once. The offsets 15 and 7 are the lengths of the
// prefixes "late-last-byte=" and "refuse=".
bool applyFault(const std::string& name, kestrune::sim::Faults& f) {
  if (name == "silent")
    f.silent = true;
  else if (name == "bad-crc")
    f.badCrc = true;
  else if (name == "extra-byte")
    f.extraByte = true;
  else if (name == "wrong-echo")
    f.wrongEcho = true;
  else if (name == "wrong-byte-count")
    f.wrongByteCount = true;
  else if (name == "wrong-station")
    f.wrongStation = true;
  else if (name == "stray-byte")
    f.strayByteBefore = true;
  else if (name.rfind("late-last-byte=", 0) == 0)
    return parseInt(name.c_str() + 15, &f.lateLastByteMs);
  else if (name.rfind("refuse=", 0) == 0) {
    // Every request is answered with this Modbus exception code.
    int code = 0;
    if (!parseInt(name.c_str() + 7, &code) || code < 1 || code > 255) return false;
    f.refuseWith = static_cast<uint8_t>(code);
  } else
    return false;
  return true;
}

bool parseOptions(int argc, char** argv, kestrune::sim::SimDrive& drive, std::string* link) {
  // The link path must come first: "--seed 5" without it leads to the usage text.
  if (argc < 2 || argv[1][0] == '-') return false;
  *link = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    int n = 0;
    // A known option with a bad value, such as "--station 300", falls through to the last test, is
    // not "--fault" there, and is refused.
    if (opt == "--station" && parseInt(value, &n) && n >= 1 && n <= 247)
      drive.station = static_cast<uint8_t>(n);
    else if (opt == "--silent-after" && parseInt(value, &n))
      drive.faults().stopAfterRequests = n;
    else if (opt == "--seed" && parseInt(value, &n))
      drive.seed(static_cast<uint32_t>(n));
    else if (opt != "--fault" || !applyFault(value, drive.faults()))
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kestrune::sim::SimDrive drive;
  std::string link;
  if (!parseOptions(argc, argv, drive, &link)) {
    usage();
    return 2;
  }
  kestrune::sim::PtyServer server(drive);
  std::string error;
  if (!server.start({link}, &error)) {
    std::fprintf(stderr, "kd440-sim: %s\n", error.c_str());
    return 1;
  }
  // The flags stay zero, so without SA_RESTART a signal interrupts a blocking system call and the
  // stop flag can be noticed.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Writing to a closed pipe then returns an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("kd440-sim: serving %s (%s)\n", link.c_str(), server.devicePath().c_str());
  // Output to a pipe is buffered, so without this a script waiting for the line might not see it
  // while serve() runs.
  std::fflush(stdout);
  server.serve(&gStop);
  server.removeLink();
  return 0;
}
