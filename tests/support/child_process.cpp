#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ringsweep::testing {

namespace {

// The command line that starts `binary`: the program alone, or, for a program
// built for another CPU, the emulator's words first.
std::vector<std::string> command_for(const char* binary) {
  std::vector<std::string> words;
#ifdef RINGSWEEP_EMULATOR
  std::istringstream emulator(RINGSWEEP_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
#endif
  words.emplace_back(binary);
  return words;
}

// In the child: `launch`'s streams as its standard input, output and error,
// the pipes' write ends where they are piped. Each stream is first put out of
// the way of the numbers 0 to 2, so that no dup2 overwrites a descriptor a
// later one still needs.
void put_standard_streams(const Launch& launch, int output_pipe, int errors_pipe) {
  const auto lifted = [](int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 10) : fd; };
  const int streams[3] = {lifted(launch.input),
                          lifted(launch.output == piped ? output_pipe : launch.output),
                          lifted(launch.errors == piped ? errors_pipe : launch.errors)};
  for (int fd = 0; fd < 3; ++fd) {
    if (streams[fd] >= 0) {
      dup2(streams[fd], fd);
    } else {
      close(fd);
    }
  }
}

}  // namespace

std::vector<std::string> changed_environment(const EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view line(*entry);
    const std::string_view name = line.substr(0, line.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) result.emplace_back(line);
  }
  // The last change of a name holds.
  for (auto change = changes.begin(); change != changes.end(); ++change) {
    const bool changed_later = std::any_of(
        change + 1, changes.end(), [&](const auto& later) { return later.first == change->first; });
    if (change->second && !changed_later) result.push_back(change->first + "=" + *change->second);
  }
  return result;
}

Child spawn_program(const char* binary, const Launch& launch) {
  // Everything the child needs is made before the fork, which may happen
  // while other threads of the test run: the child only calls what is safe
  // after one.
  const std::vector<std::string> words = command_for(binary);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = changed_environment(launch.environment);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if ((launch.output == piped && pipe(out) != 0) || (launch.errors == piped && pipe(err) != 0)) {
    throw std::runtime_error("pipe");
  }
  ScopedChild child(
      [&] {
        setsid();  // a session of its own, as a program in its own terminal has
        if (launch.controlling_terminal >= 0 &&
            ioctl(launch.controlling_terminal, TIOCSCTTY, 0) != 0) {
          _exit(126);
        }
        put_standard_streams(launch, out[1], err[1]);
        execve(argv[0], argv.data(), envp.data());
      },
      SIGKILL);
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  return {std::move(child), out[0], err[0]};
}

std::optional<int> wait_for_exit(ScopedChild& child, std::chrono::milliseconds limit,
                                 bool kill_when_late) {
  if (child.pid() <= 0) throw std::runtime_error("no child to wait for");
  const std::optional<int> status = child.wait_for(limit);
  if (!status && kill_when_late) child.stop(SIGKILL);
  return status;
}

std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

int pipe_holding(const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe");
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("pipe too small");
  }
  close(ends[1]);
  return ends[0];
}

int file_holding(const std::string& bytes) {
  char name[] = "/tmp/ringsweep-input-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  unlink(name);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write");
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace ringsweep::testing

namespace ringsweep::testing {

PseudoTerminal open_pseudo_terminal() {
  const int near_end = posix_openpt(O_RDWR | O_NOCTTY);
  if (near_end < 0 || grantpt(near_end) != 0 || unlockpt(near_end) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const int far_end = open(ptsname(near_end), O_RDWR | O_NOCTTY);
  if (far_end < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  return {near_end, far_end};
}

std::string mapped_libraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line, found;
  while (std::getline(maps, line)) {
    const std::size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
      found += line.substr(path) + "\n";
    }
  }
  return found;
}

}  // namespace ringsweep::testing
