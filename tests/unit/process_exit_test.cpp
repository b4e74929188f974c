#include "services/platform/posix/process_exit.h"

#include <gtest/gtest.h>

namespace ringsweep {
namespace {

// Standard error gets the message as one whole line and nothing else; no
// message, no line.
TEST(ProcessExitDeathTest, WritesExactlyTheMessageLineAndExitsWithTheStatus) {
#if RINGSWEEP_TESTS_UNDER_QEMU
  GTEST_FLAG_SET(death_test_style, "fast");  // qemu-user cannot run the binary again
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
  EXPECT_EXIT(exit_process(1, "Illegal function call"), ::testing::ExitedWithCode(1),
              "^Illegal function call\n$");
  EXPECT_EXIT(exit_process(0, {}), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace ringsweep
