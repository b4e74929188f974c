// The desktop's libraries are loaded only for a desktop: a run without one
// maps none of them (nor the PNG library, loaded only for kitty images), and
// a desktop whose libraries cannot be loaded gets the run it would have
// without a window, with a message that says why.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/child_process.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads from `fd` until `wanted` has come, at most `limit`.
bool wait_for(int fd, const std::string& wanted, std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (got.find(wanted) == std::string::npos) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Sleeps until something comes or the time is up.
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
  }
  return true;
}

// Enter to go to the replay, then two Escapes: one of any two polls in a row
// is a pace step's.
constexpr const char* kEndTheRun = "\r\x1b\x1b";

TEST(DesktopLibraries, ARunWithoutADesktopMapsNoneOfThem) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Child child = spawn_program(RINGSWEEP_BINARY, ends[0]);
  close(ends[0]);
  // The start-up line comes once the platform is chosen and its libraries loaded.
  ASSERT_TRUE(wait_for(child.output, "1\r\n", 10s));
  const std::string libraries = mapped_libraries(child.process.pid());
  ASSERT_EQ(write(ends[1], kEndTheRun, 3), 3);
  close(ends[1]);
  const std::optional<int> status = wait_for_exit(child.process, 10s);
  close(child.output);
  close(child.errors);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* desktop :
       {"SDL", "X11", "xcb", "wayland", "decor", "xkbcommon", "GL", "ringsweep-window"}) {
    EXPECT_EQ(libraries.find(desktop), std::string::npos) << desktop << " in:\n" << libraries;
  }
  // Nor the PNG library, which only a terminal that shows kitty images needs.
  for (const char* images : {"libpng", "libz."}) {
    EXPECT_EQ(libraries.find(images), std::string::npos) << images << " in:\n" << libraries;
  }
#ifdef RINGSWEEP_PROGRAM_HAS_OWN_RUNTIME
  // Nor the shared C++ runtime, whose parts the program carries.
  for (const char* runtime : {"libstdc++", "libgcc_s"}) {
    EXPECT_EQ(libraries.find(runtime), std::string::npos) << runtime << " in:\n" << libraries;
  }
#endif
}

// A copy of the program in a folder of its own, with or without a window
// module beside it. The program is one folder down, so that the place where
// it looks for an installed module is inside that folder too.
struct ProgramCopy {
  fs::path root, folder;
  ProgramCopy() {
    char name[] = "/tmp/ringsweep-copy-XXXXXX";
    root = mkdtemp(name);
    folder = root / "games";
    fs::create_directory(folder);
    fs::copy_file(RINGSWEEP_BINARY, folder / "ringsweep");
  }
  ~ProgramCopy() { fs::remove_all(root); }
  std::string program() const { return (folder / "ringsweep").string(); }
  // The window module as built, with the name of one library it needs
  // changed into that of a library nowhere to be found.
  void add_module_needing_a_missing_library() const {
    add_module_needing(RINGSWEEP_WINDOW_MODULE_FILE, "ringsweep-window.so", "libSDL2-2.0.so.0",
                       "libSDL2-0.0.so.0");
  }
  // The module at `built` as `name`, needing `missing` where it needed `needed`.
  void add_module_needing(const char* built, const char* name, const std::string& needed,
                          const std::string& missing) const {
    std::ifstream in(built, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string module = bytes.str();
    const std::size_t at = module.find(needed);
    ASSERT_NE(at, std::string::npos);
    module.replace(at, needed.size(), missing);
    ASSERT_EQ(module.find(needed), std::string::npos);
    std::ofstream(folder / name, std::ios::binary) << module;
  }
};

struct MissingCase {
  const char* name;
  bool module_there;
  const char* said;  // what the message names
};

// A whole run of `program` on 767 redirected keys, given the environment
// `changes`: how it ended, and its two outputs.
struct RedirectedRun {
  std::optional<int> status;
  std::string output, errors;
};

RedirectedRun run_redirected(const std::string& program, EnvironmentChanges changes) {
  const int input = file_holding(std::string(767, 'x'));
  Child child = spawn_program(program.c_str(), Launch{input, piped, piped, std::move(changes)});
  close(input);
  RedirectedRun run;
  std::thread out_reader([&] { run.output = read_all(child.output); });
  std::thread err_reader([&] { run.errors = read_all(child.errors); });
  run.status = wait_for_exit(child.process, 20s);
  out_reader.join();
  err_reader.join();
  return run;
}

class MissingWindowLibraries : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingWindowLibraries, ARedirectedRunGoesOnHeadlessAndSaysWhy) {
  ProgramCopy copy;
  if (GetParam().module_there) copy.add_module_needing_a_missing_library();
  // No server is needed: the libraries are looked for before any is reached.
  const auto [status, output, errors] = run_redirected(copy.program(), {{"DISPLAY", ":97"}});
  ASSERT_TRUE(status && WIFEXITED(*status)) << "crashed or hung";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(output, "1\r\n");
  EXPECT_EQ(errors.rfind("ringsweep: the window's libraries cannot be loaded, so the run goes on "
                         "without a window: ",
                         0),
            0u)
      << errors;
  EXPECT_NE(errors.find(GetParam().said), std::string::npos) << errors;
}

