#include "control/run_program.h"

#include "control/animation_state.h"
#include "figures/ring_figure.h"
#include "services/display.h"
#include "services/run_end.h"
#include "services/text.h"

namespace ringsweep {

namespace {
constexpr int priming_steps = 7;
}  // namespace

void run_program() {
  AnimationState& s = animation_state;
  print_line("1");
  s.delay = 23;
  s.pi = 3.1415594f;
  clear_screen();  // the text screen: removes the marker again
  select_screen(graphics_mode, 0, 1, 0);
  clear_screen();  // from here on, the active page
  set_foreground(7);
  set_world_window(0, 1, 600, 400, 0);
  clear_screen();
  for (int pass = 1; pass <= priming_steps; ++pass) advance_page();
  draw_ring_figure();
  end_run();  // only reached should the figures ever come back
}

}  // namespace ringsweep
