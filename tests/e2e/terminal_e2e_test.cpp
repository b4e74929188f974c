// The real program in a real terminal (a tmux pane without a display): what
// its cells show, its keys, and the terminal put back after every way out.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include "services/platform/terminal/canvas/cell_canvas.h"
#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "services/platform/terminal/picture_mode.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_run.h"
#include "tests/support/tmux_pane.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto drawing_time = 16s;  // 767 frames held one 60 Hz refresh each

const RunResult& full_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether one cell of the pane shows the cell `want` of `style`: braille in
// the palette's exact colours, the Linux console's half blocks in its 16
// colours (the figures' light colours are the bright ones there), or coloured
// spaces in the palette's exact colours.
bool cell_shows(const PaneCell& got, const Cell& want, CellStyle style) {
  switch (style) {
    case CellStyle::braille: {
      const std::uint8_t dots = got.character >= 0x2800 && got.character <= 0x28ff
                                    ? static_cast<std::uint8_t>(got.character - 0x2800)
                                    : 0;
      if (got.character != U' ' && dots == 0) return false;
      if (dots != want.dots) return false;
      return !dots || (got.coloured && got.foreground == palette[want.colour]);
    }
    case CellStyle::spaces:
      // A blank cell is black, or as the screen was cleared to black.
      if (got.character != U' ') return false;
      if (want.dots) return got.backed && got.background == palette[want.colour];
      return !got.backed || got.background == palette[0];
    case CellStyle::blocks: {
      constexpr int ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      constexpr char32_t glyphs[4] = {U' ', U'\u2580', U'\u2584', U'\u2588'};
      if (got.character != glyphs[want.dots & 3]) return false;
      const int ansi = ansi_of[want.colour & 7] + (want.colour >= 8 ? 8 : 0);
      return !want.dots || got.foreground16 == ansi;
    }
  }
  return false;
}

// Whether the pane shows exactly the cells that animation page `page` gives
// at this size in `style`.
bool pane_shows(const std::vector<std::vector<PaneCell>>& pane, const TerminalLayout& layout,
                const Page& page, CellStyle style = CellStyle::braille) {
  const CellGrid expected = text_cells::render(page, layout, style);
  if (static_cast<int>(pane.size()) < layout.rows) return false;
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const bool inside = row >= layout.top && row < layout.top + layout.height &&
                          column >= layout.left && column < layout.left + layout.width;
      const Cell want = inside ? expected.at(column - layout.left, row - layout.top) : Cell{};
      const auto& line = pane[static_cast<std::size_t>(row)];
      const PaneCell got = column < static_cast<int>(line.size())
                               ? line[static_cast<std::size_t>(column)]
                               : PaneCell{};
      if (!cell_shows(got, want, style)) return false;
    }
  }
  return true;
}

// Whether a braille cell (U+2800 to U+28FF) stands anywhere in `text`.
bool has_dots(const std::string& text) {
  for (std::size_t at = text.find('\xe2'); at != std::string::npos && at + 1 < text.size();
       at = text.find('\xe2', at + 1)) {
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second >= 0xa0 && second <= 0xa3) return true;
  }
  return false;
}

std::optional<int> page_in_pane(TmuxPane& pane, int columns, int rows) {
  const TerminalLayout layout = TerminalLayout::fit(columns, rows);
  const auto cells = pane.cells();
  for (int page = 1; page <= 6; ++page) {
    if (pane_shows(cells, layout, full_run().pages[page])) return page;
  }
  return std::nullopt;
}

class Terminal : public ::testing::Test {
 protected:
  explicit Terminal(int columns = 100, int rows = 40) : pane_(columns, rows) {
    char folder[] = "/tmp/ringsweep-terminal-XXXXXX";
    folder_ = mkdtemp(folder);
  }

  ~Terminal() override {
    if (const pid_t pid = program(); pid > 0) kill(pid, SIGKILL);
    std::system(("rm -rf " + folder_).c_str());
  }