TEST_P(MissingWindowLibraries, ARunInATerminalShowsThePictureThere) {
  ProgramCopy copy;
  if (GetParam().module_there) copy.add_module_needing_a_missing_library();
  const PseudoTerminal terminal = open_pseudo_terminal();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Child child = spawn_program(
      copy.program().c_str(),
      Launch{ends[0], terminal.far_end, piped, {{"DISPLAY", ":97"}, {"TERM", "xterm"}}});
  close(ends[0]);
  close(terminal.far_end);
  // The picture's screen: the terminal's alternate one.
  EXPECT_TRUE(wait_for(terminal.near_end, "\x1b[?1049h", 10s));
  ASSERT_EQ(write(ends[1], kEndTheRun, 3), 3);
  close(ends[1]);
  std::thread drain([&] { read_all(terminal.near_end); });
  const std::optional<int> status = wait_for_exit(child.process, 20s);
  close(terminal.near_end);
  drain.join();
  const std::string errors = read_all(child.errors);
  ASSERT_TRUE(status && WIFEXITED(*status)) << "crashed or hung";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_NE(errors.find(GetParam().said), std::string::npos) << errors;
}

// On a compositor whose window's libraries cannot be loaded the run says so
// and goes on as it would without one: here, with no X11 display either,
// headless.
TEST(MissingWaylandLibraries, ARedirectedRunSaysWhyAndGoesOnWithoutAWaylandWindow) {
  ProgramCopy copy;
  copy.add_module_needing(RINGSWEEP_WAYLAND_MODULE_FILE, "ringsweep-wayland.so", "libdecor-0.so.0",
                          "libdecor-9.so.0");
  // No compositor is needed: the libraries are looked for before any is reached.
  const auto [status, output, errors] = run_redirected(
      copy.program(), {{"WAYLAND_DISPLAY", "wayland-97"}, {"DISPLAY", std::nullopt}});
  ASSERT_TRUE(status && WIFEXITED(*status)) << "crashed or hung";
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(output, "1\r\n");
  EXPECT_EQ(errors.rfind("ringsweep: the Wayland window's libraries cannot be loaded, so the run "
                         "goes on without a Wayland window: ",
                         0),
            0u)
      << errors;
  EXPECT_NE(errors.find("libdecor-9.so.0"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(Desktop, MissingWindowLibraries,
                         ::testing::Values(MissingCase{"NoWindowModule", false,
                                                       "ringsweep-window.so"},
                                           MissingCase{"NoSdl", true, "libSDL2-0.0.so.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ringsweep::testing
