#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "services/keyboard.h"

namespace ringsweep {

// What a look at the keyboard does with a waiting key: takes it to act on
// it, leaves it for a later look that acts on it, or drops it.
enum class KeyFate { take, wait, drop };

inline bool is_enter_or_escape(const std::string& key) {
  return key == enter_key || key == escape_key;
}

inline bool is_pace_arrow(const std::string& key) {
  return key == left_arrow_key || key == right_arrow_key;
}

inline KeyFate key_fate(KeyLook look, const std::string& key) {
  const bool enter = key == enter_key, escape = key == escape_key, arrow = is_pace_arrow(key);
  switch (look) {
    case KeyLook::drawing:
      return enter ? KeyFate::take : KeyFate::drop;
    case KeyLook::pace:
      return escape || arrow ? KeyFate::take : enter ? KeyFate::wait : KeyFate::drop;
    case KeyLook::after_pause:
      return enter ? KeyFate::take : escape || arrow ? KeyFate::wait : KeyFate::drop;
  }
  return KeyFate::drop;
}

// Where a back-end's wait for a deadline ends: there, or sooner, once a
// person's Enter or Escape waits (a pause gives way to them).
enum class WaitEnds { at_deadline, at_enter_or_escape };

// A person's keys that arrived between two polls, oldest first, at most
// `capacity` of them, each waiting for the look that acts on it. A held key
// must never lock the user out: its automatic repeats wait only one at a
// time, and a full queue makes room for Enter and Escape.
class KeyQueue {
 public:
  static constexpr std::size_t capacity = 16;

  // A key pressed. When the queue is full, Enter or Escape takes the place of
  // the oldest waiting key that no look acts on, else of the oldest waiting
  // arrow (most likely a stale repeat); any other key is dropped.
  void push(std::string key) {
    if (keys_.size() >= capacity) {
      if (!is_enter_or_escape(key)) return;
      auto room = std::find_if(keys_.begin(), keys_.end(), [](const std::string& waiting) {
        return !is_enter_or_escape(waiting) && !is_pace_arrow(waiting);
      });
      if (room == keys_.end()) {
        room = std::find_if(keys_.begin(), keys_.end(), [](const std::string& waiting) {
          return waiting.size() == 2 && waiting[0] == '\0';
        });
      }
      if (room == keys_.end()) return;
      keys_.erase(room);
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

  // The oldest waiting key that `look` acts on. Keys before it that no later
  // look acts on are dropped; those that one does keep waiting.
  std::optional<std::string> take(KeyLook look) {
    for (auto waiting = keys_.begin(); waiting != keys_.end();) {
      switch (key_fate(look, *waiting)) {
        case KeyFate::take: {
          std::string key = std::move(*waiting);
          keys_.erase(waiting);
          return key;
        }
        case KeyFate::wait:
          ++waiting;
          break;
        case KeyFate::drop:
          waiting = keys_.erase(waiting);
          break;
      }
    }
    return std::nullopt;
  }

  // Every waiting key, oldest first, whichever look acts on it; none waits
  // after. For a reader that wants every key as it comes, such as the
  // decoder's checks.
  std::vector<std::string> take_all() {
    std::vector<std::string> all(std::make_move_iterator(keys_.begin()),
                                 std::make_move_iterator(keys_.end()));
    keys_.clear();
    return all;
  }

  // Whether an Enter or an Escape waits: a pause gives way to it.
  bool holds_enter_or_escape() const {
    return std::any_of(keys_.begin(), keys_.end(), is_enter_or_escape);
  }

 private:
  std::deque<std::string> keys_;
};

}  // namespace ringsweep
