/*
 * Starts a weston process for a test and returns from construction only once its Wayland socket
 * exists. Both constructors make a fresh runtime directory and hand their command line to a shared
 * start step, which forks, execs and polls. That directory holds the socket, the log and any
 * config, so the fixed socket name cannot clash between servers.
 */
#include "tests/support/weston_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ringsweep::testing {

namespace {

std::string new_runtime_dir() {
  char dir[] = "/tmp/ringsweep-weston-XXXXXX";
  // mkdtemp overwrites the X's in place, so the template has to be a writable array.
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
  return dir;
}

}  // namespace

WestonServer::WestonServer() {
  runtime_dir_ = new_runtime_dir();
  start({"weston", "--backend=headless-backend.so", "--socket=" + wayland_display_, "--no-config",
         "--shell=desktop-shell.so"},
        {});
}

WestonServer::WestonServer(const std::string& x11_display, int output_width, int output_height,
                           const std::string& shell) {
  runtime_dir_ = new_runtime_dir();
  // Black behind the windows and no panel: nothing on the output but what
  // the clients draw.
  const std::string config = runtime_dir_ + "/weston.ini";
  // The temporary stream closes at the end of this statement, so the config is complete before
  // weston starts.
  std::ofstream(config) << "[core]\nshell=" << shell
                        << "\n[shell]\nbackground-color=0xff000000\npanel-position=none\n";
  start({"weston", "--backend=x11-backend.so", "--use-pixman",
         "--width=" + std::to_string(output_width), "--height=" + std::to_string(output_height),
         "--socket=" + wayland_display_, "--config=" + config},
        {"DISPLAY=" + x11_display});
}

void WestonServer::start(std::vector<std::string> arguments, std::vector<std::string> environment) {
  environment.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  environment.push_back("XDG_RUNTIME_DIR=" + runtime_dir_);
  environment.push_back("HOME=" + runtime_dir_);
  // These pointers lead into the strings of both vectors, so nothing may be added to either from
  // here on.
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string log = runtime_dir_ + "/log";

  child_ = ScopedChild([&] {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    execvpe(argv[0], argv.data(), envp.data());
  });
  const std::filesystem::path socket = runtime_dir_ + "/" + wayland_display_;
  // A failure says what weston logged, and leaves no folder behind.
  const auto failed = [&](const std::string& what) {
    // The log lies inside the directory, so it is read before the removal. A throw from here
    // leaves the constructor, so ~WestonServer does not run; child_'s own destructor kills a
    // weston that still runs.
    std::ifstream in(runtime_dir_ + "/log");
    const std::string logged{std::istreambuf_iterator<char>(in), {}};
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
    return std::runtime_error(what + ": " + logged);
  };
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < end;) {
    if (std::filesystem::is_socket(socket)) return;
    if (child_.ended()) throw failed("weston did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw failed("weston opened no socket within 30 s");
}

WestonServer::~WestonServer() {
  // Weston has ended once this returns, so it can't write into the directory during its removal.
  child_.stop(SIGTERM);
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

}  // namespace ringsweep::testing
