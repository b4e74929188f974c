#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/platform/keys/key_queue.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace ringsweep {

// The Wayland window's keyboard: the compositor's keymap and modifier state,
// its key events turned into the program's key strings on the key queue, and
// the automatic repeat of a held key, which on Wayland is the client's own.
//
// Named keys are known by the keysym the keymap gives them in the current
// state, so a remapped key counts as what the keymap makes of it. Enter and
// Escape give their codes; the arrows, the editing keys and the keypad keys
// that act as them (NumLock off) give NUL and their PC scan code; F1 to F10
// their scan codes 59 to 68; any other key its character in the current
// layout, when that is printable and up to code 255. F11 and Alt+Enter are
// the window's own business; Ctrl+C and Ctrl+Pause (break) are nothing.
class WaylandKeyboard {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WaylandKeyboard(KeyQueue& keys);
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  // wl_keyboard.keymap in the xkb_v1 format (the caller checks the format
  // and closes `fd`): maps it read-only and private, and compiles it. False
  // when it cannot be mapped or compiled, and then the keymap taken before,
  // if any, stays in use.
  bool take_keymap(int fd, std::uint32_t size);

  // wl_keyboard.modifiers: the compositor's modifier and layout state.
  void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);

  // wl_keyboard.repeat_info: `rate` repeats a second after `delay`
  // milliseconds; a rate of 0 repeats nothing.
  void repeat_info(std::int32_t rate, std::int32_t delay);

  enum class Action { none, toggle_fullscreen };

  // wl_keyboard.key, `key` being the evdev code the compositor sends. A press
  // queues its key string, or asks for the window's own action; a press of a
  // key that repeats makes it the held key, whose repeats start `delay`
  // after `now`; its release ends them.
  Action key(std::uint32_t key, bool pressed, Clock::time_point now);

  // The window lost the keyboard's focus: no key is held any more.
  void leave();

  // When the held key repeats next: Clock::time_point::max() when nothing
  // repeats, so that the caller's wait sleeps for as long as it needs.
  Clock::time_point next_repeat() const;

  // Queues the held key's repeat when one is due by `now`: one at most, then
  // the next comes one repeat interval later, counted from the due time when
  // the call is on time and from `now` when the caller was held up for longer
  // than an interval, so that a window that did not wait for a while gets no
  // burst of repeats.
  void repeat_until(Clock::time_point now);

 private:
  struct ContextUnref {
    void operator()(xkb_context* context) const;
  };
  struct KeymapUnref {
    void operator()(xkb_keymap* keymap) const;
  };
  struct StateUnref {
    void operator()(xkb_state* state) const;
  };

  void stop_repeat();
  Clock::duration repeat_interval() const;

  KeyQueue& keys_;
  std::unique_ptr<xkb_context, ContextUnref> context_;
  std::unique_ptr<xkb_keymap, KeymapUnref> keymap_;
  std::unique_ptr<xkb_state, StateUnref> state_;

  // Until the compositor says otherwise: the usual desktop repeat.
  std::int32_t rate_ = 25;
  std::int32_t delay_ = 600;
  // The held key (an xkb keycode), if one that repeats is held, and what its
  // repeats queue: the key string of its press, none for a key that gives
  // none (a toggle, the break combination).
  std::optional<std::uint32_t> held_;
  std::optional<std::string> repeat_key_;
  Clock::time_point due_ = Clock::time_point::max();
};

}  // namespace ringsweep
