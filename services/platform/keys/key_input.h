#pragma once

#include <optional>

#include "services/platform.h"
#include "services/platform/keys/input_bytes.h"
#include "services/platform/keys/terminal_key_input.h"

namespace ringsweep {

// The keys of standard input, whichever kind it is: a terminal, decoded in
// raw mode through a descriptor of the program's own, or a redirected input,
// a byte at a time. Every back-end asks it, and only it, which kind it has.
class KeyInput {
 public:
  using Clock = KeyDecoder::Clock;

  // Which keys a back-end has besides standard input's: none, or a window's.
  enum class Beside { nothing, window_keys };

  // Looks at standard input once: a terminal when it is one the program can
  // open for itself, redirected otherwise. Beside a window's keys, a desktop
  // launcher's start (standard input on /dev/null, no controlling terminal)
  // is neither: nobody redirected anything there, so standard input gives no
  // keys and the window's count.
  explicit KeyInput(Beside beside = Beside::nothing);

  bool is_terminal() const { return terminal_.has_value(); }
  // The terminal hung up: the next poll ends the run.
  bool gone() const { return terminal_ && terminal_->gone(); }
  // Whether the keys are the bytes of a redirected standard input.
  bool is_redirected() const { return redirected_.has_value(); }
  // The terminal's descriptor, for raw mode; -1 for a redirected input.
  int terminal_fd() const { return terminal_ ? terminal_->fd() : -1; }

  KeyPoll poll(KeyLook look);
  // Sleeps until `deadline`; a terminal's keys are read as they arrive, so
  // that each is timed by its arrival.
  void wait_until(Clock::time_point deadline);
  // The same for a pause: a person's Enter or Escape at the terminal ends it
  // early. The bytes of a redirected input are never read ahead for it.
  void pause_until(Clock::time_point deadline);
  // Whether a person's Enter or Escape waits (never for a redirected input).
  bool holds_enter_or_escape() { return terminal_ && terminal_->holds_enter_or_escape(); }

  // For a back-end that waits on more than the keys: the descriptor to watch
  // for keys (-1 when there is none to watch), what to read once it is ready,
  // and when a pending lone ESC becomes Escape.
  int watch_fd() const { return terminal_ && !terminal_->gone() ? terminal_->fd() : -1; }
  void read_available();
  std::optional<Clock::time_point> deadline() const;
  // What a terminal replied among its keys; nothing for other inputs.
  const TerminalReplies& replies() const;

  // Takes bytes that were read from the terminal elsewhere (keys typed while
  // it was being asked something) as arrived at `at`.
  void feed(std::string_view bytes, Clock::time_point at);

 private:
  std::optional<TerminalKeyInput> terminal_;
  std::optional<InputBytes> redirected_;
};

}  // namespace ringsweep
