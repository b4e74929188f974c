#include "services/platform/wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "services/keyboard.h"

namespace ringsweep {

namespace {

// What a press means, worked out from the keymap's state at the press.
struct Press {
  bool toggles_fullscreen = false;
  std::optional<std::string> key;
};

// The arrows and editing keys, and the keypad keys that act as them while
// NumLock is off (the keymap gives those the editing keysyms): one row a key,
// with its PC scan code.
struct EditingKey {
  xkb_keysym_t key;
  xkb_keysym_t keypad;
  char scan_code;
};
constexpr EditingKey editing_keys[] = {
    {XKB_KEY_Left, XKB_KEY_KP_Left, 'K'},     {XKB_KEY_Right, XKB_KEY_KP_Right, 'M'},
    {XKB_KEY_Up, XKB_KEY_KP_Up, 'H'},         {XKB_KEY_Down, XKB_KEY_KP_Down, 'P'},
    {XKB_KEY_Home, XKB_KEY_KP_Home, 'G'},     {XKB_KEY_End, XKB_KEY_KP_End, 'O'},
    {XKB_KEY_Prior, XKB_KEY_KP_Prior, 'I'},   {XKB_KEY_Next, XKB_KEY_KP_Next, 'Q'},
    {XKB_KEY_Insert, XKB_KEY_KP_Insert, 'R'}, {XKB_KEY_Delete, XKB_KEY_KP_Delete, 'S'},
};

// Keys without a printable character that have a code of their own. Shift
// turns Tab into ISO_Left_Tab, which is still Tab.
struct ControlKey {
  xkb_keysym_t key;
  int code;
};
constexpr ControlKey control_keys[] = {
    {XKB_KEY_Escape, 27}, {XKB_KEY_BackSpace, 8}, {XKB_KEY_Tab, 9}, {XKB_KEY_ISO_Left_Tab, 9}};

bool active(xkb_state* state, const char* modifier) {
  return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// A character as a one-byte key string: printable ASCII and the printable
// half of Latin-1; control codes (Ctrl+letter among them) and anything past
// code 255 are no key.
std::optional<std::string> character_key(std::uint32_t code) {
  if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff))
    return key_char(static_cast<int>(code));
  return std::nullopt;
}

Press press_of(xkb_state* state, xkb_keycode_t code) {
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, code);
  const bool enter = sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter;
  if (sym == XKB_KEY_F11 || (enter && active(state, XKB_MOD_NAME_ALT))) return {true, {}};
  // The break combination: Ctrl+C here, even where the keymap gives Ctrl+C a
  // character of its own. (Ctrl+Pause gives Break, no key at all.)
  if (active(state, XKB_MOD_NAME_CTRL) && xkb_keysym_to_lower(sym) == XKB_KEY_c) return {};
  if (enter) return {false, enter_key};

  for (const EditingKey& row : editing_keys) {
    if (sym == row.key || sym == row.keypad) return {false, scan_code_key(row.scan_code)};
  }
  for (const ControlKey& row : control_keys) {
    if (sym == row.key) return {false, key_char(row.code)};
  }
  // F1 to F10 have the scan codes 59 to 68.
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F10)
    return {false, scan_code_key(static_cast<char>(59 + (sym - XKB_KEY_F1)))};
  // The character is xkbcommon's text of the key (with its control
  // transformation), as one code point: a key that gives several is none.
  return {false, character_key(xkb_state_key_get_utf32(state, code))};
}

// The program writes nothing but the screen: a keymap that does not compile
// is told by take_keymap's result, not on standard error.
void quiet(xkb_context*, xkb_log_level, const char*, va_list) {}

}  // namespace

void WaylandKeyboard::ContextUnref::operator()(xkb_context* context) const {
  xkb_context_unref(context);
}
void WaylandKeyboard::KeymapUnref::operator()(xkb_keymap* keymap) const {
  xkb_keymap_unref(keymap);
}
void WaylandKeyboard::StateUnref::operator()(xkb_state* state) const {
  xkb_state_unref(state);
}

