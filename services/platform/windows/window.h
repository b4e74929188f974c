#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "services/platform.h"
#include "services/platform/common/frame_pacer.h"
#include "services/platform/common/picture_fit.h"
#include "services/platform/common/picture_scaler.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/windows/redirected_input.h"
#include "services/platform/windows/timer_resolution.h"

namespace ringsweep::windows {

// The picture in a window of its own, kept in the 4:3 shape of the screens
// it was made for and black around it, with the window's key presses as the
// keyboard (or the bytes of standard input, when that is redirected).
class WindowPlatform final : public Platform {
 public:
  WindowPlatform();
  ~WindowPlatform() override;
  WindowPlatform(const WindowPlatform&) = delete;
  WindowPlatform& operator=(const WindowPlatform&) = delete;

  void write_line(std::string_view text) override;
  void clear_text() override {}
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  using Clock = FramePacer::Clock;

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void key_pressed(WPARAM virtual_key, LPARAM flags, bool alt);
  // Handles every message that has arrived; the window closed ends the run.
  void take_pending_messages();
  // Sleeps on the window's messages until `deadline`, handling each as it
  // comes; a pause no longer once an Enter or an Escape pressed in the window
  // waits.
  void wait_until(Clock::time_point deadline, bool enter_or_escape_ends_it = false);
  // Fits the picture to the client area as it is now and draws it whole.
  void lay_out();
  void send(const RECT& area);
  void toggle_fullscreen();
  void close();
  [[noreturn]] void fail(const char* what);

  TimerResolution resolution_;
  std::optional<RedirectedInput> redirected_;  // the keys, when standard input is redirected
  KeyQueue window_keys_;                       // the keys otherwise
  FramePacer pacer_;

  HWND window_ = nullptr;
  HDC memory_ = nullptr;  // holds `bitmap_`, the client area's pixels
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ bitmap_before_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  Area fitted_{0, 0, 0, 0};
  PictureScaler scaler_;
  Page on_view_{};
  bool closing_ = false;
  bool fullscreen_ = false;
  WINDOWPLACEMENT windowed_{};
};

}  // namespace ringsweep::windows
