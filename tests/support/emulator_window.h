#pragma once

// A terminal emulator of the test's own on the test's own X server, running a
// shell script that blanks the screen, prints six lines, notes the terminal's size and settings
// in a folder of the test's own, starts the real program when the test says
// so, and notes the settings and exit status after it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_child.h"

namespace ringsweep::testing {

struct TerminalSize {
  int columns = 0, rows = 0, x_pixels = 0, y_pixels = 0;
  int sixel_width = 0, sixel_height = 0;  // the largest sixel image, when it says
};

class EmulatorWindow {
 public:
  // Starts `command` (the emulator and its options, to which the script's
  // "sh -c SCRIPT" is appended) on `display_name` with a clean environment:
  // a home of its own, a UTF-8 locale, fonts drawn without smoothing so that
  // every lit pixel has its exact colour.
  EmulatorWindow(const std::vector<std::string>& command, const std::string& display_name,
                 const std::string& binary, const std::string& probe);
  ~EmulatorWindow();

  // The terminal's size as the shell in it saw it, once the shell is ready.
  std::optional<TerminalSize> wait_until_ready(std::chrono::milliseconds limit);
  // Lets the script start the program.
  void start_program();
  // The program's exit status as the shell saw it, once it has ended.
  std::optional<std::string> wait_for_status(std::chrono::milliseconds limit);
  // The terminal settings (stty -g) before the program started and after it ended.
  std::string settings_before() const { return read("before"); }
  std::string settings_after() const { return read("after"); }
  // The program while it runs (a child of the script's shell), or -1.
  pid_t program() const;
  // Whether the emulator has exited, and what it said on standard error.
  bool emulator_gone();
  std::string emulator_errors() const { return read("errors"); }

 private:
  std::string read(const std::string& name) const;
  std::string folder_;
  ScopedChild emulator_;
};

}  // namespace ringsweep::testing
