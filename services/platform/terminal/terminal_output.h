#pragma once

#include <string>
#include <string_view>

#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

// Gets bytes to a terminal through a non-blocking descriptor without ever
// waiting on it: what the terminal does not take now stays queued, and the
// owner offers no new page until the queue has drained, so a terminal that
// falls behind makes pages be skipped rather than piled up.
class TerminalOutput {
 public:
  explicit TerminalOutput(UniqueFd fd) : fd_(std::move(fd)) {}

  // Queues `bytes` and writes as much as the terminal takes now.
  void send(std::string_view bytes);
  // Writes more of the queue, as much as the terminal takes now.
  void flush();
  bool drained() const { return written_ == pending_.size(); }
  int fd() const { return fd_.get(); }

  std::size_t bytes_written() const { return total_; }

 private:
  UniqueFd fd_;
  std::string pending_;
  std::size_t written_ = 0;
  std::size_t total_ = 0;
};

}  // namespace ringsweep
