#pragma once

// The whole-run record: every value the full drawing stores, as bit
// patterns, in a small self-describing text. The record is written once from
// an x87 build (tests/support/record_whole_run.cpp) and every build compares its own
// run against it.
//
// The text, line by line:
//   whole-run-record 1
//   show N FIELD=BITS ...     the state as the Nth page is shown: the fields
//                             that changed since the show before (all zero
//                             before the first)
//   frame K points M          the M points plotted before the next show, as
//   XXXXXXXX YYYYYYYY ...     x and y bit pairs, up to four pairs a line
//   final FIELD=BITS ...      the state at the end of the run, changes only
//   end lines=L check=C       L lines above it, C their FNV-1a 64 sum in hex
// Lines that start with '#' are comments and count towards neither.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/animation_state.h"
#include "tests/support/scripted_run.h"

namespace ringsweep::testing {

// One field of the shared state, by name.
struct StateField {
  const char* name;
  float AnimationState::*member;
};
extern const std::array<StateField, 18> state_fields;

// What the record holds, the state at every show in full.
struct WholeRunRecord {
  struct Show {
    std::array<std::uint32_t, 18> state;  // in the order of state_fields
    std::vector<std::uint32_t> points;    // x, y bit pairs plotted before it
  };
  std::vector<Show> shows;
  std::array<std::uint32_t, 18> final_state{};
};

// The record of a run.
WholeRunRecord record_of(const RunResult& run);

// The record as text, comments first.
std::string write_record(const WholeRunRecord& record, std::string_view comments);

// Reads a record; on a malformed or altered text `error` names the line and
// what is wrong with it, and the record is empty.
WholeRunRecord read_record(std::string_view text, std::string& error);

}  // namespace ringsweep::testing
