#pragma once

#include <memory>
#include <optional>

#include "services/platform.h"
#include "services/platform/common/frame_pacer.h"
#include "services/platform/common/text_screen.h"
#include "services/platform/common/window_picture.h"
#include "services/platform/keys/key_input.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/wayland/wayland_globals.h"
#include "services/platform/wayland/wayland_keyboard.h"

struct wl_display;
struct wl_output;
struct wl_surface;

namespace ringsweep {

class WaylandFrame;
class WaylandPresenter;
class WaylandSeat;

// The picture in a window of the program's own on a Wayland compositor,
// kept in the 4:3 shape of the screens it was made for, with the window's
// key presses as the keyboard. The text screen stays the terminal the
// program was started from. Every wait sleeps on the compositor's
// connection, woken by its events and by the held key's next repeat.
class WaylandPlatform final : public Platform {
 public:
  // A window platform when the compositor that WAYLAND_DISPLAY names is
  // there and offers all a window needs (shared memory, a toplevel role, an
  // input seat); nothing otherwise.
  static std::unique_ptr<WaylandPlatform> try_create();
  ~WaylandPlatform() override;

  void write_line(std::string_view text) override { text_.write_line(text); }
  void clear_text() override { text_.clear(); }
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  WaylandPlatform(wl_display* display, std::unique_ptr<WaylandGlobals> globals);

  void dispatch(int timeout_ms);
  void take_events();
  void wait_until(FramePacer::Clock::time_point deadline, WaitEnds ends = WaitEnds::at_deadline);
  void refit();
  void close();
  [[noreturn]] void lost_the_display();
  [[noreturn]] void fail(const std::string& what);
  static void surface_entered(void* data, wl_surface*, wl_output* output);
  static void surface_left(void* data, wl_surface*, wl_output* output);

  TextScreen text_;
  KeyInput standard_input_{KeyInput::Beside::window_keys};  // the keys, when redirected
  KeyQueue window_keys_;                                    // the keys otherwise
  WaylandKeyboard keyboard_{window_keys_};
  FramePacer pacer_;

  wl_display* display_;
  std::unique_ptr<WaylandGlobals> globals_;
  wl_surface* surface_ = nullptr;
  std::unique_ptr<WaylandSeat> seat_;
  std::unique_ptr<WaylandFrame> frame_;
  WaylandPresenter* presenter_ = nullptr;  // the picture's
  std::optional<WindowPicture> picture_;   // once the window is configured
};

}  // namespace ringsweep
