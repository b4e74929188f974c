/*
 * Plots the same full circle for several frames and then hands over to the arc sweep. The centre
 * and start_radius set here in the shared animation_state are what the sweep works from, so they
 * must be in place before draw_arc_sweep is called.
 */
#include "figures/ring_figure.h"

#include "control/animation_state.h"
#include "control/frame_step.h"
#include "control/wide_arithmetic.h"
#include "figures/arc_sweep.h"
#include "services/display.h"

namespace ringsweep {

namespace {
constexpr int ring_frames = 7;
constexpr std::int16_t light_red = 12;
}  // namespace

void draw_ring_figure() {
  AnimationState& s = animation_state;
  s.centre_x = 200;
  s.centre_y = 150;
  s.ring_radius = 150;
  s.ring_factor = 2;
  s.arc_steps = 4;
  s.start_radius = s.ring_radius;
  // 2 x 4 x 10 gives 80 points, and so a step of 2 pi / 80, or 4.5 degrees.
  s.ring_points = stored(Wide{s.ring_factor} * s.arc_steps * 10);
  s.ring_step = stored(2 * Wide{s.pi} / s.ring_points);

  for (int frame = 1; frame <= ring_frames; ++frame) {
    // Starting again from zero repeats the same rounded sums, so each frame gets identical points.
    s.ring_angle = 0;
    const float points = s.ring_points;  // the bound is taken as the loop starts
    for (int point = 1; point <= points; ++point) {
      s.point_x = stored(cosine(Wide{s.ring_angle}) * s.ring_radius + s.centre_x);
      s.point_y = stored(sine(Wide{s.ring_angle}) * s.ring_radius + s.centre_y);
      plot_point(s.point_x, s.point_y, light_red);
      // A running sum, rounded at every step.
      s.ring_angle = stored(Wide{s.ring_angle} + s.ring_step);
    }
    frame_step();
  }
  draw_arc_sweep();
}

}  // namespace ringsweep
