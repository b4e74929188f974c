/*
 * Turns a page's key number into a key string: 13 goes to key_char, 331 to scan_code_key as 75,
 * and 256 gives nothing.
 */
#include "services/platform/web/web_keys.h"

#include "services/keyboard.h"

namespace ringsweep {

std::optional<std::string> web_key_string(int key_number) {
  if (key_number >= 0 && key_number < web_scan_code_base) {
    return key_char(key_number);
  }
  const int scan_code = key_number - web_scan_code_base;
  if (scan_code > 0 && scan_code < 256) return scan_code_key(static_cast<char>(scan_code));
  return std::nullopt;
}

}  // namespace ringsweep