  // Starts the program from a script typed at the prompt, noting the
  // terminal's settings before and after, and its exit status. The script's
  // shell is not interactive, so the settings after are the program's own: an
  // interactive shell puts back the modes of a job a signal ended.
  void start(const std::string& input = "") {
    // Lines of the shell's own first, so that a run that wrote on the
    // shell's screen or moved its cursor shows on it afterwards.
    pane_.type_line("printf 'shell line %s\\n' 1 2 3 4 5 6");
    ASSERT_TRUE(pane_.wait_for(
        [&] {
          return pane_.text().find("shell line 6\n") != std::string::npos &&
                 pane_.format("#{cursor_y}") != "0";
        },
        20s))
        << pane_.text();
    // The prompt after the lines.
    ASSERT_TRUE(pane_.wait_for(
        [&] { return pane_.text().find("shell line 6\n$") != std::string::npos; }, 20s))
        << pane_.text();
    shell_screen_ = pane_.text();
    shell_cursor_row_ = std::atoi(pane_.format("#{cursor_y}").c_str());
    std::ofstream(folder_ + "/run")
        << "ulimit -c 0; stty -g > " << folder_ << "/before; " << input << RINGSWEEP_BINARY
        << "; echo $? > " << folder_ << "/status; stty -g > " << folder_ << "/after\n";
    pane_.type_line("bash " + folder_ + "/run");
    ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 20s))
        << "the picture did not open:\n"
        << pane_.text();
    EXPECT_FALSE(pane_.cursor_shown());
  }

  pid_t program() { return pane_.child_named("ringsweep"); }

  // The state letter of the pane's process `pid` (R, S, T for stopped...).
  static char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : '?';
  }

  // Sends `signal` to the program the pane's shell started, and to no other
  // process: without a positive pid, kill() would reach every process of the
  // user.
  void signal_program(int signal) {
    const pid_t pid = program();
    ASSERT_GT(pid, 0) << "the program is not running";
    ASSERT_EQ(kill(pid, signal), 0);
  }

  std::string ended_with() {
    pane_.wait_for([&] { return !read_file(folder_ + "/after").empty(); }, 20s);
    std::string status = read_file(folder_ + "/status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  // The terminal is as it was: the shell's screen, the cursor, the settings;
  // and the start-up line, written before the picture opened, was cleared
  // from the shell's screen rather than left under its prompt (unless the
  // terminal cannot be sent the clearing at all).
  // A terminal resized during the run may reflow the shell's lines: only its
  // cursor is compared then.
  void expect_terminal_restored(bool startup_line_cleared = true, bool resized = false) {
    EXPECT_FALSE(pane_.alternate_screen());
    EXPECT_TRUE(pane_.cursor_shown());
    EXPECT_EQ(pane_.format("#{wrap_flag}"), "1") << "line wrap is off";
    EXPECT_EQ(read_file(folder_ + "/after"), read_file(folder_ + "/before"));
    // The shell's screen is as it was above the line the program was started
    // from, and the cursor below that line.
    const std::string text = pane_.text();
    std::istringstream before(shell_screen_), after(text);
    std::string was, now;
    for (int row = 0; !resized && row < shell_cursor_row_ && std::getline(before, was); ++row) {
      ASSERT_TRUE(std::getline(after, now)) << text;
      EXPECT_EQ(now, was) << "row " << row << " of the shell's screen changed:\n" << text;
    }
    EXPECT_GT(std::atoi(pane_.format("#{cursor_y}").c_str()), shell_cursor_row_)
        << "the cursor is not below the line the program was started from:\n"
        << text;
    if (!startup_line_cleared) return;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line, "1") << "the start-up line stayed on the shell's screen:\n" << text;
    }
  }

  void press_until_the_end(const std::string& key) {
    for (int press = 0; press < 30 && program() > 0; ++press) {
      pane_.press(key);
      // Presses at a steady rate can lock onto the replay's cycle and always
      // land in the same poll, so the wait between them wanders.
      std::this_thread::sleep_for(std::chrono::milliseconds(150 + press * 13 % 40));
    }
  }

  // Ends a run that is drawing as a person does: Enter for the replay, then
  // Escape until the replay takes it.
  void leave_from_the_drawing() {
    pane_.press("Enter");
    std::this_thread::sleep_for(200ms);
    press_until_the_end("Escape");
  }

  TmuxPane pane_;
  std::string folder_;
  std::string shell_screen_;  // the shell's screen just before the run
  int shell_cursor_row_ = 0;
};

class LargeTerminal : public Terminal {
 protected:
  LargeTerminal() : Terminal(200, 62) {}
};

