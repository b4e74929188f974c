#include "services/platform/windows/redirected_input.h"

#include <string>

namespace ringsweep::windows {

RedirectedInput::RedirectedInput()
    : handle_(GetStdHandle(STD_INPUT_HANDLE)), pipe_(GetFileType(handle_) == FILE_TYPE_PIPE) {}

KeyPoll RedirectedInput::poll() {
  KeyPoll end{};
  if (next_ == end_ && !refill(end)) return end;
  return {KeyPoll::Kind::key, std::string(1, static_cast<char>(block_[next_++]))};
}

bool RedirectedInput::refill(KeyPoll& end) {
  DWORD wanted = static_cast<DWORD>(block_.size());
  if (pipe_) {
    // A read from a pipe waits for its bytes: ask first what has arrived.
    DWORD waiting = 0;
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &waiting, nullptr)) {
      end.kind = KeyPoll::Kind::end_of_input;  // the writer has gone
      return false;
    }
    if (waiting == 0) return false;
    if (waiting < wanted) wanted = waiting;
  }
  DWORD got = 0;
  if (!ReadFile(handle_, block_.data(), wanted, &got, nullptr) || got == 0) {
    end.kind = KeyPoll::Kind::end_of_input;
    return false;
  }
  next_ = 0;
  end_ = got;
  return true;
}

}  // namespace ringsweep::windows
