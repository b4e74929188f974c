#pragma once

#include <string>

#include "services/key_look.h"

namespace ringsweep {

// What a key poll gives: empty when no key was waiting, one character for a
// key with a character code (Enter 13, Escape 27), or NUL and the PC scan code
// for a key without one (left arrow NUL "K", right arrow NUL "M").
using KeyString = std::string;

// Takes the oldest waiting key that `look` acts on, without waiting for one.
// The end of a redirected input ends the run.
KeyString poll_key(KeyLook look);

// The one-character key string of `code` (0..255).
inline KeyString key_char(int code) {
  return KeyString(1, static_cast<char>(code));
}

// The key string of a key without a character code: NUL and its scan code.
inline KeyString scan_code_key(char scan_code) {
  return KeyString{'\0', scan_code};
}

// The keys the program acts on, for every part that makes or compares them.
inline const KeyString enter_key = key_char(13);
inline const KeyString escape_key = key_char(27);
inline const KeyString left_arrow_key = scan_code_key('K');
inline const KeyString right_arrow_key = scan_code_key('M');

// At most `count` characters of `text` from the 1-based `position`; empty when
// the position lies beyond the end.
KeyString substring(const KeyString& text, int position, int count);

}  // namespace ringsweep
