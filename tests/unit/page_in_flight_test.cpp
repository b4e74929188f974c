#include "services/platform/terminal/page_in_flight.h"

#include <gtest/gtest.h>

namespace ringsweep {
namespace {

using namespace std::chrono_literals;
using Clock = PageInFlight::Clock;

const Clock::time_point t0{std::chrono::seconds(10)};

TEST(PageInFlight, TheNextPageWaitsForTheAnswer) {
  PageInFlight pages;
  EXPECT_FALSE(pages.in_flight());
  pages.sent(t0);
  pages.update(0, t0 + 10ms);
  EXPECT_TRUE(pages.in_flight());
  EXPECT_EQ(pages.deadline(), t0 + 1s);
  pages.update(1, t0 + 20ms);
  EXPECT_FALSE(pages.in_flight());
  EXPECT_EQ(pages.deadline(), std::nullopt);
}

TEST(PageInFlight, ATerminalThatStopsAnsweringGetsAPageASecond) {
  PageInFlight pages;
  pages.sent(t0);
  pages.update(0, t0 + 999ms);
  EXPECT_TRUE(pages.in_flight());
  pages.update(0, t0 + 1s);
  EXPECT_FALSE(pages.in_flight());
  EXPECT_EQ(pages.deadline(), std::nullopt) << "a wait that is over is no wake-up";
}

// Over a link slower than a page a second: the late answer to the page given
// up on does not let the page after it go; that page's own answer does.
TEST(PageInFlight, ALateAnswerIsThePageBeforesOwn) {
  PageInFlight pages;
  pages.sent(t0);
  pages.update(0, t0 + 1s);
  pages.sent(t0 + 1s);
  pages.update(1, t0 + 1200ms);
  EXPECT_TRUE(pages.in_flight());
  pages.update(2, t0 + 1400ms);
  EXPECT_FALSE(pages.in_flight());
}

// A terminal that sends its answers unasked between pages: they answer no
// page sent after them.
TEST(PageInFlight, AnswersSentUnaskedCountForNoLaterPage) {
  PageInFlight pages;
  pages.update(5, t0);
  pages.sent(t0 + 10ms);
  pages.update(5, t0 + 20ms);
  EXPECT_TRUE(pages.in_flight());
  pages.update(6, t0 + 30ms);
  EXPECT_FALSE(pages.in_flight());
  pages.update(9, t0 + 40ms);
  pages.sent(t0 + 50ms);
  pages.update(9, t0 + 60ms);
  EXPECT_TRUE(pages.in_flight());
}

// After a stop: the answer to the page before it went to the shell, and the
// pages after it wait for their own answers only; had it come after all, it
// answers none of them.
TEST(PageInFlight, QuestionsForgottenAtAStopHoldNoPageBack) {
  PageInFlight lost;
  lost.sent(t0);
  lost.forget();
  EXPECT_FALSE(lost.in_flight());
  lost.sent(t0 + 2s);
  lost.update(1, t0 + 2010ms);
  EXPECT_FALSE(lost.in_flight());

  PageInFlight late;
  late.sent(t0);
  late.forget();
  late.update(1, t0 + 5ms);  // the answer to the forgotten question
  late.sent(t0 + 10ms);
  late.update(1, t0 + 20ms);
  EXPECT_TRUE(late.in_flight());
}

}  // namespace
}  // namespace ringsweep
