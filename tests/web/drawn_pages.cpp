// Writes the six animation pages of a whole drawing to standard output, one
// line per page from page 1, each pixel its colour as one hex digit.
#include <cstdio>
#include <string>

#include "tests/support/scripted_run.h"

int main() {
  using namespace ringsweep::testing;
  const RunResult run = run_scripted(full_drawing());
  for (int number = 1; number <= 6; ++number) {
    std::string line;
    for (const std::uint8_t colour : run.pages[number]) line += "0123456789abcdef"[colour & 0x0f];
    std::puts(line.c_str());
  }
}
