/*
 * Starts a headless sway in a temporary directory and drives it with client commands run through
 * the shell. The SwayServer constructor writes the config, forks the compositor and returns once
 * its Wayland and IPC sockets have appeared; their names then go into the environment of each
 * client. SwayDesktop builds on run(): swaymsg and jq find the window, grim takes pictures of it
 * and wtype sends it keys. The window is looked up anew for each question about it, so a move or
 * resize between calls is picked up.
 */
#include "tests/support/sway_desktop.h"

#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ringsweep::testing {

namespace {

using namespace std::chrono_literals;

constexpr uid_t unprivileged = 65534;  // nobody

// An output of 1120 x 840 logical pixels: room for the 960 x 720 window
// with the margin a desktop leaves it, at every scale.
constexpr int logical_width = 1120, logical_height = 840;

// Gives the scale in its short form, such as 1.5 or 2, where std::to_string would write 1.500000.
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

SwayServer::SwayServer(double scale, const std::string& config_extra) {
  char dir[] = "/tmp/ringsweep-sway-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
  runtime_dir_ = dir;
  const bool as_root = geteuid() == 0;
  // The compositor gives up root further down. With mode 0700 it could not create its sockets here
  // unless the directory belonged to the user it becomes.
  if (as_root && chown(dir, unprivileged, unprivileged) != 0) throw std::runtime_error("chown");
  chmod(dir, 0700);

  const std::string config = runtime_dir_ + "/config";
  // The mode is in physical pixels, which sway divides by the scale, so the logical size stays the
  // same: at scale 1.5 a mode of 1680x1260 gives 1120 x 840. The stream is a temporary, closed at
  // the end of this statement, so the file is complete before the child reads it.
  std::ofstream(config) << "output HEADLESS-1 mode " << std::lround(logical_width * scale) << "x"
                        << std::lround(logical_height * scale) << " scale " << number(scale)
                        << "\n"
                           "default_border none\n"
                           "default_floating_border none\n"
                           "for_window [title=\"^ringsweep$\"] floating enable, border none\n"
                        << config_extra;
  chmod(config.c_str(), 0644);
  const std::string log = runtime_dir_ + "/log";

  // The compositor's whole environment, not an addition to the test's own: a DISPLAY or
  // WAYLAND_DISPLAY of the desktop the test was started from does not reach it.
  std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                          "XDG_RUNTIME_DIR=" + runtime_dir_,
                                          "HOME=" + runtime_dir_,
                                          "WLR_BACKENDS=headless",
                                          "WLR_LIBINPUT_NO_DEVICES=1",
                                          "WLR_RENDERER=pixman"};
  std::vector<std::string> arguments;
  if (as_root) {
    // setpriv sets the parent-death signal after it has changed the user,
    // which would clear one set before.
    arguments = {"setpriv",        "--reuid=65534", "--regid=65534",
                 "--clear-groups", "--pdeathsig",   "TERM"};
  }
  for (const char* word : {"sway", "-c"}) arguments.emplace_back(word);
  arguments.push_back(config);
  // These pointers lead into the strings of `arguments` and `environment`. Both vectors must be
  // complete by now, since adding to them later could move the strings.
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  child_ = ScopedChild([&] {
    FILE* out = fopen(log.c_str(), "w");
    if (out) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    // Returns only on failure. The child then exits with 127, and the loop below sees that it has
    // ended.
    execvpe(argv[0], argv.data(), envp.data());
  });

  // Ready once both of its sockets are there. A compositor that ends, or
  // does not get there in time on a busy machine, is a failure that says
  // what it logged; nothing of it is left behind.
  const auto failed = [&](const std::string& what) {
    clean_up(SIGKILL);
    std::ifstream in(log);
    return std::runtime_error(what + ": " + std::string(std::istreambuf_iterator<char>(in), {}));
  };
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    // With an error code, a directory that cannot be opened gives an empty listing instead of an
    // exception, and the next round tries again.
    std::error_code listing;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_, listing)) {
      const std::string name = entry.path().filename();
      // Wayland puts a lock file such as wayland-1.lock beside its socket; it has the same prefix
      // and would otherwise be taken for the display.
      if (!entry.is_socket()) continue;
      if (name.starts_with("wayland-")) wayland_display_ = name;
      if (name.starts_with("sway-ipc.")) ipc_socket_ = entry.path();
    }
    if (!wayland_display_.empty() && !ipc_socket_.empty()) return;
    if (child_.ended()) throw failed("sway did not start");
    std::this_thread::sleep_for(10ms);
  }
  throw failed("sway did not open its sockets within 30 s");
}

