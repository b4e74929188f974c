/*
 * Queues bytes for a descriptor and writes as many as it takes, keeping the rest for a later call.
 * send appends and tries at once, flush resumes at written_, and drain repeats flush, waiting in
 * between until all is out or the limit passes.
 */
#include "services/platform/terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace ringsweep {

void TerminalOutput::send(std::string_view bytes) {
  if (drained()) {
    pending_.clear();
    written_ = 0;
  }
  pending_.append(bytes);
  flush();
}

void TerminalOutput::flush() {
  while (!drained()) {
    const ssize_t n = ::write(fd_, pending_.data() + written_, pending_.size() - written_);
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

void TerminalOutput::drain(int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (flush(); !drained(); flush()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a millisecond left counts as 0 and ends the wait; a negative timeout would make
    // poll wait forever.
    if (left.count() <= 0) return;
    pollfd ready{fd_, POLLOUT, 0};
    ::poll(&ready, 1, static_cast<int>(left.count()));
  }
}

}  // namespace ringsweep
