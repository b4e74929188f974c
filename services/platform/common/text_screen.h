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
  // Who puts a terminal on its alternate screen: the text screen itself, for
  // the line, leaving it once cleared; or the back-end, before the first line,
  // keeping it there.
  enum class AlternateScreen { entered_for_the_text, held_by_the_back_end };

  explicit TextScreen(AlternateScreen screen = AlternateScreen::entered_for_the_text);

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
