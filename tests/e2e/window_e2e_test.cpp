// The real program in a real window on a private X server: its size, what it
// shows, how it takes keys, and how it closes.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "services/platform/common/picture_fit.h"
#include "services/platform/common/picture_scaler.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/scripted_run.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/weston_server.h"
#include "tests/support/x11_session.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;

#ifdef PROGRAM_SANITIZER_OPTIONS
const std::string program_sanitizer_options = PROGRAM_SANITIZER_OPTIONS;
#else
const std::string program_sanitizer_options;
#endif

// The frames of the drawing phase, held one refresh each, take about 13 s.
constexpr auto drawing_time = 16s;

template <typename Ready>
bool wait_until_true(Ready ready, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < end;) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

const RunResult& full_run() {
  static const RunResult run = run_scripted(full_drawing());
  return run;
}

// The number of the animation page a screenshot shows, sampling each picture pixel at
// the centre of its block; nothing when it shows none of them exactly.
std::optional<int> page_on_view(const Screenshot& shot, const PageStore& pages) {
  const Area fitted = fit_picture(shot.width, shot.height);
  if (fitted.width <= 0 || fitted.height <= 0) return std::nullopt;
  for (int number = 1; number <= 6; ++number) {
    bool same = true;
    for (int y = 0; y < screen_height && same; ++y) {
      const int sy = fitted.y + static_cast<int>((y + 0.5) * fitted.height / screen_height);
      for (int x = 0; x < screen_width && same; ++x) {
        const int sx = fitted.x + static_cast<int>((x + 0.5) * fitted.width / screen_width);
        same = shot.at(sx, sy) == palette[pixel_at(pages[number], x, y)];
      }
    }
    if (same) return number;
  }
  return std::nullopt;
}

bool border_is_black(const Screenshot& shot) {
  const Area fitted = fit_picture(shot.width, shot.height);
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside = x >= fitted.x && x < fitted.x + fitted.width && y >= fitted.y &&
                          y < fitted.y + fitted.height;
      if (!inside && !(shot.at(x, y) == Rgb{0, 0, 0})) return false;
    }
  }
  return true;
}

double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The replay's time per page, in milliseconds, as screenshots taken one
// after another see it: the median of the times of several runs of pages,
// so that a moment when the machine is busy moves it little.
class Pace {
 public:
  explicit Pace(std::vector<double> runs) : runs_(std::move(runs)) {
    std::sort(runs_.begin(), runs_.end());
  }
  bool measured() const { return runs_.size() >= runs_wanted; }
  double per_page() const { return runs_.empty() ? 0 : runs_[runs_.size() / 2]; }
  friend std::ostream& operator<<(std::ostream& out, const Pace& pace) {
    out << pace.per_page() << " ms (" << pace.runs_.size() << " runs:";
    for (double run : pace.runs_) out << " " << run;
    return out << ")";
  }
  static constexpr std::size_t runs_wanted = 5;

 private:
  std::vector<double> runs_;
};

// A row of the picture on which no two of the six pages are alike, where a
// strip of a window of `width` x `height` crosses it: a screenshot of that
// strip alone tells which page is on view, and takes little time.
struct TellingStrip {
  int row, y, x, width;
};
std::optional<TellingStrip> telling_strip(const PageStore& pages, int width, int height) {
  const Area fitted = fit_picture(width, height);
  for (int row = 0; row < screen_height; ++row) {
    std::set<std::vector<int>> rows;
    for (int number = 1; number <= 6; ++number) {
      std::vector<int> colours;
      for (int x = 0; x < screen_width; ++x) colours.push_back(pixel_at(pages[number], x, row));
      rows.insert(std::move(colours));
    }
    if (rows.size() == 6) {
      return TellingStrip{row,
                          fitted.y + static_cast<int>((row + 0.5) * fitted.height / screen_height),
                          fitted.x, fitted.width};
    }
  }
  return std::nullopt;
}

// The page a screenshot of the strip shows, sampling each pixel at the
// centre of its block; nothing when it shows none of them exactly.
std::optional<int> page_in_strip(const Screenshot& strip, const TellingStrip& where,
                                 const PageStore& pages) {
  if (strip.width != where.width || strip.height != 1) return std::nullopt;
  for (int number = 1; number <= 6; ++number) {
    bool same = true;
    for (int x = 0; x < screen_width && same; ++x) {
      const int sx = static_cast<int>((x + 0.5) * where.width / screen_width);
      same = strip.at(sx, 0) == palette[pixel_at(pages[number], x, where.row)];
    }
    if (same) return number;
  }
  return std::nullopt;
}

// Follows the replay through screenshots of the strip: the page each one
// shows tells how many pages the replay moved on by since the screenshot
// before, as long as fewer than six pages can have passed between the two,
// which no page staying on view for less than `shortest` makes sure of.
// Screenshots further apart, or showing no page, start a new run. A run
// lasts six pages and 100 ms at least, so that when its two ends were seen
// matters little. The first dozen pages are not timed: the pace may still
// be changing.
Pace replay_pace(Desktop& desktop, const TellingStrip& strip, const PageStore& pages,
                 std::chrono::milliseconds shortest) {
  using Clock = std::chrono::steady_clock;
  const auto unambiguous = shortest * 6 * 4 / 5;
  constexpr int settling_pages = 12, run_pages = 6;
  constexpr auto run_time = 100ms;
  std::vector<double> runs;
  int settled = 0;
  std::optional<int> last_page;
  Clock::time_point last_taken, run_start;
  int run_advances = 0;
  for (const auto end = Clock::now() + 40s;
       runs.size() < Pace::runs_wanted && Clock::now() < end;) {
    const Clock::time_point before = Clock::now();
    const std::optional<int> page =
        page_in_strip(desktop.grab(strip.x, strip.y, strip.width, 1), strip, pages);
    const Clock::time_point after = Clock::now();
    // When the screenshot was taken, give or take half the time it took.
    const Clock::time_point taken = before + (after - before) / 2;
    const bool follows = page && last_page && after - last_taken < unambiguous;
    const int advances = follows ? (*page - *last_page + 6) % 6 : 0;
    last_page = page;
    last_taken = before;
    if (!follows || settled < settling_pages) {
      if (follows) settled += advances;
      run_start = taken;
      run_advances = 0;
      continue;
    }
    run_advances += advances;
    if (run_advances >= run_pages && taken - run_start >= run_time) {
      runs.push_back(std::chrono::duration<double, std::milli>(taken - run_start).count() /
                     run_advances);
      run_start = taken;
      run_advances = 0;
    }
  }
  return Pace(std::move(runs));
}

