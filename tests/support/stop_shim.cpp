// A shared library a test preloads into the real program: it stops the
// program once, right after the terminal's settings change, where a stop
// signal from outside could only land by rare chance. STOP_SHIM_AT says
// after which change: "raw" (echo turned off) or "restore" (echo turned on).

#include <dlfcn.h>
#include <signal.h>
#include <termios.h>

#include <cstdlib>
#include <cstring>

namespace {

using Tcsetattr = int (*)(int, int, const termios*);
Tcsetattr real_tcsetattr = nullptr;
int stop_when_echo = -1;  // 0: at raw mode, 1: at the restore, -1: never
volatile sig_atomic_t stopped = 0;

__attribute__((constructor)) void set_up() {
  real_tcsetattr = reinterpret_cast<Tcsetattr>(dlsym(RTLD_NEXT, "tcsetattr"));
  const char* at = std::getenv("STOP_SHIM_AT");
  if (at && std::strcmp(at, "raw") == 0) stop_when_echo = 0;
  if (at && std::strcmp(at, "restore") == 0) stop_when_echo = 1;
}

}  // namespace

extern "C" int tcsetattr(int fd, int action, const termios* settings) {
  const int result = real_tcsetattr(fd, action, settings);
  const int echo = (settings->c_lflag & ECHO) != 0 ? 1 : 0;
  if (!stopped && echo == stop_when_echo) {
    stopped = 1;
    raise(SIGTSTP);
  }
  return result;
}
