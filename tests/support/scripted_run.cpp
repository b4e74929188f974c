/*
 * Runs the program against a platform that logs what it is asked to do and answers key polls from
 * a script. run_scripted() resets the shared animation_state, points the plot trace at the
 * platform's list, installs the platform with start_run() and runs the program until end_process()
 * throws RunEnded. Trace and state are global, so runs must follow one another and not overlap.
 */
#include "tests/support/scripted_run.h"

#include <algorithm>

#include "control/run_program.h"
#include "services/display_probe.h"
#include "services/start_run.h"

namespace ringsweep::testing {

KeyScript& KeyScript::none(int polls) {
  polls_.insert(polls_.end(), static_cast<std::size_t>(polls), KeyPoll{});
  return *this;
}

KeyScript& KeyScript::key(const std::string& key, int times) {
  polls_.insert(polls_.end(), static_cast<std::size_t>(times), KeyPoll{KeyPoll::Kind::key, key});
  return *this;
}

void ScriptedPlatform::write_line(std::string_view text) {
  log.push_back("text " + std::string(text));
}
void ScriptedPlatform::clear_text() {
  log.push_back("clear text");
}
void ScriptedPlatform::open_display() {
  log.push_back("open");
}

void ScriptedPlatform::show(const Page& page) {
  // The page being put on view is the one just copied onto page 0.
  log.push_back("show " + std::to_string(last_copy_source()));
  // The count of points plotted before this show. Two neighbouring counts bound the points of one
  // frame, which is how frame_points() cuts them out.
  plots_at_show.push_back(plots.size());
  lit_at_show.push_back(
      static_cast<int>(std::count_if(page.begin(), page.end(), [](auto c) { return c != 0; })));
  states_at_show.push_back(animation_state);
}

KeyPoll ScriptedPlatform::poll_key(KeyLook look) {
  looks.push_back(look);
  const std::vector<KeyPoll>& polls = script_.polls();
  if (next_poll_ >= polls.size()) {
    log.push_back("poll end");
    return {KeyPoll::Kind::end_of_input, {}};
  }
  const KeyPoll& poll = polls[next_poll_++];
  log.push_back(poll.key.empty() ? "poll" : "poll " + poll.key);
  return poll;
}

void ScriptedPlatform::pause_for(std::chrono::milliseconds duration) {
  log.push_back("pause " + std::to_string(duration.count()));
}

void ScriptedPlatform::end_process(int status, std::string_view message) {
  log.push_back("end " + std::to_string(status));
  // A [[noreturn]] method can only leave by an exception here; run_scripted() catches it and keeps
  // the status and message.
  throw RunEnded{status, std::string(message)};
}

std::vector<std::string> RunResult::lines(const std::string& prefix) const {
  std::vector<std::string> found;
  std::copy_if(log.begin(), log.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.starts_with(prefix); });
  return found;
}

RunResult run_scripted(const KeyScript& script) {
  animation_state = {};
  ScriptedPlatform platform(script);
  trace_plots(&platform.plots);
  start_run(platform);
  RunResult result;
  try {
    run_program();
  } catch (const RunEnded& ended) {
    result.status = ended.status;
    result.message = ended.message;
  }
  // The trace holds the address of the platform's list, so it is detached before that list is
  // moved out and the platform goes away.
  trace_plots(nullptr);
  result.state = animation_state;
  result.pages = page_store();
  result.active_page = active_page();
  result.log = std::move(platform.log);
  result.looks = std::move(platform.looks);
  result.plots_at_show = std::move(platform.plots_at_show);
  result.lit_at_show = std::move(platform.lit_at_show);
  result.states_at_show = std::move(platform.states_at_show);
  result.plots = std::move(platform.plots);
  return result;
}

ServicesOnScript::ServicesOnScript() {
  animation_state = {};
  trace_plots(&platform.plots);
  start_run(platform);
}

ServicesOnScript::~ServicesOnScript() {
  trace_plots(nullptr);
}

std::vector<PlottedPoint> frame_points(const RunResult& run, int frame) {
  // Shows are indexed from 0 and the priming takes the first six, so frame 1 gives 6 + 1 - 1 = 6:
  // its points lie between the counts at shows 5 and 6. A frame beyond the last show has no
  // points.
  const std::size_t end_show = static_cast<std::size_t>(priming_shows + frame - 1);
  if (end_show >= run.plots_at_show.size()) return {};
  const std::size_t from = run.plots_at_show[end_show - 1];
  const std::size_t to = run.plots_at_show[end_show];
  return {run.plots.begin() + static_cast<std::ptrdiff_t>(from),
          run.plots.begin() + static_cast<std::ptrdiff_t>(to)};
}

KeyScript full_drawing() {
  KeyScript script;
  // 7 + 760 = 767 polls that find no key; the poll after them reports the end of input.
  script.none(ring_frames + sweep_frames);
  return script;
}

}  // namespace ringsweep::testing
