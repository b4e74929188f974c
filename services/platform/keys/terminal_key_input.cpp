#include "services/platform/keys/terminal_key_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ringsweep {

void TerminalKeyInput::read_available() {
  char bytes[256];
  // A bounded number of reads, so a flood of input can never hold the
  // program here.
  for (int reads = 0; reads < 16 && !gone_; ++reads) {
    const ssize_t n = ::read(fd_.get(), bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) gone_ = true;
    if (n <= 0) break;
    decoder_.feed({bytes, static_cast<std::size_t>(n)}, Clock::now());
  }
}

void TerminalKeyInput::feed(std::string_view bytes, Clock::time_point at) {
  if (bytes.empty()) return;
  decoder_.feed(bytes, at);
}

KeyPoll TerminalKeyInput::poll(KeyLook look) {
  read_available();
  decoder_.settle(Clock::now());
  if (std::optional<std::string> key = queue_.take(look)) {
    return {KeyPoll::Kind::key, std::move(*key)};
  }
  if (gone_) return {KeyPoll::Kind::end_of_input, {}};
  return {};
}

bool TerminalKeyInput::holds_enter_or_escape() {
  decoder_.settle(Clock::now());
  return queue_.holds_enter_or_escape();
}

void TerminalKeyInput::wait_until(Clock::time_point deadline, WaitEnds ends) {
  const bool until_enter_or_escape = ends == WaitEnds::at_enter_or_escape;
  // Once the terminal has hung up, the next poll ends the run: no pause is
  // worth waiting out for it.
  for (auto now = Clock::now(); now < deadline && !gone_; now = Clock::now()) {
    if (until_enter_or_escape && holds_enter_or_escape()) return;
    // A lone ESC becomes Escape at its own deadline: wake for it then.
    auto wake_at = deadline;
    if (until_enter_or_escape && decoder_.deadline()) {
      wake_at = std::min(wake_at, *decoder_.deadline());
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(wake_at - now, Clock::duration::zero()));
    pollfd ready{gone_ ? -1 : fd_.get(), POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(left.count()));
    read_available();
  }
}

}  // namespace ringsweep
