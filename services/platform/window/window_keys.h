#pragma once

#include <SDL2/SDL_keyboard.h>

#include <optional>
#include <string>

namespace ringsweep {

// What a key press in the window means.
struct WindowKey {
  enum class Kind {
    key,                // a key string for the key polls
    fullscreen_toggle,  // Alt+Enter or F11: the window's own business
    ignored,            // the break combination, modifiers alone, and keys left to text input
  };
  Kind kind = Kind::ignored;
  std::string key;
};

// Keys without a character: Enter, Escape and the other control keys give
// their code, the arrows and the editing keys NUL and their PC scan code.
// Keys with a printable character are left to `text_key`, which knows the
// layout and the shift state.
WindowKey key_press(const SDL_Keysym& key);

// A printable character typed into the window, as a one-byte key string: any
// character up to code 255, nothing for others.
std::optional<std::string> text_key(const char* utf8);

}  // namespace ringsweep
