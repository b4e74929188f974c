/*
 * Checks the sweep of arcs that follows the ring frames against fixed numbers: radii and angles
 * bit for bit, plotted points within 0.0001 and their pixels exactly. The tests read one shared
 * scripted run through helpers that turn a phase and a frame into a place in its history: state_at
 * gives the variables as a frame is shown, arc the points that frame plotted. The Enter test alone
 * makes a second run, which it holds against the shared one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "services/world_window.h"
#include "tests/float_bits.h"
#include "tests/scripted_run.h"

namespace ringsweep {
namespace {

using namespace testing;

constexpr int frames_per_phase = 190;

// Made on first use and then shared, so the tests must leave it unchanged; the references they
// take into it stay valid.
const RunResult& whole_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

// With y up, (350, 150) gives column 350 * 319 / 600 = 186.08 and row (400 - 150) * 199 / 399 =
// 124.69, so pixel (186, 125).
const WorldWindow program_window(0, 1, 600, 400, WorldWindow::Orientation::y_up);

// Phases and frames both count from 1: phase 1 frame 1 is sweep frame 1, and phase 4 frame 190 is
// 3 * 190 + 190 = 760.
int sweep_frame(int phase, int frame) {
  return (phase - 1) * frames_per_phase + frame;
}

// The state at the frame step of a sweep frame, before its radius update.
const AnimationState& state_at(int phase, int frame) {
  // k counts frames from 1 over rings and sweep together. The recorded states count from 0 and
  // begin with the priming shows, hence the - 1 below.
  const int k = ring_frames + sweep_frame(phase, frame);
  return whole_run().states_at_show.at(static_cast<std::size_t>(priming_shows + k - 1));
}

std::vector<PlottedPoint> arc(int phase, int frame) {
  return frame_points(whole_run(), ring_frames + sweep_frame(phase, frame));
}

// Comparing bit patterns makes a difference in the last place fail, which a comparison with a
// tolerance would let through.
std::uint32_t bits(float value) {
  return float_bits(value);
}

struct Radius {
  int phase, frame;
  std::uint32_t bits;
};

class ArcRadius : public ::testing::TestWithParam<Radius> {};

TEST_P(ArcRadius, IsTheStepByStepRoundedValue) {
  const Radius& r = GetParam();
  const float radius = state_at(r.phase, r.frame).arc_radius;
  EXPECT_EQ(bits(radius), r.bits) << "phase " << r.phase << " frame " << r.frame << ": " << radius;
}

// Shrinking phases start at 150 and take 0.98 of the radius per frame: 150, 147, 144.06. Growing
// phases start one step below the last shrunken radius, so their frame 2 has the bits of frame 190
// in phases 1 and 2. They end near 147, not 150.
INSTANTIATE_TEST_SUITE_P(Table, ArcRadius,
                         ::testing::Values(Radius{1, 1, bits(150)}, Radius{1, 2, bits(147)},
                                           Radius{1, 3, bits(144.06f)}, Radius{1, 100, 0x41A26444},
                                           Radius{1, 190, 0x4052DD01}, Radius{2, 1, bits(150)},
                                           Radius{2, 100, 0x41A26444}, Radius{2, 190, 0x4052DD01},
                                           Radius{3, 1, 0x404EA563}, Radius{3, 2, 0x4052DD01},
                                           Radius{3, 100, 0x41BEE0AD}, Radius{3, 190, 0x43130003},
                                           Radius{4, 1, 0x404EA563}, Radius{4, 2, 0x4052DD01},
                                           Radius{4, 100, 0x41BEE0AD}, Radius{4, 190, 0x43130003}));

// The run rounds to float after each of its 190 multiplications, while the single power is rounded
// to float once at the end. The two results differ in their bits, so replacing the loop's product
// by a formula would change the picture.
TEST(ArcSweep, TurnRadiusIsTheRoundedRunningProductNotOnePower) {
  const float turn = whole_run().state.turn_radius;
  EXPECT_EQ(bits(turn), 0x404EA563u);
  const float one_power = static_cast<float>(150 * std::pow(static_cast<long double>(0.98f), 190));
  EXPECT_NE(bits(turn), bits(one_power));
}

// Frame k of the growing phase pairs with frame 192 - k of the shrinking one: 2 with 190, 97 with
// 95. For k = 1 the partner, frame 191 of phase 2, is sweep frame 381, which is phase 3 frame 1
// itself, so pairs of distinct frames begin at k = 2.
TEST(ArcSweep, GrowingRetracesShrinkingUpToFrame97ThenDrifts) {
  for (int k = 1; k <= 97; ++k) {
    EXPECT_EQ(bits(state_at(3, k).arc_radius), bits(state_at(2, 192 - k).arc_radius)) << k;
  }
  // EXPECT_FLOAT_EQ accepts a distance of 4 units in the last place, so these two checks only fix
  // the size of the radii; the bit comparison after them shows that they differ.
  EXPECT_FLOAT_EQ(state_at(3, 98).arc_radius, 22.914862f);
  EXPECT_FLOAT_EQ(state_at(2, 94).arc_radius, 22.914860f);
  EXPECT_NE(bits(state_at(3, 98).arc_radius), bits(state_at(2, 94).arc_radius));
}

// The centre angles are 0, about 3.14156, half of that and three halves of it, so the arcs open
// right, left, up and down. 3.14156 falls short of the float nearest to pi, 0x40490FDB, and that
// shortfall shows in the plotted points.
TEST(ArcSweep, PhaseAnglesAndSpanAreTheRoundedConstants) {
  EXPECT_EQ(bits(state_at(1, 1).arc_span), 0x3FB4F42Du);
  EXPECT_EQ(state_at(1, 1).arc_centre_angle, 0);
  EXPECT_EQ(bits(state_at(2, 1).arc_centre_angle), 0x40490F4Fu);
  EXPECT_EQ(bits(state_at(3, 1).arc_centre_angle), 0x3FC90F4Fu);
  EXPECT_EQ(bits(state_at(4, 1).arc_centre_angle), 0x4096CB7Bu);
  EXPECT_EQ(state_at(4, 1).arc_steps, 5);
}

struct WorldPoint {
  float x, y;
  Pixel pixel;
};

// The middle of the arc and its two ends, which lie half the span to either side of the centre
// angle.
struct ArcEnds {
  int phase, frame;
  WorldPoint middle, plus_five, minus_five;
};

class FirstAndLastArcs : public ::testing::TestWithParam<ArcEnds> {};

// World coordinates may be off by 0.0001, but the pixel must match exactly. It is worked out from
// the run's own coordinates, not the table's shortened ones, and a point off the screen gives
// nullopt, which equals no pixel.
void expect_point(const PlottedPoint& p, const WorldPoint& w, const char* which) {
  EXPECT_NEAR(p.x, w.x, 1e-4) << which;
  EXPECT_NEAR(p.y, w.y, 1e-4) << which;
  EXPECT_EQ(p.colour, 9) << which;
  EXPECT_EQ(program_window.to_pixel(p.x, p.y), w.pixel) << which;
}

TEST_P(FirstAndLastArcs, MiddleAndEndPoints) {
  const ArcEnds& e = GetParam();
  const std::vector<PlottedPoint> points = arc(e.phase, e.frame);
  // Points come in pairs, +n steps then -n steps for n = 0 to 5, so offset n sits at indexes 2n
  // and 2n + 1 and the middle is plotted twice. The assertion stops the test before index 11 could
  // run past a shorter list.
  ASSERT_EQ(points.size(), 12u);
  expect_point(points[0], e.middle, "middle");
  expect_point(points[1], e.middle, "middle again");
  expect_point(points[10], e.plus_five, "offset +5 steps");
  expect_point(points[11], e.minus_five, "offset -5 steps");
}

INSTANTIATE_TEST_SUITE_P(Table, FirstAndLastArcs,
                         ::testing::Values(ArcEnds{1,
                                                   1,
                                                   {350, 150, {186, 125}},
                                                   {314.0616f, 247.4164f, {167, 76}},
                                                   {314.0616f, 52.5836f, {167, 173}}},
                                           ArcEnds{1,
                                                   190,
                                                   {203.2947f, 150, {108, 125}},
                                                   {202.5054f, 152.1397f, {108, 124}},
                                                   {202.5054f, 147.8603f, {108, 126}}},
                                           ArcEnds{2,
                                                   1,
                                                   {50, 150.0050f, {27, 125}},
                                                   {85.9351f, 52.5874f, {46, 173}},
                                                   {85.9416f, 247.4202f, {46, 76}}},
                                           ArcEnds{2,
                                                   190,
                                                   {196.7053f, 150.0001f, {105, 125}},
                                                   {197.4946f, 147.8603f, {105, 126}},
                                                   {197.4947f, 152.1398f, {105, 124}}},
                                           ArcEnds{3,
                                                   1,
                                                   {200.0001f, 153.2289f, {106, 123}},
                                                   {197.9031f, 152.4553f, {105, 123}},
                                                   {202.0970f, 152.4552f, {107, 123}}},
                                           ArcEnds{3,
                                                   190,
                                                   {200.0024f, 297.0000f, {106, 51}},
                                                   {104.5338f, 261.7820f, {56, 69}},
                                                   {295.4699f, 261.7788f, {157, 69}}},
                                           ArcEnds{4,
                                                   1,
                                                   {199.9998f, 146.7711f, {106, 126}},
                                                   {202.0968f, 147.5446f, {107, 126}},
                                                   {197.9029f, 147.5449f, {105, 126}}},
                                           ArcEnds{4,
                                                   190,
                                                   {199.9926f, 3.0000f, {106, 198}},
                                                   {295.4625f, 38.2148f, {157, 180}},
                                                   {104.5264f, 38.2243f, {56, 180}}}));

// One step is a tenth of the span, about 0.1414 radians, so x is 200 + 150 * cos(0.1414) = 348.50.
TEST(ArcSweep, SecondStepPointsOfTheFirstArc) {
  const std::vector<PlottedPoint> points = arc(1, 1);
  expect_point(points[2], {348.5036f, 171.1350f, {185, 114}}, "offset +1 step");
  expect_point(points[3], {348.5036f, 128.8650f, {185, 135}}, "offset -1 step");
}

// Index 4 is the point at +2 steps. Its row lies less than 0.00002 above 146.5 and must become
// 147, further down the screen; an exact tie would go to the even row 146. Floats near 146.5 are
// about 0.000015 apart, so the mapping needs its double arithmetic here.
TEST(ArcSweep, NearTieInFrame132OfPhase4RoundsDown) {
  EXPECT_FLOAT_EQ(state_at(4, 132).arc_radius, 45.543911f);
  const PlottedPoint fifth = arc(4, 132)[4];
  EXPECT_NEAR(fifth.x, 212.7040, 1e-4);
  EXPECT_NEAR(fifth.y, 106.2638, 1e-4);
  const double rows = (400.0 - fifth.y) * (199.0 / 399.0);
  EXPECT_GT(rows, 146.5);
  EXPECT_LT(rows, 146.50002);
  EXPECT_EQ(program_window.to_pixel(fifth.x, fifth.y), (Pixel{113, 147}));
}

TEST(ArcSweep, EveryPointIsOnScreenAndArcsCoverThreeToElevenPixels) {
  // 99 lies above any possible count, since a frame has 12 points.
  std::size_t fewest = 99, most = 0;
  for (int g = 1; g <= sweep_frames; ++g) {
    const std::vector<PlottedPoint> points = frame_points(whole_run(), ring_frames + g);
    ASSERT_EQ(points.size(), 12u) << g;
    std::set<std::pair<int, int>> pixels;
    for (const PlottedPoint& p : points) {
      ASSERT_TRUE(p.drawn) << "sweep frame " << g;
      const auto pixel = program_window.to_pixel(p.x, p.y);
      pixels.insert({pixel->x, pixel->y});
    }
    fewest = std::min(fewest, pixels.size());
    most = std::max(most, pixels.size());
  }
  EXPECT_EQ(fewest, 3u);
  // Twelve points give at most 11 pixels because the middle is plotted twice.
  EXPECT_EQ(most, 11u);
}

TEST(ArcSweep, EndsWithPageFiveActiveAndPagesOneToFourFullest) {
  const RunResult& run = whole_run();
  EXPECT_EQ(run.active_page, 5);
  // Pages are numbered from 1 to 6, so element 0 stays unused and the comparison starts at element
  // 1.
  int frames_on[7] = {};
  for (int g = 1; g <= sweep_frames; ++g) {
    ++frames_on[frame_points(run, ring_frames + g).front().page];
  }
  // 760 arcs over six pages: 4 * 127 + 2 * 126 = 760.
  EXPECT_EQ(std::vector<int>(frames_on + 1, frames_on + 7),
            (std::vector<int>{127, 127, 127, 127, 126, 126}));
}

TEST(ArcSweep, EnterAtASweepFrameKeepsItsArcAndDrawsNoLaterOne) {
  const int g = 300;
  KeyScript script;
  // The frames before sweep frame 300 find no key, so Enter is met in that frame, after the rings
  // and 299 whole sweep frames.
  script.none(ring_frames + g - 1).key(enter);
  const RunResult run = run_scripted(script);
  // A ring frame plots 80 points and a sweep frame 12, so the sweep's share is 12 * 300 = 3600,
  // frame g included.
  EXPECT_EQ(run.plots.size(), 80u * ring_frames + 12u * g);
  // The arc of frame g stands on its page exactly as in the full run.
  const std::vector<PlottedPoint> last = frame_points(whole_run(), ring_frames + g);
  for (const PlottedPoint& p : last) {
    const auto pixel = program_window.to_pixel(p.x, p.y);
    EXPECT_EQ(pixel_at(run.pages[p.page], pixel->x, pixel->y), 9);
  }
  // And the pages differ from the full run's, which has 460 more arcs.
  EXPECT_NE(run.pages.pages, whole_run().pages.pages);
  // Sweep frame 300 is phase 2 frame 110. state_at holds the radius from before that frame's
  // update, so equality shows the update was skipped.
  EXPECT_EQ(run.state.arc_radius, state_at(2, g - 190).arc_radius) << "no radius update";
}

}  // namespace
}  // namespace ringsweep
