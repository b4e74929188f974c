#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace ringsweep {

// At most one page on its way to the terminal: each page ends with a
// question the terminal answers once it has taken the page, and the next page
// goes only after that answer (or after a second, for a terminal that stopped
// answering). Over a slow link, where everything written is taken at once and
// queued further on, this keeps the queue to one page, so the sequence that
// puts the terminal back arrives soon after the run ends.
class PageInFlight {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto longest_wait = std::chrono::seconds(1);

  // The question that ends each page: the primary device attributes.
  static constexpr std::string_view question = "\x1b[c";

  // A page and its question went out at `now`, with `answers` answers come so far.
  void sent(unsigned answers, Clock::time_point now);
  // With `answers` answers come by `now`: the page has arrived once one more
  // came, or is given up on once the wait is over.
  void update(unsigned answers, Clock::time_point now);
  bool in_flight() const { return in_flight_; }
  // When waiting for the answer gives up, while a page is in flight.
  std::optional<Clock::time_point> deadline() const;

 private:
  bool in_flight_ = false;
  unsigned answers_before_ = 0;
  Clock::time_point sent_at_{};
};

}  // namespace ringsweep
