#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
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
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setsid();  // a session of its own, as a program in its own terminal has
    if (launch.controlling_terminal >= 0 && ioctl(launch.controlling_terminal, TIOCSCTTY, 0) != 0) {
      _exit(126);
    }
    // Each stream is first put out of the way of the numbers 0 to 2, so that
    // no dup2 below overwrites a descriptor a later one still needs.
    const auto lifted = [](int fd) { return fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 10) : fd; };
    const int streams[3] = {lifted(launch.input),
                            lifted(launch.output == piped ? out[1] : launch.output),
                            lifted(launch.errors == piped ? err[1] : launch.errors)};
    for (int fd = 0; fd < 3; ++fd) {
      if (streams[fd] >= 0) {
        dup2(streams[fd], fd);
      } else {
        close(fd);
      }
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (out[1] >= 0) close(out[1]);
  if (err[1] >= 0) close(err[1]);
  return {pid, out[0], err[0]};
}

std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit, bool kill_when_late) {
  if (pid <= 0) throw std::runtime_error("no child to wait for");
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) throw std::runtime_error("not a child of this test");
    if (std::chrono::steady_clock::now() > deadline) {
      if (!kill_when_late) return std::nullopt;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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

}  // namespace ringsweep::testing
