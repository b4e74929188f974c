#include "services/platform/signal_dispositions.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <vector>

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
      {SIGPIPE, SIG_IGN},    {SIGINT, SIG_IGN}, {SIGTERM, fatal}, {SIGHUP, fatal},
      {SIGQUIT, fatal},      {SIGSEGV, fatal},  {SIGABRT, fatal}, {SIGBUS, fatal},
      {SIGFPE, fatal},       {SIGILL, fatal},   {SIGTRAP, fatal}, {SIGSYS, fatal},
      {SIGUSR1, fatal},      {SIGUSR2, fatal},  {SIGALRM, fatal}, {SIGVTALRM, fatal},
      {SIGPROF, fatal},      {SIGXCPU, fatal},  {SIGXFSZ, fatal}, {SIGRTMIN, fatal},
      {SIGRTMIN + 1, fatal}, {SIGRTMAX, fatal}, {SIGTSTP, stop},  {SIGWINCH, wake},
      {SIGCONT, wake}};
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

// Whether the signal's default action ends a process, as this machine's
// kernel has it: a child of the test's own raises it with the default action
// (and no core file) and is watched. A child that stops instead is ended.
bool default_action_ends_process(int signal) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    set_handler(signal, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal);
    _exit(0);
  }
  EXPECT_GT(child, 0) << "fork";
  if (child <= 0) return false;
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WUNTRACED), child);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// Every signal below the real-time ones that would end the program without
// its putting the terminal back gets the fatal handler, on whatever CPU the
// tests run: the table of them differs from one CPU's Linux to another's.
TEST(SignalDispositions, EverySignalThatWouldEndTheRunIsHandled) {
  std::vector<int> ending;
  for (int signal = 1; signal < SIGRTMIN; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP || signal == SIGINT || signal == SIGPIPE) continue;
    if (default_action_ends_process(signal)) ending.push_back(signal);
  }
  EXPECT_GE(ending.size(), 15u) << "too few signals end a process: the check itself is broken";

  std::vector<Handler> before(NSIG);
  for (int signal : ending) {
    before[signal] = handler_of(signal);
    set_handler(signal, SIG_DFL);
  }
  signal_dispositions::start();
  signal_dispositions::hand_to_terminal({fatal, stop, wake});
  for (int signal : ending) {
    EXPECT_EQ(handler_of(signal), fatal) << "signal " << signal << ", " << strsignal(signal);
  }
  signal_dispositions::restore();
  for (int signal : ending) set_handler(signal, before[signal]);
}

}  // namespace
}  // namespace ringsweep
