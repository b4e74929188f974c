#pragma once

namespace ringsweep {

// Makes X protocol errors harmless for the rest of the process. Xlib's own
// handler ends the process with status 1, and an error can come back late:
// SDL wakes its event wait by sending to the program's window on a second
// connection, and when the run ends just after such a wake-up the window may
// be gone by the time the server handles it. The reply is read only as SDL
// closes that connection, after it has put back the handler it found when its
// video started; so this must run before that.
void keep_x_errors_from_ending_the_run();

}  // namespace ringsweep
