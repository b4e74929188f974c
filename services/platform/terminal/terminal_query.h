#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ringsweep {

// What a terminal said of itself when asked.
struct TerminalAnswers {
  bool closed = false;  // the device attributes came back, and with them every earlier answer
  bool sixel = false;   // attribute 4 among the primary device attributes
  bool kitty_images = false;
  bool keeps_direct_colour = false;     // a 24-bit colour set was read back unchanged
  int cell_width = 0, cell_height = 0;  // pixels, when the terminal told them
  int largest_sixel_width = 0, largest_sixel_height = 0;  // likewise
  friend bool operator==(const TerminalAnswers&, const TerminalAnswers&) = default;
};

// The questions, each one a terminal that knows it answers at once: the kitty
// graphics query, a 24-bit colour set and read back, the largest sixel image,
// the cell size in pixels (with `ask_cell_size`), and last the primary device
// attributes, which every terminal answers. Terminals answer in order, so that last answer closes
// the query.
std::string capability_questions(bool ask_cell_size);

// Bytes of keys with the time they arrived at: the key decoder tells a lone
// Escape from the start of a sequence by the time between them.
struct KeyArrival {
  std::string bytes;
  std::chrono::steady_clock::time_point at;
  friend bool operator==(const KeyArrival&, const KeyArrival&) = default;
};

// Splits what the terminal sends while it is being asked into its answers and
// the keys typed meanwhile, which keep their order and their arrival times.
// Answers may come in any pieces; one longer than any answer is dropped whole,
// up to its end.
class AnswerReader {
 public:
  using Clock = std::chrono::steady_clock;

  void feed(std::string_view bytes, Clock::time_point at = {});

  const TerminalAnswers& answers() const { return answers_; }
  // The keys read so far, taken out.
  std::string take_keys();
  std::vector<KeyArrival> take_key_arrivals() { return std::exchange(keys_, {}); }
  // At the end of the query: the start of an escape sequence still open goes
  // to the keys (a lone ESC is the Escape key), and so does the start of a
  // control string or of an over-long answer, so that the key decoder drops
  // the rest of the answer.
  void close();
  // close(), then the keys.
  std::string finish();

 private:
  enum class State { ground, escape, csi, control_string, string_escape };
  // One byte, to the sequence under way or as the start of something new.
  void take(char byte, Clock::time_point at);
  void from_ground(char byte, Clock::time_point at);
  void after_escape(char byte, Clock::time_point at);
  void in_csi(char byte);
  void in_string(char byte);
  void after_string_escape(char byte);
  void answer_csi();
  void answer_string();
  void add_keys(std::string_view bytes, Clock::time_point at);
  void hold(char byte);

  State state_ = State::ground;
  std::string held_;  // the escape sequence under way
  Clock::time_point held_at_{};
  bool dropping_ = false;  // the sequence under way is too long for an answer
  std::vector<KeyArrival> keys_;
  TerminalAnswers answers_;
};

// Asks the terminal written through `out_fd` and reads its answers from
// `in_fd` (non-blocking, in raw mode) until they are closed or `limit` has
// passed. The keys typed meanwhile are added to `keys`.
TerminalAnswers ask_terminal(int in_fd, int out_fd, bool ask_cell_size,
                             std::chrono::milliseconds limit, std::vector<KeyArrival>& keys);

}  // namespace ringsweep
