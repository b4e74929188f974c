/*
 * Checks the palette table and the drawing calls, which are free functions working on shared
 * state: the current mode, the active page, the window and the page store. Each display test
 * therefore builds its own ServicesOnScript before the first call and starts in text mode, which
 * the first select_screen leaves. Results are read back as pixels from page_store() or as entries
 * in the scripted platform's log, and a rejected call surfaces as a RunEnded exception.
 */
#include "services/display.h"
#include "services/display_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "services/page_store.h"
#include "services/palette.h"
#include "tests/support/scripted_run.h"

namespace ringsweep {
namespace {

using testing::RunEnded;
using testing::ServicesOnScript;

// The sixteen colours by the rule they were made with: blue, green and red
// at two thirds, the upper eight a third brighter in each, and colour 6
// brown (its green at a third).
TEST(Palette, IsTheStandardSixteenColours) {
  for (int colour = 0; colour < 16; ++colour) {
    const int bright = colour & 8 ? 85 : 0;
    const auto level = [&](int bit) {
      return static_cast<std::uint8_t>((colour & bit ? 170 : 0) + bright);
    };
    // Bit 4 is red, 2 green and 1 blue: colour 9 gives (85, 85, 255) and colour 6 gives (170, 85,
    // 0). Only 6 is the exception; 14 follows the rule with (255, 255, 85).
    const Rgb want{level(4), colour == 6 ? std::uint8_t{85} : level(2), level(1)};
    EXPECT_EQ(palette[static_cast<std::size_t>(colour)], want) << "colour " << colour;
  }
}

struct IllegalCall {
  const char* what;
  std::function<void()> call;
};

class Illegal : public ::testing::TestWithParam<IllegalCall> {};

TEST_P(Illegal, EndsTheRunWithStatusOne) {
  ServicesOnScript services;
  try {
    GetParam().call();
    // Reached only if the call returns normally; FAIL also leaves the test, so the log check below
    // runs only after a RunEnded.
    FAIL() << GetParam().what << " was accepted";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.message, "Illegal function call");
  }
  EXPECT_EQ(services.platform.log.back(), "end 1");
}

void graphics() {
  select_screen(7, 0, 1, 0);
}

// Window and point calls are illegal in text mode with the same message, so those cases run
// graphics() first; otherwise they would pass without reaching the argument under test.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, Illegal,
    ::testing::Values(
        IllegalCall{"active page 8", [] { select_screen(7, 0, 8, 0); }},
        IllegalCall{"visible page 8", [] { select_screen(7, 0, 1, 8); }},
        IllegalCall{"negative page", [] { select_screen(7, 0, -1, 0); }},
        IllegalCall{"another mode", [] { select_screen(1, 0, 1, 0); }},
        IllegalCall{"copy from page 8", [] { graphics(), copy_page(8, 0); }},
        IllegalCall{"copy onto page 8", [] { graphics(), copy_page(1, 8); }},
        IllegalCall{"foreground 16", [] { set_foreground(16); }},
        IllegalCall{"equal x corners", [] { graphics(), set_world_window(5, 1, 5, 400, 0); }},
        IllegalCall{"equal y corners", [] { graphics(), set_world_window(0, 7, 600, 7, 0); }},
        IllegalCall{"window in text mode", [] { set_world_window(0, 1, 600, 400, 0); }},
        IllegalCall{"point in text mode", [] { plot_point(10, 10, 9); }},
        IllegalCall{"colour 16", [] { graphics(), plot_point(10, 10, 16); }}),
    [](const auto& test) {
      std::string name = test.param.what;
      // Test names may hold only letters, digits and underscores, so "active page 8" becomes
      // "active_page_8"; two texts must not turn into the same name.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(Display, PagesHighestAndLowestAreAccepted) {
  ServicesOnScript services;
  select_screen(7, 0, 7, 0);
  copy_page(7, 0);
  set_foreground(15);
  set_foreground(0);
  EXPECT_EQ(active_page(), 7);
}

TEST(Display, SelectingPagesNeverBlanksOne) {
  ServicesOnScript services;
  select_screen(7, 0, 3, 0);
  set_world_window(0, 1, 600, 400, 0);
  plot_point(200, 150, 12);
  for (int page = 1; page <= 6; ++page) select_screen(7, 0, static_cast<std::int16_t>(page), 0);
  // The window's y axis points up: x is 200 / 600 * 319 = 106.3, so 106, and y is (400 - 150) /
  // 399 * 199 = 124.7, so 125.
  EXPECT_EQ(pixel_at(page_store()[3], 106, 125), 12);
}

TEST(Display, FirstSelectLeavesTextModeAndLaterOnesOnlyChoosePages) {
  ServicesOnScript services;
  clear_screen();
  select_screen(7, 0, 1, 0);
  select_screen(7, 0, 2, 0);
  EXPECT_THAT(services.platform.log, ::testing::ElementsAre("clear text", "open"));
}

TEST(Display, ClearBlanksOnlyTheActivePageAndKeepsTheWindow) {
  ServicesOnScript services;
  select_screen(7, 0, 1, 0);
  set_world_window(0, 1, 600, 400, 0);
  plot_point(200, 150, 12);
  select_screen(7, 0, 2, 0);
  plot_point(200, 150, 9);
  clear_screen();
  EXPECT_EQ(pixel_at(page_store()[1], 106, 125), 12);
  EXPECT_EQ(pixel_at(page_store()[2], 106, 125), 0);
  // The window's upper right corner lands on pixel (319, 0) only if the window outlived the clear.
  plot_point(600, 400, 9);
  EXPECT_EQ(pixel_at(page_store()[2], 319, 0), 9);
}

TEST(Display, CopyingOntoPageZeroShowsItAndCopyingAPageOntoItselfDoesNothing) {
  ServicesOnScript services;
  select_screen(7, 0, 4, 0);
  plot_point(5, 6, 9);  // no window yet: pixel coordinates
  copy_page(0, 0);
  copy_page(4, 0);
  EXPECT_EQ(pixel_at(page_store()[0], 5, 6), 9);
  EXPECT_EQ(std::count(services.platform.log.begin(), services.platform.log.end(), "show 4"), 1);
}

TEST(Display, APointOffTheScreenIsSkipped) {
  ServicesOnScript services;
  select_screen(7, 0, 1, 0);
  set_world_window(0, 1, 600, 400, 0);
  // 601 / 600 * 319 = 319.5 rounds to column 320, one past the last.
  plot_point(601, 1, 12);
  plot_point(200, 0, 12);  // below the window's lower edge, yet on the bottom row
  const Page& page = page_store()[1];
  EXPECT_EQ(std::count(page.begin(), page.end(), 12), 1);
  EXPECT_EQ(pixel_at(page, 106, 199), 12);
}

}  // namespace
}  // namespace ringsweep
