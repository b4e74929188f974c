/*
 * Draws short arcs whose radius changes by a fixed factor after each frame. draw_arc_sweep puts
 * the direction and starting radius of a phase into the shared animation_state, draw_phase plots
 * and steps the frames, and plot_arc reads the state afresh each time. The centre, start_radius
 * and pi must be set before the sweep begins.
 */
#include "figures/arc_sweep.h"

#include "control/animation_state.h"
#include "control/frame_step.h"
#include "control/replay_loop.h"
#include "control/wide_arithmetic.h"
#include "services/display.h"

namespace ringsweep {

namespace {

constexpr int frames_per_phase = 190;
constexpr std::int16_t light_blue = 9;
constexpr float span_of_pi = 0.45f;
constexpr float radius_factor = 0.98f;

enum class RadiusChange { shrink, grow };

void plot_arc_point(Wide angle) {
  AnimationState& s = animation_state;
  s.point_x = stored(cosine(angle) * s.arc_radius + s.centre_x);
  s.point_y = stored(sine(angle) * s.arc_radius + s.centre_y);
  plot_point(s.point_x, s.point_y, light_blue);
}

// The radius changes after the plot, so the first frame shows the starting radius. From 150,
// shrinking gives 147 for the second frame and about 3.2 after all 190 steps.
void draw_phase(RadiusChange change) {
  AnimationState& s = animation_state;
  for (int frame = 1; frame <= frames_per_phase; ++frame) {
    plot_arc();
    frame_step();
    s.arc_radius = change == RadiusChange::shrink ? stored(Wide{s.arc_radius} * radius_factor)
                                                  : stored(Wide{s.arc_radius} / radius_factor);
  }
}

// Must run before a phase plots, as plot_arc divides the span by the step count. The opening
// phases reuse the shape set for the closing ones.
void set_arc_shape() {
  AnimationState& s = animation_state;
  s.arc_steps = 5;
  s.arc_span = stored(Wide{span_of_pi} * s.pi);
}

}  // namespace

void plot_arc() {
  AnimationState& s = animation_state;
  const float pairs = s.arc_steps;
  // The span covers both sides of the middle: 0.45 pi over 2 x 5 gives steps of 0.045 pi, so the
  // outermost pair lies 0.225 pi away.
  const float arc_step = stored(Wide{s.arc_span} / (2 * Wide{s.arc_steps}));
  float arc_offset = 0;
  for (int pair = 0; pair <= pairs; ++pair) {
    plot_arc_point(Wide{s.arc_centre_angle} + arc_offset);
    plot_arc_point(Wide{s.arc_centre_angle} - arc_offset);
    arc_offset = stored(Wide{arc_offset} + arc_step);
  }
}

void draw_arc_sweep() {
  AnimationState& s = animation_state;

  // Closing in from the right.
  set_arc_shape();
  s.arc_centre_angle = 0;
  s.arc_radius = s.start_radius;
  draw_phase(RadiusChange::shrink);

  // Closing in from the left.
  set_arc_shape();
  s.arc_centre_angle = s.pi;
  // The phase before shrank the radius, so it has to be put back.
  s.arc_radius = s.start_radius;
  draw_phase(RadiusChange::shrink);

  // Opening out above the centre, from where the closing stopped.
  s.turn_radius = s.arc_radius;
  s.arc_centre_angle = stored(Wide{s.pi} / 2);
  s.arc_radius = s.turn_radius;
  draw_phase(RadiusChange::grow);

  // Opening out below it.
  s.arc_centre_angle = stored(Wide{s.pi} / 2 + s.pi);
  // The phase above grew the radius; both opening phases must start from the same one.
  s.arc_radius = s.turn_radius;
  draw_phase(RadiusChange::grow);

  replay_loop();
}

}  // namespace ringsweep
