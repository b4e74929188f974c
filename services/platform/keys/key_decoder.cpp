#include "services/platform/keys/key_decoder.h"

#include <utility>

#include "services/keyboard.h"

namespace ringsweep {

namespace {

constexpr unsigned char esc = 0x1b;
constexpr unsigned char break_key = 0x03;

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  for (char byte : bytes) take(static_cast<unsigned char>(byte), now);
}

void KeyDecoder::settle(Clock::time_point now) {
  if (state_ == State::escape && now - escape_at_ >= lone_escape_wait) {
    key_at_ = now;
    state_ = State::ground;
    escape_before_ = false;  // two ESCs at once are one Escape
    emit(escape_key);
  }
}

void KeyDecoder::emit(std::string key) {
  const std::string* newest = keys_.newest();
  const bool arrow = is_pace_arrow(key);
  const bool soon_after = key_at_ - arrow_at_ < repeat_gap;
  if (arrow) arrow_at_ = key_at_;
  if (newest && *newest == key && arrow && soon_after) {
    keys_.push_repeat(std::move(key));
  } else {
    keys_.push(std::move(key));
  }
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (state_ != State::escape) return std::nullopt;
  return escape_at_ + lone_escape_wait;
}

void KeyDecoder::take(unsigned char byte, Clock::time_point now) {
  key_at_ = now;
  abandon_late_sequence(now);
  if (!continue_sequence(byte, now)) start_from_ground(byte, now);
}

// A sequence whose rest has not come for so long never will: it was Alt and
// a key that starts one, and the byte now is a key of its own.
void KeyDecoder::abandon_late_sequence(Clock::time_point now) {
  const bool in_sequence =
      state_ == State::csi || state_ == State::ss3 || state_ == State::control_string;
  if (in_sequence && now - sequence_at_ >= sequence_wait) {
    state_ = State::ground;
    escape_before_ = false;
  }
  sequence_at_ = now;
}

// Hands the byte to the sequence or character under way. False when there is
// none, or when the byte ended it without belonging to it: then the byte
// counts on its own.
bool KeyDecoder::continue_sequence(unsigned char byte, Clock::time_point now) {
  switch (state_) {
    case State::ground:
      return false;
    case State::escape:
      return after_escape(byte, now);
    case State::csi:
      return in_csi(byte);
    case State::ss3:
      // ESC O d and ESC O c: Ctrl with an arrow, on terminals that send it so.
      if (byte == 'D' || byte == 'd') emit(left_arrow_key);
      if (byte == 'C' || byte == 'c') emit(right_arrow_key);
      state_ = State::ground;
      escape_before_ = false;
      return true;
    case State::control_string:
      if (byte == 0x07) state_ = State::ground;
      if (byte == esc) {
        // Either the start of the string's terminator or a new ESC: the
        // string is over in both cases.
        state_ = State::escape;
        escape_at_ = now;
        escape_in_string_ = true;
      }
      return true;
    case State::utf8:
      return in_utf8(byte);
  }
  return false;
}

bool KeyDecoder::after_escape(unsigned char byte, Clock::time_point now) {
  state_ = State::ground;
  const bool in_string = std::exchange(escape_in_string_, false);
  if (now - escape_at_ >= lone_escape_wait) {
    // The ESC stood alone long enough: it was the Escape key.
    escape_before_ = false;
    emit(escape_key);
    return false;
  }
  if (in_string && byte == '\\') {
    // The string's terminator.
  } else if (byte == esc) {
    // The first ESC was a prefix, as Alt with an arrow sends on some
    // terminals, or the Escape key just before a reply: the sequence this
    // one starts tells which. Before that, a third ESC shows the first was
    // a key.
    if (escape_before_) emit(escape_key);
    escape_before_ = true;
    state_ = State::escape;
    escape_at_ = now;
    return true;
  } else if (byte == '[') {
    csi_.clear();
    csi_too_long_ = false;
    state_ = State::csi;
    return true;
  } else if (byte == 'O') {
    state_ = State::ss3;
    return true;
  } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
    // No key starts a string: a reply of the terminal's.
    if (escape_before_) escape_was_a_key();
    state_ = State::control_string;
    return true;
  }
  // Otherwise ESC and one more byte: Alt and a key, or a short terminal
  // sequence, and no key either way.
  escape_before_ = false;
  return true;
}

