// The real program on a bare pseudo-terminal: every byte it writes and the
// terminal's settings as it leaves them, on every way out, on a terminal
// that reads slowly or not at all, and under signals.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "tests/support/pty_program.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view enter_screen = "\x1b[?1049h";
constexpr std::string_view page_start = "\x1b[?2026h";  // each page is one synchronized update
constexpr std::string_view left = "\x1b[D";

void expect_put_back(PtyProgram& program) {
  EXPECT_TRUE(same_settings(program.settings_now(), program.settings_at_start()))
      << "the terminal is left in raw mode";
  const std::string stream = program.whole_output();
  const std::size_t tail = std::min<std::size_t>(stream.size(), 120);
  EXPECT_EQ(left_behind(stream), "")
      << "the stream ends: " << ::testing::PrintToString(stream.substr(stream.size() - tail));
  EXPECT_EQ(program.errors(), "");
}

// Presses `key` every 100 ms or so (the gaps wander, so that the presses
// cannot lock onto the replay's cycle) until the program ends.
std::optional<int> press_until_the_end(PtyProgram& program, std::string_view key,
                                       std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (int press = 0; std::chrono::steady_clock::now() < deadline; ++press) {
    program.type(key);
    if (auto status = program.wait_for_exit(std::chrono::milliseconds(90 + press * 13 % 40))) {
      return status;
    }
  }
  return program.wait_for_exit(1s);
}

std::string signal_name(int signal) {
  if (signal == SIGRTMIN) return "RTMIN";
  if (signal == SIGRTMAX) return "RTMAX";
  if (signal > SIGRTMIN && signal < SIGRTMAX) return "RTMIN_" + std::to_string(signal - SIGRTMIN);
  return sigabbrev_np(signal);
}

// Every signal whose default action ends the process.
class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, PutsTheTerminalBackThenEndsAsTheSignalDoes) {
  PtyProgram program({});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(program.signal(GetParam()));
  const std::optional<int> status = program.wait_for_exit(5s);
  ASSERT_TRUE(status.has_value()) << "the signal did not end the run";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam()) << "wait status " << *status;
  expect_put_back(program);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                                           SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
                                           SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX),
                         [](const auto& test) { return signal_name(test.param); });

// A terminal that reads 1 KB a second, far less than a page of a big picture,
// in one read a second:
// whichever way the run ends, the rest of the picture is dropped and the
// terminal gets the sequence that puts it back.
struct WayOut {
  const char* name;
  std::string keys;  // typed into the replay until the run ends, or
  int signal;        // sent once
};

void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

class SlowLink : public ::testing::TestWithParam<WayOut> {};

TEST_P(SlowLink, TheTerminalIsPutBack) {
  PtyProgram program({.columns = 200, .rows = 62, .read_rate = 1000});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  std::this_thread::sleep_for(1s);
  std::optional<int> status;
  if (GetParam().signal != 0) {
    ASSERT_TRUE(program.signal(GetParam().signal));
    status = program.wait_for_exit(5s);
  } else {
    program.type("\r");  // into the replay
    status = press_until_the_end(program, GetParam().keys);
  }
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  if (GetParam().signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().signal) << *status;
  } else {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
  expect_put_back(program);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SlowLink,
                         ::testing::Values(WayOut{"Escape", "\x1b", 0}, WayOut{"Enter", "\r", 0},
                                           WayOut{"Terminate", "", SIGTERM},
                                           WayOut{"HangUpSignal", "", SIGHUP}),
                         [](const auto& test) { return std::string(test.param.name); });

// The terminal at the end of a link of 2 KB a second that takes everything
// the program writes at once, as ssh on a poor line does: Escape ends the
// replay, the sequence that puts the terminal back arrives within a second
// of the Escape, and every page that arrived did so whole.
TEST(ThrottledLink, TheTerminalIsBackWithinASecondOfEscape) {
  PtyProgram program({.link_rate = 2000});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  program.type("\r");  // into the replay
  std::this_thread::sleep_for(3s);
  const std::string_view leave = "\x1b[?1049l";
  program.type("\x1b");
  const auto pressed = std::chrono::steady_clock::now();
  const bool back = program.wait_for_output(leave, 1s);
  const auto back_after = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - pressed);
  EXPECT_TRUE(back) << "the way back waited behind the picture";
  if (back)
    std::cout << "over 2 KB/s: the terminal back " << back_after.count() << " ms after Escape\n";
  const std::optional<int> status =
      back ? program.wait_for_exit(5s) : press_until_the_end(program, "\x1b");
  ASSERT_TRUE(status.has_value()) << "Escape did not end the run";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  ASSERT_TRUE(program.wait_for_output(leave, 30s)) << "the terminal was never put back";
  // Every question the terminal got before it was put back was answered by
  // then, and the program took every answer: none is left for the shell.
  EXPECT_EQ(program.unread_input(), 0) << "an answer reaches the shell as if typed";
  expect_put_back(program);

  const std::string stream = program.whole_output();
  const std::size_t end = stream.rfind(leave);
  for (std::size_t at = stream.find(page_start); at < end; at = stream.find(page_start, at + 1)) {
    const std::size_t closed = stream.find("\x1b[?2026l", at);
    const std::size_t next = stream.find(page_start, at + 1);
    ASSERT_LT(closed, std::min(next, end)) << "a page that never ended, at byte " << at;
    ASSERT_EQ(stream.find('\x18', at), stream.find('\x18', closed))
        << "a page cut short, at byte " << at;
  }
}