// The program in a window on a desktop of the test's own: an Xvfb with no
// window manager unless a test asks for another.
class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override { open_desktop(DesktopKind::xvfb); }

  void open_desktop(DesktopKind kind, double scale = 1) { desktop_ = start_desktop(kind, scale); }

  void TearDown() override {
    child_.process.stop(SIGKILL);
    for (int fd : {child_.output, child_.errors, terminal_.near_end, terminal_.far_end, pipe_}) {
      if (fd >= 0) close(fd);
    }
  }

  // Starts the program with standard input on /dev/null, as a desktop
  // launcher does, or as `< /dev/null` typed in a terminal does when
  // `in_a_terminal`: then the session has a terminal of the test's making.
  void start_on_null_input(bool in_a_terminal) {
    const int input = open("/dev/null", O_RDONLY);
    ASSERT_GE(input, 0);
    if (in_a_terminal) terminal_ = open_pseudo_terminal();
    child_ = spawn_program(RINGSWEEP_BINARY,
                           {.input = input,
                            .environment = desktop_->environment(),
                            .controlling_terminal = in_a_terminal ? terminal_.far_end : -1});
    close(input);
  }

  // Starts the program with a terminal as its standard input (so the window's
  // keys count) or, with `redirected`, a pipe that the test writes to; with
  // `extra` in its environment.
  void start(bool redirected = false, const EnvironmentChanges& extra = {}) {
    int input;
    if (redirected) {
      int ends[2];
      EXPECT_EQ(pipe(ends), 0);
      input = ends[0];
      pipe_ = ends[1];
    } else {
      terminal_ = open_pseudo_terminal();
      input = terminal_.far_end;
    }
    EnvironmentChanges environment = desktop_->environment();
    if (!program_sanitizer_options.empty()) {
      environment.push_back({"ASAN_OPTIONS", program_sanitizer_options});
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    child_ = spawn_program(RINGSWEEP_BINARY, {.input = input, .environment = environment});
    if (redirected) close(input);
    EXPECT_TRUE(desktop_->wait_for_window(10s)) << "no window appeared";
  }

  // Types keys; with `burst`, all at once, so that they wait in the queue
  // together and the replay's two polls take them in turn.
  // Presses keys one after another; a burst comes faster than any pass of
  // the replay. Even a burst leaves a few milliseconds between a release and
  // the next press: closer than that, the window takes the press for the
  // held key's automatic repeat.
  void keys(const std::string& names, bool burst = false) {
    ASSERT_TRUE(desktop_->keys(names, burst)) << desktop_->failure();
  }

  bool still_running() {
    if (!child_.process.ended()) return true;
    exit_status_ = child_.process.wait();
    return false;
  }

  // Presses `key` as a user would until the program ends: a key reaches only
  // the poll that takes it, and only one of the replay's two polls acts on
  // Escape (and only the other on Enter).
  void press_until_the_end(const std::string& key) {
    for (int press = 0; press < 30; ++press) {
      // The window may close between a wait and the next press, and the
      // press then fails: the program has ended, which the wait tells.
      desktop_->keys(key);
      // Presses at a steady rate can lock onto the replay's cycle and always
      // land in the same poll, so the wait between them wanders.
      const std::optional<int> ended =
          wait_for_exit(child_.process, std::chrono::milliseconds(150 + press * 13 % 40), false);
      if (ended) {
        exit_status_ = ended;
        return;
      }
    }
  }

  void expect_exit_zero(std::chrono::milliseconds limit) {
    if (!exit_status_) exit_status_ = wait_for_exit(child_.process, limit);
    ASSERT_TRUE(exit_status_.has_value()) << "the program did not end";
    const std::string errors = read_all(child_.errors);
    child_.errors = -1;
    EXPECT_TRUE(WIFEXITED(*exit_status_) && WEXITSTATUS(*exit_status_) == 0)
        << "status " << *exit_status_ << ", standard error:\n"
        << errors;
    // The server takes the window down as it sees the connection close.
    EXPECT_TRUE(wait_until_true([&] { return !desktop_->window_exists(); }, 5s))
        << "the window is still there";
    EXPECT_EQ(read_all(child_.output), "1\r\n");
    child_.output = -1;
  }

  // Waits for the replay of the whole drawing, then checks that a dozen
  // screenshots each show one of its pages and that it moves on.
  void expect_the_replay_of_the_computed_pages() {
    // The replay has begun once the window shows one of the run's final pages.
    ASSERT_TRUE(wait_until_true(
        [&] { return page_on_view(desktop_->grab(), full_run().pages).has_value(); },
        drawing_time * 4))
        << "the replay never showed a page of the run";
    // Screenshots a steady time apart can lock onto the replay's cycle (a
    // slow screenshot taking half a cycle sees two pages only), so the wait
    // between them wanders; at least a dozen, and on until three pages show.
    std::set<int> seen;
    for (int shot = 0; shot < 12 || (seen.size() < 3 && shot < 60); ++shot) {
      const std::optional<int> page = page_on_view(desktop_->grab(), full_run().pages);
      ASSERT_TRUE(page.has_value()) << "screenshot " << shot << " shows no page of the run";
      seen.insert(*page);
      std::this_thread::sleep_for(std::chrono::milliseconds(37 + shot * 17 % 60));
    }
    EXPECT_GE(seen.size(), 3u) << "the replay is not moving on";
  }

  std::unique_ptr<Desktop> desktop_;
  Child child_;
  PseudoTerminal terminal_;
  int pipe_ = -1;
  std::optional<int> exit_status_;
};

// The cases that are the same on every desktop: each runs on an Xvfb and on
// a headless sway.
struct DesktopCase {
  const char* name;
  DesktopKind kind;
  double scale;
};

class OnEveryDesktop : public WindowRun, public ::testing::WithParamInterface<DesktopCase> {
 protected:
  void SetUp() override { open_desktop(GetParam().kind, GetParam().scale); }
};

const auto desktop_name = [](const auto& test) { return std::string(test.param.name); };

TEST_P(OnEveryDesktop, OpensAt960By720AndClosesWhenAskedTo) {
  start();
  EXPECT_EQ(desktop_->window_size(), (std::pair{960, 720}));
  desktop_->close_window();
  expect_exit_zero(3s);
}

// At every output scale the window is 960 x 720 in the desktop's units, and
// its screenshots show the computed pages at the centre of every block.
class AtEveryScale : public OnEveryDesktop {};

