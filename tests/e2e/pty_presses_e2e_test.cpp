// Keys typed at a bare pseudo-terminal as a person types them, one press at a
// time: each press acts, whatever the pace and wherever in the replay's pass
// it lands.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_program.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view enter_screen = "\x1b[?1049h";
constexpr std::string_view page_start = "\x1b[?2026h";  // each page is one synchronized update
constexpr std::string_view left = "\x1b[D";

// When each page the program writes from now on arrives, watched for `span`
// or until `enough` have come.
std::vector<Clock::time_point> page_times(PtyProgram& program, std::chrono::milliseconds span,
                                          std::size_t enough = 1000) {
  std::vector<Clock::time_point> times;
  std::size_t seen = program.output_count(page_start);
  for (const auto end = Clock::now() + span; Clock::now() < end && times.size() < enough;) {
    const std::size_t now_seen = program.output_count(page_start);
    if (now_seen != seen) times.push_back(Clock::now());
    seen = now_seen;
    std::this_thread::sleep_for(1ms);
  }
  return times;
}

// The shortest time between two pages in `times`: load only makes a pass
// longer, never shorter than its pause, so the shortest one is the truest
// upper bound of the pause.
std::chrono::milliseconds shortest_interval(const std::vector<Clock::time_point>& times) {
  auto shortest = Clock::duration::max();
  for (std::size_t i = 1; i < times.size(); ++i)
    shortest = std::min(shortest, times[i] - times[i - 1]);
  return std::chrono::duration_cast<std::chrono::milliseconds>(shortest);
}

// The mean time between two pages in `times`: a page seen late on a busy
// machine shortens one interval, but the mean only by a share of that, so
// it is the truer lower bound of the pause.
std::chrono::milliseconds mean_interval(const std::vector<Clock::time_point>& times) {
  if (times.size() < 2) return {};
  return std::chrono::duration_cast<std::chrono::milliseconds>((times.back() - times.front()) /
                                                               (times.size() - 1));
}

// Starts the program and goes straight to the replay with Enter.
void start_the_replay(PtyProgram& program) {
  ASSERT_TRUE(program.wait_for_output(enter_screen, 10s));
  program.type("\r");
  ASSERT_EQ(page_times(program, 5s, 3).size(), 3u) << "the replay does not show its pages";
}

void expect_ended_cleanly(PtyProgram& program, const std::optional<int>& status,
                          const std::string& what) {
  ASSERT_TRUE(status.has_value()) << what;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(same_settings(program.settings_now(), program.settings_at_start()));
  EXPECT_EQ(left_behind(program.whole_output()), "");
}

// One Escape ends the replay in every run: pressed at wandering moments, so
// that the presses land in the pause, while a page is written and in between.
TEST(PersonPresses, OneEscapeEndsTheReplayInEveryRun) {
  for (int run = 0; run < 8; ++run) {
    PtyProgram program({});
    start_the_replay(program);
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 37 % 90));
    program.type("\x1b");
    // A refresh, the 30 ms by which a lone ESC is told from a sequence, and
    // room for a loaded machine.
    expect_ended_cleanly(program, program.wait_for_exit(5s),
                         "run " + std::to_string(run) + ": one Escape did not end the replay");
    if (HasFailure()) break;
  }
}

TEST(PersonPresses, OneEnterEndsTheReplay) {
  PtyProgram program({});
  start_the_replay(program);
  std::this_thread::sleep_for(55ms);
  program.type("\r");
  expect_ended_cleanly(program, program.wait_for_exit(5s), "one Enter did not end the replay");
}

// Four single presses of Left half a second apart: four doublings of the
// pause, from 23 to 368 steps of a millisecond. Three would leave it at 184,
// five at 736.
TEST(PersonPresses, FourSingleLeftPressesDoubleThePauseFourTimes) {
  PtyProgram program({});
  start_the_replay(program);
  for (int press = 0; press < 4; ++press) {
    program.type(left);
    std::this_thread::sleep_for(500ms);
  }
  const std::vector<Clock::time_point> times = page_times(program, 8s, 6);
  ASSERT_GE(times.size(), 4u) << "the replay stopped";
  EXPECT_GE(mean_interval(times), 300ms) << "fewer than four doublings";
  EXPECT_LT(shortest_interval(times), 700ms) << "more than four doublings";
  program.type("\x1b");
  expect_ended_cleanly(program, program.wait_for_exit(5s), "Escape did not end the replay");
}

