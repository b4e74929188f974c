#pragma once

// A process a test starts, owned by the test: it never outlives the test
// process, and it is signalled only while it is a child of this process that
// has not been reaped, so a signal never reaches a stranger that took its pid.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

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

  // The child's pid, also once it has ended; -1 when none was started.
  pid_t pid() const { return pid_; }
  // Whether the child has ended, without waiting; once it has, it is reaped
  // and its wait status kept.
  bool ended();
  // Whether the child is stopped by a signal, without waiting.
  bool stopped() const;
  // Sends `signal`; false once the child has been reaped.
  bool signal(int signal) const;
  // The wait status once the child has ended, waiting up to `limit` for it.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // Waits for the child to end; its wait status, or -1 when none was started.
  int wait();
  // Sends `signal` to the child, if it still runs, and waits for it to end.
  void stop(int signal = SIGTERM);
  // Sends `signal` every `every` until the child ends, for a child that may
  // miss one; past `limit` it is killed. False when it had to be.
  bool stop_within(int signal, std::chrono::milliseconds limit, std::chrono::milliseconds every);

 private:
  bool running() const { return pid_ > 0 && !status_; }

  pid_t pid_ = -1;
  std::optional<int> status_;  // once reaped
};

}  // namespace ringsweep::testing
