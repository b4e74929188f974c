#include "services/platform/posix/signal_dispositions.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <iterator>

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
      {SIGPIPE, SIG_IGN}, {SIGINT, SIG_IGN}, {SIGTERM, fatal},      {SIGHUP, fatal},
      {SIGQUIT, fatal},   {SIGSEGV, fatal},  {SIGABRT, fatal},      {SIGBUS, fatal},
      {SIGFPE, fatal},    {SIGILL, fatal},   {SIGTRAP, fatal},      {SIGSYS, fatal},
      {SIGUSR1, fatal},   {SIGUSR2, fatal},  {SIGALRM, fatal},      {SIGVTALRM, fatal},
      {SIGPROF, fatal},   {SIGXCPU, fatal},  {SIGXFSZ, fatal},      {SIGPWR, fatal},
      {SIGSTKFLT, fatal}, {SIGRTMIN, fatal}, {SIGRTMIN + 1, fatal}, {SIGRTMAX, fatal},
      {SIGTSTP, stop},    {SIGWINCH, wake},  {SIGCONT, wake}};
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

}  // namespace
}  // namespace ringsweep
