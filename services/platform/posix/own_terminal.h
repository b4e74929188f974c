#pragma once

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

// Opens the terminal that `standard_fd` is on for the program's own
// non-blocking use, with `access` (O_RDONLY or O_WRONLY); none when it is not
// a terminal.
UniqueFd open_own_terminal(int standard_fd, int access);

}  // namespace ringsweep