TEST_F(LargeTerminal, CellsShowTheComputedPagesInExactColoursAndRefitOnResize) {
  start();
  // The finished pages come on view only as the drawing ends.
  ASSERT_TRUE(
      pane_.wait_for([&] { return page_in_pane(pane_, 200, 62).has_value(); }, 3 * drawing_time))
      << "the replay did not start:\n"
      << pane_.text();
  // A page's bytes can reach tmux in more than one read, and a look between
  // two reads sees half the old page and half the new: a computed page must
  // come on view soon after.
  std::set<int> seen;
  for (int look = 0; look < 6; ++look) {
    std::optional<int> page;
    ASSERT_TRUE(
        pane_.wait_for([&] { return (page = page_in_pane(pane_, 200, 62)).has_value(); }, 5s))
        << "look " << look << ":\n"
        << pane_.text();
    seen.insert(*page);
    std::this_thread::sleep_for(70ms);
  }
  EXPECT_GE(seen.size(), 2u) << "the replay is not moving on";

  pane_.resize(120, 40);
  ASSERT_TRUE(pane_.wait_for([&] { return page_in_pane(pane_, 120, 40).has_value(); }, 10s))
      << pane_.text();
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored(true, true);
}

// Every page of the replay is the one that comes next, in order: a page
// shown from bytes kept for another would show the wrong one. Five single
// Lefts slow the pace to 736 steps, so that each page is seen.
TEST_F(Terminal, TheReplayShowsTheComputedPagesInTurn) {
  start();
  ASSERT_TRUE(
      pane_.wait_for([&] { return page_in_pane(pane_, 100, 40).has_value(); }, 3 * drawing_time))
      << "the replay did not start:\n"
      << pane_.text();
  for (int press = 0; press < 5; ++press) {
    pane_.press("Left");
    std::this_thread::sleep_for(400ms);
  }
  std::vector<int> pages;
  for (auto end = std::chrono::steady_clock::now() + 8s;
       std::chrono::steady_clock::now() < end && pages.size() < 9;) {
    // A look between two reads of a page's bytes sees none of them whole.
    if (const std::optional<int> page = page_in_pane(pane_, 100, 40);
        page && (pages.empty() || pages.back() != *page)) {
      pages.push_back(*page);
    }
    std::this_thread::sleep_for(40ms);
  }
  ASSERT_GE(pages.size(), 7u) << "the replay is not moving on";
  for (std::size_t i = 1; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i], pages[i - 1] % 6 + 1) << "look " << i << " of pages seen in turn";
  }
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
}

