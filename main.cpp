#include <csignal>

#include "control/run_program.h"
#include "services/platform/choose_platform.h"
#include "services/platform/standard_descriptors.h"
#include "services/run_end.h"

int main() {
  ringsweep::reserve_standard_descriptors();
  // A start-up line written into a closed pipe must not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  const auto platform = ringsweep::choose_platform();
  ringsweep::start_run(*platform);
  ringsweep::run_program();
}