// Leaves the runtime directory in place. The destructor later finds the child already reaped and
// has only the directory to remove.
void SwayServer::stop() {
  child_.stop(SIGKILL);
}

SwayServer::~SwayServer() {
  clean_up(SIGTERM);
}

void SwayServer::clean_up(int signal) {
  // Waits for the compositor to end before the directory goes, so that it cannot write there
  // during the removal. The error code matters because the destructor comes through here and must
  // not throw.
  child_.stop(signal);
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

std::string SwayServer::run(const std::string& command) const {
  int status;
  std::string errors;
  return run(command, status, errors);
}

std::string SwayServer::run(const std::string& command, int& status, std::string& errors) const {
  // popen hands back only standard output, so standard error takes the way over a file of its own,
  // read and removed once the command is done.
  char errors_file[] = "/tmp/ringsweep-sway-client-XXXXXX";
  const int errors_fd = mkstemp(errors_file);
  if (errors_fd >= 0) close(errors_fd);
  // The braces make the redirection cover the whole command: in a pipeline such as swaymsg | jq
  // both programs report into the file. The cleared environment, however, applies only to the
  // first program of a pipeline.
  const std::string line =
      "{ env -i PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=" + runtime_dir_ +
      " WAYLAND_DISPLAY=" + wayland_display_ + " SWAYSOCK=" + ipc_socket_ + " " + command +
      "; } 2>" + errors_file;
  std::string out;
  status = -1;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[65536];
    // Reads by count and not by line, since a screenshot comes through here as binary data with
    // zero bytes in it.
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      out.append(buffer, got);
    }
    // This is a wait status, not the bare exit code: a client that exits with 1 gives 256 on
    // Linux. It stays -1 when the shell could not be started.
    status = pclose(pipe);
  }
  std::ifstream said(errors_file);
  errors.assign(std::istreambuf_iterator<char>(said), {});
  unlink(errors_file);
  return out;
}

EnvironmentChanges SwayDesktop::environment() const {
  return {{"XDG_RUNTIME_DIR", server_.runtime_dir()},
          {"WAYLAND_DISPLAY", server_.wayland_display()},
          {"DISPLAY", std::nullopt}};
}

// Takes the first object in sway's tree that has the window's name and also a pid. Without one jq
// prints nothing, the first extraction fails and the result is empty; a compositor that is gone
// ends the same way.
std::optional<SwayDesktop::Placement> SwayDesktop::placement() {
  std::istringstream found(server_.run(
      "swaymsg -t get_tree | jq -r 'first(.. | objects | select(.name? == \"ringsweep\" and "
      "has(\"pid\"))) | \"\\(.rect.x) \\(.rect.y) \\(.rect.width) \\(.rect.height) \\(.shell)\"'"));
  Placement p{};
  if (!(found >> p.x >> p.y >> p.width >> p.height >> p.shell)) return std::nullopt;
  return p;
}

