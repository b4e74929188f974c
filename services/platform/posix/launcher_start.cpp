#include "services/platform/posix/launcher_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

namespace {

bool has_controlling_terminal() {
  // Opening /dev/tty succeeds exactly when the process has a controlling
  // terminal; it is closed again at once.
  return static_cast<bool>(UniqueFd(::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC)));
}

}  // namespace

bool is_null_device(int fd) {
  struct stat opened {
  }, null_device{};
  return ::fstat(fd, &opened) == 0 && S_ISCHR(opened.st_mode) &&
         ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         opened.st_rdev == null_device.st_rdev;
}

bool started_by_a_launcher(int input) {
  return is_null_device(input) && !has_controlling_terminal();
}

}  // namespace ringsweep
