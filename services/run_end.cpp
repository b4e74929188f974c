#include "services/run_end.h"

#include <csignal>
#include <cstdlib>

#include "services/platform_holder.h"

namespace ringsweep {

namespace {

struct sigaction break_key_at_start {};

void restore_break_key() {
  sigaction(SIGINT, &break_key_at_start, nullptr);
}

}  // namespace

void turn_break_key_off() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &break_key_at_start);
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
