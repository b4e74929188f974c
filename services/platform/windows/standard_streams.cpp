/*
 * Tells what kind of handle each standard stream has and writes bytes to it unchanged, looking the
 * handle up afresh at each call.
 */
#include "services/platform/windows/standard_streams.h"

#include <windows.h>

#include <string>

namespace ringsweep::windows {

namespace {

DWORD type_of(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
  return GetFileType(handle);
}

bool write_all(DWORD which, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  // WriteFile may take fewer bytes than it was given, so the rest is offered again; a write of
  // nothing counts as failure, or the loop might not end.
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool input_is_redirected() {
  const DWORD type = type_of(STD_INPUT_HANDLE);
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

bool output_is_redirected() {
  DWORD mode = 0;
  // NUL is a character device just as a console is, so only GetConsoleMode, which fails on NUL,
  // tells them apart.
  return type_of(STD_OUTPUT_HANDLE) != FILE_TYPE_UNKNOWN &&
         !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

bool write_output(std::string_view bytes) {
  return write_all(STD_OUTPUT_HANDLE, bytes);
}

bool write_error(std::string_view bytes) {
  return write_all(STD_ERROR_HANDLE, bytes);
}

void exit_process(int status, std::string_view message) {
  if (!message.empty()) write_error(std::string(message) + "\n");
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace ringsweep::windows
