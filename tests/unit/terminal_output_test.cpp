#include "services/platform/terminal/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

namespace ringsweep {
namespace {

TEST(TerminalOutput, NeverWaitsOnAReaderThatStopped) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  auto output = std::make_optional<TerminalOutput>(UniqueFd(ends[1]));
  const std::string page(1 << 20, 'x');  // far more than a pipe holds
  const auto start = std::chrono::steady_clock::now();
  output->send(page);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(output->drained());

  // The reader comes back: everything arrives, in order, exactly once.
  std::string received;
  char buffer[65536];
  while (!output->drained()) {
    const ssize_t n = read(ends[0], buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    output->flush();
  }
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, page);
  EXPECT_EQ(output->bytes_written(), page.size());

  // The output owns its descriptor: once it goes, the reader sees the end.
  output.reset();
  EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 0);
  close(ends[0]);
}

TEST(TerminalOutput, AGoneTerminalCountsAsDrained) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  close(ends[0]);
  std::signal(SIGPIPE, SIG_IGN);  // as the program does
  TerminalOutput output{UniqueFd(ends[1])};
  output.send("lost");
  EXPECT_TRUE(output.drained());
}

}  // namespace
}  // namespace ringsweep
