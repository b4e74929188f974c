/*
 * Turns Windows virtual keys and typed UTF-16 units into key strings. key_down handles the keys
 * that type nothing printable and gives an empty result for the others, whose characters arrive
 * through character_key.
 */
#include "services/platform/windows/window_keys.h"

#include <windows.h>

#include <utility>

#include "services/keyboard.h"

namespace ringsweep::windows {

namespace {

WindowKey key(std::string key_string) {
  return {WindowKey::Kind::key, std::move(key_string)};
}

// The arrows and editing keys, one row a key, with its PC scan code.
struct EditingKey {
  unsigned virtual_key;
  char scan_code;
};
// With NumLock off the keypad sends these same virtual keys, so it needs no rows of its own.
constexpr EditingKey editing_keys[] = {
    {VK_LEFT, 'K'}, {VK_RIGHT, 'M'}, {VK_UP, 'H'},   {VK_DOWN, 'P'},   {VK_HOME, 'G'},
    {VK_END, 'O'},  {VK_PRIOR, 'I'}, {VK_NEXT, 'Q'}, {VK_INSERT, 'R'}, {VK_DELETE, 'S'},
};

}  // namespace

WindowKey key_down(unsigned virtual_key, bool alt, bool ctrl) {
  if (virtual_key == VK_F11 || (virtual_key == VK_RETURN && alt))
    return {WindowKey::Kind::fullscreen_toggle, {}};
  // Windows reports Ctrl+Break as VK_CANCEL.
  if (ctrl && (virtual_key == 'C' || virtual_key == VK_CANCEL || virtual_key == VK_PAUSE))
    return {};  // break
  for (const EditingKey& row : editing_keys) {
    if (virtual_key == row.virtual_key) return key(scan_code_key(row.scan_code));
  }
  switch (virtual_key) {
    case VK_RETURN:
      return key(enter_key);
    case VK_ESCAPE:
      return key(escape_key);
    case VK_BACK:
      return key(key_char(8));
    case VK_TAB:
      return key(key_char(9));
    default:
      break;
  }
  // F1 to F10 have the scan codes 59 to 68.
  if (virtual_key >= VK_F1 && virtual_key <= VK_F10) {
    // F5 gives 59 + 4 = 63.
    return key(scan_code_key(static_cast<char>(59 + (virtual_key - VK_F1))));
  }
  return {};
}

std::optional<std::string> character_key(unsigned utf16_unit) {
  // Up to 0xff a UTF-16 unit equals its Latin-1 code, so 0xe9 becomes the single byte 0xe9;
  // control characters and higher units give nothing.
  if ((utf16_unit >= 0x20 && utf16_unit < 0x7f) || (utf16_unit >= 0xa0 && utf16_unit <= 0xff)) {
    return std::string(1, static_cast<char>(utf16_unit));
  }
  return std::nullopt;
}

}  // namespace ringsweep::windows
