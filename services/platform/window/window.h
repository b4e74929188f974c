#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <optional>

#include "services/platform.h"
#include "services/platform/common/frame_pacer.h"
#include "services/platform/common/text_screen.h"
#include "services/platform/common/window_picture.h"
#include "services/platform/keys/key_input.h"
#include "services/platform/keys/key_queue.h"

namespace ringsweep {

// The picture in a desktop window, kept in the 4:3 shape of the screens it
// was made for, with the window's key presses as the keyboard. The text
// screen stays the terminal the program was started from.
class WindowPlatform final : public Platform {
 public:
  // A window platform when SDL can open windows on a real X11 display here;
  // nothing otherwise, with SDL shut down again. (A Wayland compositor gets a
  // window back-end of its own.)
  static std::unique_ptr<WindowPlatform> try_create();
  ~WindowPlatform() override;

  void write_line(std::string_view text) override { text_.write_line(text); }
  void clear_text() override { text_.clear(); }
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  WindowPlatform();

  void handle(const SDL_Event& event);
  void take_pending_events();
  void wait_until(FramePacer::Clock::time_point deadline, WaitEnds ends = WaitEnds::at_deadline);
  void toggle_fullscreen();
  void close();
  [[noreturn]] void lost_the_display();
  [[noreturn]] void fail(const char* what);

  TextScreen text_;
  KeyInput standard_input_{KeyInput::Beside::window_keys};  // the keys, when redirected
  KeyQueue window_keys_;                                    // the keys otherwise
  FramePacer pacer_;

  SDL_Window* window_ = nullptr;
  std::optional<WindowPicture> picture_;  // once the window is open
  bool needs_paint_ = false;              // the window was exposed or resized
};

}  // namespace ringsweep
