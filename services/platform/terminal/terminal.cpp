#include "services/platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "services/platform/posix/fd_io.h"
#include "services/platform/posix/own_terminal.h"
#include "services/platform/posix/process_exit.h"
#include "services/platform/posix/terminal_session.h"
#include "services/platform/terminal/terminal_query.h"

namespace ringsweep {

namespace {

using Clock = FramePacer::Clock;

// A terminal answers its questions at once; one that has not answered by then
// never will.
constexpr auto longest_query = std::chrono::milliseconds(100);

// The graphics attribute question for the largest sixel image.
constexpr std::string_view sixel_size_question = "\x1b[?2;1;0S";

winsize terminal_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) size = {24, 80, 0, 0};
  return size;
}

}  // namespace

std::unique_ptr<TerminalPlatform> TerminalPlatform::try_create() {
  if (::isatty(STDOUT_FILENO) != 1) return nullptr;
  const char* term = std::getenv("TERM");
  if (!places_cursor(term)) {
    write_all(STDERR_FILENO, std::string("ringsweep: no picture: the terminal cannot place the "
                                         "cursor (TERM is ") +
                                 (term == nullptr ? "unset"
                                  : *term         ? term
                                                  : "empty") +
                                 ")\n");
    return nullptr;
  }
  UniqueFd picture_fd = open_own_terminal(STDOUT_FILENO, O_WRONLY);
  if (!picture_fd) return nullptr;
  return std::unique_ptr<TerminalPlatform>(new TerminalPlatform(std::move(picture_fd)));
}

TerminalPlatform::TerminalPlatform(UniqueFd picture_fd) : output_(std::move(picture_fd)) {
  terminal_session::start(keys_.terminal_fd(), output_.fd());
}

TerminalPlatform::~TerminalPlatform() {
  terminal_session::restore();
}

// The start-up line and its clearing go to the alternate screen, so the
// shell's screen is left as it was.
void TerminalPlatform::write_line(std::string_view text) {
  terminal_session::enter_screen();
  text_.write_line(text);
}

void TerminalPlatform::clear_text() {
  terminal_session::enter_screen();
  text_.clear();
}

void TerminalPlatform::open_display() {
  terminal_session::enter_screen();
  const char* term = std::getenv("TERM");
  TerminalAnswers answers;
  // Only a terminal the keys come from in raw mode can be asked: its answers
  // arrive with the keys, and are taken out of them here.
  if (keys_.is_terminal() && worth_asking(term)) {
    const winsize size = terminal_size(output_.fd());
    std::vector<KeyArrival> keys;
    answers = ask_terminal(keys_.terminal_fd(), output_.fd(),
                           size.ws_xpixel == 0 || size.ws_ypixel == 0, longest_query, keys);
    // Each at its own time: an Escape and a key after it stay apart.
    for (const KeyArrival& arrival : keys) keys_.feed(arrival.bytes, arrival.at);
  }
  mode_ = choose_mode(
      term, locale_is_utf8(),
      announced_depth([](const char* name) -> const char* { return std::getenv(name); }), answers);
  answers_ = answers.closed;
  sixel_sizes_seen_ = keys_.replies().sixel_geometries;
  open_ = true;
  relayout(false);
}

