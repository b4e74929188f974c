#pragma once

#include "services/platform.h"
#include "services/platform/keys/key_decoder.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

// Keys from a terminal in raw mode, read through a descriptor of the
// program's own, so that making it non-blocking leaves the shell's standard
// input as it was; decoded straight into the queue they wait in for the look
// that acts on them.
class TerminalKeyInput {
 public:
  using Clock = KeyDecoder::Clock;

  explicit TerminalKeyInput(UniqueFd fd) : fd_(std::move(fd)) {}

  // Reads what the terminal has sent so far into the decoder.
  void read_available();
  // Takes bytes that were read from the terminal elsewhere (keys typed while
  // it was being asked something) as arrived at `at`, before anything read
  // later.
  void feed(std::string_view bytes, Clock::time_point at);
  KeyPoll poll(KeyLook look);
  // Sleeps until `deadline` (or, as `ends` says, an Enter or an Escape),
  // reading keys as they arrive so that each is timed by its arrival.
  void wait_until(Clock::time_point deadline, WaitEnds ends = WaitEnds::at_deadline);
  // Whether an Enter or an Escape waits, a lone ESC whose wait is over too.
  bool holds_enter_or_escape();

  int fd() const { return fd_.get(); }
  // The terminal hung up: no key will ever come from it again.
  bool gone() const { return gone_; }
  // When a pending lone ESC becomes Escape: a waiter must look again then.
  std::optional<Clock::time_point> deadline() const { return decoder_.deadline(); }
  // What the terminal replied among the keys read so far.
  const TerminalReplies& replies() const { return decoder_.replies(); }

 private:
  UniqueFd fd_;
  bool gone_ = false;
  KeyQueue queue_;
  KeyDecoder decoder_{queue_};
};

}  // namespace ringsweep
