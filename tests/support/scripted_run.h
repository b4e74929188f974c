#pragma once

// Runs the whole animation in memory: keys from a script, no real waiting, and
// an end of the run that hands the test the pages and the state.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "control/animation_state.h"
#include "services/display.h"
#include "services/display_probe.h"
#include "services/keyboard.h"
#include "services/platform.h"

namespace ringsweep::testing {

inline const std::string& enter = enter_key;
inline const std::string& escape = escape_key;
inline const std::string& left_arrow = left_arrow_key;
inline const std::string& right_arrow = right_arrow_key;

// What the key polls of a run find, in order; once the script is used up the
// input has ended, which ends the run.
class KeyScript {
 public:
  KeyScript& none(int polls = 1);
  KeyScript& key(const std::string& key, int times = 1);
  const std::vector<KeyPoll>& polls() const { return polls_; }

 private:
  std::vector<KeyPoll> polls_;
};

// Thrown by the scripted platform where a real one ends the process.
struct RunEnded {
  int status;
  std::string message;
};

// A platform that records what the services ask of it as readable lines:
// "open", "show 3" (the page copied onto page 0 to be shown), "poll K",
// "pause 23", "text 1", "clear text", "end 0".
class ScriptedPlatform final : public Platform {
 public:
  explicit ScriptedPlatform(KeyScript script = {}) : script_(std::move(script)) {}

  void write_line(std::string_view text) override;
  void clear_text() override;
  void open_display() override;
  void show(const Page& page) override;
  KeyPoll poll_key(KeyLook look) override;
  void pause_for(std::chrono::milliseconds duration) override;
  [[noreturn]] void end_process(int status, std::string_view message) override;

  std::vector<std::string> log;
  std::vector<KeyLook> looks;              // the look of each key poll, in order
  std::vector<std::size_t> plots_at_show;  // plot_point calls made before each show
  std::vector<int> lit_at_show;            // pixels not colour 0 on each page shown
  std::vector<AnimationState> states_at_show;
  std::vector<PlottedPoint> plots;

 private:
  KeyScript script_;
  std::size_t next_poll_ = 0;
};

struct RunResult {
  int status = -1;
  std::string message;
  AnimationState state;
  PageStore pages;
  int active_page = -1;
  std::vector<std::string> log;
  std::vector<KeyLook> looks;
  std::vector<std::size_t> plots_at_show;
  std::vector<int> lit_at_show;
  std::vector<AnimationState> states_at_show;
  std::vector<PlottedPoint> plots;

  // The lines of the log that start with `prefix`.
  std::vector<std::string> lines(const std::string& prefix) const;
};

// Runs the program from its start until it ends the run.
RunResult run_scripted(const KeyScript& script);

// Installs a scripted platform for tests that call the services directly.
class ServicesOnScript {
 public:
  ServicesOnScript();
  ~ServicesOnScript();
  ScriptedPlatform platform;
};

// The frames of a run, counted from the first ring frame as 1: the points
// plotted since the previous frame step. The priming's steps show no points.
std::vector<PlottedPoint> frame_points(const RunResult& run, int frame);

// A run that draws both figures in full and then replays until its input ends.
KeyScript full_drawing();
inline constexpr int ring_frames = 7;
inline constexpr int sweep_frames = 760;
inline constexpr int priming_shows = 6;  // the first priming step copies page 0 onto itself

}  // namespace ringsweep::testing
