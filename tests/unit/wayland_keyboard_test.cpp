#include "services/platform/wayland/wayland_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/posix/unique_fd.h"

namespace ringsweep {
namespace {

using namespace std::chrono_literals;
using Action = WaylandKeyboard::Action;
using Clock = WaylandKeyboard::Clock;

// A sealed memory file holding `bytes`, as a compositor hands its keymap out.
UniqueFd memory_file(const void* bytes, std::size_t size) {
  // Without MFD_ALLOW_SEALING the file is created closed to further seals, and the F_ADD_SEALS
  // below would fail.
  UniqueFd file(memfd_create("keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_TRUE(file);
  // The write leaves the file offset at the end, so a plain read from the current position would
  // find nothing; the text has to be mapped or read from offset 0.
  EXPECT_EQ(write(file.get(), bytes, size), static_cast<ssize_t>(size));
  // Sealing comes last, since F_SEAL_WRITE would refuse the write above. From here on the file can
  // neither change its size nor its bytes, and a shared writable mapping of it is refused.
  EXPECT_EQ(fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
  return file;
}

// The compositor's side of the keyboard, for one keymap of the installed
// keyboard data: it compiles the keymap from its names, hands it over as
// text in a memory file, keeps the key state, and tells the keyboard of
// every key and of every change of modifiers that a key makes, in the order
// a compositor does.
class Compositor {
 public:
  // A layout that does not compile leaves both keymap_ and state_ null rather than failing here,
  // so a test asks compiled() before it uses the rest.
  explicit Compositor(const char* layout) {
    // With both flags xkbcommon searches neither its default directories nor takes default names
    // from the environment. The data under RINGSWEEP_XKB_DATA alone decides the keymap, so the
    // expected strings do not vary with the machine's own settings.
    context_.reset(xkb_context_new(static_cast<xkb_context_flags>(
        XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    xkb_context_include_path_append(context_.get(), RINGSWEEP_XKB_DATA);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    // xkb_state_new needs a real keymap, hence the test; a null state_ is then what compiled()
    // reports.
    if (keymap_) state_.reset(xkb_state_new(keymap_.get()));
  }

  bool compiled() const { return state_ != nullptr; }

  // Needs a compiled keymap. xkbcommon allocates the text with malloc and leaves it to the caller,
  // so it goes back through std::free once the copy for the return value is made.
  std::string keymap_text() const {
    std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    return text.get();
  }

  // wl_keyboard.keymap, with the text's NUL as compositors send it.
  bool send_keymap(WaylandKeyboard& keyboard) const {
    const std::string text = keymap_text();
    // The extra byte is the NUL that c_str() guarantees after the text, and the size told to the
    // keyboard below counts it too. The file closes when this method returns, so the keyboard has
    // to be finished with the descriptor by the end of take_keymap.
    const UniqueFd file = memory_file(text.c_str(), text.size() + 1);
    return keyboard.take_keymap(file.get(), static_cast<std::uint32_t>(text.size() + 1));
  }

  // The time matters only for repeats, so tests that do not look at them leave it at the clock's
  // epoch.
  Action press(WaylandKeyboard& keyboard, std::uint32_t key, Clock::time_point now = {}) {
    return send_key(keyboard, key, true, now);
  }
  Action release(WaylandKeyboard& keyboard, std::uint32_t key, Clock::time_point now = {}) {
    return send_key(keyboard, key, false, now);
  }
  void tap(WaylandKeyboard& keyboard, std::uint32_t key) {
    press(keyboard, key);
    release(keyboard, key);
  }

 private:
  // The key goes out before its modifier change. A key is thus read under the modifiers that held
  // before it: pressing Shift reaches the keyboard as a key without Shift, and only then does
  // modifiers() tell that Shift is down. The next key sees it.
  Action send_key(WaylandKeyboard& keyboard, std::uint32_t key, bool pressed,
                  Clock::time_point now) {
    const Action action = keyboard.key(key, pressed, now);
    // XKB keycodes are the evdev codes plus 8: KEY_C is 46 and becomes 54, KEY_LEFTCTRL is 29 and
    // becomes 37. The keyboard itself is given the plain evdev code, as wl_keyboard.key carries
    // it.
    const xkb_state_component changed =
        xkb_state_update_key(state_.get(), key + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    // The result is a mask of the parts of the state that changed. It is zero for a plain letter,
    // so no modifiers event follows one.
    if (changed != 0) {
      // Depressed, latched and locked modifiers go separately, so NumLock stays in the locked mask
      // after its key is up. The layout goes as one effective group number.
      keyboard.modifiers(xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
                         xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
                         xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
                         xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
    }
    return action;
  }

  // One deleter serves the three handle types by overload; the library counts references, so these
  // drop ours and do not free outright.
  struct Unref {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
  };
  std::unique_ptr<xkb_context, Unref> context_;
  std::unique_ptr<xkb_keymap, Unref> keymap_;
  std::unique_ptr<xkb_state, Unref> state_;
};

// One row of the table below. The name becomes the end of the test's name, so it must be unique
// and hold only letters, digits and underscores. The last field is the whole content expected in
// the queue after the press and the release, not just a part of it.
struct KeyCase {
  const char* name;
  const char* layout;
  std::vector<std::uint32_t> locks;  // tapped first: NumLock, CapsLock
  std::vector<std::uint32_t> held;   // modifiers held down for the press
  std::uint32_t key;
  Action action;
  std::vector<std::string> queued;
};

class KeyPress : public ::testing::TestWithParam<KeyCase> {};

// Replays a row: the locks are tapped, the modifiers are pressed and stay down, then the key goes
// down and up. The queue is emptied only at the end, so the one comparison also proves that locks,
// held modifiers and the release queued nothing of their own.
TEST_P(KeyPress, QueuesTheKeyStringOrAsksForTheWindowsAction) {
  const KeyCase& c = GetParam();
  Compositor compositor(c.layout);
  ASSERT_TRUE(compositor.compiled()) << "the keyboard data has no layout " << c.layout;
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  ASSERT_TRUE(compositor.send_keymap(keyboard));
  // A lock is pressed and released, as its effect outlasts the key; the held modifiers below get
  // no release, so they are still in force for the key under test.
  for (std::uint32_t lock : c.locks) compositor.tap(keyboard, lock);
  for (std::uint32_t modifier : c.held) {
    EXPECT_EQ(compositor.press(keyboard, modifier), Action::none);
  }
  EXPECT_EQ(compositor.press(keyboard, c.key), c.action);
  EXPECT_EQ(compositor.release(keyboard, c.key), Action::none);
  EXPECT_EQ(keys.take_all(), c.queued);
}

const std::vector<std::string> nothing;
std::vector<std::string> queued(const std::string& key) {
  return {key};
}
// An empty list of keys, for rows without locks or held modifiers; it is not Action::none, which
// the table writes as queues.
const std::vector<std::uint32_t> none;
const std::vector<std::uint32_t> num_lock{KEY_NUMLOCK};
const std::vector<std::uint32_t> shift{KEY_LEFTSHIFT};
const std::vector<std::uint32_t> ctrl{KEY_LEFTCTRL};
const std::vector<std::uint32_t> alt{KEY_LEFTALT};
const std::vector<std::uint32_t> alt_gr{KEY_RIGHTALT};
constexpr Action toggle = Action::toggle_fullscreen;
// Means only that the window has nothing to do. Keys that queue a string and keys that give
// nothing at all share it, and the row's last column tells them apart.
constexpr Action queues = Action::none;

// Key names are positions on a US keyboard, so KEY_Y types "z" in the German layout. Strings are
// single Latin-1 bytes: the umlaut is \xf6, while the euro sign, U+20AC, does not fit in a byte
// and queues nothing. The letters given to scan_code_key equal the evdev codes of the keypad keys:
// 'H' is 72, as is KEY_KP8, and the grey Up key gives the same. Function keys count on from F1 at
// 59, so F5 is 63 and F10 is 68; F11 toggles and F12 gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPress,
    ::testing::Values(
        KeyCase{"Enter", "us", none, none, KEY_ENTER, queues, queued(enter_key)},
        KeyCase{"KeypadEnter", "us", none, none, KEY_KPENTER, queues, queued(enter_key)},
        KeyCase{"CtrlEnter", "us", none, ctrl, KEY_ENTER, queues, queued(enter_key)},
        KeyCase{"AltEnter", "us", none, alt, KEY_ENTER, toggle, nothing},
        KeyCase{"AltKeypadEnter", "us", none, alt, KEY_KPENTER, toggle, nothing},
        KeyCase{"F11", "us", none, none, KEY_F11, toggle, nothing},
        KeyCase{"Escape", "us", none, none, KEY_ESC, queues, queued(escape_key)},
        KeyCase{"Backspace", "us", none, none, KEY_BACKSPACE, queues, queued(key_char(8))},
        KeyCase{"Tab", "us", none, none, KEY_TAB, queues, queued(key_char(9))},
        KeyCase{"ShiftTab", "us", none, shift, KEY_TAB, queues, queued(key_char(9))},
        KeyCase{"CtrlC", "us", none, ctrl, KEY_C, queues, nothing},
        KeyCase{"CtrlShiftC", "us", none, {KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_C, queues, nothing},
        KeyCase{"CtrlPause", "us", none, ctrl, KEY_PAUSE, queues, nothing},
        KeyCase{"CtrlA", "us", none, ctrl, KEY_A, queues, nothing},
        KeyCase{"Left", "us", none, none, KEY_LEFT, queues, queued(left_arrow_key)},
        KeyCase{"Right", "us", none, none, KEY_RIGHT, queues, queued(right_arrow_key)},
        KeyCase{"ShiftCtrlLeft",
                "us",
                none,
                {KEY_LEFTSHIFT, KEY_LEFTCTRL},
                KEY_LEFT,
                queues,
                queued(left_arrow_key)},
        KeyCase{"Up", "us", none, none, KEY_UP, queues, queued(scan_code_key('H'))},
        KeyCase{"Down", "us", none, none, KEY_DOWN, queues, queued(scan_code_key('P'))},
        KeyCase{"Home", "us", none, none, KEY_HOME, queues, queued(scan_code_key('G'))},
        KeyCase{"End", "us", none, none, KEY_END, queues, queued(scan_code_key('O'))},
        KeyCase{"PageUp", "us", none, none, KEY_PAGEUP, queues, queued(scan_code_key('I'))},
        KeyCase{"PageDown", "us", none, none, KEY_PAGEDOWN, queues, queued(scan_code_key('Q'))},
        KeyCase{"Insert", "us", none, none, KEY_INSERT, queues, queued(scan_code_key('R'))},
        KeyCase{"Delete", "us", none, none, KEY_DELETE, queues, queued(scan_code_key('S'))},
        KeyCase{"GreyHomeWithNumLock", "us", num_lock, none, KEY_HOME, queues,
                queued(scan_code_key('G'))},
        KeyCase{"Keypad4", "us", none, none, KEY_KP4, queues, queued(left_arrow_key)},
        KeyCase{"Keypad6", "us", none, none, KEY_KP6, queues, queued(right_arrow_key)},
        KeyCase{"Keypad8", "us", none, none, KEY_KP8, queues, queued(scan_code_key('H'))},
        KeyCase{"Keypad2", "us", none, none, KEY_KP2, queues, queued(scan_code_key('P'))},
        KeyCase{"Keypad7", "us", none, none, KEY_KP7, queues, queued(scan_code_key('G'))},
        KeyCase{"Keypad1", "us", none, none, KEY_KP1, queues, queued(scan_code_key('O'))},
        KeyCase{"Keypad9", "us", none, none, KEY_KP9, queues, queued(scan_code_key('I'))},
        KeyCase{"Keypad3", "us", none, none, KEY_KP3, queues, queued(scan_code_key('Q'))},
        KeyCase{"Keypad0", "us", none, none, KEY_KP0, queues, queued(scan_code_key('R'))},
        KeyCase{"KeypadDot", "us", none, none, KEY_KPDOT, queues, queued(scan_code_key('S'))},
        KeyCase{"Keypad5", "us", none, none, KEY_KP5, queues, nothing},
        KeyCase{"Keypad4WithNumLock", "us", num_lock, none, KEY_KP4, queues, queued("4")},
        KeyCase{"Keypad6WithNumLock", "us", num_lock, none, KEY_KP6, queues, queued("6")},
        KeyCase{"Keypad0WithNumLock", "us", num_lock, none, KEY_KP0, queues, queued("0")},
        KeyCase{"Keypad5WithNumLock", "us", num_lock, none, KEY_KP5, queues, queued("5")},
        KeyCase{"KeypadDotWithNumLock", "us", num_lock, none, KEY_KPDOT, queues, queued(".")},
        KeyCase{"KeypadPlus", "us", none, none, KEY_KPPLUS, queues, queued("+")},
        KeyCase{"F1", "us", none, none, KEY_F1, queues, queued(scan_code_key(59))},
        KeyCase{"F5", "us", none, none, KEY_F5, queues, queued(scan_code_key(63))},
        KeyCase{"F10", "us", none, none, KEY_F10, queues, queued(scan_code_key(68))},
        KeyCase{"F12", "us", none, none, KEY_F12, queues, nothing},
        KeyCase{"Letter", "us", none, none, KEY_K, queues, queued("k")},
        KeyCase{"ShiftLetter", "us", none, shift, KEY_K, queues, queued("K")},
        KeyCase{"CapsLockLetter", "us", {KEY_CAPSLOCK}, none, KEY_K, queues, queued("K")},
        KeyCase{"AltLetter", "us", none, alt, KEY_K, queues, queued("k")},
        KeyCase{"Digit", "us", none, none, KEY_1, queues, queued("1")},
        KeyCase{"ShiftDigit", "us", none, shift, KEY_1, queues, queued("!")},
        KeyCase{"Space", "us", none, none, KEY_SPACE, queues, queued(" ")},
        KeyCase{"Tilde", "us", none, shift, KEY_GRAVE, queues, queued("~")},
        KeyCase{"Shift", "us", none, none, KEY_LEFTSHIFT, queues, nothing},
        KeyCase{"Ctrl", "us", none, none, KEY_RIGHTCTRL, queues, nothing},
        KeyCase{"Alt", "us", none, none, KEY_LEFTALT, queues, nothing},
        KeyCase{"CapsLock", "us", none, none, KEY_CAPSLOCK, queues, nothing},
        KeyCase{"NumLock", "us", none, none, KEY_NUMLOCK, queues, nothing},
        KeyCase{"GermanZ", "de", none, none, KEY_Y, queues, queued("z")},
        KeyCase{"GermanY", "de", none, none, KEY_Z, queues, queued("y")},
        KeyCase{"GermanAltGrAt", "de", none, alt_gr, KEY_Q, queues, queued("@")},
        KeyCase{"GermanUmlaut", "de", none, none, KEY_SEMICOLON, queues, queued("\xf6")},
        KeyCase{"GermanShiftUmlaut", "de", none, shift, KEY_SEMICOLON, queues, queued("\xd6")},
        KeyCase{"GermanSharpS", "de", none, none, KEY_MINUS, queues, queued("\xdf")},
        KeyCase{"GermanEuroIsPastLatin1", "de", none, alt_gr, KEY_E, queues, nothing},
        KeyCase{"GermanAltGrEnterStillEnter", "de", none, alt_gr, KEY_ENTER, queues,
                queued(enter_key)},
        KeyCase{"GermanKeypadDecimalComma", "de", num_lock, none, KEY_KPDOT, queues, queued(",")},
        KeyCase{"FrenchA", "fr", none, none, KEY_Q, queues, queued("a")},
        KeyCase{"FrenchEAcute", "fr", none, none, KEY_2, queues, queued("\xe9")},
        KeyCase{"FrenchShiftDigit", "fr", none, shift, KEY_2, queues, queued("2")},
        KeyCase{"FrenchDeadCircumflex", "fr", none, none, KEY_LEFTBRACE, queues, nothing},
        KeyCase{"FrenchCtrlC", "fr", none, ctrl, KEY_C, queues, nothing},
        KeyCase{"FrenchLeft", "fr", none, none, KEY_LEFT, queues, queued(left_arrow_key)}),
    [](const auto& row) { return std::string(row.param.name); });

// A keyboard fed the "us" keymap, on a clock of the test's own.
class Held : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests of this fixture need
  // not check the keymap again.
  void SetUp() override {
    ASSERT_TRUE(compositor_.compiled());
    ASSERT_TRUE(compositor_.send_keymap(keyboard_));
  }

  Action press(std::uint32_t key, std::chrono::milliseconds at) {
    return compositor_.press(keyboard_, key, start_ + at);
  }
  void release(std::uint32_t key, std::chrono::milliseconds at) {
    compositor_.release(keyboard_, key, start_ + at);
  }
  // The keys the repeats queued by `at`, with one call: the keys waiting
  // before are taken first.
  std::vector<std::string> repeats_by(std::chrono::milliseconds at) {
    keys_.take_all();
    keyboard_.repeat_until(start_ + at);
    return keys_.take_all();
  }
  // Turns an offset from start_ into the absolute time that next_repeat answers with.
  Clock::time_point at(std::chrono::milliseconds offset) const { return start_ + offset; }

  // Well away from the clock's epoch, so a time here cannot be mistaken for the default time point
  // that untimed presses carry.
  const Clock::time_point start_ = Clock::time_point{} + 1000h;
  Compositor compositor_{"us"};
  // Declared before the keyboard, which queues into it: the queue is built first and destroyed
  // last.
  KeyQueue keys_;
  WaylandKeyboard keyboard_{keys_};
};

// The rate is in repeats a second and the delay in milliseconds, as in wl_keyboard.repeat_info.
// The three due times count from the press.
struct Timing {
  std::int32_t rate, delay;
  std::chrono::milliseconds first, second, third;
};

class Repeat : public ::testing::TestWithParam<Timing> {};

// The press itself queues the string once, and that is taken before the repeats are looked at. For
// the three due times in turn, next_repeat must name the time, a call 1 ms early must queue
// nothing, and a call on the dot must queue exactly one string and move the schedule on.
TEST_P(Repeat, FirstAfterTheDelayThenAtTheRate) {
  const Timing& t = GetParam();
  Compositor compositor("us");
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  ASSERT_TRUE(compositor.send_keymap(keyboard));
  keyboard.repeat_info(t.rate, t.delay);
  const Clock::time_point start = Clock::time_point{} + 1000h;
  compositor.press(keyboard, KEY_RIGHT, start);
  EXPECT_EQ(keys.take_all(), queued(right_arrow_key));

  for (std::chrono::milliseconds due : {t.first, t.second, t.third}) {
    EXPECT_EQ(keyboard.next_repeat(), start + due);
    keyboard.repeat_until(start + due - 1ms);
    EXPECT_EQ(keys.take_all(), nothing) << "early, before " << due.count() << " ms";
    keyboard.repeat_until(start + due);
    EXPECT_EQ(keys.take_all(), queued(right_arrow_key)) << "at " << due.count() << " ms";
  }
}

// The interval is 1000 / rate: 25 a second gives 40 ms, so 600, 640, 680. A delay of 0 makes the
// first repeat due at the press itself. At 1000 a second the early check for 101 ms falls on 100
// ms, whose repeat is already spent, so nothing may come twice for one due time.
INSTANTIATE_TEST_SUITE_P(Timings, Repeat,
                         ::testing::Values(Timing{25, 600, 600ms, 640ms, 680ms},
                                           Timing{40, 250, 250ms, 275ms, 300ms},
                                           Timing{2, 0, 0ms, 500ms, 1000ms},
                                           Timing{1000, 100, 100ms, 101ms, 102ms}));

// Shift is up again at 20 ms, long before the repeat at 10 + 600 = 610 ms, yet the repeat is still
// "K": the string is fixed at the press and not worked out anew from the modifiers of the moment.
TEST_F(Held, RepeatsTheKeyStringOfItsPress) {
  keyboard_.repeat_info(25, 600);
  press(KEY_LEFTSHIFT, 0ms);
  press(KEY_K, 10ms);
  release(KEY_LEFTSHIFT, 20ms);
  EXPECT_EQ(repeats_by(610ms), queued("K"));
}

// A, pressed at 0, is due at 600, and Shift at 300 leaves that alone. B at 400 starts its own
// delay, 400 + 600 = 1000. Releasing A then must not stop B's repeat, and the string is a capital
// because Shift is still down.
TEST_F(Held, AnotherKeyTakesTheRepeatOverAndAModifierDoesNot) {
  keyboard_.repeat_info(25, 600);
  press(KEY_A, 0ms);
  press(KEY_LEFTSHIFT, 300ms);
  EXPECT_EQ(keyboard_.next_repeat(), at(600ms));
  press(KEY_B, 400ms);
  EXPECT_EQ(keyboard_.next_repeat(), at(1000ms));
  release(KEY_A, 500ms);  // no longer the held key
  EXPECT_EQ(repeats_by(999ms), nothing);
  EXPECT_EQ(repeats_by(1000ms), queued("B"));
}

TEST_F(Held, AKeyWithoutAKeyStringTakesTheRepeatOverAndRepeatsNothing) {
  press(KEY_A, 0ms);
  press(KEY_F12, 100ms);
  // Clock::time_point::max() is the answer for no repeat due, so a caller can take the earliest of
  // several deadlines without a special case.
  EXPECT_EQ(keyboard_.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(repeats_by(60'000ms), nothing);
}

// No repeat_until runs between the press at 0 and the release at 700 ms, so the repeat that fell
// due at 600 is dropped with the release and not made up later. leave() ends a repeat without any
// release of the key, and a rate of 0 switches repeating off whatever the delay.
TEST_F(Held, ReleaseLeaveAndRateZeroStopTheRepeat) {
  keyboard_.repeat_info(25, 600);
  press(KEY_A, 0ms);
  release(KEY_A, 700ms);
  EXPECT_EQ(keyboard_.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(repeats_by(60'000ms), nothing);

  press(KEY_A, 70'000ms);
  keyboard_.leave();
  EXPECT_EQ(keyboard_.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(repeats_by(80'000ms), nothing);

  keyboard_.repeat_info(0, 600);
  press(KEY_A, 90'000ms);
  EXPECT_EQ(keyboard_.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(repeats_by(100'000ms), nothing);
}

// Due at 600 ms but first asked at 10,000, the keyboard queues one string and not the 236 that the
// schedule would have reached by then. The next one is due 40 ms after the late call, not at 640.
TEST_F(Held, ALongBlockGivesOneRepeatAndTheScheduleStartsAgainFromThere) {
  keyboard_.repeat_info(25, 600);
  press(KEY_RIGHT, 0ms);
  EXPECT_EQ(repeats_by(10'000ms), queued(right_arrow_key));
  EXPECT_EQ(keyboard_.next_repeat(), at(10'040ms));
  EXPECT_EQ(repeats_by(10'039ms), nothing);
  EXPECT_EQ(repeats_by(10'040ms), queued(right_arrow_key));
  EXPECT_EQ(keyboard_.next_repeat(), at(10'080ms));
}

// Being 15 ms late is less than one 40 ms interval, so the next repeat stays on the grid at 640
// and does not slip to 655. Together with the long block above, this marks out when the schedule
// is kept and when it starts afresh.
TEST_F(Held, ASlightlyLateCallKeepsTheRate) {
  keyboard_.repeat_info(25, 600);
  press(KEY_RIGHT, 0ms);
  EXPECT_EQ(repeats_by(615ms), queued(right_arrow_key));
  EXPECT_EQ(keyboard_.next_repeat(), at(640ms));
}

// A repeated toggle would flip the window back and forth while the key is held. Both ways to
// toggle are tried, F11 alone and Enter with Alt down.
TEST_F(Held, AHeldToggleTogglesOnceAndQueuesNothing) {
  keyboard_.repeat_info(25, 600);
  EXPECT_EQ(press(KEY_F11, 0ms), Action::toggle_fullscreen);
  EXPECT_EQ(keyboard_.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(repeats_by(60'000ms), nothing);
  press(KEY_LEFTALT, 61'000ms);
  EXPECT_EQ(press(KEY_ENTER, 62'000ms), Action::toggle_fullscreen);
  EXPECT_EQ(repeats_by(120'000ms), nothing);
}

TEST_F(Held, NothingRepeatsBeforeAKeyIsPressed) {
  EXPECT_EQ(keyboard_.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(repeats_by(60'000ms), nothing);
}

// Modifiers may arrive before a keymap and must do no harm. Even F11 toggles nothing here, since
// without a keymap a key code has no meaning.
TEST(WaylandKeymap, KeysBeforeAnyKeymapGiveNothing) {
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  keyboard.modifiers(1, 0, 0, 0);
  EXPECT_EQ(keyboard.key(KEY_ENTER, true, {}), Action::none);
  EXPECT_EQ(keyboard.key(KEY_F11, true, {}), Action::none);
  EXPECT_EQ(keyboard.next_repeat(), Clock::time_point::max());
  EXPECT_EQ(keys.take_all(), nothing);
}

TEST(WaylandKeymap, ATextWithoutItsNulServesAsWell) {
  Compositor compositor("us");
  ASSERT_TRUE(compositor.compiled());
  const std::string text = compositor.keymap_text();
  // Size and content both stop short of the NUL, so the keyboard has to go by the size it is told
  // and not look for a terminator.
  const UniqueFd file = memory_file(text.data(), text.size());
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  ASSERT_TRUE(keyboard.take_keymap(file.get(), static_cast<std::uint32_t>(text.size())));
  keyboard.key(KEY_ESC, true, {});
  EXPECT_EQ(keys.take_all(), queued(escape_key));
}

// "us,de" makes US group 0 and German group 1. The same key is sent twice, and only the group in
// the modifiers event between the two changes, so "y" becomes "z".
TEST(WaylandKeymap, TheLayoutOfTheModifiersGroupIsTheOneThatTypes) {
  Compositor compositor("us,de");
  ASSERT_TRUE(compositor.compiled());
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  ASSERT_TRUE(compositor.send_keymap(keyboard));
  keyboard.key(KEY_Y, true, {});
  keyboard.modifiers(0, 0, 0, 1);
  keyboard.key(KEY_Y, true, {});
  EXPECT_EQ(keys.take_all(), (std::vector<std::string>{"y", "z"}));
}

// What a broken keymap event can hand over.
struct BrokenKeymap {
  const char* name;
  enum class Source { closed, pipe, garbage, shorter_than_said, empty } source;
};

class UnusableKeymap : public ::testing::TestWithParam<BrokenKeymap> {};

// A good "us" keymap goes in first. Whatever the broken event holds, take_keymap must return
// false, and the Escape at the end must still be read through the first keymap.
TEST_P(UnusableKeymap, IsRefusedAndTheKeymapBeforeStaysInUse) {
  Compositor compositor("us");
  ASSERT_TRUE(compositor.compiled());
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  ASSERT_TRUE(compositor.send_keymap(keyboard));

  const std::string garbage = "xkb_keymap { this is no keymap";
  using Source = BrokenKeymap::Source;
  switch (GetParam().source) {
    case Source::closed: {
      // The temporary UniqueFd closes at the end of this statement, leaving only its number.
      // Nothing may open a descriptor before the call below, or the number would be in use again.
      const int fd = UniqueFd(memfd_create("closed", MFD_CLOEXEC)).get();  // closed at once
      EXPECT_FALSE(keyboard.take_keymap(fd, 4096));
      EXPECT_FALSE(keyboard.take_keymap(-1, 4096));
      break;
    }
    case Source::pipe: {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      // Both ends are owned before the first ASSERT that could leave the test early. The write end
      // stays open, so a reader asking for more than the waiting bytes would block rather than see
      // the end of the pipe.
      const UniqueFd read_end(ends[0]), write_end(ends[1]);
      ASSERT_EQ(write(write_end.get(), garbage.data(), garbage.size()),
                static_cast<ssize_t>(garbage.size()));
      EXPECT_FALSE(
          keyboard.take_keymap(read_end.get(), static_cast<std::uint32_t>(garbage.size())));
      break;
    }
    // The descriptor, the size and the NUL are all right here; only the text fails to parse.
    case Source::garbage: {
      const UniqueFd file = memory_file(garbage.c_str(), garbage.size() + 1);
      EXPECT_FALSE(
          keyboard.take_keymap(file.get(), static_cast<std::uint32_t>(garbage.size() + 1)));
      break;
    }
    case Source::shorter_than_said: {
      // A whole page without a NUL: reading the mapping on past the file's
      // end would fault.
      const std::string page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 'x');
      const UniqueFd file = memory_file(page.data(), page.size());
      // With 4096-byte pages, the file holds 4096 bytes and 8192 are claimed.
      EXPECT_FALSE(keyboard.take_keymap(file.get(), static_cast<std::uint32_t>(2 * page.size())));
      break;
    }
    // A length of 0 cannot be mapped, as mmap refuses it.
    case Source::empty: {
      const UniqueFd file = memory_file("", 0);
      EXPECT_FALSE(keyboard.take_keymap(file.get(), 0));
      break;
    }
  }
  keyboard.key(KEY_ESC, true, {});
  EXPECT_EQ(keys.take_all(), queued(escape_key));
}

INSTANTIATE_TEST_SUITE_P(
    Broken, UnusableKeymap,
    ::testing::Values(BrokenKeymap{"ClosedDescriptor", BrokenKeymap::Source::closed},
                      BrokenKeymap{"Pipe", BrokenKeymap::Source::pipe},
                      BrokenKeymap{"NotAKeymap", BrokenKeymap::Source::garbage},
                      BrokenKeymap{"FileShorterThanSaid", BrokenKeymap::Source::shorter_than_said},
                      BrokenKeymap{"Empty", BrokenKeymap::Source::empty}),
    [](const auto& row) { return std::string(row.param.name); });

// A keymap whose C key has a level for Control, so that xkbcommon's text of
// Ctrl+C is "c" rather than the control code.
constexpr char control_takes_a_level[] = R"(xkb_keymap {
  xkb_keycodes { <LCTL> = 37; <AB03> = 54; };
  xkb_types {
    type "ONE_LEVEL" { modifiers = none; level_name[Level1] = "Any"; };
    type "CONTROL_TAKES_A_LEVEL" {
      modifiers = Control; map[Control] = Level2;
      level_name[Level1] = "Base"; level_name[Level2] = "Control";
    };
  };
  xkb_compat { interpret Control_L { action = SetMods(modifiers = Control); }; };
  xkb_symbols {
    key <LCTL> { [ Control_L ] };
    key <AB03> { type = "CONTROL_TAKES_A_LEVEL", [ c, c ] };
    modifier_map Control { <LCTL> };
  };
};)";

// The plain C comes first, to show that this small keymap does type "c". With Control down the
// same key must add nothing, so exactly one string is left in the queue. The keymap's codes 54 and
// 37 are KEY_C and KEY_LEFTCTRL plus 8.
TEST(WaylandKeymap, CtrlCIsNoKeyEvenWhereTheKeymapGivesItACharacter) {
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  // sizeof works because the text is an array and not a pointer, and it counts the closing NUL.
  const UniqueFd file = memory_file(control_takes_a_level, sizeof control_takes_a_level);
  ASSERT_TRUE(keyboard.take_keymap(file.get(), sizeof control_takes_a_level));
  keyboard.key(KEY_C, true, {});
  keyboard.key(KEY_C, false, {});
  keyboard.modifiers(1u << 2, 0, 0, 0);  // Control is the third real modifier
  keyboard.key(KEY_C, true, {});
  EXPECT_EQ(keys.take_all(), queued("c"));
}

// The other side of the refusal tests above: with no earlier keymap to fall back on, a refused one
// leaves the keyboard as it was before any keymap.
TEST(WaylandKeymap, ABrokenFirstKeymapLeavesTheKeysGivingNothing) {
  KeyQueue keys;
  WaylandKeyboard keyboard(keys);
  const std::string garbage = "xkb_keymap {";
  const UniqueFd file = memory_file(garbage.c_str(), garbage.size() + 1);
  EXPECT_FALSE(keyboard.take_keymap(file.get(), static_cast<std::uint32_t>(garbage.size() + 1)));
  EXPECT_EQ(keyboard.key(KEY_ESC, true, {}), Action::none);
  EXPECT_EQ(keys.take_all(), nothing);
}

}  // namespace
}  // namespace ringsweep
