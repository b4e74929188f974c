#include "services/platform/keys/input_bytes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ringsweep {

KeyPoll InputBytes::poll() {
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0 || (ready.revents & POLLNVAL)) return {KeyPoll::Kind::end_of_input, {}};
    if (polled == 0) return {};

    unsigned char byte = 0;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return {KeyPoll::Kind::key, std::string(1, static_cast<char>(byte))};
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
    // End of input, or an input that can no longer be read: either way no
    // key will ever come from it again.
    return {KeyPoll::Kind::end_of_input, {}};
  }
}

}  // namespace ringsweep