// The compositor's keymap is complete: the context looks for no include
// files and takes no names from the environment.
WaylandKeyboard::WaylandKeyboard(KeyQueue& keys)
    : keys_(keys),
      context_(xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                              XKB_CONTEXT_NO_ENVIRONMENT_NAMES))) {
  if (context_) xkb_context_set_log_fn(context_.get(), quiet);
}

WaylandKeyboard::~WaylandKeyboard() = default;

bool WaylandKeyboard::take_keymap(int fd, std::uint32_t size) {
  // A mapping past the end of the file would fault when read, so the file
  // must hold all of `size`.
  struct stat file {};
  if (!context_ || size == 0 || fstat(fd, &file) != 0 ||
      (S_ISREG(file.st_mode) && file.st_size < static_cast<off_t>(size)))
    return false;
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  // The text ends at its NUL, or at `size` for a sender that leaves it out.
  const char* text = static_cast<const char*>(mapped);
  xkb_keymap* keymap =
      xkb_keymap_new_from_buffer(context_.get(), text, strnlen(text, size),
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(mapped, size);
  if (!keymap) return false;
  std::unique_ptr<xkb_keymap, KeymapUnref> compiled(keymap);
  std::unique_ptr<xkb_state, StateUnref> state(xkb_state_new(keymap));
  if (!state) return false;
  keymap_ = std::move(compiled);
  state_ = std::move(state);
  // A key held now was pressed under the old keymap.
  stop_repeat();
  return true;
}

void WaylandKeyboard::modifiers(std::uint32_t depressed, std::uint32_t latched,
                                std::uint32_t locked, std::uint32_t group) {
  if (state_) xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::repeat_info(std::int32_t rate, std::int32_t delay) {
  rate_ = std::max(rate, 0);
  delay_ = std::max(delay, 0);
}

WaylandKeyboard::Action WaylandKeyboard::key(std::uint32_t key, bool pressed,
                                             Clock::time_point now) {
  // xkb's keycodes are the evdev codes plus 8.
  const xkb_keycode_t code = key + 8;
  if (!pressed) {
    if (held_ == code) stop_repeat();
    return Action::none;
  }
  if (!state_) return Action::none;

  const Press press = press_of(state_.get(), code);
  // A key that repeats takes the repeat over from the one held before; a
  // modifier, which does not, leaves it going.
  if (xkb_keymap_key_repeats(keymap_.get(), code)) {
    held_ = code;
    repeat_key_ = press.key;
    due_ = now + std::chrono::milliseconds(delay_);
  }
  if (press.toggles_fullscreen) return Action::toggle_fullscreen;
  if (press.key) keys_.push(*press.key);
  return Action::none;
}

void WaylandKeyboard::leave() {
  stop_repeat();
}

WaylandKeyboard::Clock::time_point WaylandKeyboard::next_repeat() const {
  if (!repeat_key_ || rate_ == 0) return Clock::time_point::max();
  return due_;
}

void WaylandKeyboard::repeat_until(Clock::time_point now) {
  if (next_repeat() > now) return;
  keys_.push_repeat(*repeat_key_);
  const Clock::duration interval = repeat_interval();
  due_ += interval;
  if (due_ <= now) due_ = now + interval;
}

void WaylandKeyboard::stop_repeat() {
  held_.reset();
  repeat_key_.reset();
  due_ = Clock::time_point::max();
}

// One second over the rate, but never under a millisecond, so that an absurd
// rate cannot keep the caller's wait from sleeping.
WaylandKeyboard::Clock::duration WaylandKeyboard::repeat_interval() const {
  return std::max<Clock::duration>(std::chrono::nanoseconds(1'000'000'000 / rate_),
                                   std::chrono::milliseconds(1));
}

}  // namespace ringsweep
