#include "services/platform/common/page_book.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/support/scattered_page.h"

namespace ringsweep {
namespace {

using testing::scattered_page;

// Pages that differ from a blank one in a single pixel, each at another place
// or in another colour: the smallest differences there are.
std::vector<Page> one_pixel_pages() {
  std::vector<Page> pages;
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{1}, std::size_t{319}, std::size_t{320}, Page{}.size() - 1}) {
    for (const std::uint8_t colour : {1, 2, 15}) {
      Page page{};
      page[at] = colour;
      pages.push_back(page);
    }
  }
  return pages;
}

TEST(PageBook, TheSamePageGetsTheSameKeyEveryTimeItComesBack) {
  PageBook book;
  std::vector<Page> pages;
  std::vector<PageKey> first;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    pages.push_back(scattered_page(seed));
    first.push_back(book.key_of(pages.back()));
  }
  // The replay cycles its six pages for ever; a copy is the same page.
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const Page copy = pages[i];
      ASSERT_EQ(book.key_of(copy), first[i]) << "page " << i << " in round " << round;
    }
  }
}

TEST(PageBook, DifferentPagesGetDifferentKeysAndNoneIsZero) {
  PageBook book;
  std::vector<Page> pages = one_pixel_pages();
  pages.push_back(Page{});
  ASSERT_LE(pages.size(), PageBook::remembered);
  std::set<PageKey> keys;
  for (const Page& page : pages) {
    const PageKey key = book.key_of(page);
    EXPECT_NE(key, 0u);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), pages.size());
  // Asked again in another order, each page still has its own key.
  std::set<PageKey> again;
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) again.insert(book.key_of(*page));
  EXPECT_EQ(again, keys);
}

TEST(PageBook, AForgottenPageComesBackUnderAKeyNeverGivenBefore) {
  PageBook book;
  const Page first = scattered_page(100);
  const PageKey first_key = book.key_of(first);
  std::set<PageKey> given{first_key};
  // As many other pages as the book remembers push the first one out.
  for (unsigned seed = 1; seed <= PageBook::remembered; ++seed) {
    given.insert(book.key_of(scattered_page(seed)));
  }
  const PageKey returned = book.key_of(first);
  EXPECT_EQ(given.count(returned), 0u) << "a key given to another page came back";
  EXPECT_EQ(book.key_of(first), returned);
}

TEST(PageBook, ThePageLeastRecentlyAskedForIsTheOneForgotten) {
  PageBook book;
  const Page kept = scattered_page(200);
  const PageKey kept_key = book.key_of(kept);
  for (unsigned seed = 1; seed <= 3 * PageBook::remembered; ++seed) {
    book.key_of(scattered_page(seed));
    ASSERT_EQ(book.key_of(kept), kept_key) << "after page " << seed;
  }
}

}  // namespace
}  // namespace ringsweep
