#include "services/run_end.h"

#include <csignal>
#include <cstdlib>

#include "services/display.h"

namespace ringsweep {

namespace {

Platform* current_platform = nullptr;
struct sigaction break_key_at_start {};

void restore_break_key() {
  sigaction(SIGINT, &break_key_at_start, nullptr);
}

}  // namespace

void start_run(Platform& chosen) {
  current_platform = &chosen;
  reset_display();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &break_key_at_start);
}

Platform& platform() {
  return *current_platform;
}

void end_run() {
  restore_break_key();
  platform().end_process(0, {});
  std::abort();  // a platform's end_process never comes back
}

void illegal_function_call() {
  restore_break_key();
  platform().end_process(1, "Illegal function call");
  std::abort();
}

}  // namespace ringsweep
