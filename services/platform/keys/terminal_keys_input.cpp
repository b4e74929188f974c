/*
 * Turns a terminal's bytes into queued keys. Bytes read here or fed from elsewhere pass through
 * the decoder with their arrival time, and what it has ready is moved into the queue before a poll
 * or a wait looks there. The descriptor is opened non-blocking, so the sleeping is left to
 * wait_until; a hang-up sets gone_, which stops further reading.
 */
#include "services/platform/keys/terminal_keys_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ringsweep {

void TerminalKeys::feed(std::string_view bytes, Clock::time_point now) {
  decoder_.feed(bytes, now);
  queue_decoded(now);
}

std::optional<std::string> TerminalKeys::take(KeyLook look, Clock::time_point now) {
  queue_decoded(now);
  return queue_.take(look);
}

bool TerminalKeys::holds_enter_or_escape(Clock::time_point now) {
  queue_decoded(now);
  return queue_.holds_enter_or_escape();
}

// Runs before each look at the queue, not just after new bytes, because a lone ESC becomes a key
// by time passing alone.
void TerminalKeys::queue_decoded(Clock::time_point now) {
  while (std::optional<std::string> key = decoder_.next(now)) {
    const std::string* newest = queue_.newest();
    // Left, left, left with nothing taken leaves one waiting; left, right, left leaves three,
    // since the newest key differs each time.
    if (newest && *newest == *key && key->size() == 2 && (*key)[0] == '\0') {
      queue_.push_repeat(std::move(*key));
    } else {
      queue_.push(std::move(*key));
    }
  }
}

void TerminalKeyInput::read_available() {
  char bytes[256];
  // A bounded number of reads, so a flood of input can never hold the
  // program here.
  for (int reads = 0; reads < 16 && !gone_; ++reads) {
    const ssize_t n = ::read(fd_.get(), bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN only means nothing has arrived yet; zero bytes or another error counts as a hang-up
    // for good.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) gone_ = true;
    if (n <= 0) break;
    keys_.feed({bytes, static_cast<std::size_t>(n)}, KeyDecoder::Clock::now());
  }
}

void TerminalKeyInput::feed(std::string_view bytes, KeyDecoder::Clock::time_point at) {
  if (bytes.empty()) return;
  keys_.feed(bytes, at);
}

KeyPoll TerminalKeyInput::poll(KeyLook look) {
  read_available();
  if (std::optional<std::string> key = keys_.take(look, KeyDecoder::Clock::now())) {
    return {KeyPoll::Kind::key, std::move(*key)};
  }
  if (gone_) return {KeyPoll::Kind::end_of_input, {}};
  return {};
}

void TerminalKeyInput::wait_until(KeyDecoder::Clock::time_point deadline,
                                  bool enter_or_escape_ends_it) {
  // Once the terminal has hung up, the next poll ends the run: no pause is
  // worth waiting out for it.
  for (auto now = KeyDecoder::Clock::now(); now < deadline && !gone_;
       now = KeyDecoder::Clock::now()) {
    if (enter_or_escape_ends_it && keys_.holds_enter_or_escape(now)) return;
    // A lone ESC becomes Escape at its own deadline: wake for it then.
    auto wake_at = deadline;
    if (enter_or_escape_ends_it && keys_.deadline()) wake_at = std::min(wake_at, *keys_.deadline());
    // Rounded up: with 0.4 ms left, a timeout of 0 would spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(wake_at - now, KeyDecoder::Clock::duration::zero()));
    pollfd ready{gone_ ? -1 : fd_.get(), POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(left.count()));
    read_available();
  }
}

UniqueFd open_own_terminal(int standard_fd, int access) {
  if (::isatty(standard_fd) != 1) return UniqueFd();
  const char* name = ::ttyname(standard_fd);
  if (!name) return UniqueFd();
  return UniqueFd(::open(name, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace ringsweep
