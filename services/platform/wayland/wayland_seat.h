#pragma once

#include <cstdint>

#include "services/platform/wayland/wayland_keyboard.h"

struct wl_compositor;
struct wl_cursor_theme;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;

namespace ringsweep {

// The compositor's input seat as the window uses it: its keyboard's events
// go to the window's keyboard, and over the window's surface its pointer
// shows the cursor theme's arrow.
class WaylandSeat {
 public:
  // Takes `seat`, just bound, with its events.
  WaylandSeat(wl_seat* seat, wl_compositor* compositor, wl_shm* shm, wl_surface* window,
              WaylandKeyboard& keyboard);
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;
  ~WaylandSeat();

  // The scale the cursor is drawn at from now on.
  void set_scale(int scale) { scale_ = scale; }
  // Whether a key asked for fullscreen to be toggled since the last call.
  bool take_fullscreen_toggle();

 private:
  static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size);
  static void key(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time,
                  std::uint32_t key, std::uint32_t state);
  static void modifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  static void repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay);
  static void keyboard_left(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*);
  static void pointer_entered(void* data, wl_pointer* pointer, std::uint32_t serial,
                              wl_surface* surface, std::int32_t, std::int32_t);
  void show_cursor(std::uint32_t serial);

  wl_seat* seat_;
  wl_compositor* compositor_;
  wl_shm* shm_;
  wl_surface* window_;
  WaylandKeyboard& keyboard_;
  wl_keyboard* wl_keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_surface* cursor_ = nullptr;
  wl_cursor_theme* theme_ = nullptr;
  int scale_ = 1, theme_scale_ = 0;
  bool toggle_ = false;
};

}  // namespace ringsweep