bool SwayDesktop::wait_for_window(std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < end;) {
    if (placement()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::string SwayDesktop::window_protocol() {
  const std::optional<Placement> p = placement();
  return p ? p->shell : "";
}

bool SwayDesktop::window_exists() {
  return placement().has_value();
}

std::pair<int, int> SwayDesktop::window_size() {
  const std::optional<Placement> p = placement();
  return p ? std::pair{p->width, p->height} : std::pair{0, 0};
}

Screenshot SwayDesktop::grab() {
  const std::optional<Placement> p = placement();
  if (!p) throw std::runtime_error("no window to take a screenshot of");
  return grab_output(p->x, p->y, p->width, p->height);
}

Screenshot SwayDesktop::grab(int x, int y, int width, int height) {
  const std::optional<Placement> p = placement();
  if (!p) throw std::runtime_error("no window to take a screenshot of");
  // The caller counts from the window's corner, grim from the output's: with the window at (80,
  // 60), the point (10, 20) becomes (90, 80).
  return grab_output(p->x + x, p->y + y, width, height);
}

Screenshot SwayDesktop::grab_output(int x, int y, int width, int height) {
  int status = 0;
  std::string errors;
  const std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " +
                               std::to_string(width) + "x" + std::to_string(height);
  const std::string ppm = server_.run("grim -t ppm -g '" + geometry + "' -", status, errors);
  const auto failed = [&](const std::string& what) {
    return std::runtime_error("grim took no screenshot of " + geometry + " (" + what + ", status " +
                              std::to_string(status) + "): " + errors);
  };
  if (status != 0) throw failed("it failed");
  std::istringstream in(ppm);
  std::string magic;
  int shot_width = 0, shot_height = 0, most = 0;
  if (!(in >> magic >> shot_width >> shot_height >> most) || magic != "P6" || most != 255 ||
      shot_width <= 0 || shot_height <= 0) {
    throw failed("no PPM header");
  }
  // Exactly one whitespace byte separates the header from the pixels. Skipping blanks as >> does
  // could swallow the first pixel bytes, which may have the value of a blank.
  in.get();
  Screenshot shot{shot_width, shot_height, {}};
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  // The size comes from the header, not from the request, because grim's picture is in physical
  // pixels: at scale 2 a request for 960x720 brings 1920 x 1440 pixels, or 8294400 bytes.
  const std::size_t bytes = static_cast<std::size_t>(shot_width) * shot_height * 3;
  if (ppm.size() < start + bytes) throw failed("a short image");
  shot.pixels.reserve(bytes / 3);
  for (std::size_t i = start; i < start + bytes; i += 3) {
    shot.pixels.push_back({static_cast<std::uint8_t>(ppm[i]), static_cast<std::uint8_t>(ppm[i + 1]),
                           static_cast<std::uint8_t>(ppm[i + 2])});
  }
  return shot;
}

bool SwayDesktop::keys(const std::string& names, bool burst) {
  // wtype makes a new keyboard each time, which takes a moment to arrive.
  std::string command = "wtype -s 150";
  std::istringstream words(names);
  bool first = true;
  for (std::string name; words >> name; first = false) {
    // "Left ctrl+c" becomes "-k Left -s 30 -M ctrl -k c -m ctrl". Each modifier is released right
    // after its key, so it does not colour the next one; a burst leaves out the 30 ms pauses.
    if (!first && !burst) command += " -s 30";
    const std::size_t plus = name.find('+');
    if (plus == std::string::npos) {
      command += " -k " + name;
    } else {
      const std::string modifier = name.substr(0, plus);
      command += " -M " + modifier + " -k " + name.substr(plus + 1) + " -m " + modifier;
    }
  }
  int status = 0;
  std::string errors;
  server_.run(command, status, errors);
  // Emptied on success, so the text never stems from an earlier call.
  failure_ = status == 0 ? "" : "wtype: status " + std::to_string(status) + ": " + errors;
  return status == 0;
}

bool SwayDesktop::hold(const std::string& name, std::chrono::milliseconds duration) {
  // The window repeats a held key itself, at the rate the compositor gives.
  int status = 0;
  std::string errors;
  // Press, wait and release belong to one wtype command, because its keyboard goes away when it
  // exits. The call therefore blocks for the whole duration.
  server_.run("wtype -s 150 -P " + name + " -s " + std::to_string(duration.count()) + " -p " + name,
              status, errors);
  failure_ = status == 0 ? "" : "wtype: status " + std::to_string(status) + ": " + errors;
  return status == 0;
}

void SwayDesktop::resize(int width, int height) {
  server_.run("swaymsg '[title=\"^ringsweep$\"] resize set " + std::to_string(width) + " " +
              std::to_string(height) + "' >/dev/null");
}

void SwayDesktop::close_window() {
  // sway's kill asks the window to close, as its close button would; the process itself is sent no
  // signal. The anchored title keeps the command from other windows whose titles merely contain
  // the name.
  server_.run("swaymsg '[title=\"^ringsweep$\"] kill' >/dev/null");
}

}  // namespace ringsweep::testing
