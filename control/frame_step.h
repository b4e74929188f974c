#pragma once

namespace ringsweep {

// Ends every frame of the figures: turns the page rotation on by one page and
// looks at one key. Enter starts the replay, and then this never returns.
void frame_step();

}  // namespace ringsweep
