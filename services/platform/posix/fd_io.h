#pragma once

#include <string_view>

namespace ringsweep {

// Writes all of `bytes` to a blocking descriptor, going on after interrupted
// and short writes. False when the descriptor refuses (a closed pipe, say).
bool write_all(int fd, std::string_view bytes);

}  // namespace ringsweep
