#include "services/platform/web.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "services/platform/web_keys.h"

// The page's side of the back-end, in web/page_library.js.
extern "C" {
void ringsweep_page_listen();
void ringsweep_page_write_text(const char* text, int length);
void ringsweep_page_clear_text();
void ringsweep_page_open_picture();
void ringsweep_page_paint(const std::uint8_t* pixels);
void ringsweep_page_wait_for_refresh();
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

KeyPoll WebPlatform::poll_key() {
  if (std::optional<std::string> key = keys_.take()) return {KeyPoll::Kind::key, std::move(*key)};
  return {};
}

void WebPlatform::pause_for(std::chrono::milliseconds duration) {
  emscripten_sleep(static_cast<unsigned>(duration.count()));
}

void WebPlatform::end_process(int status, std::string_view message) {
  listening = nullptr;
  ringsweep_page_end(status, message.data(), static_cast<int>(message.size()));
  emscripten_force_exit(status);
}

void WebPlatform::press(int key_number) {
  if (std::optional<std::string> key = web_key_string(key_number)) keys_.push(std::move(*key));
}

}  // namespace ringsweep

// Called by the page for every key press and touch button it passes on.
extern "C" EMSCRIPTEN_KEEPALIVE void ringsweep_key_pressed(int key_number) {
  if (ringsweep::listening) ringsweep::listening->press(key_number);
}
