#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "services/platform.h"

namespace ringsweep {

struct BenchRunEnded {};

// Shows nothing and never waits; its input ends after `polls` empty polls.
// With `keep_pages`, it keeps every page put on view.
class QuietPlatform final : public Platform {
 public:
  explicit QuietPlatform(long polls, bool keep_pages = false)
      : polls_left_(polls), keep_pages_(keep_pages) {}
  void write_line(std::string_view) override {}
  void clear_text() override {}
  void open_display() override {}
  void show(const Page& page) override {
    if (keep_pages_) shown.push_back(page);
    benchmark::DoNotOptimize(page.data());
  }
  KeyPoll poll_key(KeyLook) override {
    if (polls_left_-- > 0) return {};
    return {KeyPoll::Kind::end_of_input, {}};
  }
  void pause_for(std::chrono::milliseconds) override {}
  [[noreturn]] void end_process(int, std::string_view) override { throw BenchRunEnded{}; }

  std::vector<Page> shown;

 private:
  long polls_left_;
  bool keep_pages_;
};

}  // namespace ringsweep
