#include "services/platform/keys/input_bytes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ringsweep {

namespace {

// The input whose unread bytes go back to its file at exit.
InputBytes* reading_a_file = nullptr;

}  // namespace

InputBytes::InputBytes(int fd) : fd_(fd), seekable_(lseek(fd, 0, SEEK_CUR) >= 0) {}

InputBytes::~InputBytes() {
  if (reading_a_file == this) reading_a_file = nullptr;
}

void InputBytes::give_back_unread() {
  InputBytes* input = reading_a_file;
  if (!input || input->next_ == input->end_) return;
  lseek(input->fd_, -static_cast<off_t>(input->end_ - input->next_), SEEK_CUR);
}

KeyPoll InputBytes::poll() {
  KeyPoll result;
  if (next_ == end_ && !refill(result)) return result;
  return {KeyPoll::Kind::key, std::string(1, static_cast<char>(block_[next_++]))};
}

bool InputBytes::refill(KeyPoll& end) {
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0 || (ready.revents & POLLNVAL)) break;
    if (polled == 0) return false;

    const ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got > 0) {
      next_ = 0;
      end_ = static_cast<std::size_t>(got);
      if (seekable_ && reading_a_file != this) {
        static const bool registered = std::atexit(&InputBytes::give_back_unread) == 0;
        if (registered) reading_a_file = this;
      }
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    // End of input, or an input that can no longer be read: either way no
    // key will ever come from it again.
    break;
  }
  end = {KeyPoll::Kind::end_of_input, {}};
  return false;
}

}  // namespace ringsweep
