#pragma once

// A process a test starts, owned by the test: it never outlives the test
// process, and it is signalled only while it is a child of this process that
// has not been reaped, so a signal never reaches a stranger that took its pid.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>

namespace ringsweep::testing {

class ScopedChild {
 public:
  ScopedChild() = default;
  // Forks a child that runs `in_child`, which ends in exec or _exit. The
  // child is sent `death_signal` should this process end first.
  explicit ScopedChild(const std::function<void()>& in_child, int death_signal = SIGTERM);
  ScopedChild(ScopedChild&& other) noexcept;
  ScopedChild& operator=(ScopedChild&& other) noexcept;
  ScopedChild(const ScopedChild&) = delete;
  ScopedChild& operator=(const ScopedChild&) = delete;
  // Kills the child if it still runs.
  ~ScopedChild() { stop(SIGKILL); }

  pid_t pid() const { return pid_; }
  // Whether the child has ended, without waiting; once it has, it is reaped.
  bool ended();
  // Waits for the child to end; its wait status, or -1 when it had ended
  // before.
  int wait();
  // Sends `signal` to the child, if it still runs, and waits for it to end.
  void stop(int signal = SIGTERM);
  // Sends `signal` every `every` until the child ends, for a child that may
  // miss one; past `limit` it is killed. False when it had to be.
  bool stop_within(int signal, std::chrono::milliseconds limit, std::chrono::milliseconds every);

 private:
  pid_t pid_ = -1;
};

}  // namespace ringsweep::testing
