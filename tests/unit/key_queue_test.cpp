#include "services/platform/keys/key_queue.h"

#include "services/platform/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ringsweep {
namespace {

const std::string left{'\0', 'K'}, right{'\0', 'M'};
const std::string enter = "\r", escape = "\x1b";

// One step of a key stream: a press, an automatic repeat of a held key, or a
// poll (which the expected keys list in order; "" is a poll that finds none),
// by the replay's pace look unless the step names another look.
struct Step {
  enum Kind { press, repeat, poll } kind;
  std::string key;
  KeyLook look = KeyLook::pace;
};

std::vector<Step> held(const std::string& key, int repeats) {
  std::vector<Step> steps{{Step::press, key}};
  for (int i = 0; i < repeats; ++i) steps.push_back({Step::repeat, key});
  return steps;
}

std::vector<Step> times(int count, const Step& step) {
  return std::vector<Step>(static_cast<std::size_t>(count), step);
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> keys(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Stream {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> polls;  // what each poll returns
};

void PrintTo(const Stream& stream, std::ostream* out) {
  *out << stream.name;
}

class KeyStream : public ::testing::TestWithParam<Stream> {};

TEST_P(KeyStream, EachPollTakes) {
  KeyQueue queue;
  std::vector<std::string> taken;
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::press) queue.push(step.key);
    if (step.kind == Step::repeat) queue.push_repeat(step.key);
    if (step.kind == Step::poll) taken.push_back(queue.take(step.look).value_or(""));
  }
  EXPECT_EQ(taken, GetParam().polls);
}

const Step poll{Step::poll, ""};
const Step enter_poll{Step::poll, "", KeyLook::after_pause};
const Step drawing_poll{Step::poll, "", KeyLook::drawing};

INSTANTIATE_TEST_SUITE_P(
    Streams, KeyStream,
    ::testing::Values(
        // Left held for 2 s at 25 repeats a second with no poll, then Escape.
        Stream{"hold_left_then_escape",
               held(left, 49) + std::vector<Step>{{Step::press, escape}} + times(3, poll),
               {left, escape, ""}},
        // Held across polls: one waiting Left at a time, each poll one.
        Stream{"hold_left_across_polls",
               held(left, 10) + std::vector<Step>{poll} + times(10, {Step::repeat, left}) +
                   std::vector<Step>{poll, {Step::press, escape}, poll, poll},
               {left, left, escape, ""}},
        Stream{"left_right_left_quickly",
               {{Step::press, left},
                {Step::press, right},
                {Step::press, left},
                poll,
                poll,
                poll,
                poll},
               {left, right, left, ""}},
        // Single presses are never filtered, repeats of another key are.
        Stream{"presses_of_one_key_all_count",
               times(5, {Step::press, left}) + times(6, poll),
               {left, left, left, left, left, ""}},
        Stream{"twenty_escapes", times(20, {Step::press, escape}) + times(17, poll),
               keys(std::vector<std::string>(16, escape), {""})},
        // Full of arrows: Enter takes the place of the oldest of them, and
        // waits through the pace looks for the look after the pause.
        Stream{"full_of_arrows_then_enter",
               times(8, {Step::press, left}) + times(8, {Step::press, right}) +
                   std::vector<Step>{{Step::press, enter}} + times(16, poll) +
                   std::vector<Step>{enter_poll, enter_poll},
               keys(keys(std::vector<std::string>(7, left), std::vector<std::string>(8, right)),
                    {"", enter, ""})},
        // Full of keys no look acts on: the Escape takes the place of one.
        Stream{"full_of_letters_then_escape",
               times(16, {Step::press, "x"}) + std::vector<Step>{{Step::press, escape}} +
                   times(2, poll),
               {escape, ""}},
        // A held Right gives way to Escape in a full queue, then a Left; the
        // letters are dropped by the first look, the Enter waits for its own.
        Stream{"mixed",
               std::vector<Step>{{Step::press, "a"}} + held(right, 30) +
                   std::vector<Step>{{Step::press, "b"}, {Step::repeat, right}, poll} +
                   times(14, {Step::press, left}) +
                   std::vector<Step>{{Step::press, escape}, {Step::press, enter}} +
                   times(15, poll) + std::vector<Step>{enter_poll},
               keys(keys({right}, std::vector<std::string>(14, left)), {escape, enter})},
        // Each look takes what it acts on and leaves the rest of the replay's
        // keys for the other: arrows and Escape pressed during a pause
        // outlast the look after it, an Enter pressed while a page is shown
        // outlasts the pace look.
        Stream{"arrows_in_a_pause_wait_for_the_pace_look",
               std::vector<Step>{{Step::press, left},
                                 {Step::press, "x"},
                                 {Step::press, right},
                                 enter_poll,
                                 poll,
                                 enter_poll,
                                 poll,
                                 poll},
               {"", left, "", right, ""}},
        Stream{"escape_in_a_pause_waits_for_the_pace_look",
               std::vector<Step>{{Step::press, escape}, enter_poll, poll},
               {"", escape}},
        Stream{"enter_while_a_page_is_shown_waits_for_its_look",
               std::vector<Step>{{Step::press, enter}, poll, enter_poll},
               {"", enter}},
        // While drawing only Enter counts: the keys before it are dropped,
        // not kept for the replay.
        Stream{"drawing_drops_all_but_enter",
               std::vector<Step>{{Step::press, escape},
                                 {Step::press, left},
                                 {Step::press, "x"},
                                 {Step::press, enter},
                                 {Step::press, right},
                                 drawing_poll,
                                 poll,
                                 drawing_poll,
                                 poll},
               {enter, right, "", ""}}),
    [](const auto& test) { return std::string(test.param.name); });

// The same at the terminal's queue, from the bytes a terminal sends, which
// do not say what is a repeat: a step is bytes arriving `after` milliseconds
// after the step before, or a poll at that time.
struct TerminalStep {
  int after;
  std::string bytes;
  bool poll = false;
  KeyLook look = KeyLook::pace;
};

std::vector<TerminalStep> every(int count, int after, const std::string& bytes) {
  return std::vector<TerminalStep>(static_cast<std::size_t>(count), {after, bytes});
}

std::vector<TerminalStep> polls(int count, int after = 100, KeyLook look = KeyLook::pace) {
  return std::vector<TerminalStep>(static_cast<std::size_t>(count), {after, "", true, look});
}

std::vector<TerminalStep> operator+(std::vector<TerminalStep> a,
                                    const std::vector<TerminalStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct TerminalStream {
  const char* name;
  std::vector<TerminalStep> steps;
  std::vector<std::string> polls;
};

void PrintTo(const TerminalStream& stream, std::ostream* out) {
  *out << stream.name;
}

class TerminalKeyStream : public ::testing::TestWithParam<TerminalStream> {};

TEST_P(TerminalKeyStream, EachPollTakes) {
  KeyQueue queue;
  KeyDecoder decoder(queue);
  KeyDecoder::Clock::time_point now{std::chrono::seconds(1)};
  std::vector<std::string> taken;
  for (const TerminalStep& step : GetParam().steps) {
    now += std::chrono::milliseconds(step.after);
    if (step.poll) {
      decoder.settle(now);
      taken.push_back(queue.take(step.look).value_or(""));
    } else {
      decoder.feed(step.bytes, now);
    }
  }
  EXPECT_EQ(taken, GetParam().polls);
}

const std::string left_bytes = "\x1b[D", right_bytes = "\x1b[C";

INSTANTIATE_TEST_SUITE_P(
    Streams, TerminalKeyStream,
    ::testing::Values(
        TerminalStream{"hold_left_then_escape",
                       every(50, 40, left_bytes) + every(1, 40, "\x1b") + polls(3),
                       {left, escape, ""}},
        TerminalStream{"hold_left_across_polls",
                       every(10, 40, left_bytes) + polls(1, 0) + every(10, 40, left_bytes) +
                           polls(1, 0) + every(1, 40, "\x1b") + polls(3),
                       {left, left, escape, "", ""}},
        TerminalStream{"left_right_left_quickly",
                       every(1, 0, left_bytes + right_bytes + left_bytes) + polls(4),
                       {left, right, left, ""}},
        TerminalStream{"the_same_arrow_after_a_poll_took_it",
                       every(1, 0, left_bytes) + polls(1) + every(1, 0, left_bytes) + polls(2),
                       {left, left, ""}},
        TerminalStream{"twenty_escapes", every(20, 40, "\x1b") + polls(17),
                       keys(std::vector<std::string>(16, escape), {""})},
        TerminalStream{"full_of_arrows_then_enter",
                       every(8, 10, left_bytes + right_bytes) + every(1, 10, "\r") + polls(16) +
                           polls(1, 100, KeyLook::after_pause),
                       keys(
                           [] {
                             std::vector<std::string> waiting;
                             for (int i = 0; i < 8; ++i)
                               waiting.insert(waiting.end(), {left, right});
                             waiting.erase(waiting.begin());
                             return waiting;
                           }(),
                           {"", enter})},
        TerminalStream{"mixed",
                       every(1, 0, "ab") + every(20, 40, left_bytes) + every(1, 40, "\r") +
                           every(30, 40, right_bytes) + every(1, 40, "\x1b") + polls(1) +
                           polls(1, 100, KeyLook::after_pause) + polls(2),
                       {left, enter, right, escape}},
        // A lone ESC that arrived during a pause is Escape once its wait is
        // over, and waits through the look after the pause for the pace look.
        TerminalStream{"escape_in_a_pause",
                       every(1, 0, "\x1b") + polls(1, 100, KeyLook::after_pause) + polls(1),
                       {"", escape}},
        // Two presses of Left a second apart in one long pause are two
        // presses, each for a pace step of its own; a held key's repeats
        // come far closer together.
        TerminalStream{"two_presses_of_one_arrow_in_a_long_pause",
                       every(2, 1000, left_bytes) + polls(3),
                       {left, left, ""}},
        // Held in a long pause: the first repeat comes after the keyboard's
        // delay, like a second press, and the rest as repeats of it.
        TerminalStream{"held_in_a_long_pause",
                       every(1, 0, left_bytes) + every(1, 500, left_bytes) +
                           every(30, 40, left_bytes) + polls(3),
                       {left, left, ""}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace ringsweep
