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

// Runs `binary` with `input` as its standard input and pipes for the other two.
Child spawn_program(const char* binary, int input);

// The wait status once the child has ended, or nothing (and the child killed)
// when it runs past `limit`.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit);

// Everything left on a descriptor until its writer closes it.
std::string read_all(int fd);

// A pipe's read end that already holds `bytes`, its write end closed.
int pipe_holding(const std::string& bytes);

// A temporary file that holds `bytes`, open for reading from its start.
int file_holding(const std::string& bytes);

}  // namespace ringsweep::testing