TEST_P(AtEveryScale, ReplayShowsTheComputedPagesPixelForPixel) {
  start();
  EXPECT_EQ(desktop_->window_size(), (std::pair{960, 720}));
  expect_the_replay_of_the_computed_pages();
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

INSTANTIATE_TEST_SUITE_P(Desktops, AtEveryScale,
                         ::testing::Values(DesktopCase{"Xvfb", DesktopKind::xvfb, 1},
                                           DesktopCase{"Sway", DesktopKind::sway, 1},
                                           DesktopCase{"SwayAtScale1_5", DesktopKind::sway, 1.5},
                                           DesktopCase{"SwayAtScale2", DesktopKind::sway, 2}),
                         desktop_name);

TEST_P(OnEveryDesktop, EnterWhileDrawingStartsTheReplayAndEnterInItEnds) {
  start();
  std::this_thread::sleep_for(1s);
  keys("Escape Left Right");  // dropped while the figures are drawn
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(still_running());
  keys("Return");
  std::this_thread::sleep_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  press_until_the_end("Return");
  expect_exit_zero(3s);
  // The drawing had more than 11 s to go.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 8s) << "the drawing went on";
}

TEST_F(WindowRun, ArrowsChangeThePaceOfTheReplay) {
  start();
  // The pages of the whole drawing are the ones the screenshots recognise.
  ASSERT_TRUE(
      wait_until_true([&] { return page_on_view(desktop_->grab(), full_run().pages).has_value(); },
                      drawing_time * 4))
      << "the replay never showed a page of the run";
  const std::optional<TellingStrip> strip = telling_strip(full_run().pages, 960, 720);
  ASSERT_TRUE(strip.has_value()) << "every row of the picture is alike on two pages";
  // A page stays on view for a refresh (a 60th of a second) and then for the
  // pause, which is 23 ms at the start and never shorter before a right arrow.
  constexpr auto refresh = 16ms, start_pause = 23ms;
  const PageStore& pages = full_run().pages;
  const Pace at_start = replay_pace(*desktop_, *strip, pages, refresh + start_pause);
  // However many of a burst's presses the pace step takes, at least one
  // doubles the pause, and twelve halvings bring it to its shortest.
  keys("Left Left Left Left", /*burst=*/true);
  const Pace slower = replay_pace(*desktop_, *strip, pages, refresh + start_pause);
  keys("Right Right Right Right Right Right Right Right Right Right Right Right", /*burst=*/true);
  const Pace faster = replay_pace(*desktop_, *strip, pages, refresh);
  std::cout << "[ figure   ] time per page at the start " << at_start << ", slower " << slower
            << ", faster " << faster << "\n";
  ASSERT_TRUE(at_start.measured() && slower.measured() && faster.measured())
      << "too few screenshots followed the replay";
  // A busy machine adds about as much to every page at any pace, so the
  // times are compared by their difference: a doubling of the start's pause
  // adds 23 ms, its shortest takes off 22 ms; half of that is the margin.
  EXPECT_GT(slower.per_page(), at_start.per_page() + 11.5);
  EXPECT_LT(faster.per_page(), at_start.per_page() - 11.0);
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

// A change of the page on view that a screenshot saw: it came after the
// screenshot before it began and before this one ended.
struct PageChange {
  std::chrono::steady_clock::time_point after, by;
};

// The changes of the page on view from now on, watched through screenshots
// for `span` or until `enough` changes have been seen.
std::vector<PageChange> page_changes(Desktop& desktop, std::chrono::milliseconds span,
                                     std::size_t enough) {
  using Clock = std::chrono::steady_clock;
  std::vector<PageChange> changes;
  Clock::time_point last_began = Clock::now();
  Screenshot last = desktop.grab();
  for (auto end = Clock::now() + span; Clock::now() < end && changes.size() < enough;) {
    const Clock::time_point began = Clock::now();
    Screenshot shot = desktop.grab();
    if (!(shot == last)) changes.push_back({last_began, Clock::now()});
    last = std::move(shot);
    last_began = began;
  }
  return changes;
}

// Waits for the replay's longest pause, 5888 steps, to begin after eight
// Left presses: the change that follows the 2944-step pause begins it.
std::optional<PageChange> the_longest_pause_begins(Desktop& desktop) {
  std::optional<PageChange> last;
  for (auto end = std::chrono::steady_clock::now() + 40s; std::chrono::steady_clock::now() < end;) {
    const std::vector<PageChange> next = page_changes(desktop, 7s, 1);
    if (next.empty()) return std::nullopt;
    // However late the screenshots, the pause of 2944 steps is never seen as
    // less than 2500 ms; the one of 1472 would take a second of delay.
    if (last && next[0].by - last->after > 2500ms) return next[0];
    last = next[0];
  }
  return std::nullopt;
}

// Keys pressed one at a time, as a person presses them: each one acts, at
// every pace and wherever in the replay's pass it lands.
class PersonPresses : public OnEveryDesktop {
 protected:
  // Starts the program and, with a second of drawing on its pages (so that
  // each page differs from the next), goes to the replay.
  void start_the_replay() {
    start();
    std::this_thread::sleep_for(1s);
    keys("Return");
    ASSERT_EQ(page_changes(*desktop_, 5s, 3).size(), 3u) << "the replay does not move on";
  }

  // The shortest time between two page changes, at most and at least as the
  // screenshots tell it: load only lengthens a pass, so the shortest is the
  // truest measure of the pause, and a slow screenshot only widens the range.
  static std::pair<std::chrono::milliseconds, std::chrono::milliseconds> shortest_interval(
      const std::vector<PageChange>& changes) {
    auto at_most = std::chrono::steady_clock::duration::max(), at_least = at_most;
    for (std::size_t i = 1; i < changes.size(); ++i) {
      at_most = std::min(at_most, changes[i].by - changes[i - 1].after);
      at_least = std::min(at_least, changes[i].after - changes[i - 1].by);
    }
    return {std::chrono::duration_cast<std::chrono::milliseconds>(at_most),
            std::chrono::duration_cast<std::chrono::milliseconds>(at_least)};
  }
};

TEST_P(PersonPresses, OneEscapeEndsTheReplayInEveryRun) {
  for (int run = 0; run < 3; ++run) {
    start_the_replay();
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 29 % 50));
    keys("Escape");
    expect_exit_zero(3s);
    if (HasFailure()) return;
    exit_status_.reset();
    child_ = {};
    for (int fd : {terminal_.near_end, terminal_.far_end}) {
      if (fd >= 0) close(fd);
    }
    terminal_ = {};
  }
}

// Four single Left presses half a second apart: the pause goes from 23 to
// 368 steps of a millisecond (184 after three, 736 after five).
TEST_P(PersonPresses, FourSingleLeftPressesDoubleThePauseFourTimes) {
  start_the_replay();
  for (int press = 0; press < 4; ++press) {
    keys("Left");
    std::this_thread::sleep_for(500ms);
  }
  const auto changes = page_changes(*desktop_, 8s, 6);
  ASSERT_GE(changes.size(), 4u) << "the replay stopped";
  const auto [at_most, at_least] = shortest_interval(changes);
  EXPECT_GE(at_most, 300ms) << "fewer than four doublings";
  EXPECT_LT(at_least, 700ms) << "more than four doublings";
  keys("Escape");
  expect_exit_zero(3s);
}