void TerminalPlatform::relayout(bool resized) {
  const winsize size = terminal_size(output_.fd());
  // The largest image can change with the window: the answer redraws the
  // picture once more when it does.
  if (resized && answers_ && mode_.graphics == PixelGraphics::sixel) {
    output_.send(sixel_size_question);
  }
  // After a stop the answers to the pages before it may never come: the
  // picture is drawn anew at once.
  if (resized) in_flight_.forget();
  terminal_session::await_answers(in_flight_.awaited());
  canvas_ = make_canvas(mode_, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
  behind_ = true;
  // Whatever was queued belongs to the old size; the new picture follows it.
  output_.send(canvas_->clear());
  present_if_ready();
}

// What the terminal replied among the keys read since the last look.
void TerminalPlatform::take_replies() {
  const TerminalReplies& replies = keys_.replies();
  in_flight_.update(replies.device_attributes, Clock::now());
  terminal_session::await_answers(in_flight_.awaited());
  if (replies.sixel_geometries == sixel_sizes_seen_) return;
  sixel_sizes_seen_ = replies.sixel_geometries;
  if (replies.sixel_width == mode_.largest_sixel_width &&
      replies.sixel_height == mode_.largest_sixel_height) {
    return;
  }
  mode_.largest_sixel_width = replies.sixel_width;
  mode_.largest_sixel_height = replies.sixel_height;
  if (!open_) return;
  const winsize size = terminal_size(output_.fd());
  canvas_ = make_canvas(mode_, size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
  behind_ = true;
  output_.send(canvas_->clear());
}

void TerminalPlatform::present_if_ready() {
  take_replies();
  if (!open_ || !behind_ || !output_.drained() || in_flight_.in_flight()) return;
  const std::string_view page = canvas_->draw(on_view_, pages_.key_of(on_view_));
  output_.send(page);
  behind_ = false;
  if (answers_ && !page.empty()) {
    output_.send(PageInFlight::question);
    in_flight_.sent(Clock::now());
    terminal_session::await_answers(in_flight_.awaited());
  }
}

void TerminalPlatform::show(const Page& page) {
  on_view_ = page;
  behind_ = true;
  present_if_ready();
  wait_until(pacer_.hold_until(Clock::now()));
}

KeyPoll TerminalPlatform::poll_key(KeyLook look) {
  if (terminal_session::take_redraw() && open_) relayout();
  output_.flush();
  present_if_ready();
  return keys_.poll(look);
}

void TerminalPlatform::pause_for(std::chrono::milliseconds duration) {
  pacer_.pausing();
  wait_until(Clock::now() + duration, WaitEnds::at_enter_or_escape);
}

// Sleeps until `deadline` while the terminal has the program's attention:
// keys are read as they come (so a lone ESC is timed right), queued output is
// written as the terminal takes it, and a resize is drawn at once. A pause
// ends early once a person's Enter or Escape waits.
void TerminalPlatform::wait_until(Clock::time_point deadline, WaitEnds ends) {
  for (;;) {
    if (terminal_session::take_redraw() && open_) relayout();
    output_.flush();
    present_if_ready();

    const Clock::time_point now = Clock::now();
    // A terminal that hung up ends the run at the next key poll: no pause
    // is worth waiting out for it.
    if (now >= deadline || keys_.gone()) return;
    if (ends == WaitEnds::at_enter_or_escape && keys_.holds_enter_or_escape()) return;
    Clock::time_point wake_at = deadline;
    if (const auto escape = keys_.deadline()) wake_at = std::min(wake_at, *escape);
    if (const auto given_up = in_flight_.deadline(); given_up && behind_) {
      wake_at = std::min(wake_at, *given_up);
    }
    pollfd watched[3];
    nfds_t count = 0;
    watched[count++] = {terminal_session::wake_fd(), POLLIN, 0};
    if (keys_.watch_fd() >= 0) watched[count++] = {keys_.watch_fd(), POLLIN, 0};
    if (!output_.drained()) watched[count++] = {output_.fd(), POLLOUT, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(wake_at - now, Clock::duration::zero()));
    ::poll(watched, count, static_cast<int>(left.count()));
    keys_.read_available();
  }
}

void TerminalPlatform::end_process(int status, std::string_view message) {
  take_last_answer();
  // The rest of the picture is not worth waiting for: leaving the screen
  // drops it.
  terminal_session::restore();
  exit_process(status, message);
}

// The answer to the last page's question, read here rather than reaching the
// shell after the run as if typed. It comes once the terminal has taken the
// page, which the sequence that puts the terminal back would wait behind
// anyway. A question still queued here is never sent.
void TerminalPlatform::take_last_answer() {
  if (!output_.drained()) return;
  for (;;) {
    const Clock::time_point now = Clock::now();
    in_flight_.update(keys_.replies().device_attributes, now);
    const auto given_up = in_flight_.deadline();
    if (!given_up || keys_.watch_fd() < 0) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*given_up - now);
    pollfd ready{keys_.watch_fd(), POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(left.count()));
    keys_.read_available();
  }
}

}  // namespace ringsweep
