#pragma once

#include <string_view>

namespace ringsweep {

// The last step of every back-end's end_process, once it has put back what it
// changed: the message, if any, on standard error, then exit with `status`.
[[noreturn]] void exit_process(int status, std::string_view message);

}  // namespace ringsweep
