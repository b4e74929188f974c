/*
 * Plays scripted keys through the whole program and checks the replay by the log, looks and final
 * state that the run leaves. A replay pass shows a page, polls for the pace step, pauses for the
 * current delay and polls once more; which of the two polls gets a key decides what the key does.
 * The scripts first get past the drawing, and a run ends by a key or when its script runs out. The
 * Countdown tests check the step count for a delay against a plain loop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "control/replay_loop.h"
#include "tests/support/scripted_run.h"

namespace ringsweep {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A replay whose pace steps take `keys` in turn, with no key for the poll
// after each pause, after the figures were drawn in full.
RunResult replay_with_pace_keys(const std::vector<std::string>& keys) {
  KeyScript script = full_drawing();
  // The none() keeps each key on a pace poll. Without it every second key would fall to the poll
  // after the pause, where arrow keys are dropped.
  for (const std::string& key : keys) script.key(key).none();
  return run_scripted(script);
}

// The log must hold at least this many lines, or the range would start before its beginning.
std::vector<std::string> tail(const RunResult& run, std::size_t lines) {
  return {run.log.end() - static_cast<std::ptrdiff_t>(lines), run.log.end()};
}

struct Ladder {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> pauses;
  // Compared exactly, while the pauses show the same value rounded up to whole steps: 11.5 appears
  // as pause 12.
  float final_delay;
};

class DelayLadder : public ::testing::TestWithParam<Ladder> {};

TEST_P(DelayLadder, PausesFollowTheArrowKeys) {
  const Ladder& ladder = GetParam();
  const RunResult run = replay_with_pace_keys(ladder.keys);
  EXPECT_THAT(run.lines("pause"), ElementsAreArray(ladder.pauses));
  EXPECT_EQ(run.state.delay, ladder.final_delay);
}

const std::string L = left_arrow, R = right_arrow;

// Every row starts from 23; left doubles, right halves, and the result is held between 1 and 5888,
// which is 23 doubled eight times. Five rights give 11.5, 5.75, 2.875, 1.4375 and then 0.71875,
// which is raised to 1. Doubling from 1 reaches 4096, and as 8192 would pass the bound it stops at
// 5888.
INSTANTIATE_TEST_SUITE_P(
    Keys, DelayLadder,
    ::testing::Values(
        Ladder{"no_key", {""}, {"pause 23"}, 23}, Ladder{"left_once", {L}, {"pause 46"}, 46},
        Ladder{"right_five_times",
               {R, R, R, R, R},
               {"pause 12", "pause 6", "pause 3", "pause 2", "pause 1"},
               1},
        Ladder{"right_at_one_stays_one",
               {R, R, R, R, R, R, R},
               {"pause 12", "pause 6", "pause 3", "pause 2", "pause 1", "pause 1", "pause 1"},
               1},
        Ladder{"halving_then_doubling_is_exact", {R, L}, {"pause 12", "pause 23"}, 23},
        Ladder{"letters_alone_change_nothing", {"K", "M"}, {"pause 23", "pause 23"}, 23},
        Ladder{"enter_in_the_pace_step_is_dropped", {enter}, {"pause 23"}, 23},
        Ladder{"left_stops_at_the_bound",
               {L, L, L, L, L, L, L, L, L, L},
               {"pause 46", "pause 92", "pause 184", "pause 368", "pause 736", "pause 1472",
                "pause 2944", "pause 5888", "pause 5888", "pause 5888"},
               5888},
        Ladder{"back_down_from_the_bound",
               {L, L, L, L, L, L, L, L, L, R},
               {"pause 46", "pause 92", "pause 184", "pause 368", "pause 736", "pause 1472",
                "pause 2944", "pause 5888", "pause 5888", "pause 2944"},
               2944},
        Ladder{"doubling_that_would_pass_stops_at_it",
               {R, R, R, R, R, L, L, L, L, L, L, L, L, L, L, L, L, L, L},
               {"pause 12", "pause 6", "pause 3", "pause 2", "pause 1", "pause 2", "pause 4",
                "pause 8", "pause 16", "pause 32", "pause 64", "pause 128", "pause 256",
                "pause 512", "pause 1024", "pause 2048", "pause 4096", "pause 5888", "pause 5888"},
               5888}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Replay, ShowsPagesOneToSixInTurnFromPageOne) {
  const RunResult run = replay_with_pace_keys({"", "", "", "", "", "", "", ""});
  // The log also holds the shows of the priming and of the drawing frames, which are skipped
  // below.
  const std::vector<std::string> shows = run.lines("show");
  // Eight passes, and the ninth shows its page before the input runs out.
  const std::vector<std::string> replay(shows.begin() + priming_shows + ring_frames + sweep_frames,
                                        shows.end());
  EXPECT_THAT(replay, ElementsAre("show 1", "show 2", "show 3", "show 4", "show 5", "show 6",
                                  "show 1", "show 2", "show 3"));
  EXPECT_EQ(run.active_page, 5) << "the replay selects no page";
}

TEST(Replay, StartsAtPageOneWhateverTheFrameStepLeft) {
  KeyScript script;
  script.none(2).key(enter);
  const RunResult run = run_scripted(script);
  // Three drawing frames show pages 1 to 3 and leave the page at 4, so carrying on from there
  // would show 4 here.
  EXPECT_EQ(run.lines("show").at(priming_shows + 3), "show 1");
}

TEST(Replay, EscapeInThePaceStepEndsTheRunBeforeThePause) {
  const RunResult run = replay_with_pace_keys({"", escape});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(tail(run, 4), ElementsAre("poll", "show 2", "poll \x1b", "end 0"));
}

TEST(Replay, EscapeAfterThePauseIsDropped) {
  KeyScript script = full_drawing();
  script.none().key(escape).none();
  const RunResult run = run_scripted(script);
  EXPECT_THAT(run.lines("pause"), ElementsAre("pause 23", "pause 23"));
}

TEST(Replay, EnterAfterThePauseEndsTheRunWithThePageAdvancedButNotShown) {
  KeyScript script = full_drawing();
  // The key left over makes sure that Enter ended the run and not an empty script.
  script.none().key(enter).key("never polled");
  const RunResult run = run_scripted(script);
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(tail(run, 5), ElementsAre("show 1", "poll", "pause 23", "poll \r", "end 0"));
  EXPECT_EQ(run.state.page, 2);
}

TEST(Replay, QueuedKeysAreTakenByTheTwoPollsInTurn) {
  KeyScript script = full_drawing();
  // Pace step, after-pause poll, pace step: the middle left arrow is dropped.
  script.key(left_arrow).key(left_arrow).key(right_arrow);
  const RunResult run = run_scripted(script);
  // Had the middle arrow counted, the second pause would be 46: 23 doubled twice and halved once.
  EXPECT_THAT(run.lines("pause"), ElementsAre("pause 46", "pause 23"));
}

// Each poll tells the platform which look it is, so that a person's key can
// wait for the look that acts on it: one per frame while drawing, then the
// pace step's and the one after the pause, in turn.
TEST(Replay, EachPollNamesItsLook) {
  KeyScript script;
  // Six entries make seven looks: the last one finds the script empty and ends the run.
  script.none(2).key(enter).none(3);
  const RunResult run = run_scripted(script);
  EXPECT_THAT(run.looks,
              ElementsAre(KeyLook::drawing, KeyLook::drawing, KeyLook::drawing, KeyLook::pace,
                          KeyLook::after_pause, KeyLook::pace, KeyLook::after_pause));
}

TEST(Replay, EndOfInputEndsTheRunWithStatusZero) {
  const RunResult run = run_scripted(full_drawing());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.log.back(), "end 0");
}

// The reference for countdown_steps, for small delays only. The body runs before the test, so a
// delay of 0.5 still counts one step.
float literal_countdown_steps(float delay) {
  float countdown = delay;
  int steps = 0;
  do {
    countdown = countdown - 1;
    ++steps;
  } while (countdown > 0);
  return static_cast<float>(steps);
}

TEST(Countdown, StepsMatchTheSinglePrecisionCountdown) {
  for (float delay : {23.0f, 11.5f, 5.75f, 2.875f, 1.4375f, 1.0f, 46.0f, 0.5f, 5888.0f, 100.25f}) {
    EXPECT_EQ(countdown_steps(delay), literal_countdown_steps(delay)) << delay;
  }
  EXPECT_EQ(countdown_steps(23), 23);
  EXPECT_EQ(countdown_steps(11.5f), 12);
  EXPECT_EQ(countdown_steps(1.4375f), 2);
  EXPECT_EQ(countdown_steps(1), 1);
}

TEST(Countdown, EndsForDelaysPastWhereAFloatCountdownWouldStall) {
  // At this size floats are 2 apart, so taking 1 off lands halfway between two of them and rounds
  // back to 24117248; a literal loop would never end.
  EXPECT_EQ(countdown_steps(24117248.0f), 24117248);
  EXPECT_GT(countdown_steps(3.0e38f), std::int64_t{1} << 40);
}

}  // namespace
}  // namespace ringsweep
