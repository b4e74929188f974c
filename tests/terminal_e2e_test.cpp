// The real program in a real terminal (a tmux pane without a display): what
// its cells show, its keys, and the terminal put back after every way out.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <termios.h>

#include "services/platform/terminal_picture.h"
#include "tests/child_process.h"
#include "tests/scripted_run.h"
#include "tests/tmux_pane.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto drawing_time = 16s;  // 767 frames held one 60 Hz refresh each

// The scripted run is made once, at the first call, and kept in a static, so later comparisons
// reuse it and the reference stays valid until the process ends.
const RunResult& full_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

// A file that does not exist yet gives an empty string, not an error, so callers can poll with
// this until the shell has written something.
std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether the pane shows exactly the cells that animation page `page` gives
// at this size, in the palette's colours.
bool pane_shows(const std::vector<std::vector<PaneCell>>& pane, const TerminalLayout& layout,
                const Page& page) {
  const CellGrid expected = render_cells(page, layout);
  if (static_cast<int>(pane.size()) < layout.rows) return false;
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const Cell& want = expected.at(column, row);
      const auto& line = pane[static_cast<std::size_t>(row)];
      const PaneCell got = column < static_cast<int>(line.size())
                               ? line[static_cast<std::size_t>(column)]
                               : PaneCell{};
      // A braille character carries its dots in its low byte, so U+2841 gives 0x41; any other
      // character counts as no dots.
      const std::uint8_t dots = got.character >= 0x2800 && got.character <= 0x28ff
                                    ? static_cast<std::uint8_t>(got.character - 0x2800)
                                    : 0;
      // A blank cell must hold a real space: text fails here, and so does the empty braille
      // character U+2800.
      if (got.character != U' ' && dots == 0) return false;
      if (dots != want.dots) return false;
      if (dots && !(got.coloured && got.foreground == palette[want.colour])) return false;
    }
  }
  return true;
}

// Whether a braille cell (U+2800 to U+28FF) stands anywhere in `text`.
bool has_dots(const std::string& text) {
  // U+2800 to U+28FF are the UTF-8 bytes E2 A0 80 to E2 A3 BF, so the first two bytes settle it.
  // The bound on at + 1 covers an E2 that ends the text.
  for (std::size_t at = text.find('\xe2'); at != std::string::npos && at + 1 < text.size();
       at = text.find('\xe2', at + 1)) {
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second >= 0xa0 && second <= 0xa3) return true;
  }
  return false;
}

// Takes one capture of the pane and compares it with the six finished pages, numbered from 1.
// Gives nothing when none fits exactly, as with a page still being drawn or a picture of another
// size.
std::optional<int> page_in_pane(TmuxPane& pane, int columns, int rows) {
  const TerminalLayout layout = TerminalLayout::fit(columns, rows);
  const auto cells = pane.cells();
  for (int page = 1; page <= 6; ++page) {
    if (pane_shows(cells, layout, full_run().pages[page])) return page;
  }
  return std::nullopt;
}

// Each test gets its own pane and its own folder, where the shell leaves `before`, `status` and
// `after`. A test calls ended_with first and only then expect_terminal_restored, which reads the
// `after` file that ended_with waited for.
class Terminal : public ::testing::Test {
 protected:
  explicit Terminal(int columns = 100, int rows = 40) : pane_(columns, rows) {
    char folder[] = "/tmp/ringsweep-terminal-XXXXXX";
    folder_ = mkdtemp(folder);
  }

  ~Terminal() override {
    // A failed test can leave the program running. The pid must be positive because kill takes 0
    // and negative numbers as groups of processes.
    if (const pid_t pid = pane_.child_named("ringsweep"); pid > 0) kill(pid, SIGKILL);
    std::system(("rm -rf " + folder_).c_str());
  }

