#include "services/platform/common/text_screen.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/platform/common/terminal_type.h"
#include "services/platform/posix/fd_io.h"

namespace ringsweep {

TextScreen::TextScreen()
    : terminal_(::isatty(STDOUT_FILENO) == 1 && places_cursor(std::getenv("TERM"))) {}

void TextScreen::write_line(std::string_view text) {
  // A reader that has gone away, or an output that is full, is no reason to
  // stop the animation; the line lost is said on standard error.
  if (!write_all(STDOUT_FILENO, std::string(text) + "\r\n")) {
    write_all(STDERR_FILENO, std::string("ringsweep: cannot write the start-up line: ") +
                                 std::strerror(errno) + "\n");
  }
}

void TextScreen::clear() {
  if (terminal_) write_all(STDOUT_FILENO, "\x1b[H\x1b[2J");
}

}  // namespace ringsweep
