/*
 * Reopens the terminal by name, because a duplicated descriptor would share its O_NONBLOCK flag
 * with the one it came from.
 */
#include "services/platform/posix/own_terminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace ringsweep {

UniqueFd open_own_terminal(int standard_fd, int access) {
  if (::isatty(standard_fd) != 1) return UniqueFd();
  const char* name = ::ttyname(standard_fd);
  if (!name) return UniqueFd();
  return UniqueFd(::open(name, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace ringsweep
