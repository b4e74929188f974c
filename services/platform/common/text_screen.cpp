#include "services/platform/common/text_screen.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/platform/common/terminal_type.h"
#include "services/platform/posix/fd_io.h"

namespace ringsweep {

namespace {
constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_alternate = "\x1b[?1049l";
}  // namespace

TextScreen::TextScreen(AlternateScreen screen)
    : terminal_(::isatty(STDOUT_FILENO) == 1 && places_cursor(std::getenv("TERM"))),
      screen_entered_(screen == AlternateScreen::held_by_the_back_end) {}

void TextScreen::write_line(std::string_view text) {
  std::string bytes;
  if (terminal_ && !screen_entered_ && !own_screen_on_) {
    bytes = enter_alternate;
    own_screen_on_ = true;
  }
  bytes += text;
  bytes += "\r\n";
  // A reader that has gone away, or an output that is full, is no reason to
  // stop the animation; the line lost is said on standard error.
  if (!write_all(STDOUT_FILENO, bytes)) {
    write_all(STDERR_FILENO, std::string("ringsweep: cannot write the start-up line: ") +
                                 std::strerror(errno) + "\n");
  }
}

void TextScreen::clear() {
  if (!terminal_) return;
  std::string bytes = "\x1b[H\x1b[2J";
  // The picture is elsewhere: the shell's screen comes back as it was.
  if (own_screen_on_) bytes += leave_alternate;
  own_screen_on_ = false;
  write_all(STDOUT_FILENO, bytes);
}

}  // namespace ringsweep
