#include "services/platform/posix/signal_dispositions.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <set>

#include "tests/support/scoped_child.h"

namespace ringsweep {
namespace {

void marker(int) {}
void fatal(int) {}
void stop(int) {}
void wake(int) {}

using Handler = void (*)(int);

Handler handler_of(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

void set_handler(int signal, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Each signal the program touches, with what it has during a terminal run.
struct During {
  int signal;
  Handler handler;
};

TEST(SignalDispositions, AreSetForTheRunAndPutBackAsTheyWere) {
  const During during[] = {
      {SIGPIPE, SIG_IGN}, {SIGINT, SIG_IGN},     {SIGTERM, fatal},  {SIGHUP, fatal},
      {SIGQUIT, fatal},   {SIGSEGV, fatal},      {SIGABRT, fatal},  {SIGBUS, fatal},
      {SIGFPE, fatal},    {SIGILL, fatal},       {SIGTRAP, fatal},  {SIGSYS, fatal},
      {SIGUSR1, fatal},   {SIGUSR2, fatal},      {SIGALRM, fatal},  {SIGVTALRM, fatal},
      {SIGPROF, fatal},   {SIGXCPU, fatal},      {SIGXFSZ, fatal},  {SIGIO, fatal},
      {SIGRTMIN, fatal},  {SIGRTMIN + 1, fatal}, {SIGRTMAX, fatal}, {SIGTSTP, stop},
      {SIGWINCH, wake},   {SIGCONT, wake}};
  // Those not on every CPU's Linux (SIGPWR, SIGSTKFLT, SIGEMT) are checked
  // with the system's own list below.
  // What was there before the run is put back, whatever it was.
  set_handler(SIGINT, marker);
  set_handler(SIGWINCH, marker);
  Handler before[std::size(during)];
  for (std::size_t i = 0; i < std::size(during); ++i) {
    before[i] = handler_of(during[i].signal);
  }

  signal_dispositions::start();
  signal_dispositions::hand_to_terminal({fatal, stop, wake});
  for (const During& expected : during) {
    EXPECT_EQ(handler_of(expected.signal), expected.handler) << strsignal(expected.signal);
  }
  signal_dispositions::restore();
  for (std::size_t i = 0; i < std::size(during); ++i) {
    EXPECT_EQ(handler_of(during[i].signal), before[i]) << strsignal(during[i].signal);
  }
  signal_dispositions::restore();  // a second time changes nothing
  EXPECT_EQ(handler_of(SIGINT), marker);

  set_handler(SIGINT, SIG_DFL);
  set_handler(SIGWINCH, SIG_DFL);
}

// Whether the system ends a process on `signal` when nothing handles it: a
// child of the test's own takes it with the default action and no core file.
bool ends_a_process(int signal) {
  testing::ScopedChild child(
      [signal] {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigaction(signal, &default_action, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        raise(signal);
        _exit(0);
      },
      SIGKILL);
  // Sleeps until the child ends or stops, leaving it to be reaped by `child`.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WSTOPPED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  // A stop signal: the child, still the test's own, is killed as it goes.
  if (child.stopped()) return false;
  const int status = child.wait();
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// The system's own list, not the program's: every signal from 1 to the last
// real-time one that ends a process by default either puts the terminal back
// first or is ignored (the break key's, a closed pipe's), but for the two
// that no handler can take.
TEST(SignalDispositions, EverySignalThatEndsAProcessPutsTheTerminalBack) {
  signal_dispositions::start();
  signal_dispositions::hand_to_terminal({fatal, stop, wake});
  std::set<int> ending;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    const Handler now = handler_of(signal);
    if (!ends_a_process(signal)) continue;
    ending.insert(signal);
    EXPECT_TRUE(now == fatal || now == SIG_IGN)
        << "signal " << signal << " (" << strsignal(signal)
        << ") ends the process with the terminal left as it is";
  }
  signal_dispositions::restore();
  // The probe itself works: signals that end a process on every Linux were
  // seen to. (Not a count of real-time ones: under qemu-user a guest's above
  // the host's own, MIPS's 65 to 127, cannot be sent at all.)
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGRTMIN, SIGRTMIN + 1}) {
    EXPECT_TRUE(ending.contains(signal)) << "the system did not end a child on " << signal;
  }
}

// As under nohup: a signal that was ignored when the program started stays
// ignored through the run, and is ignored after it.
TEST(SignalDispositions, OnesIgnoredAtStartStayIgnored) {
  for (int signal : {SIGHUP, SIGTERM, SIGUSR1, SIGTSTP}) set_handler(signal, SIG_IGN);
  signal_dispositions::start();
  signal_dispositions::hand_to_terminal({fatal, stop, wake});
  for (int signal : {SIGHUP, SIGTERM, SIGUSR1, SIGTSTP}) {
    EXPECT_EQ(handler_of(signal), SIG_IGN) << strsignal(signal);
  }
  EXPECT_EQ(handler_of(SIGQUIT), fatal);
  signal_dispositions::restore();
  for (int signal : {SIGHUP, SIGTERM, SIGUSR1, SIGTSTP}) {
    EXPECT_EQ(handler_of(signal), SIG_IGN) << strsignal(signal);
    set_handler(signal, SIG_DFL);
  }
}

}  // namespace
}  // namespace ringsweep
