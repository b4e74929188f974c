#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace ringsweep {

// Keys that arrived between two polls, oldest first, at most `capacity` of
// them. A held key must never lock the user out: its automatic repeats wait
// only one at a time, and a full queue makes room for Enter and Escape.
class KeyQueue {
 public:
  static constexpr std::size_t capacity = 16;

  // A key pressed. When the queue is full, Enter or Escape takes the place of
  // the oldest waiting key without a character (an arrow, most likely a stale
  // repeat); any other key is dropped.
  void push(std::string key) {
    if (keys_.size() >= capacity) {
      if (key != "\r" && key != "\x1b") return;
      const auto arrow = std::find_if(keys_.begin(), keys_.end(), [](const std::string& waiting) {
        return waiting.size() == 2 && waiting[0] == '\0';
      });
      if (arrow == keys_.end()) return;
      keys_.erase(arrow);
    }
    keys_.push_back(std::move(key));
  }

  // An automatic repeat of a held key: dropped while the same key waits.
  void push_repeat(std::string key) {
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
    push(std::move(key));
  }

  // The key that arrived last, if one waits.
  const std::string* newest() const { return keys_.empty() ? nullptr : &keys_.back(); }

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
