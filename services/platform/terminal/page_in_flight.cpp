/*
 * Pairs running totals of questions and answers, so no single answer has to be matched to its
 * page.
 */
#include "services/platform/terminal/page_in_flight.h"

namespace ringsweep {

void PageInFlight::sent(Clock::time_point now) {
  ++asked_;
  given_up_ = false;
  sent_at_ = now;
}

void PageInFlight::update(unsigned answers, Clock::time_point now) {
  // With 2 asked and 3 answers in, surplus_ becomes 1; a later total of 4 then answers question 3.
  answered_ = answers - surplus_;
  if (answered_ > asked_) {
    surplus_ += answered_ - asked_;
    answered_ = asked_;
  }
  if (in_flight() && now >= sent_at_ + longest_wait) given_up_ = true;
}

void PageInFlight::forget() {
  asked_ = answered_;
  given_up_ = false;
}

std::optional<PageInFlight::Clock::time_point> PageInFlight::deadline() const {
  if (!in_flight()) return std::nullopt;
  return sent_at_ + longest_wait;
}

}  // namespace ringsweep
