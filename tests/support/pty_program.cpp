#include "tests/support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>

namespace ringsweep::testing {

PtyProgram::PtyProgram(Options options) : read_rate_(options.read_rate) {
  near_end_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (near_end_ < 0 || grantpt(near_end_) != 0 || unlockpt(near_end_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  far_end_ = open(ptsname(near_end_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (far_end_ < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  const winsize size{static_cast<unsigned short>(options.rows),
                     static_cast<unsigned short>(options.columns), 0, 0};
  ioctl(near_end_, TIOCSWINSZ, &size);
  tcgetattr(far_end_, &at_start_);
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  child_ = ScopedChild(
      [&] {
        // A process group of its own in the test's session, with the test (its
        // parent) outside it, so that a stop signal does stop it: the kernel
        // drops stop signals to a group that no one outside it could continue.
        // This terminal is not its controlling terminal, so a hang-up reaches the
        // program only as the end of its reads.
        setpgid(0, 0);
        dup2(far_end_, STDIN_FILENO);
        const int null_output = options.output_to_null ? open("/dev/null", O_WRONLY) : -1;
        dup2(null_output >= 0 ? null_output : far_end_, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGHUP, options.hangup_ignored ? SIG_IGN : SIG_DFL);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // A terminal that takes the usual escape codes, whatever runs the tests.
        setenv("TERM", "xterm-256color", 1);
        const auto add_sanitizer_option = [](const char* option) {
          const char* asan = getenv("ASAN_OPTIONS");
          const std::string options_now = asan ? std::string(asan) + ":" : "";
          setenv("ASAN_OPTIONS", (options_now + option).c_str(), 1);
        };
        if (!options.stop_at.empty()) {
          setenv("LD_PRELOAD", STOP_SHIM, 1);
          setenv("STOP_SHIM_AT", options.stop_at.c_str(), 1);
          // A sanitized program lets a library come before its runtime.
          add_sanitizer_option("verify_asan_link_order=0");
        }
        if (!options.leak_check) add_sanitizer_option("detect_leaks=0");
        execl(RINGSWEEP_BINARY, RINGSWEEP_BINARY, static_cast<char*>(nullptr));
      },
      SIGKILL);
  close(errors[1]);
  errors_ = errors[0];
  fcntl(errors_, F_SETFL, O_NONBLOCK);
  fcntl(near_end_, F_SETFL, O_NONBLOCK);
  if (options.link_rate > 0) {
    reader_ = std::thread([this, rate = options.link_rate] { relay_loop(rate); });
  } else {
    reader_ = std::thread([this] { read_loop(); });
  }
}

PtyProgram::~PtyProgram() {
  child_.stop(SIGKILL);
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  for (int fd : {near_end_, far_end_, errors_}) {
    if (fd >= 0) close(fd);
  }
}

void PtyProgram::read_loop() {
  using namespace std::chrono;
  char buffer[4096];
  while (!stop_) {
    const int rate = read_rate_;
    const bool freely = to_the_end_ || rate < 0;
    if (!freely && rate == 0) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    const std::size_t most =
        freely ? sizeof buffer
               : std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(rate));
    pollfd ready{near_end_, POLLIN, 0};
    ::poll(&ready, 1, 20);
    const ssize_t n = ::read(near_end_, buffer, most);
    if (n > 0) {
      std::lock_guard lock(output_mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // The far end is closed by everyone: all it held has been read.
      if (to_the_end_) return;
    }
    if (!freely) {
      for (int tick = 0; tick < 50 && !stop_ && !to_the_end_; ++tick) {
        std::this_thread::sleep_for(20ms);
      }
    }
  }
}

void PtyProgram::relay_loop(int bytes_per_second) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  std::string link;  // taken from the program, not yet at the terminal
  std::size_t delivered = 0, answered_up_to = 0;
  char buffer[65536];
  for (bool program_gone = false; !stop_ && !(program_gone && link.empty());) {
    pollfd ready{near_end_, POLLIN, 0};
    ::poll(&ready, 1, 5);
    ssize_t n;
    errno = 0;
    while ((n = ::read(near_end_, buffer, sizeof buffer)) > 0) {
      link.append(buffer, static_cast<std::size_t>(n));
    }
    // The far end is closed by everyone: the program is gone.
    if (to_the_end_ && (n == 0 || (errno != EAGAIN && errno != EINTR))) program_gone = true;
    const auto due = static_cast<std::size_t>(
        duration_cast<milliseconds>(steady_clock::now() - start).count() * bytes_per_second / 1000);
    const std::size_t now_due = to_the_end_ ? delivered + link.size() : due;
    if (now_due <= delivered || link.empty()) continue;
    const std::size_t step = std::min(now_due - delivered, link.size());
    std::lock_guard lock(output_mutex_);
    output_.append(link, 0, step);
    link.erase(0, step);
    delivered += step;
    // The terminal answers each question as it gets to it.
    for (std::size_t at = output_.find("\x1b[c", answered_up_to); at != std::string::npos;
         at = output_.find("\x1b[c", answered_up_to)) {
      answered_up_to = at + 3;
      [[maybe_unused]] const ssize_t written = ::write(near_end_, "\x1b[?62;22c", 9);
    }
  }
}

termios PtyProgram::settings_now() const {
  termios now{};
  tcgetattr(far_end_, &now);
  return now;
}

void PtyProgram::type(std::string_view bytes) {
  if (near_end_ < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(near_end_, bytes.data(), bytes.size());
}

bool PtyProgram::signal(int signal) {
  return child_.signal(signal);
}

bool PtyProgram::wait_for_output(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(output_mutex_);
      if (output_.find(text) != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::size_t PtyProgram::output_count(std::string_view text) {
  std::lock_guard lock(output_mutex_);
  std::size_t count = 0;
  for (std::size_t at = output_.find(text); at != std::string::npos;
       at = output_.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

bool PtyProgram::ended() {
  return child_.ended();
}

bool PtyProgram::stopped() {
  return child_.stopped();
}

std::optional<int> PtyProgram::wait_for_exit(std::chrono::milliseconds limit) {
  return child_.wait_for(limit);
}

int PtyProgram::unread_input() const {
  termios now{};
  if (far_end_ < 0 || tcgetattr(far_end_, &now) != 0) return -1;
  // In canonical mode only whole lines count: the settings are raw for the
  // look, then as they were.
  termios raw = now;
  cfmakeraw(&raw);
  tcsetattr(far_end_, TCSANOW, &raw);
  int waiting = 0;
  if (ioctl(far_end_, FIONREAD, &waiting) != 0) waiting = -1;
  tcsetattr(far_end_, TCSANOW, &now);
  return waiting;
}

void PtyProgram::hang_up() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  close(near_end_);
  near_end_ = -1;
}

std::string PtyProgram::whole_output() {
  if (near_end_ >= 0 && child_.ended()) {
    // With the program gone and the test's own copy of the far end closed,
    // the near end reads to the last byte and then fails.
    close(far_end_);
    far_end_ = -1;
    to_the_end_ = true;
    if (reader_.joinable()) reader_.join();
  }
  std::lock_guard lock(output_mutex_);
  return output_;
}

std::string PtyProgram::errors() {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(errors_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::string left_behind(const std::string& stream) {
  std::map<std::string, bool> modes;  // private mode -> set
  bool styled = false;
  for (std::size_t at = 0; at + 1 < stream.size(); ++at) {
    if (stream[at] != '\x1b' || stream[at + 1] != '[') continue;
    std::size_t end = at + 2;
    while (end < stream.size() && stream[end] >= 0x30 && stream[end] <= 0x3f) ++end;
    if (end >= stream.size() || stream[end] < 0x40 || stream[end] > 0x7e) continue;
    const std::string parameters = stream.substr(at + 2, end - at - 2);
    const char final_byte = stream[end];
    if (final_byte == 'm') styled = !(parameters.empty() || parameters == "0");
    if ((final_byte == 'h' || final_byte == 'l') && parameters.starts_with('?')) {
      modes[parameters.substr(1)] = final_byte == 'h';
    }
    at = end;
  }
  std::string wrong;
  if (modes.contains("1049") && modes["1049"]) wrong += "on the alternate screen; ";
  if (modes.contains("25") && !modes["25"]) wrong += "the cursor hidden; ";
  if (modes.contains("7") && !modes["7"]) wrong += "line wrap off; ";
  if (modes.contains("2026") && modes["2026"]) wrong += "inside a synchronized update; ";
  if (styled) wrong += "colours in force; ";
  return wrong;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace ringsweep::testing
