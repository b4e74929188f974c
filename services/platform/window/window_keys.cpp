/*
 * Turns SDL key events into key strings in two halves. key_press works from scancodes and
 * modifiers, testing combinations before plain keys, and text_key takes the text SDL composed. The
 * window queues what either returns, so a key answered by both would count twice.
 */
#include "services/platform/window/window_keys.h"

#include <utility>

#include "services/keyboard.h"

namespace ringsweep {

namespace {

WindowKey key(std::string key_string) {
  return {WindowKey::Kind::key, std::move(key_string)};
}

// The arrows and editing keys, and the keypad keys that act as them while
// NumLock is off: one row a key, with its PC scan code.
struct EditingKey {
  SDL_Scancode key;
  SDL_Scancode keypad;
  char scan_code;
};
constexpr EditingKey editing_keys[] = {
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 'K'},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 'M'},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 'H'},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 'P'},
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 'G'},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 'O'},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 'I'},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 'Q'},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 'R'},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 'S'},
};

std::optional<std::string> editing_key(SDL_Scancode scancode, bool num_lock) {
  for (const EditingKey& row : editing_keys) {
    // With NumLock on, a keypad 4 matches no row and is left to text input; with it off, it gives
    // 'K' like the left arrow.
    if (scancode == row.key || (!num_lock && scancode == row.keypad))
      return scan_code_key(row.scan_code);
  }
  return std::nullopt;
}

}  // namespace

WindowKey key_press(const SDL_Keysym& pressed) {
  const bool alt = (pressed.mod & KMOD_ALT) != 0;
  const bool ctrl = (pressed.mod & KMOD_CTRL) != 0;
  const SDL_Scancode scancode = pressed.scancode;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;

  // Tested before plain Enter, which would otherwise take Alt+Enter as a key.
  if (scancode == SDL_SCANCODE_F11 || (enter && alt))
    return {WindowKey::Kind::fullscreen_toggle, {}};
  if (ctrl && (pressed.sym == SDLK_c || scancode == SDL_SCANCODE_PAUSE)) return {};  // break
  if (enter) return key(enter_key);

  if (std::optional<std::string> editing = editing_key(scancode, (pressed.mod & KMOD_NUM) != 0))
    return key(*editing);

  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return key(escape_key);
    case SDL_SCANCODE_BACKSPACE:
      return key(key_char(8));
    case SDL_SCANCODE_TAB:
      return key(key_char(9));
    default:
      break;
  }
  // F1 to F10 have the scan codes 59 to 68.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    // SDL numbers these keys consecutively, so F5 gives 59 + 4 = 63.
    return key(scan_code_key(static_cast<char>(59 + (scancode - SDL_SCANCODE_F1))));
  }
  return {};
}

std::optional<std::string> text_key(const char* utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
  // The terminator must follow at once, so longer text is refused; an empty string fails the range
  // test.
  if (bytes[0] >= 0x20 && bytes[0] < 0x7f && bytes[1] == 0) {
    return std::string(1, static_cast<char>(bytes[0]));
  }
  // A two-byte sequence for U+0080..U+00FF keeps its Latin-1 code.
  if ((bytes[0] == 0xc2 || bytes[0] == 0xc3) && (bytes[1] & 0xc0) == 0x80 && bytes[2] == 0) {
    // For é, the bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
    const int code = ((bytes[0] & 0x1f) << 6) | (bytes[1] & 0x3f);
    // Codes 0x80 to 0x9F are control characters and give nothing.
    if (code >= 0xa0) return std::string(1, static_cast<char>(code));
  }
  return std::nullopt;
}

}  // namespace ringsweep
