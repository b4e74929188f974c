/*
 * Runs the program without showing a picture. The constructor fills exactly one of two key
 * sources, the terminal's or redirected standard input's, and the other methods branch on which
 * one it was.
 */
#include "services/platform/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "services/platform/process_exit.h"
#include "services/platform/terminal_session.h"

namespace ringsweep {

HeadlessPlatform::HeadlessPlatform() {
  const int keys_fd = open_own_terminal(STDIN_FILENO, O_RDONLY);
  if (keys_fd >= 0) {
    terminal_keys_.emplace(keys_fd);
    terminal_session::start(keys_fd, -1);
  } else {
    redirected_keys_.emplace(STDIN_FILENO);
  }
}

KeyPoll HeadlessPlatform::poll_key() {
  return terminal_keys_ ? terminal_keys_->poll() : redirected_keys_->poll();
}

void HeadlessPlatform::show(const Page&) {
  // The page itself is dropped; without a terminal there is no hold either, so pages follow one
  // another at once.
  if (terminal_keys_) terminal_keys_->wait_until(pacer_.hold_until(FramePacer::Clock::now()));
}

void HeadlessPlatform::pause_for(std::chrono::milliseconds duration) {
  if (terminal_keys_) {
    terminal_keys_->wait_until(FramePacer::Clock::now() + duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

void HeadlessPlatform::end_process(int status, std::string_view message) {
  // A session was started only for a terminal, so only then is there one to restore, before the
  // process exits.
  if (terminal_keys_) terminal_session::restore();
  exit_process(status, message);
}

}  // namespace ringsweep
