/*
 * Writes the message and its newline as one string, then restores the signal dispositions before
 * std::exit runs exit handlers and static destructors.
 */
#include "services/platform/posix/process_exit.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "services/platform/posix/fd_io.h"
#include "services/platform/posix/signal_dispositions.h"

namespace ringsweep {

void exit_process(int status, std::string_view message) {
  if (!message.empty()) write_all(STDERR_FILENO, std::string(message) + "\n");
  signal_dispositions::restore();
  std::exit(status);
}

}  // namespace ringsweep