TEST_F(Terminal, EnterWhileDrawingStartsTheReplayAndEnterInItEnds) {
  start();
  pane_.press("Escape Left Right");  // dropped while the figures are drawn
  std::this_thread::sleep_for(500ms);
  ASSERT_GT(program(), 0);
  pane_.press("Enter");
  std::this_thread::sleep_for(300ms);
  press_until_the_end("Enter");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

// The keys a terminal turns into signals are keys in raw mode: Ctrl+C, and
// Ctrl+Z and Ctrl+Backslash, which would stop the program and end it with a core.
TEST_F(Terminal, TheBreakKeyNeitherEndsTheRunNorReachesIt) {
  start();
  pane_.press("C-c C-c C-z 'C-\\'");
  ASSERT_NO_FATAL_FAILURE(signal_program(SIGINT));
  std::this_thread::sleep_for(300ms);
  ASSERT_GT(program(), 0) << "the break key, Ctrl+Z or Ctrl+Backslash ended the run";
  EXPECT_NE(process_state(program()), 'T') << "Ctrl+Z stopped the program";
  leave_from_the_drawing();
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

// With the terminal's alternate screen off the picture is drawn on the shell's
// own screen, so what the shell writes after the run shows whether the
// program left a colour of its own in force.
TEST_F(Terminal, TheWayOutPutsTheDefaultColoursBack) {
  pane_.set_window_option("alternate-screen off");
  pane_.type_line(std::string(RINGSWEEP_BINARY) + "; echo $? > " + folder_ + "/status; stty -g > " +
                  folder_ + "/after");
  ASSERT_TRUE(pane_.wait_for([&] { return has_dots(pane_.text()); }, 20s)) << pane_.text();
  leave_from_the_drawing();
  EXPECT_EQ(ended_with(), "0");
  pane_.type_line("echo after-the-run");
  ASSERT_TRUE(pane_.wait_for(
      [&] { return pane_.text().find("\nafter-the-run") != std::string::npos; }, 10s))
      << pane_.text();
  bool found = false;
  for (const auto& line : pane_.cells()) {
    std::u32string text;
    for (const PaneCell& cell : line) text += cell.character;
    if (!text.starts_with(U"after-the-run")) continue;
    found = true;
    EXPECT_TRUE(std::none_of(line.begin(), line.begin() + 13, [](const PaneCell& cell) {
      return cell.styled();
    })) << "the shell's text is drawn in the program's colours";
  }
  EXPECT_TRUE(found) << pane_.text();
}

class TerminalSignal : public Terminal, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSignal, PutsTheTerminalBackAndEndsAsTheSignalDoes) {
  start();
  std::this_thread::sleep_for(300ms);
  ASSERT_NO_FATAL_FAILURE(signal_program(GetParam()));
  EXPECT_EQ(ended_with(), std::to_string(128 + GetParam()));
  expect_terminal_restored();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                                           SIGFPE),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST_F(Terminal, TheEndOfARedirectedInputEndsTheRun) {
  start("printf 'abc' | ");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

TEST_F(Terminal, AStopPutsTheTerminalBackAndTheContinueRedrawsThePicture) {
  // One command a line: a shell goes on with the rest of a list when a job stops.
  pane_.type_line("stty -g > " + folder_ + "/before");
  pane_.type_line(RINGSWEEP_BINARY);
  ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 20s)) << pane_.text();
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(signal_program(SIGTSTP));
  ASSERT_TRUE(pane_.wait_for([&] { return !pane_.alternate_screen(); }, 10s));
  EXPECT_TRUE(pane_.cursor_shown());
  pane_.type_line("stty -g > " + folder_ + "/stopped");
  ASSERT_TRUE(pane_.wait_for([&] { return !read_file(folder_ + "/stopped").empty(); }, 10s));
  EXPECT_EQ(read_file(folder_ + "/stopped"), read_file(folder_ + "/before"));

  pane_.type_line("fg");
  ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 10s));
  EXPECT_FALSE(pane_.cursor_shown());
  EXPECT_TRUE(pane_.wait_for([&] { return has_dots(pane_.text()); }, 10s))
      << "no dots after the continue:\n"
      << pane_.text();
  leave_from_the_drawing();
  pane_.type_line("echo $? > " + folder_ + "/status; stty -g > " + folder_ + "/after");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

TEST_F(Terminal, WithOutputRedirectedTheKeysStillComeFromTheTerminalInRawMode) {
  pane_.type_line("stty -g > " + folder_ + "/before; " + RINGSWEEP_BINARY + " > " + folder_ +
                  "/output; echo $? > " + folder_ + "/status; stty -g > " + folder_ + "/after");
  ASSERT_TRUE(pane_.wait_for([&] { return program() > 0; }, 20s));
  std::this_thread::sleep_for(300ms);
  pane_.press("x y z");
  pane_.press("Enter");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pane_.text().find("xyz"), std::string::npos) << "keys were echoed:\n" << pane_.text();
  EXPECT_FALSE(pane_.alternate_screen()) << "nothing is drawn in a redirected output";
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  EXPECT_EQ(read_file(folder_ + "/output"), "1\r\n");
  expect_terminal_restored();
}

// A terminal without braille or without UTF-8, or without a cursor to place:
// each gets the picture it can show, or none, and the keys and the way out
// work the same.
struct Fallback {
  const char* name;
  const char* environment;         // set for the program alone
  std::optional<CellStyle> style;  // none: no picture at all
};

void PrintTo(const Fallback& row, std::ostream* out) {
  *out << row.name;
}

class TerminalFallback : public Terminal, public ::testing::WithParamInterface<Fallback> {};

