/*
 * Turns a run into bit patterns, writes them as checked text, and reads such text back. The text
 * holds only the fields that changed from one show to the next, so writer and reader both start
 * from an all-zero state and carry it forward in step. Both also feed the same lines to the same
 * check sum, which lets the reader tell a cut or altered text from a whole one. Any change to the
 * line format has to be made on both sides.
 */
#include "tests/support/whole_run_record.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "tests/support/stored_value.h"

namespace ringsweep::testing {

// A field's place here is its index in every stored state, and its name is what the text carries.
// Renaming an entry makes records already written unreadable.
const std::array<StateField, 18> state_fields = {{
    {"delay", &AnimationState::delay},
    {"pi", &AnimationState::pi},
    {"page", &AnimationState::page},
    {"centre_x", &AnimationState::centre_x},
    {"centre_y", &AnimationState::centre_y},
    {"ring_radius", &AnimationState::ring_radius},
    {"start_radius", &AnimationState::start_radius},
    {"ring_factor", &AnimationState::ring_factor},
    {"arc_steps", &AnimationState::arc_steps},
    {"ring_points", &AnimationState::ring_points},
    {"ring_step", &AnimationState::ring_step},
    {"ring_angle", &AnimationState::ring_angle},
    {"point_x", &AnimationState::point_x},
    {"point_y", &AnimationState::point_y},
    {"arc_radius", &AnimationState::arc_radius},
    {"arc_span", &AnimationState::arc_span},
    {"arc_centre_angle", &AnimationState::arc_centre_angle},
    {"turn_radius", &AnimationState::turn_radius},
}};
// A float added to the state stops the build here until the table and its size follow.
static_assert(sizeof(AnimationState) == 18 * sizeof(float), "every field is in state_fields");

namespace {

using Bits = std::array<std::uint32_t, 18>;

Bits bits_of(const AnimationState& state) {
  Bits field_bits{};
  for (std::size_t i = 0; i < state_fields.size(); ++i) {
    field_bits[i] = bits(state.*state_fields[i].member);
  }
  return field_bits;
}

// Pads with zeros to `digits`, so hex(255, 8) gives 000000FF. The buffer fits the 16 digits of a
// full 64-bit value and the closing null.
std::string hex(std::uint64_t value, int digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// FNV-1a over the record's lines, each with its line end.
class Check {
 public:
  void add_line(std::string_view line) {
    for (char c : line) add(static_cast<unsigned char>(c));
    // The line end counts too, so moving a word from one line to the next changes the sum. It is
    // added here because neither the writer's lines nor those from getline contain it.
    add('\n');
  }
  std::uint64_t value() const { return sum_; }

 private:
  void add(unsigned char byte) {
    sum_ ^= byte;
    sum_ *= 0x100000001B3u;
  }
  std::uint64_t sum_ = 0xCBF29CE484222325u;
};

// Each change brings its own leading space, so the result can follow "show 3" or "final" directly,
// and is empty when nothing changed. A field going from 0 to 1.0 gives "=3F800000" after its name.
std::string changes(const Bits& before, const Bits& now) {
  std::string text;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i] != before[i]) text += " " + std::string(state_fields[i].name) + "=" + hex(now[i], 8);
  }
  return text;
}

// The words are views into `line`, whose text must outlive them. Runs of spaces count as one
// separator, and a blank line gives no words.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', start), line.size());
    found.push_back(line.substr(start, end - start));
    line.remove_prefix(end);
  }
  return found;
}

// The whole word must be a number: "12a" fails because parsing stops at the "a", and a value too
// large for 64 bits fails as well. `value` may have been written even then, so use it only after
// true. A `digits` of 0 allows any length.
bool parse_number(std::string_view word, std::uint64_t& value, int base, std::size_t digits = 0) {
  if (word.empty() || (digits != 0 && word.size() != digits)) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return error == std::errc{} && end == word.data() + word.size();
}

