#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace ringsweep {

// Keys that arrived between two polls, oldest first. It holds at most
// `capacity` keys; one that arrives while it is full is dropped.
class KeyQueue {
 public:
  static constexpr std::size_t capacity = 16;

  void push(std::string key) {
    if (keys_.size() < capacity) keys_.push_back(std::move(key));
  }

  std::optional<std::string> take() {
    if (keys_.empty()) return std::nullopt;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<std::string> keys_;
};

}  // namespace ringsweep