// One Escape in the middle of the longest pause, 5888 steps, ends the run at
// once rather than after the pause.
TEST_P(PersonPresses, OneEscapeInTheLongestPauseEndsTheRunAtOnce) {
  start_the_replay();
  keys("Left Left Left Left Left Left Left Left", /*burst=*/true);
  const std::optional<PageChange> begun = the_longest_pause_begins(*desktop_);
  ASSERT_TRUE(begun.has_value()) << "the replay never came to its longest pause";
  std::this_thread::sleep_for(1500ms);
  keys("Escape");
  exit_status_ = wait_for_exit(child_.process, 5s);
  // The pause would have gone on for 5.888 s from when it began at the
  // earliest; however slow the machine, ending after that is waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - begun->after, 5800ms)
      << "the run waited for the pause";
  expect_exit_zero(3s);
}

// A held arrow leaves no backlog: while one of its automatic repeats waits,
// the others are dropped, so once it is let go the pace stops changing.
// Held for a second from a pause of 23 steps, it doubles the pause a few
// times (to 368 or 736); 16 repeats queued would take it to 5888.
TEST_P(PersonPresses, AHeldArrowLeavesNoBacklogOfRepeats) {
  start_the_replay();
  ASSERT_TRUE(desktop_->hold("Left", 1s));
  std::this_thread::sleep_for(500ms);
  const auto changes = page_changes(*desktop_, 5s, 5);
  ASSERT_GE(changes.size(), 4u) << "the pace went on doubling after the key was let go";
  // A pause of 1472 steps or more is a pace that went on doubling.
  // The least the shortest interval can have been, which a busy machine
  // only lengthens.
  EXPECT_LT(shortest_interval(changes).second, 1400ms) << "the pace went on doubling";
  keys("Escape");
  expect_exit_zero(3s);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PersonPresses,
                         ::testing::Values(DesktopCase{"Xvfb", DesktopKind::xvfb, 1},
                                           DesktopCase{"Sway", DesktopKind::sway, 1}),
                         desktop_name);

TEST_P(OnEveryDesktop, ClosingEndsTheRunAtOnceEvenInALongPause) {
  start();
  std::this_thread::sleep_for(1s);  // a second of drawing: each page differs from the next
  keys("Return");
  ASSERT_EQ(page_changes(*desktop_, 5s, 3).size(), 3u) << "the replay does not move on";
  keys("Left Left Left Left Left Left Left Left", /*burst=*/true);
  const std::optional<PageChange> begun = the_longest_pause_begins(*desktop_);
  ASSERT_TRUE(begun.has_value()) << "the replay never came to its longest pause";
  std::this_thread::sleep_for(1500ms);
  desktop_->close_window();
  exit_status_ = wait_for_exit(child_.process, 5s);
  // The pause would have gone on for 5.888 s from when it began at the
  // earliest; however slow the machine, ending after that is waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - begun->after, 5800ms)
      << "the run waited for the pause";
  expect_exit_zero(3s);
}

