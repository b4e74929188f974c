#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "services/key_look.h"
#include "services/page_store.h"

namespace ringsweep {

// What one look at the keyboard found.
struct KeyPoll {
  enum class Kind { none, key, end_of_input };
  Kind kind = Kind::none;
  std::string key;  // the key string when kind is key: one or two bytes
};

// The one seam between the services and whatever shows the picture and takes
// the keys: a headless run, a desktop window or a terminal. The program's own
// logic never sees which one it has.
class Platform {
 public:
  virtual ~Platform() = default;

  // The text screen: a line of text with its line end, and a blank screen.
  virtual void write_line(std::string_view text) = 0;
  virtual void clear_text() = 0;

  // Leaves the text screen for the 320 x 200 picture.
  virtual void open_display() = 0;
  // Puts page 0 on view; it stays there until the next call.
  virtual void show(const Page& page) = 0;

  // Takes the oldest waiting key that `look` acts on, never waiting for one:
  // a person's keys that a later look acts on keep waiting, the rest are
  // dropped. A redirected input gives its next byte, whatever the look.
  virtual KeyPoll poll_key(KeyLook look) = 0;
  // Lets real time pass without using the processor. A person's Enter or
  // Escape, waiting or pressed meanwhile, cuts it short, so that the look that
  // acts on it comes at once.
  virtual void pause_for(std::chrono::milliseconds duration) = 0;

  // Puts the display and the terminal back as they were at start, writes
  // `message` (if any) to standard error and ends the process with `status`.
  [[noreturn]] virtual void end_process(int status, std::string_view message) = 0;
};

}  // namespace ringsweep
