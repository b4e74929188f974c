// libFuzzer target for the reader of the terminal's answers to the start-up
// query, with keys typed in between. The first byte chooses how the reads
// cut the stream. The rest is read twice:
// - as it is: cut anywhere, the reader finds the same answers and the same
//   keys as from the stream in one piece, and never more key bytes than came;
// - as keys between real answers: each 0xff byte stands for one of the
//   answers below, the bytes between them are keys with every ESC taken out.
//   Then the keys come out exactly as typed, in order, and the answers are
//   exactly those given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "services/platform/terminal/terminal_query.h"

namespace {

using ringsweep::AnswerReader;
using ringsweep::TerminalAnswers;

void check(bool holds) {
  if (!holds) std::abort();
}

struct Read {
  TerminalAnswers answers;
  std::string keys;
};

// The stream fed in pieces whose lengths come from `cuts` in turn (1 to 16
// bytes; all of it at once when there are none).
Read read(std::string_view stream, std::string_view cuts) {
  AnswerReader reader;
  Read out;
  std::size_t turn = 0;
  while (!stream.empty()) {
    std::size_t length = stream.size();
    if (!cuts.empty()) length = 1 + static_cast<unsigned char>(cuts[turn++ % cuts.size()]) % 16;
    length = std::min(length, stream.size());
    reader.feed(stream.substr(0, length));
    stream.remove_prefix(length);
    out.keys += reader.take_keys();
  }
  out.keys += reader.finish();
  out.answers = reader.answers();
  return out;
}

struct Answer {
  std::string_view bytes;
  TerminalAnswers gives;
};

const Answer answers[] = {
    {"\x1b[?62;22c", {.closed = true}},
    {"\x1b[?62;4;22c", {.closed = true, .sixel = true}},
    {"\x1b_Gi=31;OK\x1b\\", {.kitty_images = true}},
    {"\x1b_Gi=31;EINVAL:bad\x1b\\", {}},
    {"\x1bP1$r0;38:2::1:2:3m\x1b\\", {.keeps_direct_colour = true}},
    {"\x1bP1$r0;38;5;16m\x1b\\", {}},
    {"\x1b[6;20;10t", {.cell_width = 10, .cell_height = 20}},
    {"\x1b[?2;0;1000;800S", {.largest_sixel_width = 1000, .largest_sixel_height = 800}},
    {"\x1b[?2;3;0S", {}},
};

void merge(TerminalAnswers& into, const TerminalAnswers& from) {
  into.closed |= from.closed;
  into.sixel |= from.sixel;
  into.kitty_images |= from.kitty_images;
  into.keeps_direct_colour |= from.keeps_direct_colour;
  if (from.cell_width) into.cell_width = from.cell_width, into.cell_height = from.cell_height;
  if (from.largest_sixel_width) {
    into.largest_sixel_width = from.largest_sixel_width;
    into.largest_sixel_height = from.largest_sixel_height;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view cuts(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 8));
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  const Read whole = read(stream, {});
  const Read pieces = read(stream, cuts);
  check(whole.answers == pieces.answers);
  check(whole.keys == pieces.keys);
  check(whole.keys.size() <= stream.size());

  std::string mixed, typed;
  TerminalAnswers given;
  std::size_t choice = 0;
  for (const char c : stream) {
    if (static_cast<unsigned char>(c) == 0xff) {
      const Answer& answer = answers[(choice++ + static_cast<unsigned char>(cuts[0])) %
                                     (sizeof answers / sizeof answers[0])];
      mixed += answer.bytes;
      merge(given, answer.gives);
    } else if (c != '\x1b') {
      mixed += c;
      typed += c;
    }
  }
  const Read between = read(mixed, cuts);
  check(between.keys == typed);
  check(between.answers == given);
  return 0;
}
