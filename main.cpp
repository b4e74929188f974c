#include <csignal>

#include "control/run_program.h"
#include "services/platform/choose_platform.h"
#include "services/start_run.h"

int main() {
  // A start-up line written into a closed pipe must not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  const auto platform = ringsweep::choose_platform();
  ringsweep::start_run(*platform);
  ringsweep::run_program();
}
