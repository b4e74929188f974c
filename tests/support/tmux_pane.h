#pragma once

// A real terminal for tests: a tmux server of the test's own, with one pane
// running a plain shell without a display, driven with send-keys and read with
// capture-pane.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "services/palette.h"

namespace ringsweep::testing {

// One cell of the pane as capture-pane shows it.
struct PaneCell {
  char32_t character = U' ';
  bool coloured = false;  // a 24-bit foreground colour is set
  Rgb foreground{};
  bool backed = false;  // a 24-bit background colour is set
  Rgb background{};
  int foreground16 = -1, background16 = -1;  // ANSI colours 0 to 15 (8 to 15 bright), or -1
  // Anything other than the terminal's default style: a colour of either
  // kind, bold, underline, reverse and the like.
  bool foreground_set = false, background_set = false, attribute_set = false;
  bool styled() const { return foreground_set || background_set || attribute_set; }
};

class TmuxPane {
 public:
  TmuxPane(int columns, int rows);
  ~TmuxPane();

  // Types `line` into the shell and presses Enter.
  void type_line(const std::string& line);
  // From now on, every byte the pane's programs write is added to `path`.
  void record_output(const std::string& path);
  // Presses keys by their tmux names ("Escape", "Enter", "Left").
  void press(const std::string& keys);
  void resize(int columns, int rows);
  // Sets a window option, such as "alternate-screen off".
  void set_window_option(const std::string& option);

  std::string format(const std::string& variables);  // tmux display -p
  bool alternate_screen() { return format("#{alternate_on}") == "1"; }
  bool cursor_shown() { return format("#{cursor_flag}") == "1"; }
  std::string text();                          // the visible screen, plain
  std::vector<std::vector<PaneCell>> cells();  // the visible screen, with colours

  // Waits until `ready` holds, checking every 20 ms; false when `limit` passed.
  template <typename Ready>
  bool wait_for(Ready ready, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return true;
      pause(std::chrono::milliseconds(20));
    }
    return ready();
  }

  // The process `name` started from the pane, or -1.
  pid_t child_named(const std::string& name);

 private:
  std::string tmux(const std::string& arguments);
  static void pause(std::chrono::milliseconds duration);
  std::string socket_;
};

}  // namespace ringsweep::testing
