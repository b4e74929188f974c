#pragma once

// The terminal's own state for the run: raw mode for the keys, the alternate
// screen for the picture, and putting both back on every way out, signals
// included. One terminal per process, so this is process-wide state.

namespace ringsweep::terminal_session {

// Notes the terminal's state as it is now and installs the handlers that put
// it back. `keys_fd` (or -1) is the terminal the keys come from: it goes into
// raw mode here. `picture_fd` (or -1) is the terminal the picture goes to.
void start(int keys_fd, int picture_fd);

// Switches to the alternate screen with the cursor hidden and line wrap off;
// nothing once it is on.
void enter_screen();

// Puts everything back as it was at start. Safe to call more than once.
void restore();

// How many answers the terminal still owes to questions it was asked: a stop
// or a signal that ends the process reads them first, so that none reaches
// the shell as if typed.
void await_answers(unsigned count);

// A descriptor that becomes readable when the terminal was resized or the
// process was continued after a stop.
int wake_fd();

// Whether the picture must be laid out and drawn anew: the terminal was
// resized or the process continued since the last call.
bool take_redraw();

}  // namespace ringsweep::terminal_session
