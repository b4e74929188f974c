#pragma once

namespace ringsweep {

// A desktop launcher starts a program with standard input on /dev/null and
// no controlling terminal; a shell's `< /dev/null` leaves the terminal the
// shell runs in. True only in the launcher's case: `input` is /dev/null and
// the process has no controlling terminal to open.
bool started_by_a_launcher(int input);

// Whether `fd` is open on the null device.
bool is_null_device(int fd);

}  // namespace ringsweep
