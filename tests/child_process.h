#pragma once

// Starts the real program as a user's shell would, with chosen standard
// streams, and waits for it without ever hanging a test.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace ringsweep::testing {

struct Child {
  pid_t pid = -1;
  int output = -1;  // read end of the child's standard output
  int errors = -1;  // read end of its standard error
};

// Runs `binary` with `input` as its standard input and pipes for the other
// two, or `output` as its standard output when given, in a session of its
// own. That session has no controlling terminal unless `controlling_terminal`
// names one, as a shell's children have the shell's.
Child spawn_program(const char* binary, int input, int output = -1, int controlling_terminal = -1);

// The wait status once the child has ended, or nothing when it runs past
// `limit`; then the child is killed unless `kill_when_late` is false.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit,
                                 bool kill_when_late = true);

// Everything left on a descriptor until its writer closes it.
std::string read_all(int fd);

// A pipe's read end that already holds `bytes`, its write end closed.
int pipe_holding(const std::string& bytes);

// A temporary file that holds `bytes`, open for reading from its start.
int file_holding(const std::string& bytes);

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
