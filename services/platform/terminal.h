#pragma once

#include <memory>
#include <optional>

#include "services/platform.h"
#include "services/platform/frame_pacer.h"
#include "services/platform/key_input.h"
#include "services/platform/terminal_output.h"
#include "services/platform/terminal_picture.h"
#include "services/platform/text_screen.h"

namespace ringsweep {

// The picture in the terminal the program runs in: braille dots in the
// palette's exact colours on the alternate screen, every page one write of
// only the cells that changed, and the terminal put back on every way out.
class TerminalPlatform final : public Platform {
 public:
  // A terminal platform when standard output is a terminal.
  static std::unique_ptr<TerminalPlatform> try_create();
  ~TerminalPlatform() override;

  void write_line(std::string_view text) override { text_.write_line(text); }
  void clear_text() override { text_.clear(); }
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key() override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  explicit TerminalPlatform(int picture_fd);

  void relayout();
  void present_if_ready();
  void wait_until(FramePacer::Clock::time_point deadline);

  TextScreen text_;
  TerminalOutput output_;
  KeyInput keys_;
  FramePacer pacer_;
  ColourDepth depth_;

  bool open_ = false;
  TerminalLayout layout_;
  CellGrid on_screen_;   // what the terminal shows once the queued bytes are written
  Page on_view_{};       // the page the program has put on view
  bool behind_ = false;  // on_view_ is not yet on the screen
};

// Whether the terminal takes 24-bit colour codes, as far as its own
// environment tells.
ColourDepth terminal_colour_depth();

}  // namespace ringsweep
