#include "services/platform/terminal/page_in_flight.h"

namespace ringsweep {

void PageInFlight::sent(unsigned answers, Clock::time_point now) {
  in_flight_ = true;
  answers_before_ = answers;
  sent_at_ = now;
}

void PageInFlight::update(unsigned answers, Clock::time_point now) {
  if (answers != answers_before_ || now >= sent_at_ + longest_wait) in_flight_ = false;
}

std::optional<PageInFlight::Clock::time_point> PageInFlight::deadline() const {
  if (!in_flight_) return std::nullopt;
  return sent_at_ + longest_wait;
}

}  // namespace ringsweep
