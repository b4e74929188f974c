/*
 * Checks the four sweep phases that follow the rings, mostly bit for bit, against stored values.
 * One scripted run is made at first use and shared: state_at picks the animation state recorded at
 * a sweep frame, and arc picks the points plotted for it. The radius is compared as a float bit
 * pattern, since each value comes from the one before and a different rounding would carry on.
 * Further tests map points to pixels, count frames by page and end a second run early with Enter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "services/world_window.h"
#include "tests/support/scripted_run.h"
#include "tests/support/stored_value.h"

namespace ringsweep {
namespace {

using namespace testing;

constexpr int frames_per_phase = 190;

const RunResult& whole_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

// x from 0 to 600 spans 320 columns, and y from 400 at the top down to 1 spans 200 rows. So (350,
// 150) gives 350 x 319 / 600 = 186.1 and 250 x 199 / 399 = 124.7, pixel (186, 125).
const WorldWindow program_window(0, 1, 600, 400, WorldWindow::Orientation::y_up);

// Numbers the frames through all phases from 1: phase 3 frame 1 is 2 x 190 + 1 = 381. A frame past
// 190 runs on into the next phase, which the retrace test uses.
int sweep_frame(int phase, int frame) {
  return (phase - 1) * frames_per_phase + frame;
}

// The state at the frame step of a sweep frame, before its radius update.
const AnimationState& state_at(int phase, int frame) {
  const int k = ring_frames + sweep_frame(phase, frame);
  // The recorded shows begin with the priming ones, and k counts from 1 while the vector counts
  // from 0. at() throws if the run was shorter than expected.
  return whole_run().states_at_show.at(static_cast<std::size_t>(priming_shows + k - 1));
}

std::vector<PlottedPoint> arc(int phase, int frame) {
  return frame_points(whole_run(), ring_frames + sweep_frame(phase, frame));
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

// Phases 1 and 2 both shrink from 150 by a factor of 0.98: 147, then 144.06. Phases 3 and 4 both
// grow from the turn radius 0x404EA563, and their second frame is back at the last radius of the
// shrinking phases, 0x4052DD01.
INSTANTIATE_TEST_SUITE_P(Table, ArcRadius,
                         ::testing::Values(Radius{1, 1, bits(150)}, Radius{1, 2, bits(147)},
                                           Radius{1, 3, bits(144.06f)}, Radius{1, 100, 0x41A26444},
                                           Radius{1, 190, 0x4052DD01}, Radius{2, 1, bits(150)},
                                           Radius{2, 100, 0x41A26444}, Radius{2, 190, 0x4052DD01},
                                           Radius{3, 1, 0x404EA563}, Radius{3, 2, 0x4052DD01},
                                           Radius{3, 100, 0x41BEE0AD}, Radius{3, 190, 0x43130003},
                                           Radius{4, 1, 0x404EA563}, Radius{4, 2, 0x4052DD01},
                                           Radius{4, 100, 0x41BEE0AD}, Radius{4, 190, 0x43130003}));

TEST(ArcSweep, TurnRadiusIsTheRoundedRunningProductNotOnePower) {
  const float turn = whole_run().state.turn_radius;
  EXPECT_EQ(bits(turn), 0x404EA563u);
  // The same product, 150 x 0.98^190, but rounded to float once at the end and not after each
  // step. The bits must differ, or the check above could not tell the two ways apart.
  const float one_power = static_cast<float>(150 * std::pow(static_cast<long double>(0.98f), 190));
  EXPECT_NE(bits(turn), bits(one_power));
}

TEST(ArcSweep, GrowingRetracesShrinkingUpToFrame97ThenDrifts) {
  // Frame k growing is paired with frame 192 - k shrinking. For k = 1 that is frame 191 of phase
  // 2, which is the first of phase 3 itself; k = 97 pairs with 95.
  for (int k = 1; k <= 97; ++k) {
    EXPECT_EQ(bits(state_at(3, k).arc_radius), bits(state_at(2, 192 - k).arc_radius)) << k;
  }
  EXPECT_EQ(bits(state_at(3, 98).arc_radius), 0x41B751A3u) << shown(state_at(3, 98).arc_radius);
  EXPECT_EQ(bits(state_at(2, 94).arc_radius), 0x41B751A2u) << shown(state_at(2, 94).arc_radius);
}

TEST(ArcSweep, PhaseAnglesAndSpanAreTheRoundedConstants) {
  EXPECT_EQ(bits(state_at(1, 1).arc_span), 0x3FB4F42Du);
  EXPECT_EQ(state_at(1, 1).arc_centre_angle, 0);
  // Less than pi by about 0.00003. At radius 150 this lifts the first middle point of phase 2 from
  // y 150 to 150.0050, as the table below has it.
  EXPECT_EQ(bits(state_at(2, 1).arc_centre_angle), 0x40490F4Fu);
  EXPECT_EQ(bits(state_at(3, 1).arc_centre_angle), 0x3FC90F4Fu);
  EXPECT_EQ(bits(state_at(4, 1).arc_centre_angle), 0x4096CB7Bu);
  EXPECT_EQ(state_at(4, 1).arc_steps, 5);
}

// A plotted point: x and y as four-decimal figures and as the stored bit
// patterns, which are what is compared; and the pixel it lights.
struct WorldPoint {
  const char *x, *y;
  std::uint32_t x_bits, y_bits;
  Pixel pixel;
};

struct ArcEnds {
  int phase, frame;
  WorldPoint middle, plus_five, minus_five;
};

class FirstAndLastArcs : public ::testing::TestWithParam<ArcEnds> {};

void expect_point(const PlottedPoint& p, const WorldPoint& w, const std::string& which) {
  EXPECT_EQ(bits(p.x), w.x_bits) << which << " x is " << shown(p.x);
  EXPECT_EQ(bits(p.y), w.y_bits) << which << " y is " << shown(p.y);
  EXPECT_EQ(four_decimals(p.x), w.x) << which << " x";
  EXPECT_EQ(four_decimals(p.y), w.y) << which << " y";
  EXPECT_EQ(p.colour, 9) << which;
  EXPECT_EQ(program_window.to_pixel(p.x, p.y), w.pixel) << which;
}

TEST_P(FirstAndLastArcs, MiddleAndEndPoints) {
  const ArcEnds& e = GetParam();
  const std::vector<PlottedPoint> points = arc(e.phase, e.frame);
  ASSERT_EQ(points.size(), 12u);
  const std::string arc_name =
      "phase " + std::to_string(e.phase) + " frame " + std::to_string(e.frame) + " point ";
  // Points come in pairs: indexes 2n and 2n + 1 hold the offsets +n and -n steps, and at offset 0
  // both are the middle. Offsets 0 to 5 make the 12 points.
  expect_point(points[0], e.middle, arc_name + "1 (middle)");
  expect_point(points[1], e.middle, arc_name + "2 (middle again)");
  expect_point(points[10], e.plus_five, arc_name + "11 (offset +5 steps)");
  expect_point(points[11], e.minus_five, arc_name + "12 (offset -5 steps)");
}

// The arcs lie around (200, 150), with the middle point one radius to the right, left, top and
// bottom in phases 1 to 4. The ends are half the span, 0.707, to each side: in the first arc, 200
// + 150 x cos 0.707 = 314.06.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstAndLastArcs,
    ::testing::Values(ArcEnds{1,
                              1,
                              {"350.0000", "150.0000", 0x43AF0000, 0x43160000, {186, 125}},
                              {"314.0616", "247.4164", 0x439D07E3, 0x43776A96, {167, 76}},
                              {"314.0616", "52.5836", 0x439D07E3, 0x425255A8, {167, 173}}},
                      ArcEnds{1,
                              190,
                              {"203.2947", "150.0000", 0x434B4B74, 0x43160000, {108, 125}},
                              {"202.5054", "152.1397", 0x434A815F, 0x431823C6, {108, 124}},
                              {"202.5054", "147.8603", 0x434A815F, 0x4313DC3A, {108, 126}}},
                      ArcEnds{2,
                              1,
                              {"50.0000", "150.0050", 0x42480000, 0x43160147, {27, 125}},
                              {"85.9351", "52.5874", 0x42ABDEC9, 0x4252598C, {46, 173}},
                              {"85.9416", "247.4202", 0x42ABE21B, 0x43776B8F, {46, 76}}},
                      ArcEnds{2,
                              190,
                              {"196.7053", "150.0001", 0x4344B48C, 0x43160007, {105, 125}},
                              {"197.4946", "147.8603", 0x43457E9C, 0x4313DC3F, {105, 126}},
                              {"197.4947", "152.1398", 0x43457EA6, 0x431823CC, {105, 124}}},
                      ArcEnds{3,
                              1,
                              {"200.0001", "153.2289", 0x43480004, 0x43193A96, {106, 123}},
                              {"197.9031", "152.4553", 0x4345E731, 0x4318748D, {105, 123}},
                              {"202.0970", "152.4552", 0x434A18D4, 0x43187489, {107, 123}}},
                      ArcEnds{3,
                              190,
                              {"200.0024", "297.0000", 0x434800A0, 0x43948001, {106, 51}},
                              {"104.5338", "261.7820", 0x42D1114F, 0x4382E419, {56, 69}},
                              {"295.4699", "261.7788", 0x4393BC26, 0x4382E3B1, {157, 69}}},
                      ArcEnds{4,
                              1,
                              {"199.9998", "146.7711", 0x4347FFF5, 0x4312C56A, {106, 126}},
                              {"202.0968", "147.5446", 0x434A18CA, 0x43138B6E, {107, 126}},
                              {"197.9029", "147.5449", 0x4345E726, 0x43138B7C, {105, 126}}},
                      ArcEnds{4,
                              190,
                              {"199.9926", "3.0000", 0x4347FE1E, 0x403FFF41, {106, 198}},
                              {"295.4625", "38.2148", 0x4393BB32, 0x4218DBF2, {157, 180}},
                              {"104.5264", "38.2243", 0x42D10D7E, 0x4218E5BC, {56, 180}}}));

TEST(ArcSweep, SecondStepPointsOfTheFirstArc) {
  const std::vector<PlottedPoint> points = arc(1, 1);
  expect_point(points[2], {"348.5036", "171.1350", 0x43AE4075, 0x432B228D, {185, 114}},
               "offset +1 step");
  expect_point(points[3], {"348.5036", "128.8650", 0x43AE4075, 0x4300DD73, {185, 135}},
               "offset -1 step");
}

TEST(ArcSweep, NearTieInFrame132OfPhase4RoundsDown) {
  EXPECT_EQ(bits(state_at(4, 132).arc_radius), 0x42362CF7u) << shown(state_at(4, 132).arc_radius);
  const PlottedPoint fifth = arc(4, 132)[4];
  expect_point(fifth, {"212.7040", "106.2638", 0x4354B43B, 0x42D48710, {113, 147}},
               "phase 4 frame 132 point 5");
  // The unrounded pixel row lies just above 146.5, so the nearest row is 147. A slightly less
  // precise calculation could fall below the half and give 146.
  const double rows = (400.0 - fifth.y) * (199.0 / 399.0);
  EXPECT_GT(rows, 146.5);
  EXPECT_LT(rows, 146.50002);
  EXPECT_EQ(program_window.to_pixel(fifth.x, fifth.y), (Pixel{113, 147}));
}

TEST(ArcSweep, EveryPointIsOnScreenAndArcsCoverThreeToElevenPixels) {
  std::size_t fewest = 99, most = 0;
  for (int g = 1; g <= sweep_frames; ++g) {
    const std::vector<PlottedPoint> points = frame_points(whole_run(), ring_frames + g);
    ASSERT_EQ(points.size(), 12u) << g;
    std::set<std::pair<int, int>> pixels;
    for (const PlottedPoint& p : points) {
      ASSERT_TRUE(p.drawn) << "sweep frame " << g;
      const auto pixel = program_window.to_pixel(p.x, p.y);
      // The set drops repeated pixels. The middle is plotted twice, so 12 points light at most 11;
      // the smallest arcs come down to 3.
      pixels.insert({pixel->x, pixel->y});
    }
    fewest = std::min(fewest, pixels.size());
    most = std::max(most, pixels.size());
  }
  EXPECT_EQ(fewest, 3u);
  EXPECT_EQ(most, 11u);
}

TEST(ArcSweep, EndsWithPageFiveActiveAndPagesOneToFourFullest) {
  const RunResult& run = whole_run();
  EXPECT_EQ(run.active_page, 5);
  int frames_on[7] = {};
  for (int g = 1; g <= sweep_frames; ++g) {
    ++frames_on[frame_points(run, ring_frames + g).front().page];
  }
  // Index 0 is left out because pages count from 1. The 760 frames make 126 for each of six pages
  // with 4 left over, which go to pages 1 to 4.
  EXPECT_EQ(std::vector<int>(frames_on + 1, frames_on + 7),
            (std::vector<int>{127, 127, 127, 127, 126, 126}));
}

TEST(ArcSweep, EnterAtASweepFrameKeepsItsArcAndDrawsNoLaterOne) {
  const int g = 300;
  KeyScript script;
  script.none(ring_frames + g - 1).key(enter);
  const RunResult run = run_scripted(script);
  EXPECT_EQ(run.plots.size(), 80u * ring_frames + 12u * g);
  // The arc of frame g stands on its page exactly as in the full run.
  const std::vector<PlottedPoint> last = frame_points(whole_run(), ring_frames + g);
  for (const PlottedPoint& p : last) {
    const auto pixel = program_window.to_pixel(p.x, p.y);
    EXPECT_EQ(pixel_at(run.pages[p.page], pixel->x, pixel->y), 9);
  }
  // And the pages differ from the full run's, which has 460 more arcs.
  EXPECT_NE(run.pages.pages, whole_run().pages.pages);
  // Frame 300 is frame 110 of phase 2. state_at gives the radius before that frame's update, so
  // equality shows that the run ended before updating it.
  EXPECT_EQ(run.state.arc_radius, state_at(2, g - 190).arc_radius) << "no radius update";
}

}  // namespace
}  // namespace ringsweep
