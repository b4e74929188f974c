// The real program with redirected standard streams, as a script would run it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/child_process.h"

namespace ringsweep::testing {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  int status = -1;  // the wait status; -1 when the run had to be killed
  std::string output, errors;
};

Outcome run_with_input(int input, std::chrono::milliseconds limit = 20s) {
  Child child = spawn_program(RINGSWEEP_BINARY, input);
  std::string output, errors;
  std::thread out_reader([&] { output = read_all(child.output); });
  std::thread err_reader([&] { errors = read_all(child.errors); });
  const std::optional<int> status = wait_for_exit(child.process, limit);
  out_reader.join();
  err_reader.join();
  return {status.value_or(-1), output, errors};
}

void expect_clean_end(const Outcome& outcome) {
  ASSERT_NE(outcome.status, -1) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(outcome.status)) << "ended by signal " << WTERMSIG(outcome.status);
  EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
  EXPECT_EQ(outcome.output, "1\r\n") << "the start-up line and nothing else";
  EXPECT_EQ(outcome.errors, "");
}

TEST(Headless, AnEmptyInputEndsTheRunAfterTheMarkerLine) {
  const int input = file_holding("");
  expect_clean_end(run_with_input(input));
  close(input);
}

TEST(Headless, NullInputWithoutATerminalStillEndsAtOnce) {
  // Started like a desktop launcher starts programs, but with no desktop to
  // show a window on: the input's end ends the run.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const int input = open("/dev/null", O_RDONLY);
  ASSERT_GE(input, 0);
  expect_clean_end(run_with_input(input, 5s));
  close(input);
}

TEST(Headless, FramesOnAPipeThenTheEndOfInput) {
  const int input = pipe_holding(std::string(767, 'x'));
  expect_clean_end(run_with_input(input));
  close(input);
}

TEST(Headless, EachFrameStepAndEachReplayPollTakesOneByte) {
  // 767 frame steps take the x's, the first pace step drops an Enter, the
  // poll after its pause takes the second and ends the run: 769 bytes read.
  const int input = file_holding(std::string(767, 'x') + "\r\r" + std::string(100, 'z'));
  expect_clean_end(run_with_input(input));
  EXPECT_EQ(lseek(input, 0, SEEK_CUR), 769);
  close(input);
}

TEST(Headless, EnterAtAFrameStepStartsTheReplayAtOnce) {
  // Enter at the fifth frame step, then the replay's first two polls.
  const int input = file_holding(
      "abcd\r"
      "e\r"
      "never read");
  expect_clean_end(run_with_input(input));
  EXPECT_EQ(lseek(input, 0, SEEK_CUR), 7);
  close(input);
}

TEST(Headless, AnyBytesEndTheRunCleanly) {
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::string bytes(1000, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    const int input = file_holding(bytes);
    expect_clean_end(run_with_input(input));
    close(input);
  }
}

// Whether the start-up line has come on `output` within `limit`: the
// program then has its signals set up, however slowly a busy machine started
// it.
bool startup_line_came(int output, std::chrono::milliseconds limit) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (got.size() < 3 && std::chrono::steady_clock::now() < end) {
    pollfd readable{output, POLLIN, 0};
    if (poll(&readable, 1, 100) <= 0) continue;
    char c;
    if (read(output, &c, 1) != 1) break;
    got.push_back(c);
  }
  return got == "1\r\n";
}

// Ends a run wherever it stands: an Enter that a frame step takes starts the
// replay (a slow machine, or an emulated CPU, may still be drawing when the
// keys come), and of the two Escapes after it one falls to a pace step. In the
// replay already, the Enter ends the run itself or falls to a pace step and
// is dropped.
constexpr std::string_view end_the_run = "\r\x1b\x1b";

// Types those keys into `input`, waits up to 10 s for the run to end, then
// closes `input`: how the run ended, or nothing when it went on (or the keys
// could not be written).
std::optional<int> end_by_keys(int input, Child& child) {
  const bool written = write(input, end_the_run.data(), end_the_run.size()) ==
                       static_cast<ssize_t>(end_the_run.size());
  std::optional<int> ended;
  if (written) ended = wait_for_exit(child.process, 10s);
  close(input);
  return ended;
}

