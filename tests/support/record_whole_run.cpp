// Writes the whole-run record that whole_run_test.cpp compares every build
// against: run the full drawing on the scripted platform and print every
// plotted point and the state at every page shown, as bit patterns.
//
//   make whole-run-record    (writes tests/fixtures/whole_run.txt)
//
// The record is the program's behaviour, not a snapshot to refresh: it may
// only be written anew together with a deliberate change of what the program
// draws, and then the change of every stored bit is part of that change. It is
// written from the x87, the format the figures were first worked out in.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "tests/support/scripted_run.h"
#include "tests/support/whole_run_record.h"

namespace {

constexpr const char* comments =
    "# Every value the full drawing stores, as bit patterns: the x and y handed to\n"
    "# each plot_point, and the shared state whenever a page is shown.\n"
    "# Written by tests/support/record_whole_run.cpp on the x87; compared bit for bit by\n"
    "# tests/unit/whole_run_test.cpp. Changes only with a deliberate change of behaviour.\n";

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if !defined(__x86_64__) && !defined(__i386__)
  std::fputs("the record is written from an x87 build only\n", stderr);
  return 1;
#else
  static_assert(std::numeric_limits<long double>::digits == 64);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  using namespace ringsweep::testing;
  const RunResult run = run_scripted(full_drawing());
  const std::string text = write_record(record_of(run), comments);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
#endif
}
