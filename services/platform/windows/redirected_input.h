#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

#include "services/platform.h"

namespace ringsweep::windows {

// Keys from a redirected standard input (a pipe or a file): every byte, 0 to
// 255, is one one-character key, one taken per poll, and a poll never waits
// for one. What has arrived is read a block at a time.
class RedirectedInput {
 public:
  RedirectedInput();

  KeyPoll poll();

 private:
  // Reads what has arrived; false when nothing has (`end` then says whether
  // nothing ever will).
  bool refill(KeyPoll& end);

  HANDLE handle_;
  bool pipe_;
  std::array<unsigned char, 4096> block_{};
  std::size_t next_ = 0, end_ = 0;  // the bytes read and not yet taken
};

}  // namespace ringsweep::windows
