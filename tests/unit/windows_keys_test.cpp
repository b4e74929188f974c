/*
 * Checks how Windows key presses become the program's key strings, in two tables. One feeds a
 * virtual key with the Alt and Ctrl states to key_down, the other feeds one character unit to
 * character_key. The two divide the keyboard: K gives nothing as a key press but "K" as a
 * character, while Enter and Escape give their string as key presses and nothing as characters.
 */
#include "services/platform/windows/window_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "services/keyboard.h"

namespace ringsweep::windows {
namespace {

struct Press {
  // Becomes the end of the test's name, so it must be unique in the table and hold just letters,
  // digits or underscores.
  const char* name;
  unsigned virtual_key;
  bool alt, ctrl;
  WindowKey::Kind kind;
  // Compared for every kind, so rows that give no key string expect it empty.
  std::string key;
};

class KeyDown : public ::testing::TestWithParam<Press> {};

TEST_P(KeyDown, GivesTheKeyStringOrTheWindowsOwnAction) {
  const Press& p = GetParam();
  const WindowKey key = key_down(p.virtual_key, p.alt, p.ctrl);
  EXPECT_EQ(key.kind, p.kind);
  EXPECT_EQ(key.key, p.key);
}

using Kind = WindowKey::Kind;
// Alt turns Enter into the fullscreen toggle, while Ctrl leaves it a plain Enter. The function
// keys' scan codes run on from F1 at 59, so F10 is 59 + 9 = 68.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDown,
    ::testing::Values(Press{"Enter", VK_RETURN, false, false, Kind::key, enter_key},
                      Press{"CtrlEnter", VK_RETURN, false, true, Kind::key, enter_key},
                      Press{"AltEnter", VK_RETURN, true, false, Kind::fullscreen_toggle, ""},
                      Press{"F11", VK_F11, false, false, Kind::fullscreen_toggle, ""},
                      Press{"Escape", VK_ESCAPE, false, false, Kind::key, escape_key},
                      Press{"Left", VK_LEFT, false, false, Kind::key, left_arrow_key},
                      Press{"ShiftCtrlLeft", VK_LEFT, false, true, Kind::key, left_arrow_key},
                      Press{"Right", VK_RIGHT, false, false, Kind::key, right_arrow_key},
                      Press{"Delete", VK_DELETE, false, false, Kind::key, scan_code_key('S')},
                      Press{"F1", VK_F1, false, false, Kind::key, scan_code_key(59)},
                      Press{"F10", VK_F10, false, false, Kind::key, scan_code_key(68)},
                      Press{"Backspace", VK_BACK, false, false, Kind::key, key_char(8)},
                      Press{"CtrlC", 'C', false, true, Kind::ignored, ""},
                      Press{"CtrlBreak", VK_CANCEL, false, true, Kind::ignored, ""},
                      Press{"LetterLeftToCharacters", 'K', false, false, Kind::ignored, ""},
                      Press{"Shift", VK_SHIFT, false, false, Kind::ignored, ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct Typed {
  unsigned unit;
  std::optional<std::string> key;
};

class CharacterKey : public ::testing::TestWithParam<Typed> {};

TEST_P(CharacterKey, IsPrintableAsciiOrLatin1Only) {
  EXPECT_EQ(character_key(GetParam().unit), GetParam().key);
}

// The rows sit on the edges of the two accepted ranges: 0x20 to 0x7e and 0xa0 to 0xff. An accepted
// unit becomes a single byte of the same value, not UTF-8. 0x20ac must be refused whole, since
// cutting it to its low byte would give 0xac, which lies inside the second range.
INSTANTIATE_TEST_SUITE_P(Characters, CharacterKey,
                         ::testing::Values(Typed{'K', "K"}, Typed{' ', " "}, Typed{'~', "~"},
                                           Typed{0xe9, "\xe9"}, Typed{0xa0, "\xa0"},
                                           Typed{0xff, "\xff"}, Typed{'\r', std::nullopt},
                                           Typed{0x1b, std::nullopt}, Typed{0x7f, std::nullopt},
                                           Typed{0x85, std::nullopt}, Typed{0x9f, std::nullopt},
                                           Typed{0x100, std::nullopt},
                                           Typed{0x20ac, std::nullopt}));

}  // namespace
}  // namespace ringsweep::windows
