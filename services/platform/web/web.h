#pragma once

#include "services/platform.h"
#include "services/platform/keys/key_queue.h"
#include "services/platform/web/web_picture.h"

namespace ringsweep {

// The picture on a 320 x 200 canvas of a web page, the keys from the page's
// key presses and touch buttons, the text screen a text area of the page.
// Waiting (for the next display refresh, through a pause) hands the browser
// back its thread until the wait is over, so the page stays responsive and a
// hidden tab costs nothing.
class WebPlatform final : public Platform {
 public:
  WebPlatform();
  ~WebPlatform() override;

  void write_line(std::string_view text) override;
  void clear_text() override;
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

  // A key number from the page (see web_keys.h), queued for the polls; a
  // repeat of a held key waits only while the same key does not. True when
  // the key ends the pause under way, which the page then wakes from.
  bool press(int key_number, bool repeat);

 private:
  KeyQueue keys_;
  bool pausing_ = false;
  CanvasPixels pixels_{};
  bool text_unseen_ = false;  // written since the last refresh was shown
};

}  // namespace ringsweep
