#pragma once

#include <memory>
#include <optional>

#include "services/platform.h"
#include "services/platform/common/frame_pacer.h"
#include "services/platform/common/page_book.h"
#include "services/platform/common/text_screen.h"
#include "services/platform/keys/key_input.h"
#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/terminal_canvas.h"
#include "services/platform/terminal/page_in_flight.h"
#include "services/platform/terminal/picture_mode.h"
#include "services/platform/terminal/terminal_output.h"

namespace ringsweep {

// The picture in the terminal the program runs in, on its alternate screen:
// real pixels where the terminal shows them, else text cells its fonts and
// character set have; every page one write, and the terminal put back on
// every way out.
class TerminalPlatform final : public Platform {
 public:
  // A terminal platform when standard output is a terminal that can place
  // the cursor. For one that cannot, says so on standard error and gives none.
  static std::unique_ptr<TerminalPlatform> try_create();
  ~TerminalPlatform() override;

  void write_line(std::string_view text) override;
  void clear_text() override;
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  explicit TerminalPlatform(UniqueFd picture_fd);

  // Fits the picture to the terminal's size now and draws it anew; a sixel
  // terminal resized or continued since the start is asked again for its
  // largest image.
  void relayout(bool resized = true);
  void take_replies();
  void present_if_ready();
  void take_last_answer();
  void wait_until(FramePacer::Clock::time_point deadline, WaitEnds ends = WaitEnds::at_deadline);

  TextScreen text_{TextScreen::AlternateScreen::held_by_the_back_end};  // the session enters it
  TerminalOutput output_;
  KeyInput keys_;
  FramePacer pacer_;
  PictureMode mode_;

  bool open_ = false;
  std::unique_ptr<TerminalCanvas> canvas_;  // for the terminal's size now
  PageBook pages_;
  Page on_view_{};       // the page the program has put on view
  bool behind_ = false;  // on_view_ is not yet on the screen

  // A terminal that answered at start answers during the run too: each page
  // waits for the one before it to arrive, and a resized sixel terminal is
  // asked again for the largest image it shows.
  bool answers_ = false;
  PageInFlight in_flight_;
  unsigned sixel_sizes_seen_ = 0;
};

}  // namespace ringsweep