void KeyDecoder::escape_was_a_key() {
  escape_before_ = false;
  emit(escape_key);
}

bool KeyDecoder::in_csi(unsigned char byte) {
  if (byte >= 0x40 && byte <= 0x7e) {
    finish_csi(byte);
    state_ = State::ground;
    escape_before_ = false;
  } else if (byte >= 0x20 && byte <= 0x3f) {
    if (csi_.size() < longest_csi) {
      csi_.push_back(static_cast<char>(byte));
    } else {
      csi_too_long_ = true;
    }
  } else if (csi_too_long_ && byte != esc) {
    // Inside a reply longer than any key: dropped with it.
  } else {
    // Not part of a sequence: the sequence is dropped.
    state_ = State::ground;
    escape_before_ = false;
    return false;
  }
  return true;
}

bool KeyDecoder::in_utf8(unsigned char byte) {
  state_ = State::ground;
  if ((byte & 0xc0) != 0x80) return false;  // a broken character gives no key
  utf8_code_ = (utf8_code_ << 6) | (byte & 0x3f);
  if (--utf8_left_ > 0) {
    state_ = State::utf8;
  } else if (utf8_code_ >= 0x80 && utf8_code_ <= 0xff) {
    emit(std::string(1, static_cast<char>(utf8_code_)));
  }
  return true;
}

// A byte that starts something new.
void KeyDecoder::start_from_ground(unsigned char byte, Clock::time_point now) {
  if (byte == esc) {
    state_ = State::escape;
    escape_at_ = now;
  } else if (byte == '\r' || byte == '\n') {
    emit(enter_key);
  } else if (byte == break_key) {
    // The break key is discarded, never a key.
  } else if (byte < 0x80) {
    emit(std::string(1, static_cast<char>(byte)));
  } else if ((byte & 0xe0) == 0xc0 || (byte & 0xf0) == 0xe0 || (byte & 0xf8) == 0xf0) {
    utf8_left_ = (byte & 0xe0) == 0xc0 ? 1 : (byte & 0xf0) == 0xe0 ? 2 : 3;
    utf8_code_ = byte & (0x3f >> utf8_left_);
    state_ = State::utf8;
  }
  // Any other byte above 0x7f is no character and gives no key.
}

void KeyDecoder::finish_csi(unsigned char final_byte) {
  if (!csi_too_long_) note_reply(final_byte);
  // A reply's parameters start with one of these; no key's do.
  if (escape_before_ && !csi_.empty() && (csi_[0] == '?' || csi_[0] == '>' || csi_[0] == '=')) {
    escape_was_a_key();
    return;
  }
  // ESC [ d and ESC [ c: Shift with an arrow, on terminals that send it so.
  if ((final_byte == 'd' || final_byte == 'c') && csi_.empty()) {
    emit(final_byte == 'd' ? left_arrow_key : right_arrow_key);
    return;
  }
  if (final_byte != 'D' && final_byte != 'C') return;
  // ESC [ D, or ESC [ 1 ; n D with a modifier n.
  const bool plain = csi_.empty();
  const bool modified = !csi_too_long_ && csi_.size() >= 3 && csi_.starts_with("1;") &&
                        csi_.find_first_not_of("0123456789", 2) == std::string::npos;
  if (!plain && !modified) return;
  emit(final_byte == 'D' ? left_arrow_key : right_arrow_key);
}

// ESC [ ? ... c, the primary device attributes, and ESC [ ? 2 ; 0 ; w ; h S,
// the largest sixel image.
void KeyDecoder::note_reply(unsigned char final_byte) {
  if (final_byte == 'c' && csi_.starts_with('?')) ++replies_.device_attributes;
  if (final_byte != 'S' || !csi_.starts_with("?2;0;")) return;
  int size[2] = {0, 0};
  int field = 0;
  for (std::size_t at = 5; at < csi_.size(); ++at) {
    const char c = csi_[at];
    if (c == ';' && field == 0) {
      ++field;
    } else if (c >= '0' && c <= '9' && size[field] < 100000) {
      size[field] = size[field] * 10 + (c - '0');
    } else {
      return;  // not the answer it looks like
    }
  }
  if (field != 1) return;
  replies_.sixel_width = size[0];
  replies_.sixel_height = size[1];
  ++replies_.sixel_geometries;
}

}  // namespace ringsweep
