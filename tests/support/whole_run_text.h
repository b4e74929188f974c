#pragma once

// The committed whole-run record, built into the test binary from
// tests/fixtures/whole_run.txt when the build is configured, so that the test
// reads no file while it runs. Nothing when the file was missing.

#include <optional>
#include <string>

namespace ringsweep::testing {

std::optional<std::string> whole_run_text();

}  // namespace ringsweep::testing
