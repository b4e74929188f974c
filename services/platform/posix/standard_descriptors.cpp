#include "services/platform/posix/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace ringsweep {

namespace {
bool input_was_closed = false;
}  // namespace

void reserve_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == STDIN_FILENO) input_was_closed = true;
    // open() takes the lowest free number, which is `fd` itself while the
    // ones below it are open; move it there when it is not.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool standard_input_was_closed() {
  return input_was_closed;
}

}  // namespace ringsweep
