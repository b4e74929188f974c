#include "control/replay_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "control/animation_state.h"
#include "control/wide_arithmetic.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/pause.h"
#include "services/run_end.h"

namespace ringsweep {

namespace {
constexpr auto countdown_step = std::chrono::milliseconds(1);
}  // namespace

std::int64_t countdown_steps(float delay) {
  // The closed form of the countdown, worked out in double so that it ends
  // for every delay, also past where a float countdown would stop going down.
  constexpr double longest = 0x1p62;
  if (!(delay > 0)) return 1;
  return static_cast<std::int64_t>(std::min(std::ceil(static_cast<double>(delay)), longest));
}

void pace_step() {
  AnimationState& s = animation_state;
  const KeyString key = poll_key(KeyLook::pace);
  if (substring(key, 2, 1) == "K") s.delay = std::min(stored(Wide{s.delay} * 2), max_delay);
  if (substring(key, 2, 1) == "M") s.delay = stored(Wide{s.delay} / 2);
  if (key == escape_key) end_run();
  if (s.delay < 1) s.delay = 1;
  pause_for(countdown_steps(s.delay) * countdown_step);
}

void replay_loop() {
  AnimationState& s = animation_state;
  s.page = 1;
  for (;;) {
    copy_page(to_int16(s.page), 0);
    pace_step();
    next_animation_page();
    if (poll_key(KeyLook::after_pause) == enter_key) end_run();
  }
}

}  // namespace ringsweep
