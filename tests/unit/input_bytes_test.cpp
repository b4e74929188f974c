#include "services/platform/keys/input_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ringsweep {
namespace {

struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read_end = ends[0];
    write_end = ends[1];
  }
  ~Pipe() {
    close(read_end);
    if (write_end >= 0) close(write_end);
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    close(write_end);
    write_end = -1;
  }
};

TEST(InputBytes, EveryByteValueIsOneKeyInArrivalOrder) {
  Pipe input;
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  input.send(all);
  InputBytes keys(input.read_end);
  for (int b = 0; b < 256; ++b) {
    const KeyPoll poll = keys.poll();
    ASSERT_EQ(poll.kind, KeyPoll::Kind::key) << b;
    ASSERT_EQ(poll.key, std::string(1, static_cast<char>(b)));
  }
}

TEST(InputBytes, NoByteWaitingGivesNoKeyAtOnce) {
  Pipe input;
  InputBytes keys(input.read_end);
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::none);
  input.send("q");
  EXPECT_EQ(keys.poll().key, "q");
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::none);
}

// Read a block at a time, the keys are still one a poll, in order: a block
// larger than what one read takes, bytes that come while earlier ones wait,
// and a pause in between with nothing to take.
TEST(InputBytes, ABlockReadAtOnceIsStillOneKeyAPollInOrder) {
  Pipe input;
  std::string first;
  for (int i = 0; i < 10000; ++i) first.push_back(static_cast<char>('a' + i % 26));
  input.send(first.substr(0, 5000));
  InputBytes keys(input.read_end);
  std::string taken;
  for (int i = 0; i < 3000; ++i) taken += keys.poll().key;
  input.send(first.substr(5000));
  for (int i = 3000; i < 10000; ++i) {
    const KeyPoll poll = keys.poll();
    ASSERT_EQ(poll.kind, KeyPoll::Kind::key) << i;
    taken += poll.key;
  }
  EXPECT_EQ(taken, first);
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::none);
  input.send("z");
  EXPECT_EQ(keys.poll().key, "z");
  input.close_writer();
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::end_of_input);
}

TEST(InputBytes, EndOfInputIsReportedAfterTheLastByte) {
  Pipe input;
  input.send("\r");
  input.close_writer();
  InputBytes keys(input.read_end);
  EXPECT_EQ(keys.poll().key, "\r");
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::end_of_input);
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::end_of_input);
}

// A byte another reader of the same pipe takes first leaves a read that
// would block: no key, and no end either. Two readers share a non-blocking
// pipe that bytes trickle into, one at a time; both wake for each byte, and
// between them they take every byte, and neither sees an end while the
// writer is there. Every thread sleeps while it waits: the readers in poll,
// the writer until the byte it sent has been taken.
TEST(InputBytes, AByteTakenByAnotherReaderIsNoEndOfInput) {
  Pipe input, finished;
  ASSERT_EQ(fcntl(input.read_end, F_SETFL, fcntl(input.read_end, F_GETFL) | O_NONBLOCK), 0);
  constexpr int bytes = 20000;
  std::mutex changed;
  std::condition_variable taken_or_ended;
  int taken = 0;
  bool ended = false;
  const auto reader = [&] {
    InputBytes keys(input.read_end);
    for (;;) {
      pollfd ready[] = {{input.read_end, POLLIN, 0}, {finished.read_end, POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0 && errno != EINTR) break;
      if (ready[1].revents) break;
      const KeyPoll poll = keys.poll();
      if (poll.kind == KeyPoll::Kind::none) continue;
      {
        const std::lock_guard<std::mutex> lock(changed);
        if (poll.kind == KeyPoll::Kind::key) ++taken;
        if (poll.kind == KeyPoll::Kind::end_of_input) ended = true;
      }
      taken_or_ended.notify_one();
      if (poll.kind == KeyPoll::Kind::end_of_input) break;
    }
  };
  std::thread first(reader), second(reader);
  for (int i = 0; i < bytes; ++i) {
    std::unique_lock<std::mutex> lock(changed);
    taken_or_ended.wait(lock, [&] { return taken == i || ended; });  // one byte at a time
    if (ended) break;
    lock.unlock();
    input.send("x");
  }
  {
    std::unique_lock<std::mutex> lock(changed);
    taken_or_ended.wait(lock, [&] { return taken == bytes || ended; });
  }
  finished.send("x");
  first.join();
  second.join();
  EXPECT_FALSE(ended) << "an end of input after " << taken << " bytes";
  EXPECT_EQ(taken, bytes);
}

TEST(InputBytes, AClosedDescriptorIsTheEndOfInput) {
  const int fd = open("/dev/null", O_RDONLY);
  close(fd);
  InputBytes keys(fd);
  EXPECT_EQ(keys.poll().kind, KeyPoll::Kind::end_of_input);
}

}  // namespace
}  // namespace ringsweep
