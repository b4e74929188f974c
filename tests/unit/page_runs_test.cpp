#include "services/platform/common/page_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scattered_page.h"

namespace ringsweep {
namespace {

using testing::scattered_page;

struct NamedPage {
  std::string name;
  Page page;
};

Page filled(std::uint8_t value) {
  Page page;
  page.fill(value);
  return page;
}

// A blank page with one run of `length` pixels of `value` from `at`.
Page with_run(std::size_t at, std::size_t length, std::uint8_t value) {
  Page page{};
  for (std::size_t i = at; i < at + length; ++i) page[i] = value;
  return page;
}

// Pages whose runs sit where a run's form changes: 15 and 16 pixels long, the
// whole page, a value past the colours, one pixel at each end, every pixel
// unlike the one before it.
std::vector<NamedPage> edge_pages() {
  Page alternating{};
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 15 : 0;
  Page stripes{};
  for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>(i % 16);
  return {{"blank", Page{}},
          {"all colour 15", filled(15)},
          {"all value 16", filled(16)},
          {"all value 255", filled(255)},
          {"run of 15", with_run(100, 15, 3)},
          {"run of 16", with_run(100, 16, 3)},
          {"run of 17", with_run(100, 17, 3)},
          {"run of 15 later", with_run(101, 15, 3)},
          {"value 16 alone", with_run(100, 1, 16)},
          {"value 19 alone", with_run(100, 1, 19)},
          {"value 3 alone", with_run(100, 1, 3)},
          {"first pixel", with_run(0, 1, 1)},
          {"last pixel", with_run(Page{}.size() - 1, 1, 1)},
          {"alternating", alternating},
          {"stripes of every colour", stripes},
          {"scattered", scattered_page(7)}};
}

TEST(PageRuns, EveryPageHoldsItsOwnRunsAndNoOtherPagesRuns) {
  const std::vector<NamedPage> pages = edge_pages();
  std::vector<std::uint8_t> runs;
  for (const NamedPage& written : pages) {
    page_runs::write(written.page, runs);
    for (const NamedPage& asked : pages) {
      EXPECT_EQ(page_runs::hold(runs, asked.page), &asked == &written)
          << "runs of " << written.name << ", asked about " << asked.name;
    }
  }
}

TEST(PageRuns, APageOfColoursTakesNoMoreBytesThanItHasPixels) {
  std::vector<std::uint8_t> runs;
  for (const NamedPage& named : edge_pages()) {
    if (named.name.starts_with("all value") || named.name.starts_with("value 1")) continue;
    page_runs::write(named.page, runs);
    EXPECT_LE(runs.size(), Page{}.size()) << named.name;
  }
  // A picture of points on black is a few bytes a point.
  page_runs::write(scattered_page(3), runs);
  EXPECT_LT(runs.size(), 500u * 5);
}

TEST(PageRuns, RunsCutShortOrRunningPastThePageHoldNoPage) {
  const Page page = scattered_page(11);
  std::vector<std::uint8_t> runs;
  page_runs::write(page, runs);
  std::vector<std::uint8_t> shorter(runs.begin(), runs.end() - 1);
  EXPECT_FALSE(page_runs::hold(shorter, page));
  std::vector<std::uint8_t> longer = runs;
  longer.push_back(0x10);  // one more black pixel
  EXPECT_FALSE(page_runs::hold(longer, page));
  EXPECT_FALSE(page_runs::hold({}, page));
}

}  // namespace
}  // namespace ringsweep
