#include "services/platform/common/text_screen.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "services/platform/common/terminal_type.h"
#include "services/platform/posix/fd_io.h"

namespace ringsweep {

TextScreen::TextScreen()
    : terminal_(::isatty(STDOUT_FILENO) == 1 && places_cursor(std::getenv("TERM"))) {}

void TextScreen::write_line(std::string_view text) {
  // A reader that has gone away is no reason to stop the animation.
  write_all(STDOUT_FILENO, std::string(text) + "\r\n");
}

void TextScreen::clear() {
  if (terminal_) write_all(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

}  // namespace ringsweep
