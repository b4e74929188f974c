#pragma once

#include <string_view>

namespace ringsweep {

// The text screen is the terminal the program was started from, when standard
// output is one; otherwise just the redirected output. Neither redirected
// output nor a terminal that cannot place the cursor ever receives a control
// sequence. On a terminal the text goes to the alternate screen, so the
// shell's screen, its scrollback and its cursor are never touched.
class TextScreen {
 public:
  // `screen_entered`: the back-end puts the terminal on its alternate screen
  // before the first line and keeps it there. Otherwise the text screen
  // enters it for the line itself and leaves it once cleared.
  explicit TextScreen(bool screen_entered = false);

  // The text and CR LF: the cursor goes to column 1 of the next row.
  void write_line(std::string_view text);
  // Blanks a terminal and homes its cursor; nothing where that cannot be.
  void clear();

 private:
  bool terminal_;
  bool screen_entered_;
  bool own_screen_on_ = false;
};

}  // namespace ringsweep
