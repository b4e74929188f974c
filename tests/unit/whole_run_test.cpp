// The whole drawing, every stored value to the bit, against the record written
// once from the x87 (tests/fixtures/whole_run.txt, by record_whole_run.cpp).
// The drawing is fixed, keys only cut it short, so this covers every
// floating-point operation the program performs.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scripted_run.h"
#include "tests/support/whole_run_record.h"
#include "tests/support/whole_run_text.h"

namespace ringsweep::testing {
namespace {

// Used here only to name the file in failure messages; the text itself comes from whole_run_text.
constexpr const char* record_path = "tests/fixtures/whole_run.txt";
// Turns a sweep frame's running number into a phase and a frame within it, so it must match the
// length of a phase in the drawing.
constexpr int frames_per_phase = 190;

// The buffer holds exactly "0x", eight hex digits and the closing NUL: 2 + 8 + 1 = 11.
std::string bits(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Frames count from one, ring frames first. Past them, g counts from zero so that division and
// remainder split it: frame ring_frames + 191 gives g = 190, hence "sweep phase 2 frame 1".
std::string frame_name(std::size_t frame) {
  if (frame <= ring_frames) return "ring frame " + std::to_string(frame);
  const std::size_t g = frame - ring_frames - 1;
  return "sweep phase " + std::to_string(g / frames_per_phase + 1) + " frame " +
         std::to_string(g % frames_per_phase + 1);
}

// Values are paired with names by index, so state_fields must list its fields in the order of the
// array and have no more than its 18 entries. Differences are appended to found, which lets one
// list gather the whole run.
void compare_state(const std::string& where, const std::array<std::uint32_t, 18>& expected,
                   const std::array<std::uint32_t, 18>& actual, std::vector<std::string>& found) {
  for (std::size_t i = 0; i < state_fields.size(); ++i) {
    if (actual[i] != expected[i]) {
      found.push_back(where + " " + state_fields[i].name + ": " + bits(actual[i]) + ", recorded " +
                      bits(expected[i]));
    }
  }
}

// Every stored value that differs, named by frame, point and field.
std::vector<std::string> differences(const WholeRunRecord& expected, const WholeRunRecord& actual) {
  std::vector<std::string> found;
  // A different number of pages is one entry in the list and not the end of the comparison: the
  // pages both runs have are still compared below.
  if (actual.shows.size() != expected.shows.size()) {
    found.push_back(std::to_string(actual.shows.size()) + " pages shown, recorded " +
                    std::to_string(expected.shows.size()));
  }
  for (std::size_t show = 0; show < std::min(actual.shows.size(), expected.shows.size()); ++show) {
    const std::vector<std::uint32_t>& want = expected.shows[show].points;
    const std::vector<std::uint32_t>& got = actual.shows[show].points;
    // Numbers the shows from one after the priming shows, as frame_name expects: the show at index
    // priming_shows is frame 1.
    const std::size_t frame = show + 1 - priming_shows;
    if (got.size() != want.size()) {
      found.push_back("before page shown " + std::to_string(show + 1) + ": " +
                      std::to_string(got.size() / 2) + " points plotted, recorded " +
                      std::to_string(want.size() / 2));
    }
    // Coordinates lie in pairs, x at even and y at odd indices, so i = 5 is the y of point 3. Only
    // the common length is walked, as either list may be the shorter.
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
      if (got[i] != want[i]) {
        found.push_back(frame_name(frame) + " point " + std::to_string(i / 2 + 1) +
                        (i % 2 == 0 ? " x: " : " y: ") + bits(got[i]) + ", recorded " +
                        bits(want[i]));
      }
    }
    compare_state("page shown " + std::to_string(show + 1), expected.shows[show].state,
                  actual.shows[show].state, found);
  }
  compare_state("end of the run", expected.final_state, actual.final_state, found);
  return found;
}

// Reports a missing or damaged record with ADD_FAILURE, because the fatal ASSERT macros can't be
// used in a function that returns a value. The test goes on after the call, so a caller has to
// cope with a record without shows.
WholeRunRecord recorded() {
  const std::optional<std::string> text = whole_run_text();
  if (!text) {
    ADD_FAILURE() << "the whole-run record " << record_path
                  << " is missing: restore it from the repository";
    return {};
  }
  std::string error;
  WholeRunRecord record = read_record(*text, error);
  if (!error.empty()) {
    ADD_FAILURE() << "the whole-run record " << record_path << " is damaged, " << error
                  << ": restore it from the repository";
  }
  return record;
}

// The comparison is on bit patterns, so there is no tolerance, and values that compare equal as
// numbers, such as 0.0 and -0.0, still differ here.
TEST(WholeRun, EveryPointAndEveryStateIsTheRecordedBitPattern) {
  const WholeRunRecord expected = recorded();
  // Stops after a failed load, which recorded() has already reported; otherwise every page would
  // be held against nothing.
  ASSERT_FALSE(expected.shows.empty());
  const std::vector<std::string> found =
      differences(expected, record_of(run_scripted(full_drawing())));
  // Caps the report, since one early deviation can carry into many later values: 30 differences
  // print 25 lines and "and 5 more".
  constexpr std::size_t shown = 25;
  std::string report;
  for (std::size_t i = 0; i < std::min(found.size(), shown); ++i) report += found[i] + "\n";
  if (found.size() > shown) report += "and " + std::to_string(found.size() - shown) + " more\n";
  EXPECT_TRUE(found.empty()) << found.size() << " stored values differ from the record:\n"
                             << report;
}

TEST(WholeRun, TheRecordCoversTheWholeDrawing) {
  const WholeRunRecord expected = recorded();
  std::size_t frames = 0;
  // Adds one for each show with points plotted before it; shows without points, such as a page
  // shown twice, add nothing.
  for (const WholeRunRecord::Show& show : expected.shows) frames += !show.points.empty();
  EXPECT_EQ(frames, static_cast<std::size_t>(ring_frames + sweep_frames));
}

// What a damaged record does to the reader: each damage is named, none reads.
struct Damage {
  const char* name;
  // Takes the text by value, so each damage works on its own copy of the intact record.
  std::string (*apply)(std::string text);
  // A part of the expected error message, looked up with find, so the rest of the wording may
  // change.
  const char* said;
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the raw bytes of the struct, mostly pointers.
void PrintTo(const Damage& damage, std::ostream* out) {
  *out << damage.name;
}

class DamagedRecord : public ::testing::TestWithParam<Damage> {};

// Checks both halves of a refusal: the message names the damage, and no shows read before it are
// handed back.
TEST_P(DamagedRecord, IsRefusedWithTheReason) {
  const std::optional<std::string> text = whole_run_text();
  ASSERT_TRUE(text) << record_path << " is missing";
  std::string error;
  const WholeRunRecord record = read_record(GetParam().apply(*text), error);
  EXPECT_NE(error.find(GetParam().said), std::string::npos) << error;
  EXPECT_TRUE(record.shows.empty());
}

std::string emptied(std::string) {
  return {};
}

// Cuts just after the first line end at or past the middle, so the last line left is whole and
// only the missing rest can be the complaint.
std::string cut_short(std::string text) {
  return text.substr(0, text.find('\n', text.size() / 2) + 1);
}

// Finds the end of the header line of frame 9 and removes the line after it with its newline. With
// line ends at 100 and 117, it erases 17 characters from 101 on.
std::string point_line_lost(std::string text) {
  const std::size_t line = text.find('\n', text.find("\nframe 9 ") + 1);
  return text.erase(line + 1, text.find('\n', line + 1) - line);
}

// Offset 2 skips the newline and the 4, so 43... becomes 42.... That is still a well-formed bit
// pattern, which leaves the check sum to notice it.
std::string digit_flipped(std::string text) {
  text[text.find("\n43") + 2] = '2';  // the first bit pattern of a ring point
  return text;
}

// Removes only the header line of that show, newline included; the lines that belonged to it stay
// and turn up where a header is due.
std::string show_lost(std::string text) {
  const std::size_t at = text.find("\nshow 300 ");
  return text.erase(at + 1, text.find('\n', at + 1) - at);
}

std::string other_version(std::string text) {
  // 18 is the length of "whole-run-record 1", so only the version digit changes.
  return text.replace(text.find("whole-run-record 1"), 18, "whole-run-record 2");
}

std::string line_added(std::string text) {
  return text + "show 1\n";
}

// Each name also becomes the last part of the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRecord,
    ::testing::Values(Damage{"emptied", emptied, "empty"},
                      Damage{"cut_short", cut_short, "cut short"},
                      Damage{"point_line_lost", point_line_lost, "not a bit pattern"},
                      Damage{"digit_flipped", digit_flipped, "check sum"},
                      Damage{"show_lost", show_lost, "not the frame header due here"},
                      Damage{"other_version", other_version, "version 1"},
                      Damage{"line_added", line_added, "after the end"}),
    [](const ::testing::TestParamInfo<Damage>& row) { return std::string(row.param.name); });

// Works from a fresh run and not from the stored file, so it can pass while the fixture is
// missing. The comment line passed to write_record has to be skipped by the reader.
TEST(WholeRunRecord, ReadsBackWhatItWrites) {
  const WholeRunRecord written = record_of(run_scripted(full_drawing()));
  std::string error;
  const WholeRunRecord read = read_record(write_record(written, "# a comment\n"), error);
  // Must come first: after a refused read, the differences would only list missing pages.
  ASSERT_EQ(error, "");
  EXPECT_EQ(differences(written, read), std::vector<std::string>{});
}

}  // namespace
}  // namespace ringsweep::testing
