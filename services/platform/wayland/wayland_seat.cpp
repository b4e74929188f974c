/*
 * Turns a seat's events into calls on the window's keyboard and gives the pointer its arrow over
 * the window. The keyboard and pointer proxies come and go with the capabilities the seat
 * announces, and their listeners carry this object as data. Key events pass straight to the
 * WaylandKeyboard, except that a full-screen request is kept as a flag until the window collects
 * it. Each entry of the pointer into the window's surface sets the cursor again, from a theme
 * loaded for the current scale.
 */
#include "services/platform/wayland/wayland_seat.h"

#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>

namespace ringsweep {

namespace {

// The cursor's size in the compositor's units, as desktops usually have it.
constexpr int cursor_size = 24;

void ignore_seat_name(void*, wl_seat*, const char*) {}
void ignore_keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void ignore_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void ignore_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void ignore_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
}
void ignore_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void ignore_frame(void*, wl_pointer*) {}
void ignore_axis_source(void*, wl_pointer*, std::uint32_t) {}
void ignore_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
// Also for the high-resolution steps, which a seat of version 5 never sends.
void ignore_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

}  // namespace

// Takes over `seat`, which the destructor destroys; the other objects are only borrowed. The
// listener holds this object's address, so it must not move while the seat exists.
WaylandSeat::WaylandSeat(wl_seat* seat, wl_compositor* compositor, wl_shm* shm, wl_surface* window,
                         WaylandKeyboard& keyboard)
    : seat_(seat), compositor_(compositor), shm_(shm), window_(window), keyboard_(keyboard) {
  static const wl_seat_listener listener = {&WaylandSeat::capabilities, ignore_seat_name};
  wl_seat_add_listener(seat_, &listener, this);
}

WaylandSeat::~WaylandSeat() {
  if (wl_keyboard_) wl_keyboard_destroy(wl_keyboard_);
  if (pointer_) wl_pointer_destroy(pointer_);
  // The cursor's surface goes before the theme, which owns the buffer attached to it.
  if (cursor_) wl_surface_destroy(cursor_);
  if (theme_) wl_cursor_theme_destroy(theme_);
  wl_seat_destroy(seat_);
}

// Reading the request clears it, so several presses between two calls count as one toggle.
bool WaylandSeat::take_fullscreen_toggle() {
  const bool asked = toggle_;
  toggle_ = false;
  return asked;
}

// The event carries the seat's whole current set, not a change, so each capability is compared
// with the proxy held: one is made only when missing and destroyed only when its capability has
// gone.
void WaylandSeat::capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<WaylandSeat*>(data);
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (keyboard && !self->wl_keyboard_) {
    static const wl_keyboard_listener listener = {
        &WaylandSeat::keymap, ignore_keyboard_enter,   &WaylandSeat::keyboard_left,
        &WaylandSeat::key,    &WaylandSeat::modifiers, &WaylandSeat::repeat_info};
    self->wl_keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->wl_keyboard_, &listener, self);
  } else if (!keyboard && self->wl_keyboard_) {
    wl_keyboard_destroy(self->wl_keyboard_);
    self->wl_keyboard_ = nullptr;
    // A destroyed keyboard sends no release, so a key held at this moment would otherwise go on
    // repeating.
    self->keyboard_.leave();
  }
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (pointer && !self->pointer_) {
    static const wl_pointer_listener listener = {&WaylandSeat::pointer_entered,
                                                 ignore_pointer_leave,
                                                 ignore_motion,
                                                 ignore_button,
                                                 ignore_axis,
                                                 ignore_frame,
                                                 ignore_axis_source,
                                                 ignore_axis_stop,
                                                 ignore_axis_discrete,
                                                 ignore_axis_discrete};
    self->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->pointer_, &listener, self);
  } else if (!pointer && self->pointer_) {
    wl_pointer_destroy(self->pointer_);
    self->pointer_ = nullptr;
  }
}

void WaylandSeat::keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                         std::uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    static_cast<WaylandSeat*>(data)->keyboard_.take_keymap(fd, size);
  }
  // The descriptor is this client's to close whatever the format and whether or not the keymap was
  // taken; otherwise each keymap event would leak one.
  close(fd);
}

void WaylandSeat::key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                      std::uint32_t state) {
  auto* self = static_cast<WaylandSeat*>(data);
  const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  // Uses the steady clock instead of the event's own timestamp, whose base is undefined, because
  // repeats are timed against that same clock.
  if (self->keyboard_.key(key, pressed, WaylandKeyboard::Clock::now()) ==
      WaylandKeyboard::Action::toggle_fullscreen) {
    // Only ever set here, so a later key event cannot lose a request that has not been collected.
    self->toggle_ = true;
  }
}

void WaylandSeat::modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                            std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  static_cast<WaylandSeat*>(data)->keyboard_.modifiers(depressed, latched, locked, group);
}

void WaylandSeat::repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  static_cast<WaylandSeat*>(data)->keyboard_.repeat_info(rate, delay);
}

void WaylandSeat::keyboard_left(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  static_cast<WaylandSeat*>(data)->keyboard_.leave();
}

// Over the window's own surface only: a decoration's surfaces are libdecor's.
void WaylandSeat::pointer_entered(void* data, wl_pointer*, std::uint32_t serial,
                                  wl_surface* surface, std::int32_t, std::int32_t) {
  auto* self = static_cast<WaylandSeat*>(data);
  // The protocol leaves the cursor's image undefined after an enter, so it is set every time, with
  // this enter's serial.
  if (surface == self->window_) self->show_cursor(serial);
}

void WaylandSeat::show_cursor(std::uint32_t serial) {
  // The theme is reloaded only when the scale differs from that of the last attempt. A failed load
  // counts as an attempt too, so it is not repeated at every enter.
  if (theme_scale_ != scale_) {
    if (theme_) wl_cursor_theme_destroy(theme_);
    // At scale 2 this asks for 48-pixel images, which the buffer scale below brings back to 24
    // units. A null name means the default theme.
    theme_ = wl_cursor_theme_load(nullptr, cursor_size * scale_, shm_);
    theme_scale_ = scale_;
  }
  if (!theme_) return;
  // Themes differ in what they call the arrow, so a second name is tried; with neither, the cursor
  // is left unset.
  wl_cursor* arrow = wl_cursor_theme_get_cursor(theme_, "left_ptr");
  if (!arrow) arrow = wl_cursor_theme_get_cursor(theme_, "default");
  if (!arrow || arrow->image_count == 0) return;
  // The first image alone is shown, so an animated cursor stands still.
  wl_cursor_image* image = arrow->images[0];
  // The buffer belongs to the theme and must not be destroyed here.
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  if (!cursor_) cursor_ = wl_compositor_create_surface(compositor_);
  // Setting a buffer scale on a surface below version 3 would be a protocol error, which ends the
  // connection.
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(cursor_)) >= 3) {
    wl_surface_set_buffer_scale(cursor_, scale_);
  }
  wl_surface_attach(cursor_, buffer, 0, 0);
  wl_surface_damage(cursor_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(cursor_);
  // The hotspot is in image pixels but the request takes surface units: 8 at scale 2 becomes 4.
  // The cast comes first to keep the division signed.
  wl_pointer_set_cursor(pointer_, serial, cursor_,
                        static_cast<std::int32_t>(image->hotspot_x) / scale_,
                        static_cast<std::int32_t>(image->hotspot_y) / scale_);
}

}  // namespace ringsweep
