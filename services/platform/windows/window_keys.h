#pragma once

#include <optional>
#include <string>

namespace ringsweep::windows {

// What a key press in the window means.
struct WindowKey {
  enum class Kind {
    key,                // a key string for the key polls
    fullscreen_toggle,  // Alt+Enter or F11: the window's own business
    ignored,            // the break combination, modifiers alone, and keys left to characters
  };
  Kind kind = Kind::ignored;
  std::string key;
};

// A key that went down, by its virtual-key code, with the state of Alt and
// Ctrl. Enter, Escape and the other control keys give their code, the arrows
// and the editing keys NUL and their PC scan code (with NumLock off the
// keypad's keys arrive as these). Keys with a printable character are left
// to `character_key`, which knows the layout and the shift state.
WindowKey key_down(unsigned virtual_key, bool alt, bool ctrl);

// A character typed into the window (one UTF-16 unit), as a one-byte key
// string: printable ASCII and Latin-1, nothing for control characters (the
// keys that make them are taken by `key_down`) and for anything else.
std::optional<std::string> character_key(unsigned utf16_unit);

}  // namespace ringsweep::windows