// In the longest pause, 5888 steps: one Escape ends the run within a refresh
// or so, not after the pause; at most the page that the pass puts on view
// before its pace step takes the Escape is written.
TEST(PersonPresses, OneEscapeInTheLongestPauseEndsTheRunAtOnce) {
  PtyProgram program({});
  start_the_replay(program);
  // Eight Lefts, each behind a key no look acts on, so that the terminal's
  // keys do not count them as one held key: 46, 92, ..., 2944, then 5888.
  std::string keys;
  for (int pass = 0; pass < 8; ++pass) keys += std::string(left) + "x";
  program.type(keys);
  // The page that follows the 2944-step pause starts the longest one.
  std::optional<Clock::time_point> last, began;
  for (const auto end = Clock::now() + 40s; !began && Clock::now() < end;) {
    const std::vector<Clock::time_point> next = page_times(program, 7s, 1);
    ASSERT_EQ(next.size(), 1u) << "no page for 7 s before the longest pause";
    if (last && next[0] - *last > 2500ms) began = next[0];
    last = next[0];
  }
  ASSERT_TRUE(began.has_value()) << "the replay never came to its longest pause";
  std::this_thread::sleep_for(1500ms);
  const std::size_t pages = program.output_count(page_start);
  program.type("\x1b");
  const std::optional<int> status = program.wait_for_exit(5s);
  // The pause would have gone on for 5.888 s from when its page came; on a
  // busy machine ending later than that is waiting, however slow the rest.
  const auto took = Clock::now() - *began;
  expect_ended_cleanly(program, status, "Escape in the longest pause did not end the run");
  EXPECT_LT(took, 5800ms) << "the run waited for the pause";
  EXPECT_LE(program.output_count(page_start) - pages, 1u) << "pages shown after the Escape";
}

// Two presses of Right a second apart, both in one long pause: the terminal
// does not say they are not a held key's repeats, yet both act, one pace
// step each: 2944 steps, then 1472, then 736.
TEST(PersonPresses, TwoRightPressesInOneLongPauseEachHalveThePause) {
  PtyProgram program({});
  start_the_replay(program);
  std::string keys;
  for (int pass = 0; pass < 7; ++pass) keys += std::string(left) + "x";
  program.type(keys);
  // The page that ends the 1472-step pause starts the 2944-step one.
  std::optional<Clock::time_point> last;
  bool began = false;
  for (const auto end = Clock::now() + 40s; !began && Clock::now() < end;) {
    const std::vector<Clock::time_point> next = page_times(program, 7s, 1);
    ASSERT_EQ(next.size(), 1u) << "no page for 7 s";
    began = last && next[0] - *last > 1400ms;
    last = next[0];
  }
  ASSERT_TRUE(began) << "the pause never grew to 2944 steps";
  std::this_thread::sleep_for(500ms);
  program.type("\x1b[C");
  std::this_thread::sleep_for(1s);
  program.type("\x1b[C");
  const std::vector<Clock::time_point> times = page_times(program, 12s, 3);
  ASSERT_EQ(times.size(), 3u) << "the replay stopped";
  EXPECT_GE(times[1] - times[0], 1300ms) << "the first Right did not halve the pause once";
  EXPECT_LT(times[1] - times[0], 2200ms) << "the first Right did not act";
  EXPECT_GE(times[2] - times[1], 650ms) << "the second Right acted twice";
  EXPECT_LT(times[2] - times[1], 1100ms) << "the second Right did not act";
  program.type("\x1b");
  expect_ended_cleanly(program, program.wait_for_exit(5s), "Escape did not end the replay");
}

// A headless run whose keys come from a terminal: with nothing shown, the
// same presses act the same way.
TEST(PersonPresses, HeadlessOneEscapeEndsTheReplayAlsoInALongPause) {
  for (const int lefts : {0, 8}) {
    PtyProgram program({.output_to_null = true});
    std::this_thread::sleep_for(300ms);
    program.type("\r");
    std::string keys;
    for (int pass = 0; pass < lefts; ++pass) keys += std::string(left) + "x";
    program.type(keys);
    // With eight Lefts, 7 s in is inside the 5888-step pause, or on a loaded
    // machine still inside the 2944-step one.
    std::this_thread::sleep_for(lefts ? 7s : 300ms);
    ASSERT_FALSE(program.ended()) << "the run ended before the Escape";
    const auto pressed = Clock::now();
    program.type("\x1b");
    const std::optional<int> status = program.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << lefts << " Lefts: one Escape did not end the run";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    // Some 4.9 s of the longest pause would be left: ending within 2 s is
    // not waiting for it, even on a busy machine.
    EXPECT_LT(Clock::now() - pressed, 2s) << "the run waited for the pause";
    EXPECT_TRUE(same_settings(program.settings_now(), program.settings_at_start()));
  }
}

}  // namespace
}  // namespace ringsweep::testing
