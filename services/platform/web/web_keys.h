#pragma once

#include <optional>
#include <string>

namespace ringsweep {

// A key press handed over from the web page as one number: a character code
// 0..255 for a key that has one (Enter 13, Escape 27), or 256 plus the PC scan
// code for a key that has none (left arrow 256 + 75, right arrow 256 + 77).
// The page itself drops the break combination and the browser's shortcuts.
inline constexpr int web_scan_code_base = 256;

// The key string of a page's key number; nothing for a number outside both
// ranges.
std::optional<std::string> web_key_string(int key_number);

}  // namespace ringsweep