TEST_P(OnEveryDesktop, ResizingRefitsThePictureInBlackAndSurvivesAStorm) {
  start();
  for (int i = 0; i < 20; ++i) desktop_->resize(300 + 37 * i, 700 - 23 * i);
  keys("F11 F11 alt+Return alt+Return");
  desktop_->resize(700, 400);
  std::this_thread::sleep_for(1s);  // long enough for the ring to stand on every page
  keys("Return");                   // into the replay, whose pages hold what was drawn so far
  const Area fitted = fit_picture(700, 400);
  ASSERT_EQ(fitted, (Area{83, 0, 533, 400}));
  // The ring's top point, pixel (106, 50), which no arc reaches, in light red.
  const int x = fitted.x + static_cast<int>(106.5 * fitted.width / screen_width);
  const int y = fitted.y + static_cast<int>(50.5 * fitted.height / screen_height);
  Screenshot shot;
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
    // A window manager carries out the fullscreen toggles in its own time,
    // and leaving fullscreen puts back the size the window had when it went
    // in, which may undo the resize: resize again, as the user would.
    if (desktop_->window_size() != std::pair{700, 400}) desktop_->resize(700, 400);
    shot = desktop_->grab();
    if (shot.width == 700 && shot.height == 400 && shot.at(x, y) == palette[12]) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(shot.width, 700);
  ASSERT_EQ(shot.height, 400);
  EXPECT_EQ(shot.at(x, y), palette[12]);
  EXPECT_TRUE(border_is_black(shot));
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

// Without a window manager nothing keeps the window from being made a
// sliver: too thin for any of the picture it is black, and it survives every
// such size and shows the picture again when it is wide enough.
TEST_F(WindowRun, SurvivesBeingMadeAsThinAsOnePixel) {
  start();
  for (const auto& [width, height] :
       {std::pair{1, 720}, {1, 100}, {100, 1}, {1, 1}, {2, 2}, {3, 300}, {959, 1}, {4, 3}}) {
    desktop_->resize(width, height);
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(still_running()) << "ended at " << width << " x " << height << ", status "
                                 << *exit_status_ << ":\n"
                                 << read_all(child_.errors);
  }
  desktop_->resize(1, 100);
  std::this_thread::sleep_for(300ms);
  const Screenshot sliver = desktop_->grab();
  ASSERT_EQ(sliver.width, 1);
  for (int y = 0; y < sliver.height; ++y) EXPECT_EQ(sliver.at(0, y), palette[0]) << y;
  desktop_->resize(700, 400);
  keys("Return");
  const Area fitted = fit_picture(700, 400);
  const int x = fitted.x + static_cast<int>(106.5 * fitted.width / screen_width);
  const int y = fitted.y + static_cast<int>(50.5 * fitted.height / screen_height);
  EXPECT_TRUE(wait_until_true([&] { return desktop_->grab().at(x, y) == palette[12]; }, 5s))
      << "the ring's top point is not on view at 700 x 400";
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

// Without a window manager a fullscreen request leaves the window as it is;
// the picture must still fill the window it really has.
class FullscreenWithoutAWindowManager : public WindowRun,
                                        public ::testing::WithParamInterface<const char*> {};

TEST_P(FullscreenWithoutAWindowManager, KeepsThePictureFittedToTheRealWindow) {
  start();
  keys(GetParam());
  std::this_thread::sleep_for(1s);  // long enough for the ring to stand on every page
  keys("Return");
  // The ring's top point, pixel (106, 50), which no arc reaches, in light red,
  // and black where no point of the ring is.
  const int x = static_cast<int>(106.5 * 960 / screen_width);
  const int y = static_cast<int>(50.5 * 720 / screen_height);
  Screenshot shot;
  for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
    shot = desktop_->grab();
    if (shot.width == 960 && shot.height == 720 && shot.at(x, y) == palette[12]) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  EXPECT_EQ(shot.at(x, y), palette[12]);
  EXPECT_EQ(shot.at(x, y + 60), palette[0]);
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

INSTANTIATE_TEST_SUITE_P(Toggles, FullscreenWithoutAWindowManager,
                         ::testing::Values("F11", "alt+Return", "F11 F11", "F11 alt+Return F11"),
                         [](const auto& test) {
                           std::string name;
                           for (const char* c = test.param; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name + "_" + std::to_string(test.index);
                         });

TEST_P(OnEveryDesktop, RedirectedInputGivesTheKeysAndTheWindowsKeysAreIgnored) {
  start(/*redirected=*/true);
  ASSERT_EQ(write(pipe_, "\r", 1), 1);  // Enter at a frame step: the replay
  std::this_thread::sleep_for(500ms);
  keys("Escape Escape Return Return");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(still_running()) << "a window key reached the program";
  ASSERT_EQ(write(pipe_, "\x1b\x1b", 2), 2);
  expect_exit_zero(3s);
}

TEST_F(WindowRun, StartedByALauncherTheWindowGivesTheKeys) {
  // Standard input on /dev/null and no controlling terminal.
  start_on_null_input(/*in_a_terminal=*/false);
  ASSERT_TRUE(desktop_->wait_for_window(10s)) << "no window appeared";
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(still_running()) << "the run ended without a key";
  keys("Return");  // from the drawing to the replay
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(still_running()) << "Enter while drawing ended the run";
  press_until_the_end("Return");
  expect_exit_zero(3s);
}

TEST_F(WindowRun, NullInputFromATerminalStillEndsAtOnce) {
  // `ringsweep < /dev/null` typed in a shell: the input's end ends the run at
  // the first key poll, window or not.
  start_on_null_input(/*in_a_terminal=*/true);
  expect_exit_zero(5s);
}

TEST_P(OnEveryDesktop, TheReplayUsesLittleOfACore) {
  start();
  std::this_thread::sleep_for(500ms);
  keys("Return");
  std::this_thread::sleep_for(500ms);
  const double before = cpu_seconds(child_.process.pid());
  std::this_thread::sleep_for(5s);
  const double used = cpu_seconds(child_.process.pid()) - before;
  std::cout << "[ figure   ] CPU time over 5 s of the default replay: " << used << " s\n";
  EXPECT_LT(used, 2.5) << "the replay is spinning";
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

TEST_P(OnEveryDesktop, TerminationSignalsCloseTheWindow) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    start();
    ASSERT_GT(child_.process.pid(), 0);
    child_.process.signal(signal);
    exit_status_ = wait_for_exit(child_.process, 3s);
    ASSERT_TRUE(exit_status_.has_value());
    EXPECT_TRUE(WIFSIGNALED(*exit_status_) && WTERMSIG(*exit_status_) == signal);
    EXPECT_TRUE(wait_until_true([&] { return !desktop_->window_exists(); }, 5s));
    for (int fd : {child_.output, child_.errors, terminal_.near_end, terminal_.far_end}) close(fd);
    child_ = {};
    terminal_ = {};
    exit_status_.reset();
  }
}

TEST_P(OnEveryDesktop, TheBreakKeyNeitherEndsTheRunNorReachesIt) {
  start();
  std::this_thread::sleep_for(500ms);
  keys("ctrl+c ctrl+c ctrl+c");
  ASSERT_GT(child_.process.pid(), 0);
  child_.process.signal(SIGINT);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(still_running());
  // The first Enter starts the replay, a later one ends it: had a Ctrl+C
  // reached the program as a key, it would have been taken as one.
  press_until_the_end("Return");
  expect_exit_zero(3s);
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnEveryDesktop,
                         ::testing::Values(DesktopCase{"Xvfb", DesktopKind::xvfb, 1},
                                           DesktopCase{"Sway", DesktopKind::sway, 1}),
                         desktop_name);

// The colour of the ring's top point, pixel (106, 50), which no arc reaches,
// where a screenshot of the whole window shows it.
Rgb ring_top(const Screenshot& shot) {
  const Area fitted = fit_picture(shot.width, shot.height);
  if (fitted.width <= 0) return {};
  return shot.at(fitted.x + static_cast<int>(106.5 * fitted.width / screen_width),
                 fitted.y + static_cast<int>(50.5 * fitted.height / screen_height));
}

// Waits for the window to be `width` x `height` in the desktop's units with
// the ring's top point lit where the picture fits it.
bool shows_the_ring_at(Desktop& desktop, int width, int height) {
  return wait_until_true(
      [&] {
        return desktop.window_size() == std::pair{width, height} &&
               ring_top(desktop.grab()) == palette[12];
      },
      5s);
}

// The cases only a Wayland compositor has.
class OnSway : public WindowRun {
 protected:
  void SetUp() override { open_desktop(DesktopKind::sway); }
  SwayDesktop& sway() { return static_cast<SwayDesktop&>(*desktop_); }
};

TEST_F(OnSway, FullscreenFillsTheOutputAndGoesBack) {
  start();
  std::this_thread::sleep_for(1s);  // long enough for the ring to stand on every page
  keys("Return");                   // into the replay
  keys("F11");
  EXPECT_TRUE(shows_the_ring_at(*desktop_, 1120, 840)) << "not fullscreen with the picture";
  keys("alt+Return");
  EXPECT_TRUE(shows_the_ring_at(*desktop_, 960, 720)) << "not back with the picture";
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

// Holding F11 turns fullscreen on once: its automatic repeats toggle
// nothing, so the window neither flickers nor ends up as the repeats left it.
TEST_F(OnSway, HoldingF11TogglesFullscreenOnce) {
  start();
  EXPECT_EQ(desktop_->window_size(), (std::pair{960, 720}));
  std::atomic<bool> holding = true;
  std::vector<std::pair<int, int>> sizes;
  std::thread watcher([&] {
    while (holding) {
      const std::pair<int, int> size = desktop_->window_size();
      if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
      std::this_thread::sleep_for(20ms);
    }
  });
  const bool held = desktop_->hold("F11", 1500ms);
  std::this_thread::sleep_for(500ms);
  holding = false;
  watcher.join();
  ASSERT_TRUE(held);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{960, 720}, {1120, 840}}))
      << "the window changed size " << sizes.size() - 1 << " times";
  keys("Return");  // into the replay
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

// Whether a screenshot is, bit for bit, one of the run's final pages as the
// program scales it for a window of the screenshot's size.
bool shows_a_page_exactly(const Screenshot& shot) {
  const Area fitted = fit_picture(shot.width, shot.height);
  if (fitted.width <= 0 || !border_is_black(shot)) return false;
  PictureScaler scaler;
  scaler.resize(fitted.width, fitted.height);
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(fitted.width * fitted.height));
  for (int number = 1; number <= 6; ++number) {
    scaler.scale(full_run().pages[number], scaled.data(), fitted.width);
    bool same = true;
    for (int y = 0; y < fitted.height && same; ++y) {
      for (int x = 0; x < fitted.width && same; ++x) {
        const std::uint32_t p = scaled[static_cast<std::size_t>(y * fitted.width + x)];
        const Rgb expected{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                           static_cast<std::uint8_t>(p)};
        same = shot.at(fitted.x + x, fitted.y + y) == expected;
      }
    }
    if (same) return true;
  }
  return false;
}

TEST_F(OnSway, AScaleChangeRedrawsThePictureAtTheNewBufferScale) {
  start();
  expect_the_replay_of_the_computed_pages();
  // A buffer left at the old scale would be stretched by the compositor, and
  // its block edges would no longer be the program's own.
  for (const auto& [mode, scale, width] :
       {std::tuple{"2240x1680", 2, 1920}, std::tuple{"1120x840", 1, 960}}) {
    sway().server().run(std::string("swaymsg output HEADLESS-1 mode ") + mode + " scale " +
                        std::to_string(scale) + " >/dev/null");
    Screenshot shot;
    EXPECT_TRUE(wait_until_true(
        [&, expected_width = width] {
          shot = desktop_->grab();
          return shot.width == expected_width && shows_a_page_exactly(shot);
        },
        3s))
        << "at scale " << scale << " the screenshot is " << shot.width << "x" << shot.height
        << " and shows no page as the program scales it";
    EXPECT_EQ(desktop_->window_size(), (std::pair{960, 720}));
  }
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

// At scale 2 a picture whose bars are an odd number of pixels wide cannot
// be a surface of its own (its place is in whole units), one with even bars
// can: each layout, and the change from one to the other, shows it exactly.
TEST_F(OnSway, AtScale2APictureOnOrBetweenWholeUnitsIsShownExactly) {
  start();
  expect_the_replay_of_the_computed_pages();
  sway().server().run("swaymsg output HEADLESS-1 mode 2240x1680 scale 2 >/dev/null");
  for (const auto& [width, odd] : {std::pair{700, true}, {699, false}, {700, true}}) {
    ASSERT_EQ(fit_picture(width * 2, 800).x % 2 == 1, odd) << width;
    Screenshot shot;
    EXPECT_TRUE(wait_until_true(
        [&, width = width] {
          if (desktop_->window_size() != std::pair{width, 400}) desktop_->resize(width, 400);
          shot = desktop_->grab();
          return shot.width == width * 2 && shot.height == 800 && shows_a_page_exactly(shot);
        },
        5s))
        << "at " << width << " x 400 the screenshot is " << shot.width << "x" << shot.height
        << " and shows no page as the program scales it";
  }
  press_until_the_end("Escape");
  expect_exit_zero(3s);
}

TEST_F(OnSway, WithAnX11DisplayAsWellTheWindowIsNativeWayland) {
  XvfbServer x11;
  start(false, {{"DISPLAY", x11.display_name()}});
  EXPECT_EQ(sway().window_protocol(), "xdg_shell");
  EXPECT_FALSE(X11Client(x11.display_name()).window_exists("ringsweep"));
  desktop_->close_window();
  expect_exit_zero(3s);
}

TEST_F(OnSway, TheCompositorGoingAwayEndsTheRunWithAMessageAndStatusOne) {
  start();
  std::this_thread::sleep_for(500ms);
  sway().server().stop();
  exit_status_ = wait_for_exit(child_.process, 10s);
  ASSERT_TRUE(exit_status_.has_value()) << "the program went on";
  EXPECT_TRUE(WIFEXITED(*exit_status_) && WEXITSTATUS(*exit_status_) == 1)
      << "status " << *exit_status_;
  EXPECT_NE(read_all(child_.errors).find("compositor"), std::string::npos);
  child_.errors = -1;
}

// The window on a compositor is the program's own: none of OpenGL's, SDL's
// or X11's libraries is mapped, nor libdecor's drawing plugin, which the
// compositor's own decorations make needless.
TEST_F(OnSway, MapsNoOpenGLSDLOrX11Library) {
  start();
  const std::string libraries = mapped_libraries(child_.process.pid());
  EXPECT_NE(libraries.find("ringsweep-wayland.so"), std::string::npos) << libraries;
  for (const char* library : {"libGL", "libEGL", "libgbm", "libdrm", "libvulkan", "SDL", "libX11",
                              "libxcb", "ringsweep-window", "libdecor-cairo"}) {
    EXPECT_EQ(libraries.find(library), std::string::npos) << library << " in:\n" << libraries;
  }
  desktop_->close_window();
  expect_exit_zero(3s);
}

// Where in `shot` one of the run's final pages is, bit for bit as the
// program scales it to `width` x `height`: found by the first lit pixel of
// each page; nothing when no page is there whole.
std::optional<Area> page_inside(const Screenshot& shot, int width, int height) {
  PictureScaler scaler;
  scaler.resize(width, height);
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(width * height));
  const auto rgb = [](std::uint32_t p) {
    return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
               static_cast<std::uint8_t>(p)};
  };
  std::optional<std::pair<int, int>> first_lit;  // in the screenshot
  for (int y = 0; y < shot.height && !first_lit; ++y) {
    for (int x = 0; x < shot.width && !first_lit; ++x) {
      if (shot.at(x, y) == palette[12] || shot.at(x, y) == palette[9]) first_lit = {x, y};
    }
  }
  if (!first_lit) return std::nullopt;
  for (int number = 1; number <= 6; ++number) {
    scaler.scale(full_run().pages[number], scaled.data(), width);
    const auto lit = std::find_if(scaled.begin(), scaled.end(), [&](std::uint32_t p) {
      return !(rgb(p) == Rgb{0, 0, 0});
    });
    if (lit == scaled.end()) continue;
    const int at = static_cast<int>(lit - scaled.begin());
    const Area area{first_lit->first - at % width, first_lit->second - at / width, width, height};
    if (area.x < 0 || area.y < 0 || area.x + width > shot.width || area.y + height > shot.height) {
      continue;
    }
    bool same = true;
    for (int y = 0; y < height && same; ++y) {
      for (int x = 0; x < width && same; ++x) {
        same =
            shot.at(area.x + x, area.y + y) == rgb(scaled[static_cast<std::size_t>(y * width + x)]);
      }
    }
    if (same) return area;
  }
  return std::nullopt;
}

