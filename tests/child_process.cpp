/*
 * Runs a program on descriptors the caller picks and supplies what surrounds it: inputs filled
 * beforehand, a pseudo-terminal, a reader that drains a stream and a wait with a time limit.
 * Returned descriptors belong to the caller, except that read_all closes the one it is given.
 * Setup failures in the parent throw, while those handled in the child end it with status 126 or
 * 127.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ringsweep::testing {

namespace {

// The command line that starts `binary`: the program alone, or, for a program
// built for another CPU, the emulator's words first.
std::vector<std::string> command_for(const char* binary) {
  std::vector<std::string> words;
#ifdef RINGSWEEP_EMULATOR
  // Splits at white space, so an option and its value become separate arguments.
  std::istringstream emulator(RINGSWEEP_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
#endif
  words.emplace_back(binary);
  return words;
}

}  // namespace

Child spawn_program(const char* binary, int input, int output, int controlling_terminal) {
  // Made before the fork: the child only calls what is safe after one.
  const std::vector<std::string> words = command_for(binary);
  // The pointers borrow from `words`, which must outlive them unchanged; execv needs the null at
  // the end.
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();  // a session of its own, as a program in its own terminal has
    // Only a session leader without a controlling terminal can take one, so this must follow
    // setsid.
    if (controlling_terminal >= 0 && ioctl(controlling_terminal, TIOCSCTTY, 0) != 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output >= 0 ? output : out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held these write ends, read_all would never see the end of the child's
  // output.
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Polls every 5 ms and returns the raw wait status, to be read with WIFEXITED and its kin. A child
// left running can be waited for again.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit, bool kill_when_late) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (std::chrono::steady_clock::now() > deadline) {
      if (!kill_when_late) return std::nullopt;
      kill(pid, SIGKILL);
      // Reaps the killed child, so no zombie stays behind.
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
  // Nothing reads the pipe yet, so the single write must fit its capacity; this asks for 1 MiB.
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
  // The open descriptor keeps the nameless file alive until its last copy is closed.
  unlink(name);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write");
  }
  // The write left the offset at the end, where a reader would find nothing.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace ringsweep::testing

namespace ringsweep::testing {

PseudoTerminal open_pseudo_terminal() {
  // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
  const int near_end = posix_openpt(O_RDWR | O_NOCTTY);
  if (near_end < 0 || grantpt(near_end) != 0 || unlockpt(near_end) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const int far_end = open(ptsname(near_end), O_RDWR | O_NOCTTY);
  if (far_end < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  return {near_end, far_end};
}

}  // namespace ringsweep::testing
