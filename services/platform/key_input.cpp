/*
 * Puts one interface over two key sources. The constructor fills exactly one of the optionals, so
 * a missing terminal_ means redirected_ can be used without a check.
 */
#include "services/platform/key_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace ringsweep {

KeyInput::KeyInput() {
  const int fd = open_own_terminal(STDIN_FILENO, O_RDONLY);
  if (fd >= 0) {
    terminal_.emplace(fd);
  } else {
    redirected_.emplace(STDIN_FILENO);
  }
}

KeyPoll KeyInput::poll() {
  return terminal_ ? terminal_->poll() : redirected_->poll();
}

void KeyInput::wait_until(Clock::time_point deadline) {
  if (terminal_) {
    terminal_->wait_until(deadline);
  } else {
    // Redirected input is not read during the wait; its bytes stay for later polls.
    std::this_thread::sleep_until(deadline);
  }
}

void KeyInput::read_available() {
  if (terminal_) terminal_->read_available();
}

std::optional<KeyInput::Clock::time_point> KeyInput::deadline() const {
  if (!terminal_) return std::nullopt;
  return terminal_->deadline();
}

}  // namespace ringsweep
