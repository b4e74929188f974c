/*
 * Keeps the terminal's picture in step with the page on view while keys are read. A shown page
 * waits, marked by behind_, until earlier output has drained; then only its differences from
 * on_screen_ are queued, so a page replaced meanwhile is never drawn. Showing and pausing both
 * sleep in wait_until, which keeps output, keys and resizes moving.
 */
#include "services/platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "services/platform/process_exit.h"
#include "services/platform/terminal_session.h"

namespace ringsweep {

namespace {

using Clock = FramePacer::Clock;

}  // namespace

ColourDepth terminal_colour_depth() {
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string_view(value ? value : "");
  };
  const std::string_view colorterm = variable("COLORTERM");
  if (colorterm == "truecolor" || colorterm == "24bit" || !variable("TMUX").empty()) {
    return ColourDepth::direct;
  }
  const std::string_view term = variable("TERM");
  for (std::string_view direct : {"direct", "truecolor", "24bit", "tmux", "kitty", "alacritty",
                                  "foot", "wezterm", "ghostty", "contour"}) {
    // A substring is enough: "xterm-kitty" matches "kitty", while "xterm-256color" matches none
    // and gets the 256-colour palette.
    if (term.find(direct) != std::string_view::npos) return ColourDepth::direct;
  }
  return ColourDepth::palette256;
}

std::unique_ptr<TerminalPlatform> TerminalPlatform::try_create() {
  const int picture_fd = open_own_terminal(STDOUT_FILENO, O_WRONLY);
  if (picture_fd < 0) return nullptr;
  return std::unique_ptr<TerminalPlatform>(new TerminalPlatform(picture_fd));
}

TerminalPlatform::TerminalPlatform(int picture_fd)
    : output_(picture_fd), depth_(terminal_colour_depth()) {
  terminal_session::start(keys_.terminal_fd(), picture_fd);
}

TerminalPlatform::~TerminalPlatform() {
  terminal_session::restore();
}

void TerminalPlatform::open_display() {
  terminal_session::enter_screen();
  // Set before relayout(), whose present_if_ready() draws nothing while the display is not open.
  open_ = true;
  relayout();
}

// Fits the picture to the terminal's size now and draws it anew.
void TerminalPlatform::relayout() {
  winsize size{};
  if (ioctl(output_.fd(), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) size = {24, 80, 0, 0};
  layout_ = TerminalLayout::fit(size.ws_col, size.ws_row);
  on_screen_ = CellGrid(layout_.columns, layout_.rows);
  // The page is unchanged, but the fresh grid no longer holds it, so it must be drawn again.
  behind_ = true;
  // Whatever was queued belongs to the old size; the new picture follows it.
  output_.send(encode_clear(layout_, depth_));
  present_if_ready();
}

void TerminalPlatform::present_if_ready() {
  if (!open_ || !behind_ || !output_.drained()) return;
  CellGrid cells = render_cells(on_view_, layout_);
  output_.send(encode_changes(on_screen_, cells, layout_, depth_));
  // Updated when the bytes are queued, not when written: the next difference is right only if
  // these bytes reach the terminal in full.
  on_screen_ = std::move(cells);
  behind_ = false;
}

void TerminalPlatform::show(const Page& page) {
  on_view_ = page;
  behind_ = true;
  present_if_ready();
  wait_until(pacer_.hold_until(Clock::now()));
}

KeyPoll TerminalPlatform::poll_key() {
  if (terminal_session::take_redraw() && open_) relayout();
  output_.flush();
  present_if_ready();
  return keys_.poll();
}

void TerminalPlatform::pause_for(std::chrono::milliseconds duration) {
  wait_until(Clock::now() + duration);
}

// Sleeps until `deadline` while the terminal has the program's attention:
// keys are read as they come (so a lone ESC is timed right), queued output is
// written as the terminal takes it, and a resize is drawn at once.
void TerminalPlatform::wait_until(Clock::time_point deadline) {
  for (;;) {
    // take_redraw() stands first so that the request is consumed even before the display opens;
    // left pending, it could keep waking the poll below.
    if (terminal_session::take_redraw() && open_) relayout();
    output_.flush();
    present_if_ready();

    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    Clock::time_point wake_at = deadline;
    if (const auto escape = keys_.deadline()) wake_at = std::min(wake_at, *escape);
    pollfd watched[3];
    nfds_t count = 0;
    watched[count++] = {terminal_session::wake_fd(), POLLIN, 0};
    if (keys_.watch_fd() >= 0) watched[count++] = {keys_.watch_fd(), POLLIN, 0};
    // Watched only while output is queued, since a terminal ready for writing would otherwise end
    // each poll at once.
    if (!output_.drained()) watched[count++] = {output_.fd(), POLLOUT, 0};
    // Rounding up keeps 0.4 ms from becoming 0 and spinning; the floor of zero keeps a passed
    // escape deadline from giving a negative timeout, which poll takes as endless.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(wake_at - now, Clock::duration::zero()));
    ::poll(watched, count, static_cast<int>(left.count()));
    keys_.read_available();
  }
}

void TerminalPlatform::end_process(int status, std::string_view message) {
  output_.drain(200);
  // std::exit does not destroy local objects, so the destructor cannot be relied on here;
  // restoring first also keeps the message off the alternate screen.
  terminal_session::restore();
  exit_process(status, message);
}

}  // namespace ringsweep
