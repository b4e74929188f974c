#include "services/platform/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "services/platform/keys/key_decoder.h"
#include "services/platform/posix/fd_io.h"

namespace ringsweep {

namespace {

// Longer than any answer asked for: past it a sequence is taken for keys or
// garbage.
constexpr std::size_t longest_answer = 512;

// The colour set and read back: no 256-colour palette has it.
constexpr std::string_view probe_colour = "1;2;3";

// The fields of a parameter string, split at ';' and ':'.
std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';' || text[i] == ':') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Whether an SGR setting as read back holds 24-bit foreground 1, 2, 3: "38;2;1;2;3",
// or "38:2::1:2:3" and "38:2:1:2:3" with or without the colour space field.
bool holds_probe_colour(std::string_view sgr) {
  const std::vector<std::string_view> f = fields(sgr);
  for (std::size_t i = 0; i + 4 < f.size(); ++i) {
    if (f[i] != "38" || f[i + 1] != "2") continue;
    for (std::size_t skip = 0; skip <= 1 && i + 4 + skip < f.size(); ++skip) {
      if (f[i + 2 + skip] == "1" && f[i + 3 + skip] == "2" && f[i + 4 + skip] == "3") return true;
    }
  }
  return false;
}

int number(std::string_view text) {
  if (text.empty() || text.size() > 6) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string capability_questions(bool ask_cell_size) {
  // A one-pixel image the terminal only checks: it answers OK if it can show it.
  std::string out = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  out += "\x1b[38;2;";
  out += probe_colour;
  out += "m\x1bP$qm\x1b\\\x1b[0m";
  out += "\x1b[?2;1;0S";
  if (ask_cell_size) out += "\x1b[16t";
  out += "\x1b[c";
  return out;
}

void AnswerReader::feed(std::string_view bytes, Clock::time_point at) {
  for (const char byte : bytes) take(byte, at);
}

void AnswerReader::take(char byte, Clock::time_point at) {
  switch (state_) {
    case State::ground:
      from_ground(byte, at);
      break;
    case State::escape:
      after_escape(byte, at);
      break;
    case State::csi:
      in_csi(byte);
      break;
    case State::control_string:
      in_string(byte);
      break;
    case State::string_escape:
      after_string_escape(byte);
      break;
  }
}

void AnswerReader::from_ground(char byte, Clock::time_point at) {
  if (static_cast<unsigned char>(byte) != 0x1b) {
    add_keys({&byte, 1}, at);
    return;
  }
  held_ = byte;
  held_at_ = at;
  dropping_ = false;
  state_ = State::escape;
}

void AnswerReader::after_escape(char byte, Clock::time_point at) {
  const auto b = static_cast<unsigned char>(byte);
  if (b == '[') {
    held_ += byte;
    state_ = State::csi;
  } else if (b == 'P' || b == '_') {
    held_ += byte;
    state_ = State::control_string;
  } else if (b == 0x1b) {
    add_keys(held_, held_at_);  // a lone Escape, and a new sequence after it
    held_at_ = at;
  } else {
    add_keys(held_, held_at_);
    add_keys({&byte, 1}, at);
    held_.clear();
    state_ = State::ground;
  }
}

void AnswerReader::in_csi(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if (b < 0x40 || b > 0x7e) {
    hold(byte);
  } else if (dropping_) {
    held_.clear();
    state_ = State::ground;
  } else {
    held_ += byte;
    answer_csi();
  }
}

void AnswerReader::in_string(char byte) {
  if (byte == 0x07) {
    answer_string();
    return;
  }
  if (byte == 0x1b) state_ = State::string_escape;
  hold(byte);
}

void AnswerReader::after_string_escape(char byte) {
  if (byte == '\\') {
    held_ += byte;
    answer_string();
    return;
  }
  state_ = State::control_string;
  hold(byte);
}

// A byte of the sequence under way, which past the longest answer is
// dropped with everything up to its end.
void AnswerReader::hold(char byte) {
  if (dropping_) return;
  held_ += byte;
  if (held_.size() > longest_answer) {
    dropping_ = true;
    held_.resize(2);  // ESC and the kind of sequence
  }
}

void AnswerReader::add_keys(std::string_view bytes, Clock::time_point at) {
  if (bytes.empty()) return;
  if (keys_.empty() || keys_.back().at != at) keys_.push_back({{}, at});
  keys_.back().bytes += bytes;
}

// A finished CSI sequence: the device attributes and the cell size are
// answers; anything else (an arrow key, say) is keys.
void AnswerReader::answer_csi() {
  const std::string_view sequence = held_;
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  const char final_byte = sequence.back();
  if (final_byte == 'c' && parameters.starts_with('?')) {
    for (std::string_view field : fields(parameters.substr(1))) {
      if (field == "4") answers_.sixel = true;
    }
    answers_.closed = true;
  } else if (final_byte == 'S' && parameters.starts_with("?2;0;")) {
    const std::vector<std::string_view> f = fields(parameters.substr(1));
    if (f.size() == 4) {
      answers_.largest_sixel_width = number(f[2]);
      answers_.largest_sixel_height = number(f[3]);
    }
  } else if (final_byte == 'S' && parameters.starts_with('?')) {
    // A graphics attribute the terminal would not tell: nothing learnt.
  } else if (final_byte == 't' && parameters.starts_with("6;")) {
    const std::vector<std::string_view> f = fields(parameters);
    if (f.size() == 3) {
      answers_.cell_height = number(f[1]);
      answers_.cell_width = number(f[2]);
    }
  } else {
    add_keys(held_, held_at_);
  }
  held_.clear();
  state_ = State::ground;
}

// A finished control string is always an answer; those not asked for are
// dropped.
void AnswerReader::answer_string() {
  const std::string_view text = held_;
  if (text.starts_with("\x1b_G")) {
    const std::string_view body = text.substr(3);
    if (body.starts_with("i=31;OK")) answers_.kitty_images = true;
  } else if (text.starts_with("\x1bP1$r")) {
    const std::size_t end = text.find_last_of('m');
    if (end != std::string_view::npos && holds_probe_colour(text.substr(5, end - 5))) {
      answers_.keeps_direct_colour = true;
    }
  }
  held_.clear();
  state_ = State::ground;
}

std::string AnswerReader::take_keys() {
  std::string keys;
  for (const KeyArrival& arrival : take_key_arrivals()) keys += arrival.bytes;
  return keys;
}

void AnswerReader::close() {
  if (dropping_ && state_ == State::csi) {
    // Parameters past the longest key: the decoder takes the rest for a reply.
    add_keys(held_ + std::string(KeyDecoder::longest_csi + 1, '0'), held_at_);
  } else if (state_ == State::control_string || state_ == State::string_escape) {
    // A string open, or the ESC of its terminator just in: the decoder drops
    // the rest of it, or ends it once nothing has come for a while.
    const std::string start = held_.substr(0, 2);
    add_keys(state_ == State::string_escape ? start + "\x1b" : start, held_at_);
  } else if (state_ == State::escape || state_ == State::csi) {
    add_keys(held_, held_at_);
  }
  held_.clear();
  dropping_ = false;
  state_ = State::ground;
}

std::string AnswerReader::finish() {
  close();
  return take_keys();
}

TerminalAnswers ask_terminal(int in_fd, int out_fd, bool ask_cell_size,
                             std::chrono::milliseconds limit, std::vector<KeyArrival>& keys) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  AnswerReader reader;
  if (!write_all(out_fd, capability_questions(ask_cell_size))) return {};
  while (!reader.answers().closed) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd ready{in_fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    char bytes[256];
    const ssize_t n = ::read(in_fd, bytes, sizeof bytes);
    if (n == 0) break;  // hung up
    if (n > 0) reader.feed({bytes, static_cast<std::size_t>(n)}, Clock::now());
  }
  reader.close();
  for (KeyArrival& arrival : reader.take_key_arrivals()) keys.push_back(std::move(arrival));
  return reader.answers();
}

}  // namespace ringsweep
