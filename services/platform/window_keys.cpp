/*
 * Turns SDL key presses and typed text into key strings: one character for a plain key, a NUL and
 * a PC scan code for an arrow, editing or function key. Printable keys get an empty result from
 * key_press and are left to text_key, so a press is not taken twice.
 */
#include "services/platform/window_keys.h"

#include <utility>

namespace ringsweep {

namespace {

// The braces list two characters; a string made from a C literal would end at the NUL.
std::string scan_code(char code) {
  return std::string{'\0', code};
}

WindowKey key(std::string key_string) {
  return {WindowKey::Kind::key, std::move(key_string)};
}

// Keypad keys act as their editing keys while NumLock is off.
std::optional<std::string> keypad_editing_key(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_4:
      return scan_code('K');
    case SDL_SCANCODE_KP_6:
      return scan_code('M');
    case SDL_SCANCODE_KP_8:
      return scan_code('H');
    case SDL_SCANCODE_KP_2:
      return scan_code('P');
    case SDL_SCANCODE_KP_7:
      return scan_code('G');
    case SDL_SCANCODE_KP_1:
      return scan_code('O');
    case SDL_SCANCODE_KP_9:
      return scan_code('I');
    case SDL_SCANCODE_KP_3:
      return scan_code('Q');
    case SDL_SCANCODE_KP_0:
      return scan_code('R');
    case SDL_SCANCODE_KP_PERIOD:
      return scan_code('S');
    default:
      return std::nullopt;
  }
}

}  // namespace

// The order of the tests matters: Alt+Enter has to be caught before plain Enter, and the keypad's
// editing keys depend on NumLock.
WindowKey key_press(const SDL_Keysym& pressed) {
  const bool alt = (pressed.mod & KMOD_ALT) != 0;
  const bool ctrl = (pressed.mod & KMOD_CTRL) != 0;
  const SDL_Scancode scancode = pressed.scancode;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;

  if (scancode == SDL_SCANCODE_F11 || (enter && alt))
    return {WindowKey::Kind::fullscreen_toggle, {}};
  // C is matched by its symbol, so it follows the keyboard layout; the other keys are matched by
  // position.
  if (ctrl && (pressed.sym == SDLK_c || scancode == SDL_SCANCODE_PAUSE)) return {};  // break
  if (enter) return key("\r");

  if ((pressed.mod & KMOD_NUM) == 0) {
    if (std::optional<std::string> editing = keypad_editing_key(scancode)) return key(*editing);
  }

  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return key("\x1b");
    case SDL_SCANCODE_BACKSPACE:
      return key("\b");
    case SDL_SCANCODE_TAB:
      return key("\t");
    case SDL_SCANCODE_LEFT:
      return key(scan_code('K'));
    case SDL_SCANCODE_RIGHT:
      return key(scan_code('M'));
    case SDL_SCANCODE_UP:
      return key(scan_code('H'));
    case SDL_SCANCODE_DOWN:
      return key(scan_code('P'));
    case SDL_SCANCODE_HOME:
      return key(scan_code('G'));
    case SDL_SCANCODE_END:
      return key(scan_code('O'));
    case SDL_SCANCODE_PAGEUP:
      return key(scan_code('I'));
    case SDL_SCANCODE_PAGEDOWN:
      return key(scan_code('Q'));
    case SDL_SCANCODE_INSERT:
      return key(scan_code('R'));
    case SDL_SCANCODE_DELETE:
      return key(scan_code('S'));
    default:
      break;
  }
  // F1 to F10 have the scan codes 59 to 68.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    // SDL numbers F1 to F10 in a row, so F3 gives 59 + 2 = 61.
    return key(scan_code(static_cast<char>(59 + (scancode - SDL_SCANCODE_F1))));
  }
  return {};
}

// The text must be NUL-terminated and hold exactly one character; longer text gives nothing. Each
// test reads a further byte only when the one before it was not the NUL.
std::optional<std::string> text_key(const char* utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
  if (bytes[0] >= 0x20 && bytes[0] < 0x7f && bytes[1] == 0) {
    return std::string(1, static_cast<char>(bytes[0]));
  }
  // A two-byte sequence for U+0080..U+00FF keeps its Latin-1 code.
  if ((bytes[0] == 0xc2 || bytes[0] == 0xc3) && (bytes[1] & 0xc0) == 0x80 && bytes[2] == 0) {
    // For example, the bytes c3 a9 give (3 << 6) | 0x29 = 0xe9.
    const int code = ((bytes[0] & 0x1f) << 6) | (bytes[1] & 0x3f);
    // Codes 0x80 to 0x9f are control characters and are dropped.
    if (code >= 0xa0) return std::string(1, static_cast<char>(code));
  }
  return std::nullopt;
}

}  // namespace ringsweep
