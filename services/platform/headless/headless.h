#pragma once

#include "services/platform.h"
#include "services/platform/common/frame_pacer.h"
#include "services/platform/common/text_screen.h"
#include "services/platform/keys/key_input.h"

namespace ringsweep {

// For runs where nothing can be shown: the picture goes nowhere, the text goes
// to standard output and the keys come from standard input, a byte at a time
// when it is redirected, decoded in raw mode when it is a terminal. Someone
// typing at that terminal gets the pace of the picture back ends: each page
// is held for a refresh, while which the replay's pace step takes the keys.
class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform();

  void write_line(std::string_view text) override { text_.write_line(text); }
  void clear_text() override { text_.clear(); }
  void open_display() override {}
  void show(const Page&) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  TextScreen text_;
  FramePacer pacer_;
  KeyInput keys_;
};

}  // namespace ringsweep