// A terminal that claims 65535 x 65535 cells, more than an int counts: the
// picture is drawn, the keys act and the run ends cleanly.
TEST(HugeTerminal, ShowsThePictureAndEndsCleanly) {
  PtyProgram program({.columns = 65535, .rows = 65535});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  // A cell with all eight dots lit: one of the 8 x 8 dots of a lit pixel.
  ASSERT_TRUE(program.wait_for_output("\xe2\xa3\xbf", 10s)) << program.errors();
  program.type("\r");
  const std::optional<int> status = press_until_the_end(program, "\x1b", 20s);
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_put_back(program);
}

// A terminal whose reader has stopped: the program's output fills it and no
// more gets through, yet keys still act, the run ends when asked, and once
// the terminal reads again it gets the sequence that puts it back.
TEST(StalledTerminal, NeitherHangsNorBreaksTheTerminal) {
  PtyProgram program({.read_rate = 0});
  std::this_thread::sleep_for(1s);  // long enough to fill what the terminal holds
  program.type("\r");               // Enter: into the replay
  const std::optional<int> status = press_until_the_end(program, "\x1b");
  ASSERT_TRUE(status.has_value()) << "the program hung on a stalled terminal";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_put_back(program);
}

// A terminal that goes away without a hang-up signal (the program has no
// controlling terminal, or ignores the signal) shows as the end of its keys:
// the run ends then, not after the pause under way.
class HangUp : public ::testing::TestWithParam<bool> {};

TEST_P(HangUp, EndsTheRunAtOnceInTheLongestPause) {
  PtyProgram program({.hangup_ignored = GetParam()});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  // Enter ends the drawing; then each pass's pace step takes a Left and the
  // look after its pause an x, so that the pauses of the passes are 46, 92,
  // ..., 2944 and then 5888 steps of a millisecond.
  std::string keys = "\r";
  for (int pass = 0; pass < 8; ++pass) keys += std::string(left) + "x";
  program.type(keys);
  // 5.8 s into the replay the eighth pass has begun; its pause lasts 5.9 s.
  std::this_thread::sleep_for(7s);
  ASSERT_FALSE(program.ended());
  program.hang_up();
  // Well within what is left of the pause, with room for a busy machine.
  const std::optional<int> status = program.wait_for_exit(3s);
  ASSERT_TRUE(status.has_value()) << "the run went on after the terminal was gone";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(program.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Signal, HangUp, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Ignored" : "Default"; });

// As under nohup: a hang-up signal the program was started ignoring stays
// ignored.
TEST(HangUpIgnored, AHangUpSignalDoesNotEndTheRun) {
  PtyProgram program({.hangup_ignored = true});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  program.type("\r");
  ASSERT_TRUE(program.signal(SIGHUP));
  EXPECT_FALSE(program.wait_for_exit(500ms).has_value()) << "the hang-up signal ended the run";
  const std::optional<int> status = press_until_the_end(program, "\x1b");
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_put_back(program);
}

// Stops and continues in quick succession from the start of the run to its
// end: whenever the program is stopped the terminal is as it was, and the run
// ends with the terminal put back, however the signals fall.
//
// The storm's continues can fall while a sanitized program's exit-time leak
// check waits for its own stop, which they would cancel: that check is off
// here, the rest of the sanitizers are on.
TEST(StopAndContinue, NeverLeaveTheTerminalChanged) {
  for (int run = 0; run < 12; ++run) {
    PtyProgram program({.leak_check = false});
    std::atomic<bool> storming{true};
    std::atomic<int> stopped_changed{0};
    std::thread storm([&] {
      for (int round = 0; storming; ++round) {
        program.signal(SIGTSTP);
        siginfo_t info{};
        // Stopped: the terminal must be as it was before the run.
        if (waitid(P_PID, static_cast<id_t>(program.pid()), &info, WSTOPPED | WNOWAIT | WNOHANG) ==
                0 &&
            info.si_pid == program.pid() &&
            !same_settings(program.settings_now(), program.settings_at_start())) {
          ++stopped_changed;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100 + round * 37 % 400));
        program.signal(SIGCONT);
        std::this_thread::sleep_for(std::chrono::microseconds(100 + round * 53 % 300));
      }
      program.signal(SIGCONT);
    });
    bool ended = false;
    for (int press = 0; press < 400 && !ended; ++press) {
      program.type(press < 100 ? "" : "\r");
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + press % 3));
      ended = program.ended();
    }
    storming = false;
    storm.join();
    // The storm's last continue can come before the program stops for the
    // stop before it, which then holds: continue it as a shell's fg would.
    std::optional<int> status;
    for (int press = 0; press < 100 && !status; ++press) {
      if (program.stopped()) program.signal(SIGCONT);
      program.type("\r");
      status = program.wait_for_exit(100ms);
    }
    ASSERT_TRUE(status.has_value()) << "run " << run << " did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(stopped_changed, 0) << "run " << run << ": stopped with the terminal in raw mode";
    expect_put_back(program);
    if (::testing::Test::HasFailure()) break;
  }
}

