/*
 * Checks, without creating a window, the sums and key translations a desktop window rests on:
 * where the picture goes, how large the window starts, and what a key press or a piece of text
 * becomes. Tables of hand-picked rows feed a body that calls one function and compares the result,
 * and two loops sweep whole ranges to cover the cases between such rows. The tests share no
 * changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "services/keyboard.h"
#include "services/platform/common/picture_fit.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/window/window_keys.h"

namespace ringsweep {
namespace {

struct Fit {
  int width, height;
  Area area;
};

class FitPicture : public ::testing::TestWithParam<Fit> {};

TEST_P(FitPicture, LargestCentredFourByThree) {
  EXPECT_EQ(fit_picture(GetParam().width, GetParam().height), GetParam().area);
}

// Sides and offsets are rounded down: at 700 x 400 the height decides, 400 * 4 / 3 gives 533, and
// half of the 167 columns left over gives x = 83. At 2 x 1 the full width fits, since 2 * 3 / 4
// rounds down to 1, but at 1 x 1 the same sum gives a height of 0 and so no area.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FitPicture,
    ::testing::Values(Fit{960, 720, {0, 0, 960, 720}}, Fit{1920, 1080, {240, 0, 1440, 1080}},
                      Fit{700, 400, {83, 0, 533, 400}}, Fit{800, 1000, {0, 200, 800, 600}},
                      Fit{1, 1, {0, 0, 0, 0}}, Fit{1, 100, {0, 0, 0, 0}},
                      Fit{100, 1, {49, 0, 1, 1}}, Fit{2, 1, {0, 0, 2, 1}}, Fit{0, 5, {0, 0, 0, 0}},
                      Fit{0, 0, {0, 0, 0, 0}}, Fit{-3, 7, {0, 0, 0, 0}}));

// Every drawable from 0 x 0 up gives an area inside it that touches two of
// its sides, or none at all: never one with a side of no pixels.
TEST(FitPicture, EverySizeGivesAnAreaInsideOrNone) {
  for (int width = 0; width <= 400; ++width) {
    for (int height = 0; height <= 400; ++height) {
      const Area a = fit_picture(width, height);
      // A side that rounds to nothing must clear the whole area, position included.
      if (a.width == 0 || a.height == 0) {
        ASSERT_EQ(a, (Area{0, 0, 0, 0})) << width << "x" << height;
        continue;
      }
      ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= width && a.y + a.height <= height)
          << width << "x" << height;
      ASSERT_TRUE(a.width == width || a.height == height) << width << "x" << height;
      // Rounding a side down to whole pixels puts the ratio slightly off, so equality would be too
      // strict: 533 x 400 gives 1599 against 1600.
      ASSERT_LE(std::abs(a.width * 3 - a.height * 4), 4) << width << "x" << height;
    }
  }
}

struct Desktop {
  int usable_width, usable_height;
  Area window;
};

class FirstWindowSize : public ::testing::TestWithParam<Desktop> {};

TEST_P(FirstWindowSize, GrowsInWholeMultiplesOnALargeDesktopAndShrinksOnASmallOne) {
  EXPECT_EQ(first_window_size(GetParam().usable_width, GetParam().usable_height),
            GetParam().window);
}

// Large desktops get whole multiples of 320 x 240, six for 1920 x 1440. Small ones get nine tenths
// of the width: 1024 gives 921, and 921 * 3 / 4 gives 690. A 200 x 100 desktop still gets 320 x
// 240, larger than itself, and 0 x 0 gets 960 x 720.
INSTANTIATE_TEST_SUITE_P(
    Desktops, FirstWindowSize,
    ::testing::Values(Desktop{3840, 2160, {0, 0, 1920, 1440}},
                      Desktop{3840, 2100, {0, 0, 1920, 1440}},  // a panel takes some height
                      Desktop{2560, 1440, {0, 0, 1280, 960}}, Desktop{1920, 1200, {0, 0, 960, 720}},
                      Desktop{1920, 1080, {0, 0, 960, 720}}, Desktop{1280, 1024, {0, 0, 960, 720}},
                      Desktop{1067, 800, {0, 0, 960, 720}}, Desktop{0, 0, {0, 0, 960, 720}},
                      Desktop{1024, 768, {0, 0, 921, 690}}, Desktop{800, 600, {0, 0, 720, 540}},
                      Desktop{200, 100, {0, 0, 320, 240}},
                      // Portrait desktops: the width decides.
                      Desktop{1440, 2560, {0, 0, 960, 720}}, Desktop{1080, 1920, {0, 0, 960, 720}},
                      Desktop{2160, 3840, {0, 0, 1600, 1200}},
                      Desktop{768, 1024, {0, 0, 691, 518}}));

TEST(KeyQueue, TakesOldestFirstAndDropsWhatArrivesWhenFull) {
  KeyQueue queue;
  // The pattern repeats every three keys, so a queue that dropped its four oldest keys instead
  // would start with arrow(4), a left arrow, and fail against arrow(0), a right one.
  const auto arrow = [](int i) { return i % 3 == 0 ? right_arrow_key : left_arrow_key; };
  for (int i = 0; i < 20; ++i) queue.push(arrow(i));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(queue.take(KeyLook::pace), arrow(i)) << i;
  EXPECT_EQ(queue.take(KeyLook::pace), std::nullopt);
}

SDL_Keysym pressed(SDL_Scancode scancode, SDL_Keycode sym = 0, Uint16 mod = KMOD_NONE) {
  SDL_Keysym key{};
  key.scancode = scancode;
  key.sym = sym;
  key.mod = mod;
  return key;
}

struct Press {
  const char* name;
  SDL_Keysym key;
  WindowKey::Kind kind;
  std::string string;
};

class KeyPress : public ::testing::TestWithParam<Press> {};

TEST_P(KeyPress, GivesTheKeyString) {
  const WindowKey key = key_press(GetParam().key);
  EXPECT_EQ(key.kind, GetParam().kind);
  // Compared for every kind, so a press that is ignored or toggles fullscreen must leave the
  // string empty.
  EXPECT_EQ(key.key, GetParam().string);
}

const std::string &left = left_arrow_key, &right = right_arrow_key;
constexpr auto as_key = WindowKey::Kind::key;
constexpr auto ignored = WindowKey::Kind::ignored;
constexpr auto toggle = WindowKey::Kind::fullscreen_toggle;

// Strings that begin with a zero byte are built from a character list, because a literal would end
// at that byte and come out empty. The row names become part of the test names, so they must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPress,
    ::testing::Values(
        Press{"Return", pressed(SDL_SCANCODE_RETURN, SDLK_RETURN), as_key, "\r"},
        Press{"KeypadEnter", pressed(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), as_key, "\r"},
        Press{"Escape", pressed(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), as_key, "\x1b"},
        Press{"Left", pressed(SDL_SCANCODE_LEFT, SDLK_LEFT), as_key, left},
        Press{"Right", pressed(SDL_SCANCODE_RIGHT, SDLK_RIGHT), as_key, right},
        Press{"ShiftedLeft", pressed(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_SHIFT), as_key, left},
        Press{"Keypad4NumLockOff", pressed(SDL_SCANCODE_KP_4, SDLK_KP_4), as_key, left},
        Press{"Keypad6NumLockOff", pressed(SDL_SCANCODE_KP_6, SDLK_KP_6), as_key, right},
        Press{"Keypad4NumLockOn", pressed(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM), ignored, ""},
        Press{"F1", pressed(SDL_SCANCODE_F1, SDLK_F1), as_key, std::string{'\0', ';'}},
        Press{"Up", pressed(SDL_SCANCODE_UP, SDLK_UP), as_key, std::string{'\0', 'H'}},
        Press{"AltEnter", pressed(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), toggle, ""},
        Press{"F11", pressed(SDL_SCANCODE_F11, SDLK_F11), toggle, ""},
        Press{"CtrlC", pressed(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), ignored, ""},
        Press{"LetterLeftToText", pressed(SDL_SCANCODE_A, SDLK_a), ignored, ""},
        Press{"ShiftAlone", pressed(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), ignored, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TextKey, PrintableCharactersUpToCode255) {
  EXPECT_EQ(text_key("K"), "K");
  EXPECT_EQ(text_key(" "), " ");
  EXPECT_EQ(text_key("\xc3\xa9"), "\xe9");            // é
  EXPECT_EQ(text_key("\xe2\x82\xac"), std::nullopt);  // €
  EXPECT_EQ(text_key("ab"), std::nullopt);
  EXPECT_EQ(text_key("\x7f"), std::nullopt);
}

// Every one-character text from U+0001 to U+00FF: the C0 and C1 controls and
// DEL are no keys, every other code is the key of its Latin-1 byte.
TEST(TextKey, ControlCodesAreNoKeysAndEveryOtherLatin1CodeIsItsByte) {
  // Starts at 1 because code 0 would end the C string and read as empty text.
  for (int code = 1; code <= 0xff; ++code) {
    std::string utf8;
    if (code < 0x80) {
      utf8 = std::string(1, static_cast<char>(code));
    } else {
      // Two-byte UTF-8: for U+00E9, 0xe9 >> 6 is 3 and gives 0xc3, and the low six bits, 0x29,
      // give 0xa9.
      utf8 = {static_cast<char>(0xc0 | code >> 6), static_cast<char>(0x80 | (code & 0x3f))};
    }
    const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
    EXPECT_EQ(text_key(utf8.c_str()),
              control ? std::nullopt
                      : std::optional<std::string>(std::string(1, static_cast<char>(code))))
        << "U+" << std::hex << code;
  }
}

}  // namespace
}  // namespace ringsweep
