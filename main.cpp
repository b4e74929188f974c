/*
 * Reserves the standard streams before choosing a platform, then runs the program on that
 * platform.
 */
#include "control/run_program.h"
#include "services/platform/choose_platform.h"
#include "services/start_run.h"

int main() {
  ringsweep::reserve_standard_streams();
  const auto platform = ringsweep::choose_platform();
  ringsweep::start_run(*platform);
  ringsweep::run_program();
}
