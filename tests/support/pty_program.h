#pragma once

// The real program on a bare pseudo-terminal of the test's own: no shell and
// no terminal emulator between them, so the test sees every byte the program
// writes and the terminal's settings exactly as the program leaves them.

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/scoped_child.h"

namespace ringsweep::testing {

class PtyProgram {
 public:
  struct Options {
    int columns = 80, rows = 24;
    // How fast the test reads what the program writes: -1 as fast as it
    // comes, 0 not at all (a stalled terminal), else this many bytes in one
    // read once a second.
    int read_rate = -1;
    // A slow link between the program and a terminal, as ssh on a poor line:
    // when positive, everything the program writes is taken at once and
    // reaches the terminal at this many bytes a second. The terminal answers
    // each device attributes question as it reaches it. Replaces read_rate.
    int link_rate = 0;
    bool hangup_ignored = false;  // the program inherits an ignored SIGHUP, as under nohup
    // With the stop shim preloaded, where it stops the program once: "raw" or
    // "restore" (see stop_shim.cpp); empty for no shim.
    std::string stop_at = "";
    // Whether a sanitized program looks for leaks as it exits. That check
    // stops the program through ptrace and waits, with no limit, for the stop
    // to take: a SIGCONT sent meanwhile cancels the stop, and the program
    // never ends. Off only for a test that sends SIGCONT at any moment.
    bool leak_check = true;
    // Standard output on /dev/null instead of the terminal: a headless run
    // that takes its keys from the terminal.
    bool output_to_null = false;
  };

  explicit PtyProgram(Options options);
  ~PtyProgram();

  pid_t pid() const { return child_.pid(); }
  // The settings of the terminal as the program found them at its start.
  const termios& settings_at_start() const { return at_start_; }
  termios settings_now() const;

  void type(std::string_view bytes);
  // Sends `signal` to the program while it has not been reaped; false once
  // it has ended, so that no other process can ever get it.
  bool signal(int signal);

  // Waits until the program has written `text` (over a slow link: until it
  // reached the terminal), at most `limit`.
  bool wait_for_output(std::string_view text, std::chrono::milliseconds limit);
  // How often `text` stands in what the program wrote so far.
  std::size_t output_count(std::string_view text);
  void set_read_rate(int bytes_per_second) { read_rate_ = bytes_per_second; }

  // Whether the program has ended, or is stopped, without reaping it.
  bool ended();
  bool stopped();
  // The wait status once the program has ended, or nothing after `limit`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

  // How many bytes the terminal sent that no one has read: what a shell
  // would take as typed once the program has ended.
  int unread_input() const;

  // The terminal goes away: the test closes its end.
  void hang_up();

  // Once the program has ended: everything it wrote, to the last byte.
  std::string whole_output();
  std::string errors();

 private:
  void read_loop();
  void relay_loop(int bytes_per_second);

  ScopedChild child_;
  int near_end_ = -1, far_end_ = -1, errors_ = -1;
  termios at_start_{};
  std::atomic<int> read_rate_;
  std::atomic<bool> stop_{false}, to_the_end_{false};
  std::mutex output_mutex_;
  std::string output_;
  std::thread reader_;
};

// What is wrong with the terminal's state once it has taken `stream`: the
// alternate screen, a hidden cursor, line wrap off, an unfinished
// synchronized update or colours still in force; empty when none is.
std::string left_behind(const std::string& stream);

// Whether two sets of terminal settings are the same in every field the
// program changes or might.
bool same_settings(const termios& a, const termios& b);

}  // namespace ringsweep::testing
