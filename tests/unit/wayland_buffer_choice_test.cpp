#include "services/platform/wayland/wayland_buffer_choice.h"

#include <gtest/gtest.h>

namespace ringsweep {
namespace {

// Black pages with a few lit pixels, shown at their own size so that the
// area to redraw is the box around the pixels that differ.
Page lit(std::initializer_list<std::pair<int, int>> points) {
  Page page{};
  for (const auto& [x, y] : points) page[static_cast<std::size_t>(y * screen_width + x)] = 15;
  return page;
}

class WaylandBufferChoiceTest : public testing::Test {
 protected:
  WaylandBufferChoiceTest() { scaler.resize(screen_width, screen_height); }

  // Chooses, expects a choice, and attaches the page there.
  WaylandBufferChoice::Choice show(const Page& page) {
    const std::optional<WaylandBufferChoice::Choice> choice = buffers.choose(page);
    EXPECT_TRUE(choice.has_value());
    if (!choice) return {};
    buffers.attached(choice->buffer, page);
    return *choice;
  }

  PictureScaler scaler;
  WaylandBufferChoice buffers{scaler};
  const Area whole{0, 0, screen_width, screen_height};
  const Page a = lit({{10, 10}});
  const Page b = lit({{10, 10}, {100, 100}});
  const Page c = lit({{10, 10}, {200, 150}, {210, 160}});
};

TEST_F(WaylandBufferChoiceTest, TheFirstPageOfALayoutGetsAFreshBufferDrawnWhole) {
  const WaylandBufferChoice::Choice first = show(a);
  EXPECT_EQ(first.buffer, 0u);
  EXPECT_TRUE(first.fresh);
  EXPECT_EQ(first.redraw, whole);
  EXPECT_TRUE(buffers.busy(0));
}

TEST_F(WaylandBufferChoiceTest, AReleasedBufferIsBroughtFromItsOwnPageNotTheOneOnView) {
  show(a);
  const WaylandBufferChoice::Choice second = show(b);  // the first is still busy
  EXPECT_EQ(second.buffer, 1u);
  EXPECT_TRUE(second.fresh);
  buffers.released(0);
  // Buffer 0 holds a, not b: what b changed at (100, 100) is the same in a and c.
  const WaylandBufferChoice::Choice third = show(c);
  EXPECT_EQ(third.buffer, 0u);
  EXPECT_FALSE(third.fresh);
  EXPECT_EQ(third.redraw, (Area{200, 150, 11, 11}));
  EXPECT_EQ(buffers.count(), 2u);
}

TEST_F(WaylandBufferChoiceTest, ABusyBufferIsNeverChosenAndNoneIsMadePastTheCap) {
  static_assert(WaylandBufferChoice::most == 2);
  show(a);
  show(b);
  EXPECT_FALSE(buffers.choose(c).has_value());
  buffers.released(1);
  const std::optional<WaylandBufferChoice::Choice> choice = buffers.choose(c);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->buffer, 1u);
  EXPECT_EQ(choice->redraw, scaler.changed_area(b, c));
}

TEST_F(WaylandBufferChoiceTest, ABufferThatTurnsBusyAgainIsNotChosen) {
  show(a);
  buffers.released(0);
  show(b);  // into buffer 0 again, now busy
  const std::optional<WaylandBufferChoice::Choice> choice = buffers.choose(c);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->buffer, 1u);
  EXPECT_TRUE(choice->fresh);
}

TEST_F(WaylandBufferChoiceTest, OfTheReleasedBuffersTheOneWithLeastToRedrawIsChosen) {
  show(a);
  show(c);
  buffers.released(0);
  buffers.released(1);
  // Buffer 0 holds a: b is a point away from it, and further from c.
  const std::optional<WaylandBufferChoice::Choice> choice = buffers.choose(b);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->buffer, 0u);
  EXPECT_EQ(choice->redraw, (Area{100, 100, 1, 1}));
}

TEST_F(WaylandBufferChoiceTest, ThePageOnViewAgainIsItsBusyBufferWithNothingToRedraw) {
  show(a);
  show(b);
  const std::optional<WaylandBufferChoice::Choice> choice = buffers.choose(b);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->buffer, 1u);
  EXPECT_FALSE(choice->fresh);
  EXPECT_EQ(choice->redraw.width * choice->redraw.height, 0);
  EXPECT_EQ(buffers.on_view(), std::optional<std::size_t>(1));
}

TEST_F(WaylandBufferChoiceTest, ANewLayoutDropsEveryBuffer) {
  show(a);
  show(b);
  buffers.drop_all();
  EXPECT_EQ(buffers.count(), 0u);
  EXPECT_FALSE(buffers.on_view().has_value());
  const WaylandBufferChoice::Choice first = show(b);
  EXPECT_EQ(first.buffer, 0u);
  EXPECT_TRUE(first.fresh);
  EXPECT_EQ(first.redraw, whole);
}

TEST_F(WaylandBufferChoiceTest, AReleaseOfABufferDroppedWithItsLayoutIsIgnored) {
  show(a);
  buffers.drop_all();
  buffers.released(0);
  EXPECT_EQ(buffers.count(), 0u);
}

}  // namespace
}  // namespace ringsweep
