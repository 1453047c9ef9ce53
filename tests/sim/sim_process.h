#pragma once
// Runs the built kd440-sim in a child process for the tests that go through a real
// pseudo-terminal, and stops it with SIGTERM as a script would.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace kestrune::sim::test {

inline std::string simExecutable() {
  const char* env = std::getenv("KESTRUNE_SIM");
  return env && *env ? env : KESTRUNE_SIM_FALLBACK;
}

class SimProcess {
 public:
  ~SimProcess() { stop(); }

  // Starts kd440-sim with the arguments and waits (at most timeoutMs) for its ready line.
  bool start(const std::vector<std::string>& args, int timeoutMs = 5000) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      std::string exe = simExecutable();
      argv.push_back(exe.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    return pid_ > 0 && readLine(timeoutMs);
  }

  // SIGTERM, then the exit status (-1 when it did not end normally).
  int stop() {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }

  // Waits for the process to end by itself (a refused start).
  int waitExit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& line() const { return line_; }

 private:
  bool readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (::read(out_, &c, 1) != 1) return false;
      if (c == '\n') return true;
      line_ += c;
    }
    return false;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int exitCode_ = -1;
  std::string line_;
};

}  // namespace kestrune::sim::test
