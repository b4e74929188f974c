/*
 * Checks what happens before the first figure: the order of text marker, screen mode and page
 * priming, the starting delay and pi, and the rotation of the pages. The first two tests read the
 * log and state of a scripted run, while the AdvancePage tests call advance_page() directly and
 * follow the page number it keeps in animation_state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "control/animation_state.h"
#include "services/display.h"
#include "services/display_probe.h"
#include "tests/support/scripted_run.h"
#include "tests/support/stored_value.h"

namespace ringsweep {
namespace {

using namespace testing;
using ::testing::ElementsAre;

TEST(StartUp, WritesAndClearsTheMarkerBeforeTheModeChangesThenPrimesSixPages) {
  KeyScript script;
  script.key(enter);  // straight into the replay after the first ring frame
  const RunResult run = run_scripted(script);
  // Guards the copy of the first nine lines below.
  ASSERT_GE(run.log.size(), 9u);
  EXPECT_THAT(std::vector<std::string>(run.log.begin(), run.log.begin() + 9),
              ElementsAre("text 1", "clear text", "open", "show 1", "show 2", "show 3", "show 4",
                          "show 5", "show 6"));
}

TEST(StartUp, SetsTheDelayAndTheProgramsOwnPi) {
  // With an empty script the input ends at the first poll, after these values are set.
  const RunResult run = run_scripted(KeyScript{});
  EXPECT_EQ(run.state.delay, 23);
  EXPECT_EQ(bits(run.state.pi), 0x40490F4Fu);
  EXPECT_NE(run.state.pi, 3.14159265f);
}

// One call of advance_page(): the page number before it becomes the active page, and the number
// then goes up by one, from 6 back to 1.
struct PrimingPass {
  int pass;
  float page_before;
  int active_made;
  float page_after;
};

TEST(AdvancePage, PrimingPassesRotateThroughTheAnimationPages) {
  const PrimingPass passes[] = {{1, 0, 0, 1}, {2, 1, 1, 2}, {3, 2, 2, 3}, {4, 3, 3, 4},
                                {5, 4, 4, 5}, {6, 5, 5, 6}, {7, 6, 6, 1}};
  ServicesOnScript services;
  select_screen(7, 0, 1, 0);
  for (const PrimingPass& p : passes) {
    ASSERT_EQ(animation_state.page, p.page_before) << "pass " << p.pass;
    advance_page();
    EXPECT_EQ(active_page(), p.active_made) << "pass " << p.pass;
    EXPECT_EQ(animation_state.page, p.page_after) << "pass " << p.pass;
  }
  // Page 0 copied onto itself is no change, so only passes 2 to 7 show a page.
  EXPECT_EQ(std::count_if(services.platform.log.begin(), services.platform.log.end(),
                          [](const std::string& line) { return line.starts_with("show"); }),
            6);
}

TEST(AdvancePage, NeverHandsPageSevenToTheDisplay) {
  ServicesOnScript services;
  select_screen(7, 0, 1, 0);
  for (int step = 0; step < 20; ++step) {
    advance_page();
    // Only the first call may make page 0 active, as the number starts at 0 and never returns
    // there.
    EXPECT_GE(active_page(), step == 0 ? 0 : 1);
    EXPECT_LE(active_page(), 6);
    EXPECT_GE(animation_state.page, 1);
    EXPECT_LE(animation_state.page, 6);
  }
}

}  // namespace
}  // namespace ringsweep