TEST(Headless, TheBreakSignalDoesNotEndTheRun) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Child child = spawn_program(RINGSWEEP_BINARY, ends[0]);
  close(ends[0]);
  ASSERT_TRUE(startup_line_came(child.output, 20s)) << "no start-up line";
  child.process.signal(SIGINT);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(child.process.ended()) << "SIGINT ended the run";
  const std::optional<int> ended = end_by_keys(ends[1], child);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
  EXPECT_EQ(read_all(child.output), "") << "more than the start-up line";
  close(child.errors);
}

// An input with nothing in it yet, read without blocking, is no end: the run
// goes on until keys come.
TEST(Headless, AnEmptyNonBlockingInputThatStaysOpenIsNoEnd) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  Child child = spawn_program(RINGSWEEP_BINARY, ends[0]);
  close(ends[0]);
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(child.process.ended()) << "the run ended without a key";
  const std::optional<int> ended = end_by_keys(ends[1], child);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
  EXPECT_EQ(read_all(child.output), "1\r\n");
  EXPECT_EQ(read_all(child.errors), "");
}

// How the child holds descriptor `fd`: the file it names and its access mode.
std::pair<std::string, int> descriptor_of(pid_t pid, int fd) {
  const std::string at = "/proc/" + std::to_string(pid);
  char target[256] = {};
  const ssize_t length = readlink((at + "/fd/" + std::to_string(fd)).c_str(), target, 255);
  std::ifstream info(at + "/fdinfo/" + std::to_string(fd));
  std::string word;
  int flags = -1;
  while (info >> word) {
    if (word == "flags:") {
      info >> std::oct >> flags;
      break;
    }
  }
  return {length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "",
          flags < 0 ? -1 : flags & O_ACCMODE};
}

// Started with standard output, standard error or both closed, the program
// holds each of them open for writing on /dev/null, so no file it opens can
// take their numbers and receive what is meant for them.
TEST(Headless, ClosedOutputsAreHeldOpenForWriting) {
  for (const auto& [output, errors] :
       {std::pair{closed_stream, piped}, {piped, closed_stream}, {closed_stream, closed_stream}}) {
    SCOPED_TRACE(::testing::Message() << (output == closed_stream ? "1>&- " : "")
                                      << (errors == closed_stream ? "2>&-" : ""));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Child child = spawn_program(RINGSWEEP_BINARY, Launch{ends[0], output, errors});
    close(ends[0]);
    std::this_thread::sleep_for(500ms);
    ASSERT_FALSE(child.process.ended()) << "the run ended";
    for (int fd : {1, 2}) {
      if ((fd == 1 ? output : errors) != closed_stream) continue;
      EXPECT_EQ(descriptor_of(child.process.pid(), fd),
                (std::pair<std::string, int>{"/dev/null", O_WRONLY}))
          << "descriptor " << fd;
    }
    const std::optional<int> ended = end_by_keys(ends[1], child);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
    if (child.output >= 0) {
      EXPECT_EQ(read_all(child.output), "1\r\n");
    }
    if (child.errors >= 0) {
      EXPECT_EQ(read_all(child.errors), "");
    }
  }
}

// A start-up line that cannot be written (a full disk) is said on standard
// error; the run goes on and ends as it would.
TEST(Headless, AFailedStartUpLineIsSaidOnStandardError) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const int input = file_holding("");
  Child child = spawn_program(RINGSWEEP_BINARY, input, full);
  close(full);
  close(input);
  std::string errors;
  std::thread err_reader([&] { errors = read_all(child.errors); });
  const std::optional<int> status = wait_for_exit(child.process, 10s);
  err_reader.join();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(errors, "ringsweep: cannot write the start-up line: No space left on device\n");
}

TEST(Headless, TerminationSignalsEndTheProcessAsUsual) {
  for (int signal : {SIGTERM, SIGHUP}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Child child = spawn_program(RINGSWEEP_BINARY, ends[0]);
    close(ends[0]);
    std::this_thread::sleep_for(200ms);
    child.process.signal(signal);
    const std::optional<int> ended = wait_for_exit(child.process, 10s);
    close(ends[1]);
    close(child.output);
    close(child.errors);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == signal) << signal;
  }
}

}  // namespace
}  // namespace ringsweep::testing