TEST_P(TerminalFallback, ShowsWhatTheTerminalCanAndTakesTheKeys) {
  const Fallback& fallback = GetParam();
  pane_.record_output(folder_ + "/output");
  pane_.type_line("stty -g > " + folder_ + "/before; " + fallback.environment + " " +
                  RINGSWEEP_BINARY + "; echo $? > " + folder_ + "/status; stty -g > " + folder_ +
                  "/after; echo END");
  ASSERT_TRUE(pane_.wait_for([&] { return program() > 0; }, 20s));
  if (fallback.style) {
    ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 20s)) << pane_.text();
    // The finished pages come on view only as the drawing ends, however long
    // a busy machine makes it; then the replay moves on from one to another.
    const TerminalLayout layout = TerminalLayout::fit(100, 40);
    std::set<int> seen;
    EXPECT_TRUE(pane_.wait_for(
        [&] {
          const auto cells = pane_.cells();
          for (int page = 1; page <= 6; ++page) {
            if (pane_shows(cells, layout, full_run().pages[page], *fallback.style)) {
              seen.insert(page);
            }
          }
          return seen.size() >= 2;
        },
        4 * drawing_time))
        << seen.size() << " pages of the run seen:\n"
        << pane_.text();
  } else {
    ASSERT_TRUE(pane_.wait_for(
        [&] { return pane_.text().find("ringsweep: no picture") != std::string::npos; }, 5s))
        << pane_.text();
    pane_.press("x y z Left Right");
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(pane_.alternate_screen());
    EXPECT_EQ(pane_.text().find("xyz"), std::string::npos) << "keys were echoed:\n" << pane_.text();
    pane_.press("Enter");
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_GT(program(), 0) << "the run ended before its Escape";
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  // Without a picture nothing is written that could clear the start-up line.
  expect_terminal_restored(fallback.style.has_value());
  if (!fallback.style) {
    // Between the notice and the shell's next words, the program wrote no
    // escape sequence.
    const std::string output = read_file(folder_ + "/output");
    const std::size_t start = output.find("ringsweep: no picture");
    const std::size_t end = output.find("END\r\n", start);
    ASSERT_NE(end, std::string::npos) << output;
    EXPECT_GT(output.find('\x1b', start), end) << output.substr(start, end - start);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalFallback,
                         ::testing::Values(Fallback{"linux_console", "TERM=linux",
                                                    CellStyle::blocks},
                                           Fallback{"not_utf8", "LC_ALL=C", CellStyle::spaces},
                                           Fallback{"dumb", "TERM=dumb", std::nullopt},
                                           Fallback{"term_empty", "TERM=", std::nullopt},
                                           Fallback{"term_unset", "env -u TERM", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

class SmallTerminal : public Terminal {
 protected:
  SmallTerminal() : Terminal(30, 10) {}
};

TEST_F(SmallTerminal, SaysSoUntilItGrows) {
  start();
  ASSERT_TRUE(
      pane_.wait_for([&] { return pane_.text().find("too small") != std::string::npos; }, 10s))
      << pane_.text();
  pane_.resize(80, 24);
  EXPECT_TRUE(pane_.wait_for(
      [&] {
        const std::string text = pane_.text();
        return text.find("too small") == std::string::npos && has_dots(text);
      },
      10s))
      << pane_.text();
  leave_from_the_drawing();
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored(true, true);
}

}  // namespace
}  // namespace ringsweep::testing

namespace ringsweep::testing {
namespace {

// The program in a pseudo-terminal that the test plays: it answers the
// program's questions as some terminal would, in its own time, while a key is
// typed before the answer. The picture then comes in the mode the answer
// allows, and the key typed during the questions is not lost.
struct Answering {
  const char* name;
  std::string answer;  // sent after the questions, `delay` later
  std::chrono::milliseconds delay;
  std::string mode_mark;  // bytes only that mode sends
};

void PrintTo(const Answering& row, std::ostream* out) {
  *out << row.name;
}

// What the program wrote, read until `done` holds or `limit` has passed.
template <typename Done>
void read_until(int fd, std::string& out, std::chrono::milliseconds limit, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    char bytes[65536];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) break;
    out.append(bytes, static_cast<std::size_t>(n));
  }
}

// Answers, as a terminal does once it has taken the page before it, each
// device attributes question that `out` holds from `from` on and has not been
// answered yet.
struct PageAnswers {
  int fd;
  std::size_t next = 0;
  void operator()(const std::string& out) {
    for (std::size_t at = out.find("\x1b[c", next); at != std::string::npos;
         at = out.find("\x1b[c", next)) {
      next = at + 3;
      [[maybe_unused]] const ssize_t n = write(fd, "\x1b[?62;22c", 9);
    }
  }
};

// The program on a pseudo-terminal of the test's own, as in an xterm with a
// UTF-8 locale and no desktop, and everything it wrote there so far.
class PlayedTerminal : public ::testing::Test {
 protected:
  ~PlayedTerminal() override {
    for (int fd : {child_.output, child_.errors, terminal_.near_end, terminal_.far_end}) {
      if (fd >= 0) close(fd);
    }
  }

  // Starts the program on a terminal of `size` and waits for its questions.
  void start(const winsize& size) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLORTERM");
    unsetenv("TMUX");
    terminal_ = open_pseudo_terminal();
    ASSERT_EQ(ioctl(terminal_.far_end, TIOCSWINSZ, &size), 0);
    child_ = spawn_program(RINGSWEEP_BINARY, terminal_.far_end, terminal_.far_end);
    ASSERT_GT(child_.process.pid(), 0);
    read_until(terminal_.near_end, out_, 5s,
               [&] { return out_.find("\x1b[c") != std::string::npos; });
    ASSERT_NE(out_.find("\x1b[c"), std::string::npos) << "the terminal was never asked";
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(write(terminal_.near_end, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  // Reads what the program writes for up to `limit`, handing it to `look`
  // after every read, until `look` says it has seen enough.
  template <typename Look>
  void read_for(std::chrono::milliseconds limit, Look look) {
    read_until(terminal_.near_end, out_, limit, [&] { return look(out_); });
  }

  // Types `key` until the program ends, at most `presses` times, and expects
  // it to end with status 0; `look` sees what it writes meanwhile. The
  // presses wander in time, since presses at a steady rate can lock onto
  // the replay's cycle and always land in the look at the keys that drops
  // them.
  template <typename Look>
  void press_until_it_ends(std::string_view key, int presses, Look&& look,
                           const char* if_it_did_not = "") {
    std::optional<int> status;
    for (int press = 0; press < presses && !status; ++press) {
      ASSERT_NO_FATAL_FAILURE(type(key));
      read_for(std::chrono::milliseconds(150 + press * 13 % 40), [&](const std::string& out) {
        look(out);
        status = wait_for_exit(child_.process, 0ms, false);
        return status.has_value();
      });
    }
    if (!status) status = wait_for_exit(child_.process, 0ms);
    ASSERT_TRUE(status.has_value()) << if_it_did_not;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }

  PseudoTerminal terminal_;
  Child child_;
  std::string out_;
};

class AnsweringTerminal : public PlayedTerminal, public ::testing::WithParamInterface<Answering> {};

TEST_P(AnsweringTerminal, ChoosesTheModeFromTheAnswerAndKeepsTheKeys) {
  const Answering& row = GetParam();
  // 100 x 40 cells of 8 x 16 pixels.
  ASSERT_NO_FATAL_FAILURE(start({40, 100, 800, 640}));
  EXPECT_EQ(out_.find("\x1b[16t"), std::string::npos) << "the pixel size was known";
  // Enter, typed while the program waits for its answer: the replay at once.
  ASSERT_NO_FATAL_FAILURE(type("\r"));
  std::this_thread::sleep_for(row.delay);
  ASSERT_NO_FATAL_FAILURE(type(row.answer));
  const std::size_t asked = out_.size();
  PageAnswers answer_pages{terminal_.near_end, asked};
  read_for(1500ms, [&](const std::string& out) {
    answer_pages(out);
    return false;
  });
  EXPECT_NE(out_.find(row.mode_mark, asked), std::string::npos) << "not in the expected mode";

  // Escape ends the replay but is ignored while drawing, which would go on for
  // many seconds more had the Enter been lost; the replay's other look at the
  // keys drops an Escape.
  press_until_it_ends("\x1b", 20, answer_pages, "the Enter typed during the questions was lost");
}

const std::string braille_mark = "\xe2\xa0";
const std::string sixel_mark = "\x1bP0;1;0q";
// Where the build cannot send kitty images, such a terminal gets the next best.
const std::string kitty_mark = kitty_images_built ? "\x1b_Ga=T,f=100" : braille_mark;
const std::string kitty_or_sixel_mark = kitty_images_built ? kitty_mark : sixel_mark;

INSTANTIATE_TEST_SUITE_P(
    Answers, AnsweringTerminal,
    ::testing::Values(Answering{"none", "", 0ms, braille_mark},
                      Answering{"plain", "\x1b[?62;22c", 10ms, braille_mark},
                      Answering{"sixel", "\x1b[?62;4;22c", 10ms, sixel_mark},
                      Answering{"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", 10ms, kitty_mark},
                      Answering{"both", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", 10ms,
                                kitty_or_sixel_mark},
                      Answering{"late", "\x1b[?62;4;22c", 300ms, braille_mark},
                      Answering{"garbage", "\x1b[?\x1b_\x07zz\x1bP\x1b\\", 10ms, braille_mark}),
    [](const auto& row) { return std::string(row.param.name); });

// The sixel image's corner and size, as the raster attributes give it.
std::string sixel_image_for(const PixelLayout& layout) {
  return "\x1b[" + std::to_string(layout.first_row + 1) + ';' +
         std::to_string(layout.first_column + 1) + "H\x1bP0;1;0q\"1;1;" +
         std::to_string(layout.margin_left + layout.width) + ';' +
         std::to_string(layout.margin_top + layout.height) + '#';
}

// The program on a terminal that shows sixel images.
class SixelTerminal : public PlayedTerminal {
 protected:
  // Reads what the program writes until `text` stands in it from `from` on,
  // for up to 3 s; with `answer_pages`, answering its questions meanwhile.
  bool wait_for(const std::string& text, std::size_t from = 0,
                PageAnswers* answer_pages = nullptr) {
    read_for(3s, [&](const std::string& out) {
      if (answer_pages) (*answer_pages)(out);
      return out.find(text, from) != std::string::npos;
    });
    return out_.find(text, from) != std::string::npos;
  }

  void resize(winsize size) {
    ASSERT_EQ(ioctl(terminal_.far_end, TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(child_.process.signal(SIGWINCH));
  }
};

// A sixel terminal resized during the replay: the next image is the one
// that fits the new size, from its new corner, and within the largest image
// the terminal said it shows.
TEST_F(SixelTerminal, RefitsThePictureWhenResized) {
  ASSERT_NO_FATAL_FAILURE(start({40, 100, 800, 640}));  // cells of 8 x 16 pixels
  ASSERT_NO_FATAL_FAILURE(type("\x1b[?2;0;600;500S\x1b[?62;4c"));
  const std::string before = sixel_image_for(PixelLayout::fit(100, 40, 8, 16, 1, 600, 500));
  ASSERT_TRUE(wait_for(before)) << "no sixel image for 100 x 40 cells";

  const std::size_t resized = out_.size();
  ASSERT_NO_FATAL_FAILURE(resize({24, 60, 480, 384}));
  const std::string after = sixel_image_for(PixelLayout::fit(60, 24, 8, 16, 1, 600, 500));
  ASSERT_NE(after, before);
  EXPECT_TRUE(wait_for(after, resized)) << "the picture was not refitted";

  press_until_it_ends("\r", 40, [](const std::string&) {});
}

// A sixel terminal whose largest image is its window, as xterm's is: grown
// after the start, it is asked again and the picture grows with it.
TEST_F(SixelTerminal, AskedAgainWhenResizedThePictureGrowsBack) {
  ASSERT_NO_FATAL_FAILURE(start({24, 60, 480, 384}));  // cells of 8 x 16 pixels
  ASSERT_NO_FATAL_FAILURE(type("\x1b[?2;0;480;384S\x1b[?62;4c"));
  PageAnswers answer_pages{terminal_.near_end, out_.size()};
  const std::string before = sixel_image_for(PixelLayout::fit(60, 24, 8, 16, 1, 480, 384));
  ASSERT_TRUE(wait_for(before, 0, &answer_pages)) << "no sixel image for 60 x 24 cells";

  const std::size_t resized = out_.size();
  ASSERT_NO_FATAL_FAILURE(resize({40, 100, 800, 640}));
  ASSERT_TRUE(wait_for("\x1b[?2;1;0S", resized, &answer_pages))
      << "the largest image was not asked again";
  ASSERT_NO_FATAL_FAILURE(type("\x1b[?2;0;800;640S"));
  const std::string after = sixel_image_for(PixelLayout::fit(100, 40, 8, 16, 1, 800, 640));
  ASSERT_NE(after, sixel_image_for(PixelLayout::fit(100, 40, 8, 16, 1, 480, 384)));
  EXPECT_TRUE(wait_for(after, resized, &answer_pages)) << "the picture did not grow back";

  press_until_it_ends("\r", 40, answer_pages);
}

}  // namespace
}  // namespace ringsweep::testing
