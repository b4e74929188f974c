/*
 * Chooses the source of keys once, at construction: a terminal, redirected standard input, or
 * neither. Every later call goes to the terminal reader if there is one; otherwise waits become
 * plain sleeps and the terminal-only calls do nothing or give an empty answer.
 */
#include "services/platform/keys/key_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "services/platform/posix/launcher_start.h"
#include "services/platform/posix/own_terminal.h"
#include "services/platform/posix/standard_descriptors.h"

namespace ringsweep {

KeyInput::KeyInput(Beside beside) {
  if (UniqueFd fd = open_own_terminal(STDIN_FILENO, O_RDONLY)) {
    terminal_.emplace(std::move(fd));
  } else if (!(beside == Beside::window_keys && !standard_input_was_closed() &&
               started_by_a_launcher(STDIN_FILENO))) {
    // Skipped only when all three hold: the keys come beside a window's, standard input was not
    // closed, and a launcher started the program. Both optionals then stay empty.
    redirected_.emplace(STDIN_FILENO);
  }
}

KeyPoll KeyInput::poll(KeyLook look) {
  if (terminal_) return terminal_->poll(look);
  if (redirected_) return redirected_->poll();
  // With no source, this is the same default result InputBytes gives while no byte has arrived.
  return {};
}

void KeyInput::wait_until(Clock::time_point deadline) {
  if (terminal_) {
    terminal_->wait_until(deadline);
  } else {
    std::this_thread::sleep_until(deadline);
  }
}

void KeyInput::pause_until(Clock::time_point deadline) {
  if (terminal_) {
    terminal_->wait_until(deadline, WaitEnds::at_enter_or_escape);
  } else {
    std::this_thread::sleep_until(deadline);
  }
}

void KeyInput::read_available() {
  if (terminal_) terminal_->read_available();
}

void KeyInput::feed(std::string_view bytes, Clock::time_point at) {
  if (terminal_) terminal_->feed(bytes, at);
}

std::optional<KeyInput::Clock::time_point> KeyInput::deadline() const {
  if (!terminal_) return std::nullopt;
  return terminal_->deadline();
}

const TerminalReplies& KeyInput::replies() const {
  // Static because the caller gets a reference; its reply counts stay at zero.
  static const TerminalReplies none;
  return terminal_ ? terminal_->replies() : none;
}

}  // namespace ringsweep
