#include "services/platform/headless.h"

#include <unistd.h>

#include <thread>

#include "services/platform/process_exit.h"

namespace ringsweep {

HeadlessPlatform::HeadlessPlatform() : keys_(STDIN_FILENO) {}

void HeadlessPlatform::pause_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void HeadlessPlatform::end_process(int status, std::string_view message) {
  exit_process(status, message);
}

}  // namespace ringsweep
