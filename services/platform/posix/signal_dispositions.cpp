#include "services/platform/posix/signal_dispositions.h"

#include <signal.h>

namespace ringsweep::signal_dispositions {

namespace {

// The signals whose default action ends the process, besides SIGKILL, which
// cannot be caught, and SIGINT, the break key's; the real-time ones follow.
// Some are not on every CPU's Linux: SIGSTKFLT is not on MIPS, which has
// SIGEMT instead.
constexpr int fatal_signals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGSEGV, SIGABRT,   SIGBUS,  SIGFPE,  SIGILL,  SIGTRAP,
    SIGSYS,    SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// What each signal the program touches had before it touched it.
struct Saved {
  bool changed = false;
  struct sigaction before {};
};
Saved saved[NSIG];

void (*stop_handler)(int) = nullptr;

// `blocking` holds every other signal off while the handler runs.
void set(int signal, void (*handler)(int), int flags, bool blocking = false) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  if (blocking) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  Saved& entry = saved[signal];
  sigaction(signal, &action, entry.changed ? nullptr : &entry.before);
  entry.changed = true;
}

// A signal the program was started with ignored stays ignored: under nohup
// a hang-up must not end the run.
bool ignored_at_start(int signal) {
  if (saved[signal].changed) return saved[signal].before.sa_handler == SIG_IGN;
  struct sigaction now {};
  return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

void set_fatal(int signal, void (*handler)(int)) {
  // The fatal handler is reset on entry, so that raising the signal again
  // from it ends the process the way the signal would have.
  if (!ignored_at_start(signal)) set(signal, handler, SA_RESETHAND | SA_NODEFER);
}

}  // namespace

void start() {
  set(SIGPIPE, SIG_IGN, 0);
  set(SIGINT, SIG_IGN, 0);
}

void hand_to_terminal(const TerminalHandlers& handlers) {
  for (int signal : fatal_signals) set_fatal(signal, handlers.fatal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) set_fatal(signal, handlers.fatal);
  stop_handler = handlers.stop;
  // No signal, a second stop included, comes into the stop handler between
  // its putting the terminal back and its stop: that one's continue would
  // take raw mode again, and this stop would then keep it.
  if (!ignored_at_start(SIGTSTP)) set(SIGTSTP, handlers.stop, SA_RESTART, true);
  set(SIGWINCH, handlers.wake, SA_RESTART);
  set(SIGCONT, handlers.wake, SA_RESTART);
}

void stop_now() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, nullptr);
  // SIGTSTP is held off in the handler: raised, it waits, and let through
  // alone it stops the process here until continued.
  ::raise(SIGTSTP);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  struct sigaction again {};
  again.sa_handler = stop_handler;
  again.sa_flags = SA_RESTART;
  sigfillset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
}

void restore() {
  for (int signal = 1; signal < NSIG; ++signal) {
    Saved& entry = saved[signal];
    if (!entry.changed) continue;
    sigaction(signal, &entry.before, nullptr);
    entry.changed = false;
  }
}

}  // namespace ringsweep::signal_dispositions
