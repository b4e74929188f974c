#pragma once

#include <string_view>

namespace ringsweep {

// The text screen is the terminal the program was started from, when standard
// output is one; otherwise just the redirected output. Neither redirected
// output nor a terminal that cannot place the cursor ever receives a control
// sequence.
class TextScreen {
 public:
  TextScreen();

  // The text and CR LF: the cursor goes to column 1 of the next row.
  void write_line(std::string_view text);
  // Blanks a terminal and homes its cursor; nothing where that cannot be.
  void clear();

 private:
  bool terminal_;
};

}  // namespace ringsweep