// Where the compositor draws no decorations (weston here), libdecor draws
// them: the window shows the computed pages exactly below its title bar, and
// takes its keys from weston's seat, the X server's keyboard.
// A cursor theme of the test's own under `folder`, whose arrow is 24 x 24
// transparent pixels: weston draws the window's cursor wherever its pointer
// is, which can be over the picture, and this one leaves every pixel of the
// picture as the window drew it. The file is in the Xcursor format: a
// header, a table of one image, the image.
void write_invisible_cursor_theme(const std::string& folder) {
  const std::string cursors = folder + "/default/cursors";
  std::filesystem::create_directories(cursors);
  constexpr std::uint32_t image_type = 0xfffd0002, size = 24, table_end = 16 + 12;
  std::vector<std::uint32_t> words = {0x72756358, 16,         0x10000,   1,  // header
                                      image_type, size,       table_end,     // its table
                                      36,         image_type, size,      1, size,
                                      size,       0,          0,         0};  // image
  words.resize(words.size() + size * size, 0);  // its pixels, all transparent
  std::ofstream(cursors + "/left_ptr", std::ios::binary)
      .write(reinterpret_cast<const char*>(words.data()),
             static_cast<std::streamsize>(words.size() * sizeof words[0]));
}

TEST(OnWeston, LibdecorFramesTheWindowThatShowsThePagesAndTakesTheKeys) {
  XvfbServer x11;
  WestonServer weston(x11.display_name(), 1200, 1000);
  // Weston's output is a window at the screen's corner, whose coordinates
  // are the output's.
  X11Client client(x11.display_name());
  EnvironmentChanges environment = without_desktop;
  environment.push_back({"XDG_RUNTIME_DIR", weston.runtime_dir()});
  environment.push_back({"WAYLAND_DISPLAY", weston.wayland_display()});
  write_invisible_cursor_theme(weston.runtime_dir() + "/icons");
  environment.push_back({"XCURSOR_PATH", weston.runtime_dir() + "/icons"});
  if (!program_sanitizer_options.empty()) {
    environment.push_back({"ASAN_OPTIONS", program_sanitizer_options});
  }
  // A terminal as standard input, so that the window's keys count.
  const PseudoTerminal terminal = open_pseudo_terminal();
  Child child =
      spawn_program(RINGSWEEP_BINARY, {.input = terminal.far_end, .environment = environment});
  std::optional<Area> content;
  Screenshot shot;
  EXPECT_TRUE(wait_until_true(
      [&] {
        shot = client.grab(client.root());
        content = page_inside(shot, 960, 720);
        return content.has_value();
      },
      drawing_time * 4))
      << "the replay never showed a page of the run exactly";
  if (content) {
    // The title bar, the width of the window, right above the picture.
    int drawn_rows = 0;
    for (int y = std::max(content->y - 24, 0); y < content->y; ++y) {
      bool drawn = false;
      for (int x = content->x; x < content->x + content->width && !drawn; ++x) {
        drawn = !(shot.at(x, y) == Rgb{0, 0, 0});
      }
      drawn_rows += drawn;
    }
    EXPECT_EQ(drawn_rows, 24) << "no title bar above the picture at " << content->x << ", "
                              << content->y;
  }
  // The X server's keys go to the window under its pointer: weston's.
  EXPECT_FALSE(xdotool(x11.display_name(), "mousemove 600 500").has_value());
  std::optional<int> status;
  for (int press = 0; press < 30 && !status; ++press) {
    xdotool(x11.display_name(), "key Escape");
    status = wait_for_exit(child.process, std::chrono::milliseconds(150 + press * 13 % 40), false);
  }
  if (!status) status = wait_for_exit(child.process, 3s);
  for (int fd : {terminal.near_end, terminal.far_end}) close(fd);
  ASSERT_TRUE(status.has_value()) << "Escape did not end the run";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << ":\n"
                                                               << read_all(child.errors);
  EXPECT_EQ(read_all(child.output), "1\r\n");
}

