#pragma once

namespace ringsweep {

// Seven frames of the same ring of 80 light-red points, one frame per page of
// the rotation; then the arc sweep. Never returns.
[[noreturn]] void draw_ring_figure();

}  // namespace ringsweep
