#pragma once

#include <string_view>

namespace ringsweep::windows {

// Standard input is a pipe or a file: its bytes are the keys. A console, the
// NUL device (where a launcher may leave it) or no handle at all is not.
bool input_is_redirected();
// Standard output is there and is not a console: a pipe, a file or NUL.
bool output_is_redirected();

// Writes `bytes` to standard output or standard error as they are, when the
// process has one; false when it has none or the write failed.
bool write_output(std::string_view bytes);
bool write_error(std::string_view bytes);

// The last step of every back-end's end_process: the message, if any, and a
// line end on standard error, then the exit with `status`.
[[noreturn]] void exit_process(int status, std::string_view message);

}  // namespace ringsweep::windows
