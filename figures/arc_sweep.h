#pragma once

namespace ringsweep {

// 760 frames of short light-blue arcs: closing in on the centre from the right
// and from the left, then opening out above and below it; then the replay.
// Never returns.
[[noreturn]] void draw_arc_sweep();

// Plots one arc of 2 x (arc_steps + 1) points around the figure centre, the
// middle point twice, then each offset's point and its mirror.
void plot_arc();

}  // namespace ringsweep
