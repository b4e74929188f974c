#include "tests/support/scoped_child.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>
#include <utility>

namespace ringsweep::testing {

ScopedChild::ScopedChild(const std::function<void()>& in_child, int death_signal) {
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, death_signal);
    if (getppid() != parent) _exit(127);  // the test was gone before the signal was set
    in_child();
    _exit(127);
  }
}

ScopedChild::ScopedChild(ScopedChild&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ScopedChild& ScopedChild::operator=(ScopedChild&& other) noexcept {
  if (this != &other) {
    stop(SIGKILL);
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

bool ScopedChild::ended() {
  if (pid_ <= 0) return true;
  if (waitpid(pid_, nullptr, WNOHANG) == 0) return false;
  pid_ = -1;
  return true;
}

int ScopedChild::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, 0);
  pid_ = -1;
  return reaped > 0 ? status : -1;
}

void ScopedChild::stop(int signal) {
  if (ended()) return;
  kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool ScopedChild::stop_within(int signal, std::chrono::milliseconds limit,
                              std::chrono::milliseconds every) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended()) {
    if (std::chrono::steady_clock::now() > deadline) {
      stop(SIGKILL);
      return false;
    }
    kill(pid_, signal);
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace ringsweep::testing
