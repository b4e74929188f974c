// A page whose program hands the display a colour outside its range right
// after the start-up: what the page shows when a run ends with "Illegal
// function call".
#include "services/display.h"
#include "services/platform/choose_platform.h"
#include "services/start_run.h"

int main() {
  const auto platform = ringsweep::choose_platform();
  ringsweep::start_run(*platform);
  ringsweep::select_screen(ringsweep::graphics_mode, 0, 1, 0);
  ringsweep::set_foreground(16);
}
