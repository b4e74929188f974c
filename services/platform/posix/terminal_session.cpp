#include "services/platform/posix/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "services/platform/posix/signal_dispositions.h"

namespace ringsweep::terminal_session {

namespace {

// Everything a signal handler reads is set up before the handlers exist.
int keys_fd = -1;
int picture_fd = -1;
termios keys_at_start{};
termios keys_raw{};
int stdin_flags = -1, stdout_flags = -1;
volatile sig_atomic_t raw_on = 0;
volatile sig_atomic_t screen_on = 0;
volatile sig_atomic_t answers_awaited = 0;
std::atomic<bool> redraw{false};
int wake_pipe[2] = {-1, -1};

// CAN first: it ends any control sequence a skipped page left half-written.
constexpr char leave_screen[] = "\x18\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char enter_screen_bytes[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";

// Writes to a terminal that may have stopped reading, giving up after a short
// while rather than hanging. Async-signal-safe.
void write_bounded(int fd, const char* bytes, std::size_t size) {
  for (int tries = 0; size > 0 && tries < 20;) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, 10);
      ++tries;
    } else {
      return;
    }
  }
}

// Reads and drops the answers still to come to the questions the terminal
// was asked, so that none reaches the shell as if typed once the program
// stops or ends; keys typed meanwhile go with them. Raw mode is still on, so
// every byte is there as it comes. An answer is ESC [ ? ... c. At most
// twenty looks of 10 ms: a terminal that stopped answering is not waited for.
// Async-signal-safe: only poll and read.
void take_awaited_answers() {
  if (!raw_on || keys_fd < 0) return;
  const int saved_errno = errno;
  enum { ground, escape, bracket, answer } state = ground;
  for (int looks = 0; answers_awaited > 0 && looks < 20; ++looks) {
    pollfd ready{keys_fd, POLLIN, 0};
    if (::poll(&ready, 1, 10) <= 0) continue;
    char bytes[256];
    const ssize_t got = ::read(keys_fd, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = bytes[i];
      if (c == '\x1b') {
        state = escape;
      } else if (state == escape) {
        state = c == '[' ? bracket : ground;
      } else if (state == bracket) {
        state = c == '?' ? answer : ground;
      } else if (state == answer && c == 'c') {
        state = ground;
        answers_awaited = answers_awaited - 1;
      }
    }
  }
  answers_awaited = 0;
  errno = saved_errno;
}

// Async-signal-safe: only tcflush, write, tcsetattr, fcntl and poll.
void restore_now() {
  const int saved_errno = errno;
  if (screen_on && picture_fd >= 0) {
    // What the terminal has not taken yet is a picture that is about to go:
    // dropping it makes room for the leave sequence on a stalled or slow
    // terminal, where it would otherwise wait behind the picture or be lost.
    tcflush(picture_fd, TCOFLUSH);
    write_bounded(picture_fd, leave_screen, sizeof leave_screen - 1);
  }
  if (raw_on && keys_fd >= 0) tcsetattr(keys_fd, TCSANOW, &keys_at_start);
  if (stdin_flags >= 0) fcntl(STDIN_FILENO, F_SETFL, stdin_flags);
  if (stdout_flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, stdout_flags);
  errno = saved_errno;
}

void resume_now() {
  if (raw_on && keys_fd >= 0) tcsetattr(keys_fd, TCSANOW, &keys_raw);
  if (screen_on && picture_fd >= 0) {
    write_bounded(picture_fd, enter_screen_bytes, sizeof enter_screen_bytes - 1);
  }
}

void wake() {
  const int saved_errno = errno;
  redraw = true;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

// A signal that ends the process: put the terminal back, then let the
// default action happen (the handler was reset on entry). No other signal
// comes in between: a stop there would put the picture back on its
// continue, just before the end.
void on_fatal(int signal) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  take_awaited_answers();
  restore_now();
  screen_on = 0;
  raw_on = 0;
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  ::raise(signal);
}

void on_stop(int) {
  take_awaited_answers();
  restore_now();
  signal_dispositions::stop_now();
  resume_now();
  wake();
}

void on_wake(int) {
  wake();
}

// Holds every signal off while the terminal's state and the flags that
// describe it change together: a stop in between would put back what is
// being taken away, or stop the program with a state no handler knows of.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void start(int keys, int picture) {
  keys_fd = keys;
  picture_fd = picture;
  stdin_flags = fcntl(STDIN_FILENO, F_GETFL);
  stdout_flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;

  signal_dispositions::hand_to_terminal({on_fatal, on_stop, on_wake});

  if (keys_fd >= 0 && tcgetattr(keys_fd, &keys_at_start) == 0) {
    keys_raw = keys_at_start;
    // No echo, no line editing, no signals from keys, no flow control: every
    // key reaches the program as it is typed.
    keys_raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG | IEXTEN));
    keys_raw.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    keys_raw.c_cc[VMIN] = 1;
    keys_raw.c_cc[VTIME] = 0;
    const SignalsHeld held;
    if (tcsetattr(keys_fd, TCSANOW, &keys_raw) == 0) raw_on = 1;
  }
}

void enter_screen() {
  if (picture_fd < 0 || screen_on) return;
  const SignalsHeld held;
  screen_on = 1;
  write_bounded(picture_fd, enter_screen_bytes, sizeof enter_screen_bytes - 1);
}

void restore() {
  const SignalsHeld held;
  restore_now();
  screen_on = 0;
  raw_on = 0;
}

void await_answers(unsigned count) {
  answers_awaited = static_cast<sig_atomic_t>(count);
}

int wake_fd() {
  return wake_pipe[0];
}

bool take_redraw() {
  char drained[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
  return redraw.exchange(false);
}

}  // namespace ringsweep::terminal_session
