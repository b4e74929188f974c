/*
 * Rotates through six pages: each is copied to page 0 before new drawing lands on it, so that
 * drawing shows six steps later.
 */
#include "control/animation_state.h"

#include "control/wide_arithmetic.h"
#include "services/display.h"

namespace ringsweep {

namespace {
constexpr float last_animation_page = 6;
}  // namespace

void advance_page() {
  AnimationState& s = animation_state;
  select_screen(graphics_mode, 0, to_int16(s.page), 0);
  copy_page(to_int16(s.page), 0);
  next_animation_page();
}

void next_animation_page() {
  AnimationState& s = animation_state;
  s.page = stored(Wide{s.page} + 1);
  // 6 gives 7, which wraps to 1, skipping page 0.
  if (s.page > last_animation_page) s.page = 1;
}

}  // namespace ringsweep
