/*
 * Feeds terminal replies mixed with typed keys through the query code and checks what it learns
 * and which keys survive. The tests follow the order the data takes: AnswerReader splits a byte
 * stream into answers and keys, ask_terminal does so over a live descriptor with a time limit, and
 * choose_mode turns the answers into a picture mode. Tables of named rows drive most of this,
 * while loops cover cut points and random streams. The last tests need no stream: they look at
 * what the environment and the terminal type alone decide.
 */
#include "services/platform/terminal/terminal_query.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <concepts>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "services/platform/keys/key_decoder.h"
#include "services/platform/terminal/picture_mode.h"

namespace ringsweep {
namespace {

using namespace std::chrono_literals;

// Either device attributes reply sets `closed`; the one below differs only by its 4, which is the
// attribute for sixel.
constexpr char da1_plain[] = "\x1b[?62;22c";
constexpr char da1_sixel[] = "\x1b[?62;4;22c";
constexpr char kitty_ok[] = "\x1b_Gi=31;OK\x1b\\";
// A report of the colour setting in force: here the 1:2:3 comes back unchanged, so direct colour
// is kept, while the next one names palette entry 16 instead.
constexpr char colour_kept[] = "\x1bP1$r0;38:2::1:2:3m\x1b\\";
constexpr char colour_rounded[] = "\x1bP1$r0;38;5;16m\x1b\\";
// Height comes before width, so 6;20;10 is read as cell_height 20 and cell_width 10.
constexpr char cell_size[] = "\x1b[6;20;10t";

// The rows of every table here are structs whose `name` says what the row
// is: GoogleTest prints a row as its name, and names the row's case after it.
template <typename Row>
requires requires(const Row& row) {
  { row.name } -> std::convertible_to<std::string_view>;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row structs. The constraint keeps it away from types without a `name`.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// The result becomes part of the test's name, so each `name` must be unique in its table and hold
// only letters, digits and underscores.
constexpr auto row_name = [](const auto& info) { return std::string(info.param.name); };

struct Reply {
  const char* name;
  // An empty list is a terminal that never says anything; an answer may span several pieces.
  std::vector<std::string> pieces;  // as the reads deliver them
  TerminalAnswers answers;
  // The keys expected over the whole stream, joined, whichever call handed them out.
  std::string keys;
};

class Replies : public ::testing::TestWithParam<Reply> {};

// Keys are taken after each piece as well as at the end, so a row also fails if the reader lets go
// of the start of an answer too early.
TEST_P(Replies, GiveTheirAnswersAndKeepTheKeysInOrder) {
  AnswerReader reader;
  std::string keys;
  for (const std::string& piece : GetParam().pieces) {
    reader.feed(piece);
    keys += reader.take_keys();
  }
  // Must come last: it hands out what the reader was still holding. An escape at the end of a read
  // may begin an answer, so it can only count as a key once no more input is coming.
  keys += reader.finish();
  EXPECT_EQ(reader.answers(), GetParam().answers);
  EXPECT_EQ(keys, GetParam().keys);
}

// Joins parts so that they arrive in one read; listing them separately in `pieces` would make them
// separate reads.
std::string all(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto part : parts) out += part;
  return out;
}

// Every byte in a read of its own.
std::vector<std::string> bytewise(const std::string& text) {
  std::vector<std::string> out;
  // This picks the string constructor taking a count and a character, giving one string of length
  // 1 per byte.
  for (char c : text) out.emplace_back(1, c);
  return out;
}

// The answers of a terminal with kitty images, sixel images, direct colour
// and a known cell size, and what they say.
const std::string rich_terminal_answers = all({kitty_ok, colour_kept, cell_size, da1_sixel});
constexpr TerminalAnswers rich_terminal_says{.closed = true,
                                             .sixel = true,
                                             .kitty_images = true,
                                             .keeps_direct_colour = true,
                                             .cell_width = 10,
                                             .cell_height = 20};

// Several rows mark a boundary. "ENOENT:OK" ends in OK but is still a refusal, since OK has to be
// the whole status. In "?2;3;0S" the middle number is a non-zero status, so no size is taken,
// whereas "?2;0;1000;800S" gives 1000 by 800. "?;;c" has only empty parameters and still closes
// the query. The overlong "?111...4c" does not close it, nor does its 4 count as sixel.
INSTANTIATE_TEST_SUITE_P(
    Terminals, Replies,
    ::testing::Values(
        Reply{"nothing_but_the_attributes", {da1_plain}, {.closed = true}, ""},
        Reply{"sixel", {da1_sixel}, {.closed = true, .sixel = true}, ""},
        Reply{"kitty",
              {all({kitty_ok, colour_kept, da1_plain})},
              {.closed = true, .kitty_images = true, .keeps_direct_colour = true},
              ""},
        Reply{"both_and_the_cell_size", {rich_terminal_answers}, rich_terminal_says, ""},
        Reply{"the_largest_sixel_image",
              {all({"\x1b[?2;0;1000;800S", da1_sixel})},
              {.closed = true,
               .sixel = true,
               .largest_sixel_width = 1000,
               .largest_sixel_height = 800},
              ""},
        // An error reply to the kitty query means no kitty images.
        Reply{"kitty_images_refused",
              {all({"\x1b_Gi=31;EINVAL:unsupported format\x1b\\", da1_plain})},
              {.closed = true},
              ""},
        Reply{"kitty_images_not_found",
              {all({"\x1b_Gi=31;ENOENT:OK\x1b\\", da1_sixel})},
              {.closed = true, .sixel = true},
              ""},
        Reply{"a_graphics_attribute_refused",
              {all({"\x1b[?2;3;0S", da1_plain})},
              {.closed = true},
              ""},
        Reply{"colour_rounded_to_the_palette",
              {all({colour_rounded, da1_plain})},
              {.closed = true},
              ""},
        Reply{"colour_in_semicolons",
              {all({"\x1bP1$r38;2;1;2;3m\x1b\\", da1_plain})},
              {.closed = true, .keeps_direct_colour = true},
              ""},
        Reply{"split_across_reads", bytewise(rich_terminal_answers), rich_terminal_says, ""},
        Reply{"keys_between_the_answers",
              {"x\x1b[D", all({kitty_ok, "\r"}), "\x1b", all({"O", "C", da1_sixel, "y"})},
              {.closed = true, .sixel = true, .kitty_images = true},
              "x\x1b[D\r\x1bOCy"},
        Reply{"a_lone_escape_left_open", {all({da1_plain, "\x1b"})}, {.closed = true}, "\x1b"},
        Reply{"an_escape_before_an_answer", {all({"\x1b", da1_plain})}, {.closed = true}, "\x1b"},
        Reply{"no_answer", {}, {}, ""},
        Reply{"garbage", {"\x1b_zz\x1b\\q\x1b[?;;c"}, {.closed = true}, "q"},
        // Its start goes to the key decoder, which drops the rest of it.
        Reply{"an_unfinished_string_is_dropped", {"ab\x1bP1$r0;38"}, {}, "ab\x1bP"},
        // Longer than any answer: dropped whole, the key after it kept.
        Reply{"an_overlong_sequence_is_dropped_whole",
              {"\x1b[?" + std::string(600, '1') + "4c", "x"},
              {},
              "x"},
        Reply{"an_overlong_string_is_dropped_whole",
              {"\x1bP" + std::string(600, '\r'), std::string(600, '\r') + "\x1b\\x"},
              {},
              "x"}),
    row_name);

// An answer of a megabyte, cut by the end of the query anywhere: what the
// reader hands on and what comes after the query go through the key decoder
// as the program's keys do, and only the key typed after the answer is a key.
TEST(OverlongAnswer, IsDroppedWholeWhereverTheQueryEnds) {
  // Carriage returns are keys in their own right, so a single byte leaking out of the body would
  // show up in the queue.
  const std::string body(1 << 20, '\r');
  const std::string digits(600, '1');
  // One answer for each way of ending: escape and backslash, the bell byte, and the final letter
  // of a control sequence.
  for (const std::string& answer :
       {"\x1bP" + body + "\x1b\\", "\x1b_G" + body + "\x07", "\x1b[?" + digits + body + "c"}) {
    // The small cuts fall inside or just after the introducer. For the answer ended by escape and
    // backslash, size() - 2 cuts before that pair and size() - 1 between its two bytes. At size()
    // the whole answer is inside the query and the later substr(cut) is empty, which is still
    // valid.
    for (const std::size_t cut :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{500}, std::size_t{514},
          std::size_t{4096}, answer.size() - 2, answer.size() - 1, answer.size()}) {
      AnswerReader reader;
      const KeyDecoder::Clock::time_point t{std::chrono::seconds(1)};
      reader.feed(std::string_view(answer).substr(0, cut), t);
      // Ends the query with the answer possibly half read. This has to precede
      // take_key_arrivals(), so that what the reader passes on at the end is among the arrivals.
      reader.close();
      KeyQueue queue;
      KeyDecoder decoder(queue);
      // Replaying each arrival with its own time keeps the decoder's clock running forward: t
      // here, then t + 1ms for the rest of the answer and t + 2ms for the key.
      for (const KeyArrival& arrival : reader.take_key_arrivals()) {
        decoder.feed(arrival.bytes, arrival.at);
      }
      decoder.feed(std::string_view(answer).substr(cut), t + 1ms);
      decoder.feed("x", t + 2ms);
      // Far enough past the last byte that input still waiting for a continuation would be settled
      // before the queue is compared.
      decoder.settle(t + 100ms);
      EXPECT_EQ(queue.take_all(), std::vector<std::string>{"x"})
          << "cut at " << cut << " of " << ::testing::PrintToString(answer.substr(0, 4));
    }
  }
}

// However the reads cut a stream, the reader finds the same answers and the
// same keys as from the stream in one piece: streams of answers, keys, lone
// escapes and broken sequences, each cut at random places.
TEST(AnswerReader, FindsTheSameInAnyPiecesAsInOne) {
  // Besides whole answers and keys there are fragments, which can join into sequences that no
  // single part holds: "\x1b[?", "6" and "c" in a row make an attributes reply.
  const std::vector<std::string> parts = {da1_plain,
                                          da1_sixel,
                                          kitty_ok,
                                          colour_kept,
                                          colour_rounded,
                                          cell_size,
                                          "\x1b[?2;0;1000;800S",
                                          "x",
                                          "\r",
                                          "\x1b",
                                          "\x1b[D",
                                          "\x1bOC",
                                          "\x1b[1;5C",
                                          "\x1b[",
                                          "\x1b_",
                                          "\x1bP",
                                          "\x07",
                                          "\x1b\\",
                                          "\x1b[?",
                                          ";",
                                          "c",
                                          "t",
                                          "6"};
  // The fixed seed gives the same streams and cuts on each run, so a failure can be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 3000; ++round) {
    std::string stream;
    // Counts down to 0 inclusive, so a stream has 1 to 12 parts and is never without one.
    for (int i = static_cast<int>(random() % 12); i >= 0; --i)
      stream += parts[random() % parts.size()];
    AnswerReader whole;
    whole.feed(stream);
    const std::string keys = whole.finish();
    AnswerReader pieces;
    std::string piece_keys;
    for (std::size_t at = 0; at < stream.size();) {
      // Pieces are 1 to 5 bytes. substr shortens the last one, and `at` may then step past the
      // end: with 7 bytes and sizes 5 and 4, the second piece holds 2 bytes and `at` ends at 9.
      const std::size_t size = 1 + random() % 5;
      pieces.feed(std::string_view(stream).substr(at, size));
      piece_keys += pieces.take_keys();
      at += size;
    }
    piece_keys += pieces.finish();
    // ASSERT rather than EXPECT stops at the first stream that differs, and prints it with its
    // escapes readable.
    ASSERT_EQ(pieces.answers(), whole.answers()) << ::testing::PrintToString(stream);
    ASSERT_EQ(piece_keys, keys) << ::testing::PrintToString(stream);
  }
}

