#pragma once

#include "services/platform.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/keys/terminal_keys.h"
#include "services/platform/posix/unique_fd.h"

namespace ringsweep {

// A terminal's keys between its bytes and the key polls: decoded and queued
// in order of arrival. A terminal does not mark a held key's automatic
// repeats, so an arrow just like the newest waiting key counts as one.
class TerminalKeys {
 public:
  using Clock = KeyDecoder::Clock;

  void feed(std::string_view bytes, Clock::time_point now);
  // The oldest waiting key that `look` acts on, a lone ESC among them once
  // its wait is over.
  std::optional<std::string> take(KeyLook look, Clock::time_point now);
  // Whether an Enter or an Escape waits, a lone ESC whose wait is over too.
  bool holds_enter_or_escape(Clock::time_point now);
  // When a pending lone ESC becomes Escape, if one is pending.
  std::optional<Clock::time_point> deadline() const { return decoder_.deadline(); }
  const TerminalReplies& replies() const { return decoder_.replies(); }

 private:
  void queue_decoded(Clock::time_point now);

  KeyDecoder decoder_;
  KeyQueue queue_;
};

// Keys from a terminal in raw mode, read through a descriptor of the
// program's own, so that making it non-blocking leaves the shell's standard
// input as it was.
class TerminalKeyInput {
 public:
  explicit TerminalKeyInput(UniqueFd fd) : fd_(std::move(fd)) {}

  // Reads what the terminal has sent so far into the decoder.
  void read_available();
  // Takes bytes that were read from the terminal elsewhere (keys typed while
  // it was being asked something) as arrived at `at`, before anything read
  // later.
  void feed(std::string_view bytes, KeyDecoder::Clock::time_point at);
  KeyPoll poll(KeyLook look);
  // Sleeps until `deadline`, reading keys as they arrive so that each is timed
  // by its arrival; with `enter_or_escape_ends_it`, no longer once an Enter or
  // an Escape waits.
  void wait_until(KeyDecoder::Clock::time_point deadline, bool enter_or_escape_ends_it = false);
  // Whether an Enter or an Escape waits.
  bool holds_enter_or_escape() { return keys_.holds_enter_or_escape(KeyDecoder::Clock::now()); }

  int fd() const { return fd_.get(); }
  // The terminal hung up: no key will ever come from it again.
  bool gone() const { return gone_; }
  // When a pending lone ESC becomes Escape: a waiter must look again then.
  std::optional<KeyDecoder::Clock::time_point> deadline() const { return keys_.deadline(); }
  // What the terminal replied among the keys read so far.
  const TerminalReplies& replies() const { return keys_.replies(); }

 private:
  UniqueFd fd_;
  bool gone_ = false;
  TerminalKeys keys_;
};

// Opens the terminal that `standard_fd` is on for the program's own
// non-blocking use; none when it is not a terminal.
UniqueFd open_own_terminal(int standard_fd, int access);

}  // namespace ringsweep
