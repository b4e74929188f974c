/*
 * Forks a child process and tracks it through two members: its pid, and a wait status that stays
 * empty until the child is reaped. Signals and waits first check that the pid is set and the
 * status still empty, so they stop as soon as a status is stored. ended() polls and reaps, the
 * timed calls loop over it, and stop() sends one signal and then blocks in wait().
 */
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
    // Reached when in_child returns, for instance after a failed exec. Without it the child would
    // go on through the test's own code as a second copy.
    _exit(127);
  }
}

ScopedChild::ScopedChild(ScopedChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

ScopedChild& ScopedChild::operator=(ScopedChild&& other) noexcept {
  if (this != &other) {
    stop(SIGKILL);
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

bool ScopedChild::ended() {
  if (!running()) return true;
  int status = 0;
  const pid_t reaped = waitpid(pid_, &status, WNOHANG);
  if (reaped == 0) return false;
  // A waitpid that fails is stored as status -1, so the child counts as ended and the loops over
  // ended() finish.
  status_ = reaped == pid_ ? status : -1;
  return true;
}

bool ScopedChild::stopped() const {
  if (!running()) return false;
  // WNOWAIT leaves the stop to be reported again. With nothing to report, waitid still returns 0,
  // and si_pid keeps the 0 set here.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_ && info.si_code == CLD_STOPPED;
}

bool ScopedChild::signal(int signal) const {
  return running() && kill(pid_, signal) == 0;
}

std::optional<int> ScopedChild::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_;
}

int ScopedChild::wait() {
  if (pid_ <= 0) return -1;
  if (running()) {
    int status = 0;
    status_ = waitpid(pid_, &status, 0) == pid_ ? status : -1;
  }
  return *status_;
}

void ScopedChild::stop(int signal) {
  if (ended()) return;
  kill(pid_, signal);
  wait();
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
