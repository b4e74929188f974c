/*
 * Drives a shell in a detached tmux session and reads back what its screen shows. Each pane talks
 * to a server of its own through the socket name chosen at construction. Commands go through
 * tmux(), which drops standard error and returns the output, so a command that tmux refuses shows
 * as empty output. Input goes in with send-keys; the screen comes back from capture-pane, as plain
 * text or, in cells(), with its colour sequences parsed.
 */
#include "tests/support/tmux_pane.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace ringsweep::testing {

namespace {

// Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Decodes one UTF-8 character starting at `at`, moving `at` past it.
char32_t next_character(const std::string& text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The lead byte gives the length, and the mask keeps its payload bits: 0xE2 means 3 bytes and
  // leaves 2, and with 0x94 and 0x80 the code becomes 0x2500. In a text cut short the loop stops
  // at the end, while `at` still moves by the full length, which ends the loop in cells().
  int length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 4;
  char32_t code = length == 1 ? lead : lead & (0x3f >> (length - 1));
  for (int i = 1; i < length && at + static_cast<std::size_t>(i) < text.size(); ++i) {
    code = (code << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3f);
  }
  at += static_cast<std::size_t>(length);
  return code;
}

}  // namespace

// A server of each pane's own: one that a pane before it in the same process
// has just been told to end may still be there.
static std::string new_socket_name() {
  static int panes = 0;
  return "ringsweep-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
}

TmuxPane::TmuxPane(int columns, int rows) : socket_(new_socket_name()) {
  // Without startup files and with a fixed prompt, the first '$' on the screen means that the
  // shell is ready for input.
  tmux("-f /dev/null new-session -d -s test -x " + std::to_string(columns) + " -y " +
       std::to_string(rows) +
       " 'env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 PS1=\"$ \" bash --norc --noprofile'");
  tmux("set-option -g status off");
  if (!wait_for([&] { return text().find('$') != std::string::npos; }, std::chrono::seconds(30))) {
    // Calls run() directly, with standard error kept, so that the exception carries tmux's own
    // complaint.
    throw std::runtime_error("the tmux pane did not start: " +
                             run("tmux -L " + socket_ + " capture-pane -p -t test 2>&1"));
  }
}

TmuxPane::~TmuxPane() {
  tmux("kill-server");
}

std::string TmuxPane::tmux(const std::string& arguments) {
  return run("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxPane::pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void TmuxPane::type_line(const std::string& line) {
  // With -l the text is typed literally; otherwise a line that reads like a key name, such as
  // Enter, would press that key. The real Enter therefore needs a command of its own.
  tmux("send-keys -t test -l " + quoted(line));
  tmux("send-keys -t test Enter");
}

void TmuxPane::record_output(const std::string& path) {
  // Two shells read this: the inner quotes protect the path in the shell that tmux starts for cat,
  // the outer ones protect the whole command in the shell that starts tmux.
  tmux("pipe-pane -o -t test " + quoted("cat >> " + quoted(path)));
}

void TmuxPane::press(const std::string& keys) {
  tmux("send-keys -t test " + keys);
}

void TmuxPane::set_window_option(const std::string& option) {
  tmux("set-window-option -t test " + option);
}

void TmuxPane::resize(int columns, int rows) {
  tmux("resize-window -t test -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxPane::format(const std::string& variables) {
  std::string out = tmux("display-message -p -t test " + quoted(variables));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TmuxPane::text() {
  return tmux("capture-pane -p -t test");
}

std::vector<std::vector<PaneCell>> TmuxPane::cells() {
  // -e keeps the colour sequences and -N the trailing spaces, so blank cells with a background at
  // the end of a row are seen too.
  const std::string screen = tmux("capture-pane -p -e -N -t test");
  std::vector<std::vector<PaneCell>> rows(1);
  // The pen lasts across cells and line ends until a sequence changes it; each character takes a
  // copy.
  PaneCell pen;
  for (std::size_t at = 0; at < screen.size();) {
    if (screen[at] == '\n') {
      rows.emplace_back();
      ++at;
      continue;
    }
    if (screen[at] == '\x1b' && at + 1 < screen.size() && screen[at + 1] == '[') {
      const std::size_t end = screen.find('m', at);
      if (end == std::string::npos) break;
      std::vector<int> numbers;
      int number = 0;
      // Each byte that is no digit, the final m included, closes a number, and an empty one counts
      // as 0: "38;2;255;0;0m" gives 38, 2, 255, 0, 0, and a bare "m" gives 0, which resets the
      // pen.
      for (std::size_t i = at + 2; i <= end; ++i) {
        if (screen[i] >= '0' && screen[i] <= '9') {
          number = number * 10 + (screen[i] - '0');
        } else {
          numbers.push_back(number);
          number = 0;
        }
      }
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
          pen = PaneCell{};
        } else if (n == 39) {
          pen.coloured = false;
          pen.foreground16 = -1;
          pen.foreground_set = false;
        } else if (n == 49) {
          pen.backed = false;
          pen.background16 = -1;
          pen.background_set = false;
        } else if (n >= 22 && n <= 29) {
          pen.attribute_set = false;
        } else if (n >= 1 && n <= 9) {
          pen.attribute_set = true;
        } else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
          const Rgb colour{static_cast<std::uint8_t>(numbers[i + 2]),
                           static_cast<std::uint8_t>(numbers[i + 3]),
                           static_cast<std::uint8_t>(numbers[i + 4])};
          (n == 38 ? pen.coloured : pen.backed) = true;
          (n == 38 ? pen.foreground : pen.background) = colour;
          (n == 38 ? pen.foreground16 : pen.background16) = -1;
          (n == 38 ? pen.foreground_set : pen.background_set) = true;
          // Four numbers are skipped here and the fifth by the loop. Read as codes of their own, a
          // colour part of 0 would reset the pen.
          i += 4;
        } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
          (n == 38 ? pen.foreground_set : pen.background_set) = true;
          i += 2;
        } else if (n >= 30 && n <= 37) {
          pen.foreground16 = n - 30;
          pen.coloured = false;
          pen.foreground_set = true;
        } else if (n >= 90 && n <= 97) {
          // The bright colours follow the eight normal ones: 94 gives 12.
          pen.foreground16 = n - 90 + 8;
          pen.coloured = false;
          pen.foreground_set = true;
        } else if (n >= 40 && n <= 47) {
          pen.background16 = n - 40;
          pen.backed = false;
          pen.background_set = true;
        } else if (n >= 100 && n <= 107) {
          pen.background_set = true;
        }
      }
      at = end + 1;
      continue;
    }
    PaneCell cell = pen;
    cell.character = next_character(screen, at);
    rows.back().push_back(cell);
  }
  // The newline after the last line has opened a row that nothing filled. For an empty capture
  // this leaves no rows at all.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

pid_t TmuxPane::child_named(const std::string& name) {
  // The pane's shell leads a session of its own, in which every process was
  // started from the pane.
  const std::string shell = format("#{pane_pid}");
  // The answer is empty when the pane is gone, and std::stol would throw on that.
  if (shell.empty() || shell.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(shell) <= 0) {
    return -1;
  }
  const std::string found = run("pgrep -s " + shell + " -x " + name);
  // pgrep prints one pid to a line and std::stol stops at the first line's end, so among several
  // matches the first one listed counts.
  return found.empty() ? -1 : static_cast<pid_t>(std::stol(found));
}

}  // namespace ringsweep::testing
