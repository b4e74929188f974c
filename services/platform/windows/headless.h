#pragma once

#include "services/platform.h"
#include "services/platform/windows/redirected_input.h"
#include "services/platform/windows/timer_resolution.h"

namespace ringsweep::windows {

// For runs whose standard input and output are both redirected: the picture
// goes nowhere, the text goes to standard output and every byte of standard
// input is a key.
class HeadlessPlatform final : public Platform {
 public:
  void write_line(std::string_view text) override;
  void clear_text() override {}
  void open_display() override {}
  void show(const Page&) override {}
  KeyPoll poll_key(KeyLook) override { return input_.poll(); }
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

 private:
  TimerResolution resolution_;
  RedirectedInput input_;
};

}  // namespace ringsweep::windows
