#pragma once

#include <array>
#include <cstddef>

#include "services/platform.h"

namespace ringsweep {

// Keys from a redirected standard input: every byte, 0 to 255, is one
// one-character key, one taken per poll, and a poll never waits for one. The
// input is read a block at a time, as much as has arrived, so that a poll
// with bytes already read costs no system call. A file is left, when the
// process exits, just after the last byte taken, as if read a byte at a time;
// from a pipe the bytes read past it are gone with the process.
class InputBytes {
 public:
  explicit InputBytes(int fd);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  KeyPoll poll();

 private:
  // Reads what has arrived; false when nothing has (`end` then says whether
  // nothing ever will).
  bool refill(KeyPoll& end);
  static void give_back_unread();

  int fd_;
  bool seekable_;
  std::array<unsigned char, 4096> block_{};
  std::size_t next_ = 0, end_ = 0;  // the bytes read and not yet taken
};

}  // namespace ringsweep
