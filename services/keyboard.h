#pragma once

#include <string>

namespace ringsweep {

// What a key poll gives: empty when no key was waiting, one character for a
// key with a character code (Enter 13, Escape 27), or NUL and the PC scan code
// for a key without one (left arrow NUL "K", right arrow NUL "M").
using KeyString = std::string;

// Takes the oldest waiting key without waiting for one. The end of a
// redirected input ends the run.
KeyString poll_key();

// The one-character key string of `code` (0..255).
KeyString key_char(int code);

// At most `count` characters of `text` from the 1-based `position`; empty when
// the position lies beyond the end.
KeyString substring(const KeyString& text, int position, int count);

}  // namespace ringsweep