// A stop right after the terminal's settings change: at the start, just as
// raw mode is on, and at the way out, just as the settings are put back. The
// program must be stopped with the terminal as it was, and end with it so.
class StopRightAfter : public ::testing::TestWithParam<std::string> {};

TEST_P(StopRightAfter, TheSettingsChangeLeavesTheTerminalPutBack) {
  PtyProgram program({.stop_at = GetParam()});
  bool stopped = false;
  for (int look = 0; look < 300 && !stopped && !program.ended(); ++look) {
    if (look % 10 == 5) program.type("\r");  // to the replay, then to the end of the run
    std::this_thread::sleep_for(10ms);
    stopped = program.stopped();
  }
  ASSERT_TRUE(stopped) << "the program did not stop";
  EXPECT_TRUE(same_settings(program.settings_now(), program.settings_at_start()))
      << "stopped in raw mode";
  ASSERT_TRUE(program.signal(SIGCONT));
  const std::optional<int> status = press_until_the_end(program, "\r");
  ASSERT_TRUE(status.has_value()) << "the run did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_put_back(program);
}

INSTANTIATE_TEST_SUITE_P(Changes, StopRightAfter, ::testing::Values("raw", "restore"),
                         [](const auto& test) { return test.param; });

// The start-up questions, which the program writes before its first page.
constexpr std::string_view questions_start = "\x1b_Gi=31";
constexpr std::string_view device_attributes = "\x1b[?62;22c";

// Escape and then Enter 40 ms apart while the program waits for the answers
// to its start-up questions, which come after both: the Enter is Enter, so
// the replay starts, where an Escape ends the run long before the 13 s of
// drawing would be over.
TEST(KeysDuringTheQuestions, KeepTheirTiming) {
  PtyProgram program({});
  ASSERT_TRUE(program.wait_for_output(questions_start, 5s));
  program.type("\x1b");
  std::this_thread::sleep_for(40ms);
  program.type("\r");
  program.type(device_attributes);
  std::this_thread::sleep_for(300ms);
  // Well within the 13 s of drawing, with room for a busy machine.
  const std::optional<int> status = press_until_the_end(program, "\x1b", 8s);
  ASSERT_TRUE(status.has_value()) << "the Enter typed during the questions was lost";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_put_back(program);
}

// A terminal that sends its device attributes every 10 ms, asked or not:
// Escape still ends the replay.
TEST(StreamedReplies, LeaveEscapeWorking) {
  PtyProgram program({});
  std::atomic<bool> streaming{true};
  std::thread terminal([&] {
    while (streaming) {
      program.type(device_attributes);
      std::this_thread::sleep_for(10ms);
    }
  });
  const bool started = program.wait_for_output(enter_screen, 5s);
  program.type("\r");
  std::this_thread::sleep_for(300ms);
  const std::optional<int> status =
      started ? press_until_the_end(program, "\x1b", 5s) : std::nullopt;
  streaming = false;
  terminal.join();
  ASSERT_TRUE(started);
  ASSERT_TRUE(status.has_value()) << "Escape did not end the run";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_put_back(program);
}

// Holding Left for two seconds (a repeat every 40 ms) and then pressing
// Escape: the held key's repeats do not pile up ahead of the Escape, which
// ends the run within two passes of the replay.
TEST(HeldArrow, EscapeAfterItEndsTheRunWithinTwoPasses) {
  PtyProgram program({});
  ASSERT_TRUE(program.wait_for_output(enter_screen, 5s));
  program.type("\r");
  std::this_thread::sleep_for(100ms);
  for (int repeat = 0; repeat < 50; ++repeat) {
    program.type(left);
    std::this_thread::sleep_for(40ms);
  }
  const std::size_t pages_at_escape = program.output_count(page_start);
  const std::optional<int> status = press_until_the_end(program, "\x1b", 25s);
  ASSERT_TRUE(status.has_value()) << "Escape did not end the run";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_LE(program.output_count(page_start) - pages_at_escape, 2u)
      << "pages shown after the first Escape";
  expect_put_back(program);
}

}  // namespace
}  // namespace ringsweep::testing
