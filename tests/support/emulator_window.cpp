/*
 * Runs a shell script inside a terminal emulator and follows it through small files in a temporary
 * folder. The constructor lays out that folder and starts the emulator; the script then writes its
 * process id, the terminal's size and settings, and waits for a file named "go". Calls are meant
 * to come in that order: wait_until_ready, start_program, then wait_for_status. The waits poll the
 * files, and program() finds the running child through the shell's id, so the folder must last as
 * long as the object.
 */
#include "tests/support/emulator_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ringsweep::testing {

namespace {

using namespace std::chrono_literals;

// Makes one shell word of any text: a single quote closes the quoting, stands escaped, and opens
// it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path);
}

// A file that is missing or cannot be opened reads as an empty string, which the polling methods
// take as "not written yet".
std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The parent of process `pid` and its command name, from /proc.
struct ProcessInfo {
  pid_t parent = -1;
  std::string name;
};
std::optional<ProcessInfo> process_info(pid_t pid) {
  const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  // The name stands in parentheses and may hold spaces or parentheses itself, so it ends at the
  // last one: "7 (a) b) S 5" gives the name "a) b" and the parent 5. A process that is already
  // gone gives empty text and so no result.
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 2));
  char state;
  ProcessInfo info;
  rest >> state >> info.parent;
  info.name = stat.substr(open + 1, close - open - 1);
  return info;
}

// Fonts drawn without smoothing: a lit pixel of a glyph is exactly its colour.
constexpr const char* sharp_fonts = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

}  // namespace

EmulatorWindow::EmulatorWindow(const std::vector<std::string>& command,
                               const std::string& display_name, const std::string& binary,
                               const std::string& probe) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/ringsweep-emulator-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp");
  folder_ = folder;
  const std::string home = folder_ + "/home", runtime = folder_ + "/run";
  mkdir(home.c_str(), 0700);
  mkdir(runtime.c_str(), 0700);
  mkdir((home + "/.mlterm").c_str(), 0700);
  write_file(folder_ + "/fonts.conf", sharp_fonts);
  // Braille from the proportional face where the monospaced one has none.
  write_file(home + "/.mlterm/aafont", "DEFAULT = DejaVu Sans Mono\nU+2800-28FF = DejaVu Sans\n");

  // The size is written under another name and then renamed, so "size" never appears half written,
  // and "before" comes only after that step. The closing sleep keeps the shell, and the terminal
  // with it, open after the program has ended.
  const std::string f = quoted(folder_);
  // Lines of the shell's own on its screen, the cursor below them: a run
  // that writes on the shell's screen or moves its cursor shows afterwards.
  const std::string script = "echo $$ > " + f + "/shell; printf '\\033[H\\033[2J'; " +
                             "printf 'shell line %s\\n' 1 2 3 4 5 6; " + quoted(probe) + " > " + f +
                             "/size.part && mv " + f + "/size.part " + f + "/size; stty -g > " + f +
                             "/before; while [ ! -e " + f +
                             "/go ]; do sleep 0.05; done; unset DISPLAY WAYLAND_DISPLAY; " +
                             "COLORTERM=truecolor " + quoted(binary) + "; status=$?; stty -g > " +
                             f + "/after; echo $status > " + f + "/status; sleep 600";

  std::vector<std::string> arguments = command;
  arguments.insert(arguments.end(), {"sh", "-c", script});
  std::vector<std::string> environment = {
      "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_RUNTIME_DIR=" + runtime,
      "LANG=C.UTF-8", "DISPLAY=" + display_name, "FONTCONFIG_FILE=" + folder_ + "/fonts.conf",
      // No GPU under Xvfb: GL-drawn terminals render in software.
      "LIBGL_ALWAYS_SOFTWARE=1"};
  // The environment built here replaces the test's own entirely, so sanitizer options reach the
  // program only by being copied by name.
  for (const char* passed : {"LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(passed))
      environment.push_back(passed + ("=" + std::string(value)));
  }

  // These arrays point into the strings of `arguments` and `environment`, which must not change or
  // go away before the exec; each ends with the null pointer that execvpe looks for.
  std::vector<char*> argv, envp;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string errors = folder_ + "/errors";
  emulator_ = ScopedChild([&] {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    const int log = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    if (chdir(folder_.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
  });
}

EmulatorWindow::~EmulatorWindow() {
  // The program is looked up through its living shell, so this has to come before the emulator is
  // stopped.
  if (const pid_t running = program(); running > 0) kill(running, SIGKILL);
  // The shell and everything it started go with the terminal they run in.
  const pid_t shell = static_cast<pid_t>(std::atol(read("shell").c_str()));
  emulator_.stop_within(SIGTERM, 3s, 10ms);
  // A shell that outlived its terminal still runs this test's script.
  if (shell > 0 &&
      file_text("/proc/" + std::to_string(shell) + "/cmdline").find(folder_) != std::string::npos) {
    // Its command line contains the script, and so the folder's unique name; a process that merely
    // reused the id does not match and is left alone.
    kill(shell, SIGKILL);
  }
  std::system(("rm -rf " + quoted(folder_)).c_str());
}

bool EmulatorWindow::emulator_gone() {
  return emulator_.ended();
}

std::string EmulatorWindow::read(const std::string& name) const {
  return file_text(folder_ + "/" + name);
}

std::optional<TerminalSize> EmulatorWindow::wait_until_ready(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // "before" is the last file the script writes ahead of its wait, so once it has text the size is
  // no longer being written.
  while (read("before").empty()) {
    if (std::chrono::steady_clock::now() > deadline || emulator_gone()) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  TerminalSize size;
  std::istringstream fields(read("size"));
  // All six numbers must be there, in this order: "80 24 640 384 0 0" is 80 columns by 24 rows,
  // 640 by 384 pixels. A missing file or a short line gives no size.
  if (!(fields >> size.columns >> size.rows >> size.x_pixels >> size.y_pixels >> size.sixel_width >>
        size.sixel_height)) {
    return std::nullopt;
  }
  return size;
}

void EmulatorWindow::start_program() {
  // The script tests only that the file exists, so it can be empty; the shell looks every 0.05 s.
  write_file(folder_ + "/go", "");
}

std::optional<std::string> EmulatorWindow::wait_for_status(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::string status = read("status");
    // The newline ends what echo writes, so text without it is not taken as a status yet. "0\n" is
    // returned as "0".
    if (!status.empty() && status.back() == '\n') {
      status.pop_back();
      return status;
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

pid_t EmulatorWindow::program() const {
  const long shell = std::atol(read("shell").c_str());
  if (shell <= 0) return -1;
  const std::string id = std::to_string(shell);
  std::istringstream children(file_text("/proc/" + id + "/task/" + id + "/children"));
  for (pid_t child; children >> child;) {
    const std::optional<ProcessInfo> info = process_info(child);
    // The shell's other children, such as sleep, are passed over by name, and a child just forked
    // still bears the shell's name until its exec. The parent is checked again because the child
    // may have ended since the list was read.
    if (child > 0 && info && info->parent == shell && info->name == "ringsweep") return child;
  }
  return -1;
}

}  // namespace ringsweep::testing
