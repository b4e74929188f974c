#include "services/platform/window_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "services/platform/posix/fd_io.h"
#include "services/platform/window/window_module.h"

namespace ringsweep {

namespace {

bool names_a_desktop(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The folder the program was started from, with its closing slash.
std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

// The module beside the program, as it is built, or where it is installed.
std::string module_path() {
  const std::string folder = program_folder();
  const std::string beside = folder + RINGSWEEP_WINDOW_MODULE;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return folder + RINGSWEEP_INSTALLED_WINDOW_MODULE;
}

void say(const std::string& text) {
  const std::string line = "ringsweep: " + text + "\n";
  write_all(STDERR_FILENO, line);
}

}  // namespace

std::unique_ptr<Platform> load_window_platform() {
  if (!names_a_desktop("WAYLAND_DISPLAY") && !names_a_desktop("DISPLAY")) return nullptr;
  // Kept loaded for the rest of the run: the window's code lives in it.
  void* module = dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    say(std::string("the window's libraries cannot be loaded, so the run goes on without a "
                    "window: ") +
        dlerror());
    return nullptr;
  }
  using Entry = Platform* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(module, window_entry_name));
  if (!entry) {
    say(std::string("the window module has no entry, so the run goes on without a window: ") +
        dlerror());
    return nullptr;
  }
  return std::unique_ptr<Platform>(entry());
}

}  // namespace ringsweep
