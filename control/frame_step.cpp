/*
 * Turns the page before polling, so Enter leaves for replay_loop with the step complete.
 */
#include "control/frame_step.h"

#include "control/animation_state.h"
#include "control/replay_loop.h"
#include "services/keyboard.h"

namespace ringsweep {

void frame_step() {
  advance_page();
  if (poll_key(KeyLook::drawing) == enter_key) replay_loop();
}

}  // namespace ringsweep
