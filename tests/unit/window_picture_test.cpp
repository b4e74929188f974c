#include "services/platform/common/window_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/scattered_page.h"

namespace ringsweep {
namespace {

using testing::scattered_page;

// What a presenter was asked to do, as the test sees it.
struct Asked {
  std::vector<Page> presented;
  std::vector<PageKey> keys;
  std::vector<Area> layouts;
  bool fails = false;
};

class RecordingPresenter final : public WindowPresenter {
 public:
  explicit RecordingPresenter(Asked& asked) : asked_(asked) {}
  Area drawable() override { return {0, 0, 1000, 600}; }
  void lay_out(const Area& fitted, int, int) override { asked_.layouts.push_back(fitted); }
  bool present(const Page& page, PageKey key) override {
    asked_.presented.push_back(page);
    asked_.keys.push_back(key);
    return !asked_.fails;
  }

 private:
  Asked& asked_;
};

class WindowPictureTest : public ::testing::Test {
 protected:
  // Must stay declared before the picture: the presenter keeps a reference to it and records the
  // first layout while the picture is still being built.
  Asked asked;
  WindowPicture picture{std::make_unique<RecordingPresenter>(asked)};
};

TEST_F(WindowPictureTest, IsFittedToTheDrawableAtOnceAndShowsNothingYet) {
  EXPECT_EQ(asked.layouts, (std::vector<Area>{{100, 0, 800, 600}}));
  EXPECT_TRUE(asked.presented.empty());
}

TEST_F(WindowPictureTest, AnUnchangedPageIsNotPresentedAgain) {
  const Page page = scattered_page(1);
  ASSERT_TRUE(picture.show(page));
  // A copy at another address shows that pages are compared by content.
  const Page copy = page;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(picture.show(copy));
  ASSERT_EQ(asked.presented.size(), 1u);
  EXPECT_EQ(asked.presented[0], page);
}

TEST_F(WindowPictureTest, EveryChangeIsPresentedWithTheKeyOfItsContent) {
  const Page a = scattered_page(1), b = scattered_page(2);
  // Seven shows but five presents: the repeated a and the repeated b in the middle are skipped.
  for (const Page* page : {&a, &b, &a, &a, &b, &b, &a}) ASSERT_TRUE(picture.show(*page));
  ASSERT_EQ(asked.presented, (std::vector<Page>{a, b, a, b, a}));
  // The replay's pages come back under the keys they had.
  EXPECT_NE(asked.keys[0], asked.keys[1]);
  EXPECT_EQ(asked.keys, (std::vector<PageKey>{asked.keys[0], asked.keys[1], asked.keys[0],
                                              asked.keys[1], asked.keys[0]}));
}

TEST_F(WindowPictureTest, ARefitPresentsThePageOnViewAgain) {
  const Page page = scattered_page(3);
  ASSERT_TRUE(picture.show(page));
  ASSERT_TRUE(picture.refit());
  EXPECT_EQ(asked.layouts.size(), 2u);
  ASSERT_EQ(asked.presented.size(), 2u);
  EXPECT_EQ(asked.presented[1], page);
  EXPECT_EQ(asked.keys[1], asked.keys[0]);
}

// A failed page must not count as the one on view, or the second show would be skipped as
// unchanged. The presenter records failed attempts too, hence two.
TEST_F(WindowPictureTest, APageThatCouldNotBePresentedIsPresentedAgainWhenShownAgain) {
  const Page page = scattered_page(4);
  asked.fails = true;
  EXPECT_FALSE(picture.show(page));
  asked.fails = false;
  EXPECT_TRUE(picture.show(page));
  EXPECT_EQ(asked.presented.size(), 2u);
}

}  // namespace
}  // namespace ringsweep
