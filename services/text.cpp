#include "services/text.h"

#include "services/run_end.h"

namespace ringsweep {

void print_line(std::string_view text) {
  platform().write_line(text);
}

}  // namespace ringsweep