// The Terminal end of a socket pair: what the program writes arrives there, and
// what it sends back is the terminal's answer.
struct FakeTerminal {
  int program = -1, terminal = -1;
  FakeTerminal() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    program = fds[0];
    terminal = fds[1];
    // Only the program's end stops blocking. The test later reads that end until nothing is left,
    // which would hang on a blocking socket because the other end is still open.
    fcntl(program, F_SETFL, fcntl(program, F_GETFL) | O_NONBLOCK);
  }
  ~FakeTerminal() {
    close(program);
    close(terminal);
  }
  // Runs on the fake terminal's thread while the test's own thread is inside the query.
  void send(std::string_view bytes) const {
    EXPECT_EQ(write(terminal, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

// What a terminal that offers kitty images gets: those where this build can
// send them, else `otherwise`.
constexpr PixelGraphics kitty_else(PixelGraphics otherwise) {
  // For a terminal offering both kinds, kitty_else(PixelGraphics::sixel) expects kitty images if
  // they are built in and sixel if not.
  return kitty_images_built ? PixelGraphics::kitty : otherwise;
}

struct Timed {
  const char* name;
  // Each wait starts after the previous send, so waits add up: the "split" row sends at about 0,
  // 30 and 50 ms, all inside the 100 ms limit.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> sends;  // after a wait
  PictureMode mode;
  std::string keys;
};

class AskedTerminal : public ::testing::TestWithParam<Timed> {};

// The whole query against a terminal that answers in its own time: the mode
// chosen from what came back within the limit, and every key typed kept.
TEST_P(AskedTerminal, ChoosesTheModeFromWhatCameBackInTime) {
  FakeTerminal fake;
  // Started before the question is written, so bytes sent at once may already be waiting when the
  // query begins.
  std::thread terminal([&] {
    for (const auto& [wait, bytes] : GetParam().sends) {
      std::this_thread::sleep_for(wait);
      fake.send(bytes);
    }
  });
  std::vector<KeyArrival> arrivals;
  const TerminalAnswers answers = ask_terminal(fake.program, fake.program, false, 100ms, arrivals);
  std::string keys;
  for (const KeyArrival& arrival : arrivals) keys += arrival.bytes;
  // Joining before the read below guarantees that even the answer sent after 250 ms is in the
  // socket; otherwise the non-blocking read could find nothing and miss it.
  terminal.join();
  // Whatever arrives after the query is over is read as keys would be.
  char rest[256];
  ssize_t n;
  while ((n = read(fake.program, rest, sizeof rest)) > 0) {
    keys.append(rest, static_cast<std::size_t>(n));
  }
  // The announced depth is only palette256, so a row expecting direct colour can get it only from
  // the terminal's answer.
  EXPECT_EQ(choose_mode("xterm-256color", true, ColourDepth::palette256, answers), GetParam().mode);
  EXPECT_EQ(keys, GetParam().keys);

  char question[512];
  const ssize_t asked = read(fake.terminal, question, sizeof question);
  // A failed read returns -1; clamping it to 0 makes it compare as an empty question instead of
  // becoming a huge length.
  EXPECT_EQ(std::string(question, static_cast<std::size_t>(std::max<ssize_t>(asked, 0))),
            capability_questions(false));
}

constexpr auto at_once = 0ms;

// Rows without an attributes reply, such as "silent" and "garbage", never close the query, so they
// run to the limit. In "garbage" the unknown "\x1b[?z" stays among the keys while the string from
// "\x1b_" to "\x1b\\" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Terminals, AskedTerminal,
    ::testing::Values(
        Timed{"silent", {}, {}, ""}, Timed{"plain", {{at_once, da1_plain}}, {}, ""},
        Timed{"sixel", {{10ms, da1_sixel}}, {.graphics = PixelGraphics::sixel}, ""},
        Timed{"kitty",
              {{at_once, all({kitty_ok, colour_kept})}, {20ms, da1_plain}},
              {.depth = ColourDepth::direct, .graphics = kitty_else(PixelGraphics::none)},
              ""},
        Timed{"both",
              {{at_once, all({kitty_ok, da1_sixel})}},
              {.graphics = kitty_else(PixelGraphics::sixel)},
              ""},
        Timed{"split",
              {{at_once, "\x1b[?6"}, {30ms, "2;4"}, {20ms, "c"}},
              {.graphics = PixelGraphics::sixel},
              ""},
        // Too late to count; the late answer follows the keys, where the key
        // decoder takes it whole as a sequence that is no key.
        Timed{"late", {{at_once, "a"}, {250ms, da1_sixel}}, {}, all({"a", da1_sixel})},
        Timed{
            "keys_typed_meanwhile",
            {{at_once, "\x1b[C"}, {10ms, all({kitty_ok, "\r"})}, {10ms, all({da1_plain, "\x1b"})}},
            {.graphics = kitty_else(PixelGraphics::none)},
            "\x1b[C\r\x1b"},
        Timed{"garbage", {{at_once, "\x1b[?zz\x1b_q\x1b\\x"}}, {}, "\x1b[?zzx"}),
    row_name);

struct Choice {
  const char* name;
  const char* term;
  bool utf8;
  // The depth the environment promises, before the terminal's own answers are weighed.
  ColourDepth announced;
  TerminalAnswers answers;
  PictureMode mode;
};

class ModeChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(ModeChoice, FollowsTheTerminalTypeTheLocaleAndTheAnswers) {
  const Choice& c = GetParam();
  EXPECT_EQ(choose_mode(c.term, c.utf8, c.announced, c.answers), c.mode);
}

// Width and height differ in both pairs, so swapping them on the way into the mode would fail the
// test.
constexpr TerminalAnswers everything{.closed = true,
                                     .sixel = true,
                                     .kitty_images = true,
                                     .keeps_direct_colour = true,
                                     .cell_width = 9,
                                     .cell_height = 18,
                                     .largest_sixel_width = 1000,
                                     .largest_sixel_height = 900};

// Fields left out of an expected mode must keep their defaults. The Linux console rows stay at 16
// colours with no graphics or sizes, even when given direct colour and `everything`. Elsewhere an
// answer can raise palette256 to direct colour. Lacking UTF-8 changes the cells to spaces but does
// not rule out sixel.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ModeChoice,
    ::testing::Values(Choice{"linux_console",
                             "linux",
                             true,
                             ColourDepth::palette256,
                             {},
                             {.cells = CellStyle::blocks, .depth = ColourDepth::console16}},
                      Choice{"linux_console_without_utf8",
                             "linux",
                             false,
                             ColourDepth::palette256,
                             {},
                             {.cells = CellStyle::spaces, .depth = ColourDepth::console16}},
                      Choice{"linux_console_ignores_what_it_did_not_say",
                             "linux-16color",
                             true,
                             ColourDepth::direct,
                             everything,
                             {.cells = CellStyle::blocks, .depth = ColourDepth::console16}},
                      Choice{"xterm_without_utf8",
                             "xterm",
                             false,
                             ColourDepth::palette256,
                             {},
                             {.cells = CellStyle::spaces}},
                      Choice{"announced_direct_colour",
                             "xterm",
                             true,
                             ColourDepth::direct,
                             {},
                             {.depth = ColourDepth::direct}},
                      Choice{"everything",
                             "xterm-kitty",
                             true,
                             ColourDepth::palette256,
                             everything,
                             {.depth = ColourDepth::direct,
                              .graphics = kitty_else(PixelGraphics::sixel),
                              .cell_width = 9,
                              .cell_height = 18,
                              .largest_sixel_width = 1000,
                              .largest_sixel_height = 900}},
                      Choice{"sixel_without_utf8",
                             "xterm",
                             false,
                             ColourDepth::palette256,
                             {.closed = true, .sixel = true},
                             {.cells = CellStyle::spaces, .graphics = PixelGraphics::sixel}}),
    row_name);

struct Announced {
  const char* name;
  std::map<std::string, std::string> environment;
  ColourDepth depth;
};

class AnnouncedDepth : public ::testing::TestWithParam<Announced> {};

// The lookup below is a plain function and can carry no state, so it reaches the current row's map
// through this pointer, which must be set before the lookup is called.
const std::map<std::string, std::string>* environment_in_use = nullptr;

const char* from_environment_in_use(const char* name) {
  const auto found = environment_in_use->find(name);
  // Null for an unset name, as getenv gives. The text returned belongs to the row's map, which
  // outlives the call.
  return found == environment_in_use->end() ? nullptr : found->second.c_str();
}

TEST_P(AnnouncedDepth, FollowsWhatTheEnvironmentTells) {
  environment_in_use = &GetParam().environment;
  EXPECT_EQ(announced_depth(from_environment_in_use), GetParam().depth);
}

// TERM=screen counts as direct colour only together with TMUX; "screen-256color" alone stays at
// the palette, though "st-256color" does not. A COLORTERM that is merely set is not enough, as
// "rxvt-xpm" shows.
INSTANTIATE_TEST_SUITE_P(
    Environments, AnnouncedDepth,
    ::testing::Values(
        Announced{"nothing", {}, ColourDepth::palette256},
        Announced{"xterm", {{"TERM", "xterm-256color"}}, ColourDepth::palette256},
        Announced{
            "colorterm", {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, ColourDepth::direct},
        Announced{"colorterm_other",
                  {{"TERM", "xterm"}, {"COLORTERM", "rxvt-xpm"}},
                  ColourDepth::palette256},
        Announced{"inside_tmux",
                  {{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}},
                  ColourDepth::direct},
        Announced{"kitty", {{"TERM", "xterm-kitty"}}, ColourDepth::direct},
        Announced{"rxvt_unicode", {{"TERM", "rxvt-unicode-256color"}}, ColourDepth::direct},
        Announced{"st", {{"TERM", "st-256color"}}, ColourDepth::direct},
        Announced{"screen_is_not_st", {{"TERM", "screen-256color"}}, ColourDepth::palette256},
        Announced{"mlterm", {{"TERM", "xterm"}, {"MLTERM", "3.9.3"}}, ColourDepth::direct}),
    row_name);

TEST(PlacesCursor, NotWhenTheTerminalTypeIsUnsetEmptyOrDumb) {
  EXPECT_FALSE(places_cursor(nullptr));
  EXPECT_FALSE(places_cursor(""));
  EXPECT_FALSE(places_cursor("dumb"));
  EXPECT_TRUE(places_cursor("linux"));
  EXPECT_TRUE(places_cursor("xterm"));
  // The two checks are separate: the Linux console can place the cursor, yet it is not asked
  // anything.
  EXPECT_FALSE(worth_asking("linux"));
  EXPECT_FALSE(worth_asking("dumb"));
  EXPECT_TRUE(worth_asking("xterm-256color"));
}

}  // namespace
}  // namespace ringsweep
