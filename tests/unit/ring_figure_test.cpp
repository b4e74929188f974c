/*
 * Checks the ring figure to the last bit and the way frames move through the pages, mostly on one
 * complete run that the tests share. The points are compared as stored bit patterns and as the
 * pixels they land on, which pins down the precision of each calculation. The frame step tests
 * then follow pages, shows and keys, and make runs of their own where the keys matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "control/wide_arithmetic.h"
#include "services/world_window.h"
#include "tests/support/scripted_run.h"
#include "tests/support/stored_value.h"

namespace ringsweep {
namespace {

using namespace testing;

// Drawn once, on the first call, and kept for the rest of the process. It is handed out const
// because the tests share it.
const RunResult& whole_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

// On a screen of 320 by 200, x 350 lands on column 186, as 350 * 319 / 600 is 186.08, and y 150 on
// row 125, as 199 - 149 * 199 / 399 is 124.69.
const WorldWindow program_window(0, 1, 600, 400, WorldWindow::Orientation::y_up);

// Each row: the point's number in the frame, its x and y as four-decimal
// figures and as the stored bit patterns, which are what is compared.
struct RingPoint {
  int number;
  const char *x, *y;
  std::uint32_t x_bits, y_bits;
  Pixel pixel;
};

// googletest finds this by the argument's type and prints the row with it; otherwise a failure
// would show the raw bytes.
void PrintTo(const RingPoint& row, std::ostream* out) {
  *out << "ring point " << row.number;
}

class RingPoints : public ::testing::TestWithParam<RingPoint> {};

TEST_P(RingPoints, StandWhereTheRunningAngleLeadsInEveryFrame) {
  const RingPoint& expected = GetParam();
  for (int frame = 1; frame <= ring_frames; ++frame) {
    const std::vector<PlottedPoint> points = frame_points(whole_run(), frame);
    // Stops the test here on a short frame, since the next line indexes by point number, counted
    // from 1.
    ASSERT_EQ(points.size(), 80u);
    const PlottedPoint& p = points[static_cast<std::size_t>(expected.number - 1)];
    const std::string where = "ring point " + std::to_string(expected.number) + " in frame " +
                              std::to_string(frame) + ", ";
    EXPECT_EQ(bits(p.x), expected.x_bits) << where << "x is " << shown(p.x);
    // Four decimals alone would miss small errors: point 61 prints as 0.0000, yet its stored y is
    // a tiny positive number.
    EXPECT_EQ(bits(p.y), expected.y_bits) << where << "y is " << shown(p.y);
    EXPECT_EQ(four_decimals(p.x), expected.x) << where << "x";
    EXPECT_EQ(four_decimals(p.y), expected.y) << where << "y";
    EXPECT_EQ(p.colour, 12);
    EXPECT_TRUE(p.drawn);
    EXPECT_EQ(program_window.to_pixel(p.x, p.y), expected.pixel) << where << "pixel";
  }
}

// Point 61 stands a hair above y = 0 only when the sine of its angle is taken
// in the wide format; point 4's x only when its whole expression is.
INSTANTIATE_TEST_SUITE_P(
    Table, RingPoints,
    ::testing::Values(RingPoint{1, "350.0000", "150.0000", 0x43AF0000, 0x43160000, {186, 125}},
                      RingPoint{2, "349.5376", "161.7687", 0x43AEC4D0, 0x4321C4CC, {186, 119}},
                      RingPoint{4, "345.8556", "185.0164", 0x43ACED83, 0x43390435, {184, 107}},
                      RingPoint{21, "200.0024", "300.0000", 0x434800A0, 0x43960000, {106, 50}},
                      RingPoint{41, "50.0000", "150.0051", 0x42480000, 0x4316014E, {27, 125}},
                      RingPoint{61, "199.9921", "0.0000", 0x4347FDFC, 0x345D74F7, {106, 199}},
                      RingPoint{80, "349.5368", "138.2207", 0x43AEC4B5, 0x430A387E, {186, 131}}));

TEST(RingFigure, StepIsTwiceTheProgramsPiOverEighty) {
  const AnimationState& s = whole_run().state;
  EXPECT_EQ(bits(s.ring_step), 0x3DA0D90Cu);
  EXPECT_EQ(s.ring_points, 80);
  EXPECT_EQ(s.centre_x, 200);
  EXPECT_EQ(s.centre_y, 150);
  EXPECT_EQ(s.start_radius, 150);
}

TEST(RingFigure, RunningAngleStopsJustShortOfTwoPi) {
  const float angle = whole_run().state.ring_angle;
  // The angle is a running sum, so rounding builds up: twice the program's pi is stored as
  // 0x40C90F4F, and the sum ends nine float steps below it.
  EXPECT_EQ(bits(angle), 0x40C90F46u) << shown(angle);
  EXPECT_EQ(four_decimals(angle), "6.2831");
  EXPECT_LT(angle, 2 * whole_run().state.pi);
}

TEST(RingFigure, EightyDifferentPixelsAllOnScreen) {
  std::set<std::pair<int, int>> pixels;
  for (const PlottedPoint& p : frame_points(whole_run(), 1)) {
    const auto pixel = program_window.to_pixel(p.x, p.y);
    ASSERT_TRUE(pixel.has_value());
    pixels.insert({pixel->x, pixel->y});
  }
  EXPECT_EQ(pixels.size(), 80u);
}

// Frame 1 draws on page 6 and shows page 1; frame 2 draws on page 1 and shows page 2. What frame k
// draws is therefore shown by frame k + 5, which is why the first points appear at the sixth step.
TEST(FrameStep, KthFrameDrawsOnPageKPlusFourAndShowsPageKMinusOne) {
  const RunResult& run = whole_run();
  for (int k = 1; k <= ring_frames + sweep_frames; ++k) {
    for (const PlottedPoint& p : frame_points(run, k)) {
      ASSERT_EQ(p.page, (k + 4) % 6 + 1) << "frame " << k;
    }
    const std::size_t show = static_cast<std::size_t>(priming_shows + k - 1);
    ASSERT_EQ(to_int16(run.states_at_show[show].page), (k - 1) % 6 + 1) << "frame " << k;
  }
}

TEST(FrameStep, FirstPointsComeIntoViewAtTheSixthStep) {
  const RunResult& run = whole_run();
  for (int step = 1; step <= 5; ++step) {
    EXPECT_EQ(run.lit_at_show[static_cast<std::size_t>(priming_shows + step - 1)], 0) << step;
  }
  EXPECT_EQ(run.lit_at_show[priming_shows + 5], 80);
}

TEST(FrameStep, EnterAtTheFirstStepReplaysOnlyTheFirstRing) {
  KeyScript script;
  script.key(enter);
  const RunResult run = run_scripted(script);
  EXPECT_EQ(run.plots.size(), 80u);
  for (int page = 1; page <= 5; ++page) {
    EXPECT_EQ(std::count(run.pages[page].begin(), run.pages[page].end(), 0), 64000) << page;
  }
  // The first frame draws on page 6, so the whole ring is there and the other five pages stay
  // blank.
  EXPECT_EQ(std::count(run.pages[6].begin(), run.pages[6].end(), 12), 80);
  EXPECT_EQ(run.lines("show").at(priming_shows + 1), "show 1") << "the replay starts at page 1";
}

TEST(FrameStep, OtherKeysAreDroppedWhileTheFiguresAreDrawn) {
  KeyScript keys;
  for (int frame = 0; frame < ring_frames + sweep_frames; ++frame) {
    static const std::string others[] = {escape, left_arrow, right_arrow, "K", "x", "\x03"};
    // One key for each frame and none over: a key that ended the drawing early would leave
    // different pages.
    keys.key(others[frame % 6]);
  }
  const RunResult run = run_scripted(keys);
  EXPECT_EQ(run.pages.pages, whole_run().pages.pages);
  EXPECT_EQ(run.state.delay, 23);
  EXPECT_EQ(run.lines("pause").size(), 0u) << "the input ends at the replay's first poll";
}

TEST(FrameStep, EnterBehindOtherKeysActsAtTheStepThatReachesIt) {
  KeyScript script;
  script.key("a").key(escape).none().key(enter).key("never taken by a frame step");
  const RunResult run = run_scripted(script);
  // Each step takes one entry of the script, so Enter is reached by the fourth step, which still
  // draws its ring of 80 points.
  EXPECT_EQ(run.plots.size(), 4u * 80u);
}

}  // namespace
}  // namespace ringsweep
