#pragma once

namespace ringsweep {

// The program-wide values shared by the start-up, the frame step, the replay
// and the figures. Every field is single precision, the page number and the
// counts included, and everything is zero when the program starts.
struct AnimationState {
  float delay = 0;  // replay pause, in countdown steps
  float pi = 0;     // the program's half-turn: 3.1415594, not the true value
  float page = 0;   // the animation page the next advance_page makes active

  float centre_x = 0;  // centre of both figures, in world units
  float centre_y = 0;
  float ring_radius = 0;
  float start_radius = 0;  // first radius of the sweep's first two phases
  float ring_factor = 0;
  float arc_steps = 0;  // angle steps on each half of an arc
  float ring_points = 0;
  float ring_step = 0;
  float ring_angle = 0;
  float point_x = 0;  // the point about to be plotted
  float point_y = 0;

  float arc_radius = 0;
  float arc_span = 0;
  float arc_centre_angle = 0;
  float turn_radius = 0;  // radius left by the sweep's second phase
};

inline AnimationState animation_state;

// One step of the page rotation: make `page` active, show it on page 0, and
// move `page` on through 1..6.
void advance_page();

// `page` + 1, with 6 followed by 1: the order of the animation pages.
void next_animation_page();

}  // namespace ringsweep
