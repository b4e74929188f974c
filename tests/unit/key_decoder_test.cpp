#include "services/platform/keys/key_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "services/keyboard.h"

namespace ringsweep {
namespace {

using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;

const std::string &left = left_arrow_key, &right = right_arrow_key;

// Bytes arriving in pieces, each piece `after` milliseconds after the one
// before; the keys are read 100 ms after the last piece.
struct Arrival {
  int after;
  std::string bytes;
};

// Every key the decoder puts into the queue, in order, taken as they come.
class Decoded {
 public:
  void feed(std::string_view bytes, Clock::time_point now) {
    decoder_.feed(bytes, now);
    take(now);
  }
  // The keys so far, a lone ESC whose wait is over at `now` among them.
  std::vector<std::string>& take(Clock::time_point now) {
    decoder_.settle(now);
    for (std::string& key : queue_.take_all()) keys_.push_back(std::move(key));
    return keys_;
  }
  KeyDecoder& decoder() { return decoder_; }

 private:
  KeyQueue queue_;
  KeyDecoder decoder_{queue_};
  std::vector<std::string> keys_;
};

std::vector<std::string> decode(const std::vector<Arrival>& arrivals) {
  Decoded decoded;
  Clock::time_point now{std::chrono::seconds(1)};
  for (const Arrival& a : arrivals) {
    now += milliseconds(a.after);
    decoded.feed(a.bytes, now);
  }
  return decoded.take(now + milliseconds(100));
}

struct Case {
  const char* name;
  std::vector<Arrival> arrivals;
  std::vector<std::string> keys;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class Decoding : public ::testing::TestWithParam<Case> {};

TEST_P(Decoding, GivesTheKeys) {
  EXPECT_EQ(decode(GetParam().arrivals), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decoding,
    ::testing::Values(
        Case{"enter_cr", {{0, "\r"}}, {"\r"}}, Case{"enter_lf", {{0, "\n"}}, {"\r"}},
        Case{"printable", {{0, "aK M"}}, {"a", "K", " ", "M"}},
        Case{"lone_escape", {{0, "\x1b"}}, {"\x1b"}},
        Case{"escape_then_key_later", {{0, "\x1b"}, {40, "x"}}, {"\x1b", "x"}},
        Case{"csi_left", {{0, "\x1b[D"}}, {left}}, Case{"csi_right", {{0, "\x1b[C"}}, {right}},
        Case{"ss3_left", {{0, "\x1bOD"}}, {left}}, Case{"ss3_right", {{0, "\x1bOC"}}, {right}},
        Case{"modified_left", {{0, "\x1b[1;5D"}}, {left}},
        Case{"modified_right", {{0, "\x1b[1;2C"}}, {right}},
        Case{"split_arrow", {{0, "\x1b"}, {5, "["}, {5, "D"}}, {left}},
        Case{"split_after_the_wait", {{0, "\x1b"}, {31, "[D"}}, {"\x1b", "[", "D"}},
        Case{"up_arrow_is_no_key", {{0, "\x1b[A"}}, {}},
        Case{"other_csi_with_final_c", {{0, "\x1b[2;5C"}}, {}},
        Case{"cursor_report", {{0, "\x1b[12;40R"}}, {}},
        Case{"device_attributes", {{0, "\x1b[?62;22c"}}, {}},
        Case{"osc_reply_bel", {{0, "\x1b]11;rgb:0000/0000/0000\x07q"}}, {"q"}},
        Case{"osc_reply_st", {{0, "\x1b]11;rgb:ffff/ffff/ffff\x1b\\q"}}, {"q"}},
        Case{"dcs_reply_split", {{0, "\x1bP1$r0"}, {200, "m\x1b"}, {1, "\\"}}, {}},
        Case{"alt_key", {{0, "\x1bx"}}, {}}, Case{"break_key", {{0, "\x03"}}, {}},
        Case{"csi_cut_by_enter", {{0, "\x1b[1\r"}}, {"\r"}},
        Case{"latin1", {{0, "\xc3\xa9"}}, {"\xe9"}}, Case{"euro_sign", {{0, "\xe2\x82\xac"}}, {}},
        Case{"stray_continuation",
             {{0,
               "\x80"
               "a"}},
             {"a"}},
        // A broken character takes no byte after it: the Enter stays a key.
        Case{"broken_utf8_then_enter", {{0, "\xc3\r"}}, {"\r"}},
        Case{"broken_three_byte_character_then_a_key", {{0, "\xe2\x82q"}}, {"q"}},
        Case{"lead_byte_then_an_arrow", {{0, "\xc3\x1b[D"}}, {left}},
        // Sequences that end in a tilde (Page Up, F5, Delete) are whole keys
        // that give nothing, and leave no tilde behind.
        Case{"page_up", {{0, "\x1b[5~q"}}, {"q"}}, Case{"f5", {{0, "\x1b[15~"}}, {}},
        Case{"modified_delete", {{0, "\x1b[3;5~\r"}}, {"\r"}},
        Case{"keys_in_a_row", {{0, "\x1b[D\x1b[C\r\x1bOD"}}, {left, right, "\r", left}},
        // Alt with a key that starts a string or a sequence, then Enter a
        // second later: the wait for the rest is over, Enter is Enter.
        Case{"alt_close_bracket_then_enter", {{0, "\x1b]"}, {1000, "\r"}}, {"\r"}},
        Case{"alt_p_then_enter", {{0, "\x1bP"}, {1000, "\r"}}, {"\r"}},
        Case{"alt_x_then_enter", {{0, "\x1bX"}, {1000, "\r"}}, {"\r"}},
        Case{"alt_caret_then_enter", {{0, "\x1b^"}, {1000, "\r"}}, {"\r"}},
        Case{"alt_underscore_then_enter", {{0, "\x1b_"}, {1000, "\r"}}, {"\r"}},
        Case{"alt_o_then_enter", {{0, "\x1bO"}, {1000, "\r"}}, {"\r"}},
        Case{"alt_open_bracket_then_enter", {{0, "\x1b["}, {1000, "\r"}}, {"\r"}},
        Case{"alt_o_then_a_late_key", {{0, "\x1bO"}, {1000, "D"}}, {"D"}},
        Case{"alt_open_bracket_then_a_late_key", {{0, "\x1b["}, {1000, "D"}}, {"D"}},
        Case{"string_then_a_late_key", {{0, "\x1b]11;rgb"}, {600, "q"}}, {"q"}},
        Case{"reply_with_a_gap_longer_than_200_ms",
             {{0, "\x1b]11;rgb:0"}, {300, "000/0000/0000\x07"}},
             {}},
        // An ESC inside a string that is no string terminator starts anew.
        Case{"arrow_inside_a_string", {{0, "\x1b]"}, {50, "\x1b[D"}}, {left}},
        Case{"escape_inside_a_string", {{0, "\x1bP"}, {50, "\x1b"}}, {"\x1b"}},
        Case{"escape_inside_a_string_then_a_key", {{0, "\x1b_ab\x1b"}, {40, "q"}}, {"\x1b", "q"}},
        // The arrows with Alt, Ctrl and Shift of a terminal that sends them
        // as an ESC before the arrow, as ESC O with a small letter or as
        // ESC [ with a small letter.
        Case{"escape_prefixed_left", {{0, "\x1b\x1b[D"}}, {left}},
        Case{"escape_prefixed_right", {{0, "\x1b\x1b[C"}}, {right}},
        Case{"ss3_small_left", {{0, "\x1bOd"}}, {left}},
        Case{"ss3_small_right", {{0, "\x1bOc"}}, {right}},
        Case{"csi_small_left", {{0, "\x1b[d"}}, {left}},
        Case{"csi_small_right", {{0, "\x1b[c"}}, {right}},
        Case{"two_escapes_at_once", {{0, "\x1b\x1b"}}, {"\x1b"}},
        // Escape just before a reply the terminal sends of its own: Escape.
        Case{"escape_then_device_attributes", {{0, "\x1b"}, {5, "\x1b[?62;22c"}}, {"\x1b"}},
        Case{"escape_then_a_string_reply", {{0, "\x1b"}, {5, "\x1bP1$r0m\x1b\\"}}, {"\x1b"}},
        Case{"escape_then_secondary_attributes", {{0, "\x1b\x1b[>41;380;0c"}}, {"\x1b"}},
        Case{"three_escapes_then_a_reply", {{0, "\x1b\x1b\x1b[?62c"}}, {"\x1b", "\x1b"}},
        Case{"escape_prefixed_function_key", {{0, "\x1b\x1b[11~"}}, {}},
        Case{"escape_prefixed_ss3_left", {{0, "\x1b\x1bOD"}}, {left}},
        // Longer than any key: a reply, dropped whole up to its final byte.
        Case{"overlong_reply_with_enters_in_it",
             {{0, "\x1b[?" + std::string(40, '1') + std::string(1000, '\r') + "c\r"}},
             {"\r"}},
        Case{"two_escapes_apart", {{0, "\x1b"}, {40, "\x1b"}}, {"\x1b", "\x1b"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(KeyDecoder, LoneEscapeWaitsThirtyMilliseconds) {
  Decoded decoded;
  const Clock::time_point t{std::chrono::seconds(5)};
  decoded.feed("\x1b", t);
  EXPECT_EQ(decoded.decoder().deadline(), t + milliseconds(30));
  EXPECT_EQ(decoded.take(t + milliseconds(29)), std::vector<std::string>{});
  EXPECT_EQ(decoded.take(t + milliseconds(30)), std::vector<std::string>{"\x1b"});
  EXPECT_EQ(decoded.decoder().deadline(), std::nullopt);
}

// A terminal that sends its device attributes every 10 ms: an Escape
// pressed at any moment between them is Escape, once.
TEST(KeyDecoder, EscapeAmongRepliesEveryTenMillisecondsIsEscape) {
  for (int offset = 0; offset < 10; ++offset) {
    Decoded decoded;
    Clock::time_point now{std::chrono::seconds(1)};
    for (int tick = 0; tick < 100; ++tick) {
      now += milliseconds(1);
      if (tick % 10 == 0) decoded.feed("\x1b[?62;22c", now);
      if (tick == 50 + offset) decoded.feed("\x1b", now);
      decoded.take(now);
    }
    EXPECT_EQ(decoded.take(now), std::vector<std::string>{"\x1b"})
        << "Escape " << offset << " ms after a reply";
  }
}

TEST(KeyDecoder, EveryByteSplitOfAnArrowGivesTheArrow) {
  const std::string sequence = "\x1b[1;3D";
  for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
    EXPECT_EQ(decode({{0, sequence.substr(0, cut)}, {10, sequence.substr(cut)}}),
              std::vector<std::string>{left})
        << "cut at " << cut;
  }
}

TEST(KeyDecoder, AnEndlessSequenceNeverGrowsOrGivesKeys) {
  Decoded decoded;
  const Clock::time_point t{std::chrono::seconds(1)};
  decoded.feed("\x1b[", t);
  for (int i = 0; i < 10000; ++i) decoded.feed("1;", t);
  decoded.feed("D", t);
  EXPECT_EQ(decoded.take(t + milliseconds(100)), std::vector<std::string>{})
      << "too long to be an arrow";
}

}  // namespace
}  // namespace ringsweep
