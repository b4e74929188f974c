/*
 * Keeps the queue as one string plus an offset, so a partial write resumes at the first byte not
 * yet taken.
 */
#include "services/platform/terminal/terminal_output.h"

#include <unistd.h>

#include <cerrno>

namespace ringsweep {

void TerminalOutput::send(std::string_view bytes) {
  // Written bytes are discarded only once all are out; until then new ones join the end, keeping
  // order.
  if (drained()) {
    pending_.clear();
    written_ = 0;
  }
  pending_.append(bytes);
  flush();
}

void TerminalOutput::flush() {
  while (!drained()) {
    const ssize_t n = ::write(fd_.get(), pending_.data() + written_, pending_.size() - written_);
    if (n > 0) {
      written_ += static_cast<std::size_t>(n);
      total_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The terminal is gone: nothing will ever take these bytes.
    written_ = pending_.size();
    return;
  }
}

}  // namespace ringsweep
