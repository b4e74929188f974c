#include "services/run_end.h"

#include <cstdlib>

#include "services/platform_holder.h"

namespace ringsweep {

void end_run() {
  platform().end_process(0, {});
  std::abort();  // a platform's end_process never comes back
}

void illegal_function_call() {
  platform().end_process(1, "Illegal function call");
  std::abort();
}

}  // namespace ringsweep
