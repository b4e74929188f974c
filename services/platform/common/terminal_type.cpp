/*
 * Judges a TERM value by string comparison alone; null is checked first and gives false.
 */
#include "services/platform/common/terminal_type.h"

#include <cstring>

namespace ringsweep {

bool places_cursor(const char* term) {
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

bool is_linux_console(const char* term) {
  // Only the first five characters count, so "linux-16color" matches too.
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

}  // namespace ringsweep
