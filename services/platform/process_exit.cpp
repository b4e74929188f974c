/*
 * Ends the process with a status, first writing a non-empty message and a newline to standard
 * error.
 */
#include "services/platform/process_exit.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "services/platform/fd_io.h"

namespace ringsweep {

void exit_process(int status, std::string_view message) {
  if (!message.empty()) write_all(STDERR_FILENO, std::string(message) + "\n");
  std::exit(status);
}

}  // namespace ringsweep
