/*
 * Stands in for a display by only timing pages, and only for someone at a terminal, whose session
 * runs from construction to end_process.
 */
#include "services/platform/headless/headless.h"

#include "services/platform/posix/process_exit.h"
#include "services/platform/posix/terminal_session.h"

namespace ringsweep {

HeadlessPlatform::HeadlessPlatform() {
  if (keys_.is_terminal()) terminal_session::start(keys_.terminal_fd(), -1);
}

KeyPoll HeadlessPlatform::poll_key(KeyLook look) {
  return keys_.poll(look);
}

void HeadlessPlatform::show(const Page&) {
  // With redirected input this returns at once, so pages go by unpaced.
  if (keys_.is_terminal()) keys_.wait_until(pacer_.hold_until(FramePacer::Clock::now()));
}

void HeadlessPlatform::pause_for(std::chrono::milliseconds duration) {
  pacer_.pausing();
  keys_.pause_until(FramePacer::Clock::now() + duration);
}

void HeadlessPlatform::end_process(int status, std::string_view message) {
  // Has to come first, since exit_process does not return.
  if (keys_.is_terminal()) terminal_session::restore();
  exit_process(status, message);
}

}  // namespace ringsweep
