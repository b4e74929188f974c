/*
 * Pins down the strings that stand for keys, the substring helper that looks inside them, and the
 * poll that hands them out. The string tests need no setup. The poll tests first put services on a
 * script in place, because poll_key takes no source of keys as an argument, only the look it is
 * called for. An ended input comes back as a thrown RunEnded, not as a string.
 */
#include "services/keyboard.h"

#include <gtest/gtest.h>

#include "services/run_end.h"
#include "tests/support/scripted_run.h"

namespace ringsweep {
namespace {

using namespace testing;

TEST(KeyChar, GivesTheOneCharacterString) {
  EXPECT_EQ(key_char(13), "\r");
  EXPECT_EQ(key_char(27), "\x1b");
  EXPECT_EQ(key_char(0), std::string(1, '\0'));
  EXPECT_EQ(key_char(255), "\xff");
}

// Every part that makes or compares these keys uses the names, so the bytes
// are checked here against what the keys really send.
TEST(KeyNames, AreTheBytesOfTheirKeys) {
  EXPECT_EQ(enter_key, "\r");
  EXPECT_EQ(escape_key, "\x1b");
  // The length 2 is needed: built from the literal alone, the string would stop at the leading
  // zero byte and be empty.
  EXPECT_EQ(left_arrow_key, std::string("\0K", 2));
  EXPECT_EQ(right_arrow_key, std::string("\0M", 2));
}

// Positions count from 1: "abc" at 2 with count 5 gives the "bc" that is there, and at 4, just
// past the end, an empty string.
struct Cut {
  std::string text;
  int position, count;
  std::string part;
};

class Substring : public ::testing::TestWithParam<Cut> {};

TEST_P(Substring, TakesAtMostCountCharactersFromThePosition) {
  const Cut& c = GetParam();
  EXPECT_EQ(substring(c.text, c.position, c.count), c.part);
}

INSTANTIATE_TEST_SUITE_P(KeyStrings, Substring,
                         ::testing::Values(Cut{"", 2, 1, ""}, Cut{"\r", 2, 1, ""},
                                           Cut{"\x1b", 2, 1, ""}, Cut{"K", 2, 1, ""},
                                           Cut{left_arrow, 2, 1, "K"}, Cut{right_arrow, 2, 1, "M"},
                                           Cut{left_arrow, 1, 1, std::string(1, '\0')},
                                           Cut{"abc", 2, 5, "bc"}, Cut{"abc", 4, 1, ""}));

TEST(PollKey, GivesTheScriptedKeysInTurnAndEmptyWhenNoneWaits) {
  KeyScript script;
  script.key("a").none().key(left_arrow);
  ServicesOnScript services;
  services.platform = ScriptedPlatform(script);
  EXPECT_EQ(poll_key(KeyLook::drawing), "a");
  EXPECT_EQ(poll_key(KeyLook::pace), "");
  EXPECT_EQ(poll_key(KeyLook::after_pause), left_arrow);
}

TEST(PollKey, TheEndOfInputEndsTheRunWithStatusZero) {
  ServicesOnScript services;
  try {
    poll_key(KeyLook::drawing);
    FAIL() << "the run went on";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.message, "");
  }
}

}  // namespace
}  // namespace ringsweep
