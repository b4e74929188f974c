#pragma once

// Starts the real program as a user's shell would, with chosen standard
// streams, and waits for it without ever hanging a test.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scoped_child.h"

namespace ringsweep::testing {

struct Child {
  ScopedChild process;  // killed and reaped should the test leave early
  int output = -1;      // read end of the child's standard output
  int errors = -1;      // read end of its standard error
};

// Changes to the environment a child gets: a value to set, or none to unset;
// of two changes of one name, the later holds.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// For a child that must show no window, whatever desktop the tests run on.
inline const EnvironmentChanges without_desktop = {{"DISPLAY", std::nullopt},
                                                   {"WAYLAND_DISPLAY", std::nullopt}};

// A standard stream: a descriptor the child gets, a pipe the test reads, or
// closed as the child starts.
inline constexpr int piped = -1;
inline constexpr int closed_stream = -2;

struct Launch {
  int input;
  int output = piped;
  int errors = piped;
  EnvironmentChanges environment = without_desktop;
  int controlling_terminal = -1;  // a terminal to be the session's own, or -1
};

// Starts `binary` as `launch` says. The child ends with the test: it is
// killed should the test process die first.
Child spawn_program(const char* binary, const Launch& launch);

// Runs `binary` with `input` as its standard input and pipes for the other
// two, or `output` as its standard output when given, without a desktop, in
// a session of its own. That session has no controlling terminal unless
// `controlling_terminal` names one, as a shell's children have the shell's.
inline Child spawn_program(const char* binary, int input, int output = piped,
                           int controlling_terminal = -1) {
  return spawn_program(binary, Launch{input, output, piped, without_desktop, controlling_terminal});
}

// The environment of this process with `changes` made, for execve.
std::vector<std::string> changed_environment(const EnvironmentChanges& changes);

// The wait status once the child has ended, or nothing when it runs past
// `limit`; then the child is killed unless `kill_when_late` is false.
std::optional<int> wait_for_exit(ScopedChild& child, std::chrono::milliseconds limit,
                                 bool kill_when_late = true);

// Everything left on a descriptor until its writer closes it.
std::string read_all(int fd);

// A pipe's read end that already holds `bytes`, its write end closed.
int pipe_holding(const std::string& bytes);

// A temporary file that holds `bytes`, open for reading from its start.
int file_holding(const std::string& bytes);

// The shared objects that process `pid` has mapped, one path a line.
std::string mapped_libraries(pid_t pid);

}  // namespace ringsweep::testing

namespace ringsweep::testing {

// A pseudo-terminal: its far end is a terminal to whoever has it as a standard
// stream, and the test holds the near end.
struct PseudoTerminal {
  int near_end = -1;
  int far_end = -1;
};
PseudoTerminal open_pseudo_terminal();

}  // namespace ringsweep::testing
