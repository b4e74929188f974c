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
  if (as_root && chown(dir, unprivileged, unprivileged) != 0) throw std::runtime_error("chown");
  chmod(dir, 0700);

  const std::string config = runtime_dir_ + "/config";
  std::ofstream(config) << "output HEADLESS-1 mode " << std::lround(logical_width * scale) << "x"
                        << std::lround(logical_height * scale) << " scale " << number(scale)
                        << "\n"
                           "default_border none\n"
                           "default_floating_border none\n"
                           "for_window [title=\"^ringsweep$\"] floating enable, border none\n"
                        << config_extra;
  chmod(config.c_str(), 0644);
  const std::string log = runtime_dir_ + "/log";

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
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    FILE* out = fopen(log.c_str(), "w");
    if (out) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  // Ready once both of its sockets are there.
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_)) {
      const std::string name = entry.path().filename();
      if (!entry.is_socket()) continue;
      if (name.starts_with("wayland-")) wayland_display_ = name;
      if (name.starts_with("sway-ipc.")) ipc_socket_ = entry.path();
    }
    if (!wayland_display_.empty() && !ipc_socket_.empty()) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::ifstream in(log);
      throw std::runtime_error("sway did not start: " +
                               std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::this_thread::sleep_for(10ms);
  }
  throw std::runtime_error("sway did not open its sockets");
}

void SwayServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

SwayServer::~SwayServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

std::string SwayServer::run(const std::string& command) const {
  const std::string line =
      "env -i PATH=/usr/local/bin:/usr/bin:/bin XDG_RUNTIME_DIR=" + runtime_dir_ +
      " WAYLAND_DISPLAY=" + wayland_display_ + " SWAYSOCK=" + ipc_socket_ + " " + command;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[65536];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

EnvironmentChanges SwayDesktop::environment() const {
  return {{"XDG_RUNTIME_DIR", server_.runtime_dir()},
          {"WAYLAND_DISPLAY", server_.wayland_display()},
          {"DISPLAY", std::nullopt}};
}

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
  if (!p) return {};
  const std::string ppm =
      server_.run("grim -t ppm -g '" + std::to_string(p->x) + "," + std::to_string(p->y) + " " +
                  std::to_string(p->width) + "x" + std::to_string(p->height) + "' -");
  std::istringstream in(ppm);
  std::string magic;
  int width = 0, height = 0, most = 0;
  if (!(in >> magic >> width >> height >> most) || magic != "P6" || most != 255) return {};
  in.get();
  Screenshot shot{width, height, {}};
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  if (ppm.size() < start + static_cast<std::size_t>(width * height) * 3) return {};
  shot.pixels.reserve(static_cast<std::size_t>(width * height));
  for (std::size_t i = start; i + 2 < ppm.size(); i += 3) {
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
    if (!first && !burst) command += " -s 30";
    const std::size_t plus = name.find('+');
    if (plus == std::string::npos) {
      command += " -k " + name;
    } else {
      const std::string modifier = name.substr(0, plus);
      command += " -M " + modifier + " -k " + name.substr(plus + 1) + " -m " + modifier;
    }
  }
  return server_.run(command + " && echo sent") == "sent\n";
}

void SwayDesktop::resize(int width, int height) {
  server_.run("swaymsg '[title=\"^ringsweep$\"] resize set " + std::to_string(width) + " " +
              std::to_string(height) + "' >/dev/null");
}

void SwayDesktop::close_window() {
  server_.run("swaymsg '[title=\"^ringsweep$\"] kill' >/dev/null");
}

}  // namespace ringsweep::testing
