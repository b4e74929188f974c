#pragma once

namespace ringsweep {

// What a terminal type (a TERM value) tells about the terminal, for every
// back-end that writes to one.

// Whether a terminal of type `term` can place the cursor at all: not when
// TERM is unset, empty or "dumb".
bool places_cursor(const char* term);

// The Linux console: 16 colours and fonts without braille.
bool is_linux_console(const char* term);

}  // namespace ringsweep
