/*
 * Turns the platform's key polls into key strings, where an empty string means no key, and cuts
 * pieces out of such strings.
 */
#include "services/keyboard.h"

#include "services/platform_holder.h"
#include "services/run_end.h"

namespace ringsweep {

KeyString poll_key(KeyLook look) {
  KeyPoll poll = platform().poll_key(look);
  switch (poll.kind) {
    case KeyPoll::Kind::key:
      return std::move(poll.key);
    case KeyPoll::Kind::end_of_input:
      end_run();
    case KeyPoll::Kind::none:
      break;
  }
  return {};
}

KeyString substring(const KeyString& text, int position, int count) {
  // Rejecting positions below 1 keeps the subtraction below from wrapping round. For NUL "K",
  // position 2 and count 1 give "K"; position 3 gives an empty string.
  if (position < 1 || count < 1 || static_cast<std::size_t>(position) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(count));
}

}  // namespace ringsweep
