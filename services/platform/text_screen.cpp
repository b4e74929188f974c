#include "services/platform/text_screen.h"

#include <unistd.h>

#include <string>

#include "services/platform/fd_io.h"

namespace ringsweep {

TextScreen::TextScreen() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

void TextScreen::write_line(std::string_view text) {
  // A reader that has gone away is no reason to stop the animation.
  write_all(STDOUT_FILENO, std::string(text) + "\r\n");
}

void TextScreen::clear() {
  if (terminal_) write_all(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

}  // namespace ringsweep
