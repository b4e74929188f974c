#pragma once

#include <string_view>

namespace ringsweep {

// Writes `text` at the text cursor and ends the line. A redirected standard
// output receives the text and CR LF.
void print_line(std::string_view text);

}  // namespace ringsweep
