// Which starts count as a desktop launcher's: standard input on /dev/null and
// no controlling terminal, and nothing else.

#include "services/platform/posix/launcher_start.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scoped_child.h"

namespace ringsweep {
namespace {

enum class Input { null_device, zero_device, pipe, file, terminal };

struct StartCase {
  const char* name;
  Input input;
  bool controlling_terminal;
  bool launcher;
};

int open_input(Input input) {
  switch (input) {
    case Input::null_device:
      return open("/dev/null", O_RDONLY);
    case Input::zero_device:
      return open("/dev/zero", O_RDONLY);
    case Input::pipe:
      return testing::pipe_holding("x");
    case Input::file:
      return testing::file_holding("x");
    case Input::terminal: {
      // A terminal that is not the controlling one.
      const int near_end = posix_openpt(O_RDWR | O_NOCTTY);
      if (near_end < 0 || grantpt(near_end) != 0 || unlockpt(near_end) != 0) return -1;
      return open(ptsname(near_end), O_RDWR | O_NOCTTY);
    }
  }
  return -1;
}

// In a child of its own session, so the test's own terminal is not in play:
// 1 when the start counts as a launcher's, 0 when not, 2 when the set-up
// failed.
int judge_in_a_new_session(const StartCase& start) {
  testing::ScopedChild child([&] {
    if (setsid() < 0) _exit(2);
    if (start.controlling_terminal) {
      // A session leader that opens a terminal without O_NOCTTY makes it its
      // controlling terminal.
      const int near_end = posix_openpt(O_RDWR | O_NOCTTY);
      if (near_end < 0 || grantpt(near_end) != 0 || unlockpt(near_end) != 0) _exit(2);
      if (open(ptsname(near_end), O_RDWR) < 0) _exit(2);
    }
    const int input = open_input(start.input);
    if (input < 0) _exit(2);
    _exit(started_by_a_launcher(input) ? 1 : 0);
  });
  const int status = child.wait();
  if (status < 0 || !WIFEXITED(status)) return 2;
  return WEXITSTATUS(status);
}

class LauncherStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(LauncherStart, CountsOnlyNullInputWithoutAControllingTerminal) {
  const StartCase& start = GetParam();
  EXPECT_EQ(judge_in_a_new_session(start), start.launcher ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LauncherStart,
    ::testing::Values(StartCase{"menu_launcher", Input::null_device, false, true},
                      StartCase{"shell_redirection", Input::null_device, true, false},
                      StartCase{"pipe_from_a_shell", Input::pipe, true, false},
                      StartCase{"pipe_without_terminal", Input::pipe, false, false},
                      StartCase{"file_without_terminal", Input::file, false, false},
                      StartCase{"zero_device_without_terminal", Input::zero_device, false, false},
                      StartCase{"terminal_input", Input::terminal, false, false},
                      StartCase{"terminal_in_a_shell", Input::terminal, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace ringsweep
