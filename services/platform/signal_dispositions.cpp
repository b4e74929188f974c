#include "services/platform/signal_dispositions.h"

#include <signal.h>

#if RINGSWEEP_WINDOW
#include <SDL2/SDL_hints.h>
#endif

#include <iterator>

namespace ringsweep::signal_dispositions {

namespace {

constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

// What each signal the program touches had before it touched it.
struct Saved {
  int signal;
  bool changed = false;
  struct sigaction before {};
};
Saved saved[] = {{SIGPIPE}, {SIGINT}, {SIGTERM}, {SIGHUP},  {SIGQUIT},  {SIGSEGV},
                 {SIGABRT}, {SIGBUS}, {SIGFPE},  {SIGTSTP}, {SIGWINCH}, {SIGCONT}};

void (*stop_handler)(int) = nullptr;

void set(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (Saved& entry : saved) {
    if (entry.signal != signal) continue;
    sigaction(signal, &action, entry.changed ? nullptr : &entry.before);
    entry.changed = true;
    return;
  }
}

}  // namespace

void start() {
  set(SIGPIPE, SIG_IGN, 0);
  set(SIGINT, SIG_IGN, 0);
#if RINGSWEEP_WINDOW
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#endif
}

void hand_to_terminal(const TerminalHandlers& handlers) {
  // The fatal handler is reset on entry, so that raising the signal again
  // from it ends the process the way the signal would have.
  for (int signal : fatal_signals) set(signal, handlers.fatal, SA_RESETHAND | SA_NODEFER);
  stop_handler = handlers.stop;
  set(SIGTSTP, handlers.stop, SA_NODEFER | SA_RESTART);
  set(SIGWINCH, handlers.wake, SA_RESTART);
  set(SIGCONT, handlers.wake, SA_RESTART);
}

void stop_now() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here until continued
  struct sigaction again {};
  again.sa_handler = stop_handler;
  again.sa_flags = SA_NODEFER | SA_RESTART;
  sigaction(SIGTSTP, &again, nullptr);
}

void restore() {
  for (Saved& entry : saved) {
    if (!entry.changed) continue;
    sigaction(entry.signal, &entry.before, nullptr);
    entry.changed = false;
  }
}

}  // namespace ringsweep::signal_dispositions
