/*
 * Passes a line unchanged to the held platform, which writes it.
 */
#include "services/text.h"

#include "services/platform_holder.h"

namespace ringsweep {

void print_line(std::string_view text) {
  platform().write_line(text);
}

}  // namespace ringsweep
