#pragma once

#include "services/platform.h"

namespace ringsweep {

// Keys from a redirected standard input: every byte, 0 to 255, is one
// one-character key. Reads one byte per poll, so nothing is read ahead and
// lost, and never waits for one.
class InputBytes {
 public:
  explicit InputBytes(int fd) : fd_(fd) {}
  KeyPoll poll();

 private:
  int fd_;
};

}  // namespace ringsweep
