#include "services/platform/web/web.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "services/platform/web/web_keys.h"

// The page's side of the back-end, in web/page_library.js.
extern "C" {
void ringsweep_page_listen();
void ringsweep_page_write_text(const char* text, int length);
void ringsweep_page_clear_text();
void ringsweep_page_open_picture();
void ringsweep_page_paint(const std::uint8_t* pixels);
void ringsweep_page_wait_for_refresh();
void ringsweep_page_pause(int milliseconds);
void ringsweep_page_end(int status, const char* message, int length);
}

namespace ringsweep {

namespace {
WebPlatform* listening = nullptr;
}  // namespace

WebPlatform::WebPlatform() {
  listening = this;
  ringsweep_page_listen();
}

WebPlatform::~WebPlatform() {
  if (listening == this) listening = nullptr;
}

void WebPlatform::write_line(std::string_view text) {
  ringsweep_page_write_text(text.data(), static_cast<int>(text.size()));
  text_unseen_ = true;
}

// Text is cleared only once a refresh has shown it, as a text screen would
// have: the start-up line is written and cleared before the first refresh.
// The first wait resumes at the start of the refresh that shows the text,
// the second at the start of the one after it.
void WebPlatform::clear_text() {
  if (text_unseen_) {
    ringsweep_page_wait_for_refresh();
    ringsweep_page_wait_for_refresh();
    text_unseen_ = false;
  }
  ringsweep_page_clear_text();
}

void WebPlatform::open_display() {
  ringsweep_page_open_picture();
  show(Page{});
}

// The page goes onto the canvas at once and stays there until the browser has
// shown it for one refresh; a hidden tab gets no refreshes, so the run simply
// waits there.
void WebPlatform::show(const Page& page) {
  to_canvas_pixels(page, pixels_);
  ringsweep_page_paint(pixels_.data());
  ringsweep_page_wait_for_refresh();
  text_unseen_ = false;
}

KeyPoll WebPlatform::poll_key(KeyLook look) {
  if (std::optional<std::string> key = keys_.take(look)) {
    return {KeyPoll::Kind::key, std::move(*key)};
  }
  return {};
}

// One timer for the whole pause, which the page cuts short when an Enter or
// an Escape is pressed meanwhile (see press).
void WebPlatform::pause_for(std::chrono::milliseconds duration) {
  if (keys_.holds_enter_or_escape()) return;
  pausing_ = true;
  ringsweep_page_pause(static_cast<int>(duration.count()));
  pausing_ = false;
}

void WebPlatform::end_process(int status, std::string_view message) {
  listening = nullptr;
  ringsweep_page_end(status, message.data(), static_cast<int>(message.size()));
  emscripten_force_exit(status);
}

bool WebPlatform::press(int key_number, bool repeat) {
  std::optional<std::string> key = web_key_string(key_number);
  if (!key) return false;
  if (repeat) {
    keys_.push_repeat(std::move(*key));
  } else {
    keys_.push(std::move(*key));
  }
  return pausing_ && keys_.holds_enter_or_escape();
}

}  // namespace ringsweep

// Called by the page for every key press and touch button it passes on; a
// result of 1 asks the page to wake the program from its pause.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsweep_key_pressed(int key_number, int repeat) {
  return ringsweep::listening && ringsweep::listening->press(key_number, repeat != 0) ? 1 : 0;
}
