#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/platform/keys/key_queue.h"

namespace ringsweep {

// Turns the bytes a terminal sends into keys in a key queue. A pure function
// of the bytes and the times they arrive at, so a test can replay any split:
// - CR and LF are Enter (code 13); Ctrl+C, the break key, gives no key;
// - ESC on its own is Escape once no byte follows within 30 ms;
// - ESC [ D, ESC O D and ESC [ 1 ; n D are the left arrow (NUL "K"); the same
//   with C the right arrow (NUL "M"); so are ESC [ d, ESC O d and an arrow
//   after one more ESC (c for the right arrow), as some terminals send the
//   arrows with Shift, Ctrl and Alt;
// - an ESC just before a terminal's reply (ESC [ ?, >, = ... or a control
//   string) is Escape: no key sends such a sequence after an ESC, and a
//   terminal that sends replies of its own must not swallow the Escape key;
// - every other escape sequence, terminal replies included, is consumed whole
//   and gives no key; one that stops coming for half a second is over, so
//   Alt with a key that starts a sequence never holds back the keys after it;
//   one longer than any key is a reply, dropped whole up to its final byte;
// - an ESC inside a string that no backslash follows starts anew;
// - other bytes are their character; UTF-8 up to U+00FF gives its code;
// - a terminal does not mark a held key's automatic repeats, so an arrow just
//   like the newest waiting key counts as a repeat of it when it comes hard
//   on the heels of the arrow before it, as a held key's repeats do; after a
//   longer gap it is a press of its own, which waits for its own pace step.
// What the terminal has replied during the run, asked or of its own accord:
// the decoder takes these out of the keys and notes them here.
struct TerminalReplies {
  unsigned device_attributes = 0;         // how many primary device attributes came
  unsigned sixel_geometries = 0;          // how many largest sixel image sizes came,
  int sixel_width = 0, sixel_height = 0;  // and the last one
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto lone_escape_wait = std::chrono::milliseconds(30);
  // Longer than any gap inside a terminal's reply split over several reads.
  static constexpr auto sequence_wait = std::chrono::milliseconds(500);
  // Longer than the gap between a held key's automatic repeats, shorter than
  // the one between two presses of a key.
  static constexpr auto repeat_gap = std::chrono::milliseconds(150);
  // Past this many parameter bytes a control sequence is no key.
  static constexpr std::size_t longest_csi = 32;

  // A decoder that puts the keys into `keys`, which outlives it.
  explicit KeyDecoder(KeyQueue& keys) : keys_(keys) {}
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  void feed(std::string_view bytes, Clock::time_point now);

  // A pending lone ESC becomes Escape once its wait is over at `now`: every
  // look at the keys comes here first.
  void settle(Clock::time_point now);

  // When a pending lone ESC turns into Escape, if one is pending.
  std::optional<Clock::time_point> deadline() const;

  const TerminalReplies& replies() const { return replies_; }

 private:
  enum class State {
    ground,
    escape,          // ESC seen: a lone Escape, or the start of a sequence
    csi,             // ESC [ parameters and intermediates, up to a final byte
    ss3,             // ESC O: one more byte
    control_string,  // ESC ] P X ^ _: up to BEL or ESC backslash
    utf8,            // continuation bytes of a multi-byte character
  };

  // One byte: first to the sequence under way, if it takes it, else as the
  // start of something new.
  void take(unsigned char byte, Clock::time_point now);
  void abandon_late_sequence(Clock::time_point now);
  bool continue_sequence(unsigned char byte, Clock::time_point now);
  bool after_escape(unsigned char byte, Clock::time_point now);
  bool in_csi(unsigned char byte);
  bool in_utf8(unsigned char byte);
  void start_from_ground(unsigned char byte, Clock::time_point now);
  void finish_csi(unsigned char final_byte);
  void note_reply(unsigned char final_byte);
  // The ESC before the sequence under way was the Escape key after all.
  void escape_was_a_key();
  void emit(std::string key);

  State state_ = State::ground;
  Clock::time_point escape_at_{};
  Clock::time_point sequence_at_{};  // the last byte of the sequence under way
  Clock::time_point key_at_{};       // when the key being decoded came
  Clock::time_point arrow_at_{};     // when the last arrow came
  bool escape_in_string_ = false;    // the pending ESC came inside a control string
  bool escape_before_ = false;       // an ESC came just before the sequence under way
  std::string csi_;                  // the parameter bytes of the sequence under way, capped
  bool csi_too_long_ = false;
  int utf8_left_ = 0;
  std::uint32_t utf8_code_ = 0;
  KeyQueue& keys_;
  TerminalReplies replies_;
};

}  // namespace ringsweep
