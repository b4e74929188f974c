#pragma once

namespace ringsweep {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that
// nothing opened later (the display connection, a terminal) can take one of
// their numbers: a closed input then reads as an empty one, and a closed
// output swallows what is written to it.
void reserve_standard_descriptors();

// Whether standard input was closed as the program started. It then counts
// as an empty redirected input, never as a desktop launcher's /dev/null.
bool standard_input_was_closed();

}  // namespace ringsweep