  // Starts the program as a user would type it, noting the terminal's
  // settings before and after, and its exit status.
  void start(const std::string& input = "") {
    // `input` stands directly before the program so that a pipe in it feeds the program, and $? is
    // still the program's status. `after` is written last: once it has content, `status` is
    // complete. The ulimit keeps the signal tests from leaving core files.
    pane_.type_line("ulimit -c 0; stty -g > " + folder_ + "/before; " + input + RINGSWEEP_BINARY +
                    "; echo $? > " + folder_ + "/status; stty -g > " + folder_ + "/after");
    ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 5s))
        << "the picture did not open:\n"
        << pane_.text();
    EXPECT_FALSE(pane_.cursor_shown());
  }

  pid_t program() { return pane_.child_named("ringsweep"); }

  // The result of the wait is not checked: when the program hangs past 5 s, the status is empty
  // and the caller's comparison fails.
  std::string ended_with() {
    pane_.wait_for([&] { return !read_file(folder_ + "/after").empty(); }, 5s);
    std::string status = read_file(folder_ + "/status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  // The terminal is as it was: the shell's screen, the cursor, the settings.
  void expect_terminal_restored() {
    EXPECT_FALSE(pane_.alternate_screen());
    EXPECT_TRUE(pane_.cursor_shown());
    EXPECT_EQ(pane_.format("#{wrap_flag}"), "1") << "line wrap is off";
    EXPECT_EQ(read_file(folder_ + "/after"), read_file(folder_ + "/before"));
  }

  // Stops as soon as the program is gone, or after 30 presses, about 5 s; a hang then shows in
  // ended_with. The waits run 150, 163, 176, 189, 162 ms and so on.
  void press_until_the_end(const std::string& key) {
    for (int press = 0; press < 30 && program() > 0; ++press) {
      pane_.press(key);
      // Presses at a steady rate can lock onto the replay's cycle and always
      // land in the same poll, so the wait between them wanders.
      std::this_thread::sleep_for(std::chrono::milliseconds(150 + press * 13 % 40));
    }
  }

  TmuxPane pane_;
  std::string folder_;
};

class LargeTerminal : public Terminal {
 protected:
  LargeTerminal() : Terminal(200, 62) {}
};

TEST_F(LargeTerminal, CellsShowTheComputedPagesInExactColoursAndRefitOnResize) {
  start();
  // full_run holds the pages as they are when the drawing is over, so an earlier look would
  // compare them with unfinished ones.
  std::this_thread::sleep_for(drawing_time);
  std::set<int> seen;
  for (int look = 0; look < 6; ++look) {
    const std::optional<int> page = page_in_pane(pane_, 200, 62);
    ASSERT_TRUE(page.has_value()) << "look " << look << ":\n" << pane_.text();
    seen.insert(*page);
    std::this_thread::sleep_for(70ms);
  }
  EXPECT_GE(seen.size(), 2u) << "the replay is not moving on";

  pane_.resize(120, 40);
  ASSERT_TRUE(pane_.wait_for([&] { return page_in_pane(pane_, 120, 40).has_value(); }, 2s))
      << pane_.text();
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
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

TEST_F(Terminal, TheBreakKeyNeitherEndsTheRunNorReachesIt) {
  start();
  pane_.press("C-c C-c");
  kill(program(), SIGINT);
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(program(), 0) << "the break key ended the run";
  // Escape is dropped while the figures are drawn, so Enter first moves the run into the replay,
  // where Escape ends it.
  pane_.press("Enter");
  std::this_thread::sleep_for(200ms);
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

class TerminalSignal : public Terminal, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalSignal, PutsTheTerminalBackAndEndsAsTheSignalDoes) {
  start();
  std::this_thread::sleep_for(300ms);
  kill(program(), GetParam());
  // The shell reports a death by signal as 128 plus its number, so SIGTERM, 15, gives 143. A
  // program that tidied up and then exited with 0 would fail.
  EXPECT_EQ(ended_with(), std::to_string(128 + GetParam()));
  expect_terminal_restored();
}

// All of these can be caught, the crashes included, so the program has a chance to restore the
// terminal; with SIGKILL it would have none. sigabbrev_np names the cases TERM, HUP and so on.
INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                                           SIGFPE),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST_F(Terminal, TheEndOfARedirectedInputEndsTheRun) {
  // No key is pressed: the pipe yields three bytes and then its end, which alone must finish the
  // run.
  start("printf 'abc' | ");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

TEST_F(Terminal, AStopPutsTheTerminalBackAndTheContinueRedrawsThePicture) {
  // One command a line: a shell goes on with the rest of a list when a job stops.
  pane_.type_line("stty -g > " + folder_ + "/before");
  pane_.type_line(RINGSWEEP_BINARY);
  ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 5s)) << pane_.text();
  std::this_thread::sleep_for(500ms);
  kill(program(), SIGTSTP);
  ASSERT_TRUE(pane_.wait_for([&] { return !pane_.alternate_screen(); }, 3s));
  EXPECT_TRUE(pane_.cursor_shown());
  pane_.type_line("stty -g > " + folder_ + "/stopped");
  ASSERT_TRUE(pane_.wait_for([&] { return !read_file(folder_ + "/stopped").empty(); }, 3s));
  EXPECT_EQ(read_file(folder_ + "/stopped"), read_file(folder_ + "/before"));

  pane_.type_line("fg");
  ASSERT_TRUE(pane_.wait_for([&] { return pane_.alternate_screen(); }, 3s));
  EXPECT_FALSE(pane_.cursor_shown());
  EXPECT_TRUE(pane_.wait_for([&] { return has_dots(pane_.text()); }, 3s))
      << "no dots after the continue:\n"
      << pane_.text();
  pane_.press("Enter");
  std::this_thread::sleep_for(200ms);
  press_until_the_end("Escape");
  // start() was not used here, so the status is noted by hand; after fg, $? is the exit status of
  // the resumed job.
  pane_.type_line("echo $? > " + folder_ + "/status; stty -g > " + folder_ + "/after");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

TEST_F(Terminal, WithOutputRedirectedTheKeysStillComeFromTheTerminalInRawMode) {
  pane_.type_line("stty -g > " + folder_ + "/before; " + RINGSWEEP_BINARY + " > " + folder_ +
                  "/output; echo $? > " + folder_ + "/status; stty -g > " + folder_ + "/after");
  // The alternate screen must not open in this run, so start() would time out; the process itself
  // is awaited instead.
  ASSERT_TRUE(pane_.wait_for([&] { return program() > 0; }, 5s));
  std::this_thread::sleep_for(300ms);
  pane_.press("x y z");
  pane_.press("Enter");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(pane_.text().find("xyz"), std::string::npos) << "keys were echoed:\n" << pane_.text();
  EXPECT_FALSE(pane_.alternate_screen()) << "nothing is drawn in a redirected output";
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  // The exact match also rules out stray escape codes in the redirected output.
  EXPECT_EQ(read_file(folder_ + "/output"), "1\r\n");
  expect_terminal_restored();
}

class SmallTerminal : public Terminal {
 protected:
  SmallTerminal() : Terminal(30, 10) {}
};

TEST_F(SmallTerminal, SaysSoUntilItGrows) {
  start();
  ASSERT_TRUE(
      pane_.wait_for([&] { return pane_.text().find("too small") != std::string::npos; }, 2s))
      << pane_.text();
  pane_.resize(80, 24);
  EXPECT_TRUE(pane_.wait_for(
      [&] {
        // Both conditions are judged on one capture, so a missing notice and dots from different
        // moments cannot pass together.
        const std::string text = pane_.text();
        return text.find("too small") == std::string::npos && has_dots(text);
      },
      3s))
      << pane_.text();
  pane_.press("Enter");
  std::this_thread::sleep_for(200ms);
  press_until_the_end("Escape");
  EXPECT_EQ(ended_with(), "0");
  expect_terminal_restored();
}

// A terminal whose reader has stopped: the program's output fills it and no
// more gets through, yet keys still act, the run ends when asked, and the
// terminal's settings come back.
TEST(StalledTerminal, NeitherHangsNorBreaksTheTerminal) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const PseudoTerminal terminal = open_pseudo_terminal();
  termios before{};
  ASSERT_EQ(tcgetattr(terminal.far_end, &before), 0);
  const Child child = spawn_program(RINGSWEEP_BINARY, terminal.far_end, terminal.far_end);
  std::this_thread::sleep_for(1s);                  // long enough to fill what the terminal holds
  ASSERT_EQ(write(terminal.near_end, "\r", 1), 1);  // Enter: into the replay
  std::optional<int> status;
  // At most 40 waits of 150 ms, 6 s in all, and then one last wait of 3 s below.
  for (int press = 0; press < 40 && !status; ++press) {
    ASSERT_EQ(write(terminal.near_end, "\x1b", 1), 1);
    status = wait_for_exit(child.pid, 150ms, false);
  }
  if (!status) status = wait_for_exit(child.pid, 3s);
  ASSERT_TRUE(status.has_value()) << "the program hung on a stalled terminal";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  termios after{};
  // The test's own descriptor keeps the far end open, so its settings can still be read after the
  // program has gone.
  ASSERT_EQ(tcgetattr(terminal.far_end, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  for (int fd : {child.output, child.errors, terminal.near_end, terminal.far_end}) close(fd);
}

}  // namespace
}  // namespace ringsweep::testing
