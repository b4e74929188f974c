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
//
// Answers are counted: a terminal answers in order, so the newest page has
// arrived once there are as many answers as questions, late answers to pages
// given up on included. More answers than questions (a terminal that sends
// them unasked) count for no later question.
class PageInFlight {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto longest_wait = std::chrono::seconds(1);

  // The question that ends each page: the primary device attributes.
  static constexpr std::string_view question = "\x1b[c";

  // A page and its question went out at `now`.
  void sent(Clock::time_point now);
  // `answers` answers have come in all by `now`: the newest page has arrived
  // once they answer its question, and is given up on once its wait is over.
  void update(unsigned answers, Clock::time_point now);
  // The questions asked so far may never be answered: a stop put the
  // terminal back, dropping what it had not taken, and the shell may have
  // read answers meanwhile. Answers to them that still come count for no
  // later page.
  void forget();
  // How many answers are still to come, to pages given up on as well.
  unsigned awaited() const { return asked_ - answered_; }
  // Whether the newest page's question is still waiting for its answer.
  bool in_flight() const { return !given_up_ && answered_ < asked_; }
  // When waiting for the answer gives up, while a page is in flight.
  std::optional<Clock::time_point> deadline() const;

 private:
  unsigned asked_ = 0;
  unsigned answered_ = 0;  // answers to questions, in order
  unsigned surplus_ = 0;   // answers that answer no question
  bool given_up_ = false;
  Clock::time_point sent_at_{};
};

}  // namespace ringsweep
