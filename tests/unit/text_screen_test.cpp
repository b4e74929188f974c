#include "services/platform/common/text_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_child.h"

namespace ringsweep {
namespace {

// What a text screen writes, with standard output on a terminal of the test's
// own, for the start-up line and its clearing; `screen_entered` as the
// back-end says. The text screen runs in a child, so the test's own standard
// output stays as it is.
std::string written_on_a_terminal(TextScreen::AlternateScreen screen) {
  const int near = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (near < 0 || grantpt(near) != 0 || unlockpt(near) != 0) return "no pseudo-terminal";
  const int far = open(ptsname(near), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  tcgetattr(far, &raw);
  cfmakeraw(&raw);  // the bytes as written, no CR added before LF
  tcsetattr(far, TCSANOW, &raw);
  testing::ScopedChild child([&] {
    dup2(far, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
    TextScreen text(screen);
    text.write_line("1");
    text.clear();
    _exit(0);
  });
  close(far);
  child.wait();
  std::string out;
  char bytes[256];
  pollfd ready{near, POLLIN, 0};
  while (poll(&ready, 1, 100) == 1) {
    const ssize_t n = read(near, bytes, sizeof bytes);
    if (n <= 0) break;
    out.append(bytes, static_cast<std::size_t>(n));
  }
  close(near);
  return out;
}

// On its own (a window's start from a terminal), the text screen writes the
// line and clears it on the alternate screen, and leaves that screen: the
// shell's screen is never touched.
TEST(TextScreen, WritesOnTheAlternateScreenAndLeavesIt) {
  const std::string out = written_on_a_terminal(TextScreen::AlternateScreen::entered_for_the_text);
  EXPECT_TRUE(out.starts_with("\x1b[?1049h")) << ::testing::PrintToString(out);
  EXPECT_NE(out.find("1\r\n"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_TRUE(out.ends_with("\x1b[?1049l")) << ::testing::PrintToString(out);
}

// Where the back-end has put the terminal on its alternate screen, the text
// screen leaves the screens to it.
TEST(TextScreen, OnAnEnteredScreenLeavesTheScreensAlone) {
  const std::string out = written_on_a_terminal(TextScreen::AlternateScreen::held_by_the_back_end);
  EXPECT_EQ(out.find("1049"), std::string::npos) << ::testing::PrintToString(out);
  EXPECT_TRUE(out.starts_with("1\r\n")) << ::testing::PrintToString(out);
}

}  // namespace
}  // namespace ringsweep