// Keys on a pipe that stays open, so that the run lasts until the test ends
// it; the run's status and its two outputs.
struct PipedRun {
  int status = -1;
  std::string output, errors;
};

PipedRun run_until_escape(const EnvironmentChanges& environment,
                          const std::function<void(pid_t)>& meanwhile) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  Child child = spawn_program(RINGSWEEP_BINARY, {.input = ends[0], .environment = environment});
  close(ends[0]);
  PipedRun run;
  std::thread out_reader([&] { run.output = read_all(child.output); });
  std::thread err_reader([&] { run.errors = read_all(child.errors); });
  meanwhile(child.process.pid());
  // Enter for the replay, then two Escapes: one of any two polls in a row
  // is a pace step's.
  // A program that has ended already makes the write fail, not the test.
  const sighandler_t was = signal(SIGPIPE, SIG_IGN);
  [[maybe_unused]] const ssize_t written = write(ends[1], "\r\x1b\x1b", 3);
  signal(SIGPIPE, was);
  const std::optional<int> status = wait_for_exit(child.process, 10s);
  close(ends[1]);
  out_reader.join();
  err_reader.join();
  run.status = status.value_or(-1);
  return run;
}

// An X server of 8 bits a pixel has no pixels the window can be drawn in:
// the run goes on as with no display at all (headless here, with no
// terminal), and says nothing.
TEST(EightBitXServer, IsPassedOverAsIfThereWereNoDisplay) {
  XvfbServer server(8);
  EnvironmentChanges environment = without_desktop;
  environment.push_back({"DISPLAY", server.display_name()});
  const PipedRun run = run_until_escape(environment, [&](pid_t) {
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(X11Client(server.display_name()).window_exists("ringsweep"));
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << "status " << run.status << ", standard error:\n"
      << run.errors;
  EXPECT_EQ(run.output, "1\r\n");
  EXPECT_EQ(run.errors, "");
}

// With no session bus in its environment, the window's run starts none and
// runs nothing from PATH: the PATH here holds only a dbus-launch of the
// test's own that leaves a mark when it runs.
TEST(NoSessionBus, NothingIsStartedFromPath) {
  char dir[] = "/tmp/ringsweep-path-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = dir, mark = path + "/ran";
  {
    std::ofstream script(path + "/dbus-launch");
    script << "#!/bin/sh\necho \"$0 $*\" >> " << mark << "\nexit 1\n";
  }
  ASSERT_EQ(chmod((path + "/dbus-launch").c_str(), 0755), 0);
  XvfbServer server;
  EnvironmentChanges environment = without_desktop;
  environment.push_back({"DISPLAY", server.display_name()});
  environment.push_back({"PATH", path});
  // Nor a user bus of the machine's own to be found instead.
  environment.push_back({"DBUS_SESSION_BUS_ADDRESS", std::nullopt});
  environment.push_back({"XDG_RUNTIME_DIR", path});
  const PipedRun run = run_until_escape(environment, [&](pid_t) {
    X11Client client(server.display_name());
    EXPECT_TRUE(client.wait_for_window("ringsweep", 10s)) << "no window appeared";
    std::this_thread::sleep_for(1s);
  });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
      << "status " << run.status << ", standard error:\n"
      << run.errors;
  std::ifstream ran(mark);
  std::string what;
  std::getline(ran, what);
  EXPECT_FALSE(ran.is_open()) << "the program ran " << what;
  unlink(mark.c_str());
  unlink((path + "/dbus-launch").c_str());
  rmdir(dir);
}

// Where the Wayland window cannot open (no seat, no toplevel windows, no
// compositor), the program goes on as it would with no Wayland at all: in an
// X11 window where there is one, else headless (or in the terminal, which
// these runs do not have).
enum class Wayland { without_a_seat, without_toplevels, no_socket };

struct Fallback {
  const char* name;
  Wayland wayland;
  bool x11;
};

class WaylandItCannotUse : public ::testing::TestWithParam<Fallback> {};

TEST_P(WaylandItCannotUse, FallsBackWithoutACrash) {
  const Fallback& row = GetParam();
  std::optional<XvfbServer> weston_screen;
  std::optional<WestonServer> weston;
  std::string empty_runtime_dir;
  EnvironmentChanges environment = without_desktop;
  if (row.wayland != Wayland::no_socket) {
    if (row.wayland == Wayland::without_a_seat) {
      weston.emplace();
    } else {
      // Weston's fullscreen shell has a seat and shared memory, but no
      // xdg_wm_base: clients show their surfaces only as its outputs.
      weston.emplace(weston_screen.emplace().display_name(), 800, 600, "fullscreen-shell.so");
    }
    environment.push_back({"XDG_RUNTIME_DIR", weston->runtime_dir()});
    environment.push_back({"WAYLAND_DISPLAY", weston->wayland_display()});
  } else {
    char dir[] = "/tmp/ringsweep-no-wayland-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    empty_runtime_dir = dir;
    environment.push_back({"XDG_RUNTIME_DIR", empty_runtime_dir});
    environment.push_back({"WAYLAND_DISPLAY", "wayland-0"});
  }
  std::optional<XvfbServer> x11;
  if (row.x11) environment.push_back({"DISPLAY", x11.emplace().display_name()});

  // An empty input ends the run at its first key poll, in a window or not.
  const int empty = file_holding("");
  Child child = spawn_program(RINGSWEEP_BINARY, {.input = empty, .environment = environment});
  close(empty);
  std::string output, errors;
  std::thread out_reader([&] { output = read_all(child.output); });
  std::thread err_reader([&] { errors = read_all(child.errors); });
  bool window_seen = false;
  if (row.x11) {
    X11Client client(x11->display_name());
    window_seen = client.wait_for_window("ringsweep", 20s).has_value();
  }
  const std::optional<int> status = wait_for_exit(child.process, 10s);
  out_reader.join();
  err_reader.join();
  if (!empty_runtime_dir.empty()) rmdir(empty_runtime_dir.c_str());
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << errors;
  EXPECT_EQ(output, "1\r\n");
  EXPECT_EQ(errors, "");
  EXPECT_EQ(window_seen, row.x11) << "the window belongs on X11 when there is one";
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, WaylandItCannotUse,
    ::testing::Values(Fallback{"NoSeatToHeadless", Wayland::without_a_seat, false},
                      Fallback{"NoSeatToX11", Wayland::without_a_seat, true},
                      Fallback{"NoToplevelsToHeadless", Wayland::without_toplevels, false},
                      Fallback{"NoToplevelsToX11", Wayland::without_toplevels, true},
                      Fallback{"NoSocketToHeadless", Wayland::no_socket, false},
                      Fallback{"NoSocketToX11", Wayland::no_socket, true}),
    [](const auto& test) { return std::string(test.param.name); });

// A late X error must not turn a clean end into a failure: with SDL's
// wake-ups held back until it closes their connection, the error for a
// wake-up sent to the window just before the end comes back every time.
enum class Ending { window_closed, enter };

class LateXError : public WindowRun, public ::testing::WithParamInterface<Ending> {};

TEST_P(LateXError, LeavesTheExitStatusZero) {
  // The sanitizers' runtime must otherwise be the first library.
  start(false, {{"LD_PRELOAD", HELD_WAKEUPS_LIBRARY},
                {"ASAN_OPTIONS", program_sanitizer_options + ":verify_asan_link_order=0"}});
  std::this_thread::sleep_for(500ms);
  if (GetParam() == Ending::window_closed) {
    desktop_->close_window();
  } else {
    keys("Return");
    std::this_thread::sleep_for(300ms);
    press_until_the_end("Return");
  }
  expect_exit_zero(3s);
}

INSTANTIATE_TEST_SUITE_P(Endings, LateXError,
                         ::testing::Values(Ending::window_closed, Ending::enter),
                         [](const auto& test) {
                           return test.param == Ending::enter ? "Enter" : "WindowClosed";
                         });

// A closed standard stream must not be taken by anything the program opens.
struct ClosedStreams {
  const char* name;
  bool input, output, errors;
};

class ClosedDescriptors : public ::testing::TestWithParam<std::tuple<ClosedStreams, bool>> {};

TEST_P(ClosedDescriptors, AreAnEmptyInputAndOutputsThatSwallowEverything) {
  const auto& [closed, on_a_desktop] = GetParam();
  std::optional<XvfbServer> server;
  EnvironmentChanges environment = without_desktop;
  if (on_a_desktop) environment.push_back({"DISPLAY", server.emplace().display_name()});
  const int empty = file_holding("");
  // A closed input is an empty redirected one: the run ends at its first key poll.
  Child child = spawn_program(RINGSWEEP_BINARY, {.input = closed.input ? closed_stream : empty,
                                                 .output = closed.output ? closed_stream : piped,
                                                 .errors = closed.errors ? closed_stream : piped,
                                                 .environment = environment});
  close(empty);
  std::string output, errors;
  std::thread out_reader([&] {
    if (child.output >= 0) output = read_all(child.output);
  });
  std::thread err_reader([&] {
    if (child.errors >= 0) errors = read_all(child.errors);
  });
  const std::optional<int> status = wait_for_exit(child.process, 10s);
  out_reader.join();
  err_reader.join();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status << "\n"
                                                               << errors;
  if (!closed.output) {
    EXPECT_EQ(output, "1\r\n");
  }
  if (!closed.errors) {
    EXPECT_EQ(errors, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClosedDescriptors,
    ::testing::Combine(::testing::Values(ClosedStreams{"Input", true, false, false},
                                         ClosedStreams{"Output", false, true, false},
                                         ClosedStreams{"Errors", false, false, true},
                                         ClosedStreams{"InputAndOutput", true, true, false},
                                         ClosedStreams{"AllThree", true, true, true}),
                       ::testing::Values(false, true)),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) +
             (std::get<1>(test.param) ? "InAWindow" : "Headless");
    });

}  // namespace
}  // namespace ringsweep::testing
