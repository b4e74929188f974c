#include "services/platform/common/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace ringsweep {
namespace {

using namespace std::chrono;
using Clock = FramePacer::Clock;

const Clock::time_point start{seconds(100)};

// Shows `pages` pages, each `work` after the last one's hold ended, the page
// numbered `late_page` (from 0) another `late` later: each page's hold from
// when it went on view, and the time the last page's hold ends.
struct Drawing {
  std::vector<Clock::duration> holds;
  Clock::time_point end;
};
Drawing draw(FramePacer& pacer, int pages, Clock::duration work, int late_page = -1,
             Clock::duration late = {}) {
  Drawing drawing;
  Clock::time_point now = start;
  for (int page = 0; page < pages; ++page) {
    if (page == late_page) now += late;
    const Clock::time_point until = pacer.hold_until(now);
    drawing.holds.push_back(until - now);
    now = until + work;
  }
  drawing.end = now - work;
  return drawing;
}

TEST(FramePacer, DeadlinesFollowOneRefreshApartWhateverTheWorkBetween) {
  FramePacer pacer(50);  // 20 ms
  EXPECT_EQ(pacer.hold_until(start), start + milliseconds(20));
  // Work between two pages costs nothing while it is shorter than half a refresh.
  EXPECT_EQ(pacer.hold_until(start + milliseconds(29)), start + milliseconds(40));
  EXPECT_EQ(pacer.hold_until(start + milliseconds(40)), start + milliseconds(60));
  FramePacer drawing_pacer(50);
  const Drawing drawing = draw(drawing_pacer, 767, milliseconds(9));
  EXPECT_EQ(drawing.end, start + 767 * milliseconds(20));
}

struct LatePage {
  milliseconds late;  // how much later than its time a page goes on view
  int pages_making_it_up;
};

class FramePacerCatchesUp : public ::testing::TestWithParam<LatePage> {};

// A page shown late is held half a refresh, and the pages after it make the
// time up, each on view half a refresh at least: the drawing ends when it
// would have without the late page.
TEST_P(FramePacerCatchesUp, ALatePageDelaysNoLaterOne) {
  const LatePage& c = GetParam();
  FramePacer pacer(50);  // 20 ms
  const Drawing drawing = draw(pacer, 767, microseconds(500), 100, c.late);
  EXPECT_EQ(drawing.end, start + 767 * milliseconds(20));
  int short_holds = 0;
  for (std::size_t page = 0; page < drawing.holds.size(); ++page) {
    EXPECT_GE(drawing.holds[page], milliseconds(10)) << "page " << page;
    if (drawing.holds[page] < milliseconds(19)) ++short_holds;
  }
  EXPECT_EQ(short_holds, c.pages_making_it_up);
}

INSTANTIATE_TEST_SUITE_P(
    LateBy, FramePacerCatchesUp,
    ::testing::Values(LatePage{milliseconds(15), 2},      // within the page's own refresh
                      LatePage{milliseconds(45), 5},      // more than two refreshes late
                      LatePage{milliseconds(135), 15}));  // about as late as is made up

// Further behind than is made up (a process stopped and continued), a page
// is held a whole refresh from when it goes on view, and the timeline goes on
// from there.
TEST(FramePacer, AStallStartsTheTimelineAgain) {
  FramePacer pacer(50);
  const Drawing drawing = draw(pacer, 767, microseconds(500), 100, milliseconds(500));
  EXPECT_EQ(drawing.end, start + 767 * milliseconds(20) + milliseconds(500) + microseconds(500));
  EXPECT_EQ(drawing.holds[100], milliseconds(20));
  for (std::size_t page = 101; page < drawing.holds.size(); ++page) {
    EXPECT_EQ(drawing.holds[page], microseconds(19500)) << "page " << page;
  }
}

// The program's own pause is never made up: a pause that fits in the page's
// refresh is absorbed by it, and after a longer one the next page is held a
// whole refresh from when it goes on view.
TEST(FramePacer, APauseIsNeverMadeUp) {
  FramePacer pacer(50);
  EXPECT_EQ(pacer.hold_until(start), start + milliseconds(20));
  pacer.pausing();
  EXPECT_EQ(pacer.hold_until(start + milliseconds(38)), start + milliseconds(40));
  pacer.pausing();
  EXPECT_EQ(pacer.hold_until(start + milliseconds(63)), start + milliseconds(83));
  pacer.pausing();
  EXPECT_EQ(pacer.hold_until(start + milliseconds(500)), start + milliseconds(520));
  // A page without a pause before it comes back to the timeline.
  EXPECT_EQ(pacer.hold_until(start + milliseconds(521)), start + milliseconds(540));
}

TEST(FramePacer, UnknownOrOddRatesMeanSixtyHertz) {
  for (double rate : {0.0, -1.0, 1.0, 100000.0}) {
    EXPECT_EQ(FramePacer(rate).period(), FramePacer(60).period()) << rate;
  }
}

}  // namespace
}  // namespace ringsweep
