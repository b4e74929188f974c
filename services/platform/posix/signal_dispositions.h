#pragma once

// Every signal disposition of the program, set in this one place.
//
// signal            what it does in this program          why
// ----------------  ------------------------------------  ------------------------------------
// SIGPIPE           ignored                               a start-up line written into a
//                                                         closed pipe is a failed write, not
//                                                         the end of the run
// SIGINT            ignored                               the break key does nothing here
// SIGTERM SIGHUP    with a terminal: put it back, then    the terminal is never left raw or
// SIGQUIT SIGSEGV   the default action, so the process    on the alternate screen, whatever
// SIGABRT SIGBUS    ends by the same signal; one that     ends the process; under nohup a
// SIGFPE SIGILL     was ignored at start stays ignored    hang-up must not end the run
// SIGTRAP SIGSYS
// SIGUSR1 SIGUSR2
// SIGALRM SIGVTALRM
// SIGPROF SIGXCPU
// SIGXFSZ SIGIO
// SIGPWR
// SIGSTKFLT and
// SIGRTMIN..SIGRTMAX
// SIGTSTP           with a terminal: put it back, stop,   the shell has a usable terminal
//                   and once continued take raw mode      while the program is stopped; `fg`
//                   and the screen again and redraw;      brings the picture back
//                   other signals wait till it is done
// SIGWINCH SIGCONT  with a terminal: wake the wait        a resized or continued terminal
//                                                         needs the picture drawn anew
// SDL's handlers    never installed                       SDL would turn SIGINT and SIGTERM
//                                                         into a quit event and a quiet exit
//
// Without a terminal the terminating signals keep their default action: there
// is nothing to put back.

namespace ringsweep::signal_dispositions {

// Sets the dispositions every run has (SIGPIPE and SIGINT ignored; the window
// keeps SDL's handlers off), noting what each signal had before.
void start();

// The terminal session's handlers: `fatal` for the signals that end the
// process, `stop` for SIGTSTP, `wake` for SIGWINCH and SIGCONT.
struct TerminalHandlers {
  void (*fatal)(int signal);
  void (*stop)(int signal);
  void (*wake)(int signal);
};
void hand_to_terminal(const TerminalHandlers& handlers);

// From inside the stop handler: stops the process with SIGTSTP's default
// action and, once continued, puts the stop handler back. Async-signal-safe.
void stop_now();

// Puts every disposition back as it was before start. Safe to call more than
// once.
void restore();

}  // namespace ringsweep::signal_dispositions
