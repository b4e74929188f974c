// libFuzzer target for the terminal key decoder. The input is a sequence of
// arrivals: a byte of milliseconds to wait, a byte of length, then that many
// bytes. Whatever arrives, decoding must end, never queue more keys than bytes
// (plus the one Escape a wait can complete), only queue key strings the
// decoder can make, and never keep the keys from the user: a carriage return
// that comes a second after all of it is Enter.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "services/keyboard.h"
#include "services/platform/keys/key_decoder.h"
#include "services/platform/keys/key_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ringsweep::KeyDecoder;
  ringsweep::KeyQueue queue;
  KeyDecoder decoder(queue);
  KeyDecoder::Clock::time_point now{std::chrono::seconds(1)};
  std::size_t fed = 0, keys = 0;
  for (std::size_t at = 0; at + 2 <= size;) {
    now += std::chrono::milliseconds(data[at]);
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at + 2), length), now);
    fed += length;
    at += 2 + length;
    decoder.settle(now);
    for (const std::string& key : queue.take_all()) {
      const bool one_byte = key.size() == 1 && key[0] != '\x03';
      const bool arrow = key == ringsweep::left_arrow_key || key == ringsweep::right_arrow_key;
      if (!one_byte && !arrow) std::abort();
      if (++keys > fed + 1) std::abort();
    }
    if (const auto deadline = decoder.deadline(); deadline && *deadline < now) std::abort();
  }
  now += std::chrono::seconds(1);
  decoder.feed("\r", now);
  decoder.settle(now);
  std::optional<std::string> last;
  for (std::string& key : queue.take_all()) {
    if (++keys > fed + 2) std::abort();
    last = std::move(key);
  }
  if (last != "\r") std::abort();
  return 0;
}