bool parse_bits(std::string_view word, std::uint32_t& bits) {
  std::uint64_t value = 0;
  if (!parse_number(word, value, 16, 8)) return false;
  bits = static_cast<std::uint32_t>(value);
  return true;
}

// "name=BITS" words after the first two (or one, for "final") change `state`.
bool apply_changes(const std::vector<std::string_view>& line_words, std::size_t from, Bits& state,
                   std::string& problem) {
  // Changes go straight into `state`, so the words before a bad one have already taken effect when
  // this returns false. The reader then drops the whole record.
  for (std::size_t w = from; w < line_words.size(); ++w) {
    const std::string_view word = line_words[w];
    const std::size_t equals = word.find('=');
    std::size_t field = state_fields.size();
    for (std::size_t i = 0; i < state_fields.size(); ++i) {
      if (word.substr(0, equals) == state_fields[i].name) field = i;
    }
    // The order of these tests matters: only a word with an "=" and a known name gets as far as
    // indexing `state`.
    if (equals == std::string_view::npos || field == state_fields.size() ||
        !parse_bits(word.substr(equals + 1), state[field])) {
      problem = "not a field and its bits: \"" + std::string(word) + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

WholeRunRecord record_of(const RunResult& run) {
  WholeRunRecord record;
  std::size_t plotted = 0;
  for (std::size_t show = 0; show < run.states_at_show.size(); ++show) {
    WholeRunRecord::Show entry{bits_of(run.states_at_show[show]), {}};
    // The counts in plots_at_show are running totals, so `plotted` carries on from show to show.
    // Totals of 0, 5, 5 give the three shows 0, 5 and 0 points.
    for (; plotted < run.plots_at_show[show]; ++plotted) {
      entry.points.push_back(bits(run.plots[plotted].x));
      entry.points.push_back(bits(run.plots[plotted].y));
    }
    record.shows.push_back(std::move(entry));
  }
  record.final_state = bits_of(run.state);
  return record;
}

std::string write_record(const WholeRunRecord& record, std::string_view comments) {
  std::vector<std::string> lines{"whole-run-record 1"};
  Bits before{};
  for (std::size_t show = 0; show < record.shows.size(); ++show) {
    const WholeRunRecord::Show& entry = record.shows[show];
    if (!entry.points.empty()) {
      const std::size_t frame = show + 1 - priming_shows;
      lines.push_back("frame " + std::to_string(frame) + " points " +
                      std::to_string(entry.points.size() / 2));
      // Eight values are four x y pairs: ten pairs, or 20 values, make lines of 8, 8 and 4.
      for (std::size_t i = 0; i < entry.points.size(); i += 8) {
        std::string line;
        for (std::size_t j = i; j < std::min(i + 8, entry.points.size()); ++j) {
          line += (j == i ? "" : " ") + hex(entry.points[j], 8);
        }
        lines.push_back(line);
      }
    }
    lines.push_back("show " + std::to_string(show + 1) + changes(before, entry.state));
    before = entry.state;
  }
  lines.push_back("final" + changes(before, record.final_state));

  Check check;
  // The comments stay out of `lines`, and so out of the count and the sum. Each must start with
  // '#' and end its own line, or the reader takes it for part of the record.
  std::string text(comments);
  for (const std::string& line : lines) {
    check.add_line(line);
    text += line + "\n";
  }
  text += "end lines=" + std::to_string(lines.size()) + " check=" + hex(check.value(), 16) + "\n";
  return text;
}

// Works line by line, with `points_due`, `points` and `finished` deciding which kind of line may
// come next. `error` is left as it was on success.
WholeRunRecord read_record(std::string_view text, std::string& error) {
  WholeRunRecord record;
  Bits state{};
  std::vector<std::uint32_t> points;  // plotted since the last show
  std::size_t points_due = 0;         // pairs still to come in the current frame
  std::size_t counted = 0;            // record lines, comments left out
  Check check;
  bool ended = false, finished = false;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const auto fail = [&](const std::string& problem) {
      error = "line " + std::to_string(number) + ": " + problem;
      return WholeRunRecord{};
    };
    // Tested before comments are skipped, so not even a comment or blank line may follow the end
    // line.
    if (ended) return fail("text after the end line");
    if (line.starts_with("#")) continue;
    const std::vector<std::string_view> w = words(line);
    std::string problem;
    if (counted == 0 && line != "whole-run-record 1") {
      return fail("not a whole-run record of version 1");
    } else if (counted == 0) {
    } else if (points_due > 0) {
      // While pairs are due, every line that is no comment must hold points, so a "show" that
      // comes too early fails here as a bad bit pattern.
      for (std::string_view word : w) {
        std::uint32_t bits = 0;
        if (!parse_bits(word, bits))
          return fail("not a bit pattern: \"" + std::string(word) + "\"");
        points.push_back(bits);
      }
      // The last test also keeps the unsigned subtraction below from wrapping: with 1 pair due, a
      // line of 2 pairs is refused.
      if (w.empty() || w.size() % 2 != 0 || w.size() / 2 > points_due) {
        return fail("not whole x y pairs of the frame");
      }
      points_due -= w.size() / 2;
    } else if (!w.empty() && w[0] == "frame") {
      std::uint64_t frame = 0, count = 0;
      // A frame needs at least one point, and a second frame cannot start until a show has taken
      // the points of the first. Its number must match the coming show, by the same offset the
      // writer uses.
      if (w.size() != 4 || !parse_number(w[1], frame, 10) || w[2] != "points" ||
          !parse_number(w[3], count, 10) || count == 0 || !points.empty() ||
          frame + priming_shows != record.shows.size() + 1) {
        return fail("not the frame header due here");
      }
      points_due = count;
    } else if (!w.empty() && w[0] == "show") {
      std::uint64_t show = 0;
      if (w.size() < 2 || !parse_number(w[1], show, 10) || show != record.shows.size() + 1) {
        return fail("not the show due here");
      }
      // `state` is never reset between shows, so each stored show is a full state although its
      // line lists only changes.
      if (!apply_changes(w, 2, state, problem)) return fail(problem);
      record.shows.push_back({state, std::move(points)});
      points.clear();
    } else if (!w.empty() && w[0] == "final") {
      // Points still waiting here would belong to no show.
      if (finished || !points.empty()) return fail("the final state out of place");
      if (!apply_changes(w, 1, state, problem)) return fail(problem);
      record.final_state = state;
      finished = true;
    } else if (!w.empty() && w[0] == "end") {
      std::uint64_t lines_above = 0, sum = 0;
      // Both prefixes are six characters long, hence the substr(6) below.
      if (w.size() != 3 || !w[1].starts_with("lines=") || !w[2].starts_with("check=") ||
          !parse_number(w[1].substr(6), lines_above, 10) ||
          !parse_number(w[2].substr(6), sum, 16, 16)) {
        return fail("not an end line");
      }
      if (!finished) return fail("the end line comes before the final state");
      // The count is compared before the sum, so a missing line gets the more telling message.
      if (lines_above != counted) return fail("the record has lost or gained lines");
      if (sum != check.value()) return fail("the check sum does not match: the text was altered");
      ended = true;
      // Skips the two steps below, as the end line covers only the lines above it.
      continue;
    } else {
      return fail("not a line of a whole-run record: \"" + line.substr(0, 40) + "\"");
    }
    check.add_line(line);
    ++counted;
  }
  // Without this, a text cut off between two lines would pass as a shorter record. One with
  // nothing but comments counts as empty.
  if (!ended) {
    error = counted == 0 ? "the text is empty" : "the text is cut short: no end line";
    return {};
  }
  return record;
}

}  // namespace ringsweep::testing
