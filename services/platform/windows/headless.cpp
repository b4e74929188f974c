#include "services/platform/windows/headless.h"

#include <string>

#include "services/platform/windows/standard_streams.h"

namespace ringsweep::windows {

void HeadlessPlatform::write_line(std::string_view text) {
  // A reader that has gone away is no reason to stop the animation; the
  // line lost is said on standard error.
  if (!write_output(std::string(text) + "\r\n")) {
    write_error("ringsweep: cannot write the start-up line\n");
  }
}

void HeadlessPlatform::pause_for(std::chrono::milliseconds duration) {
  sleep_until(std::chrono::steady_clock::now() + duration);
}

void HeadlessPlatform::end_process(int status, std::string_view message) {
  exit_process(status, message);
}

}  // namespace ringsweep::windows
