#pragma once

#include <chrono>
#include <string>
#include <string_view>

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

// Splits what the terminal sends while it is being asked into its answers and
// the keys typed meanwhile, which keep their order. Answers may come in any
// pieces.
class AnswerReader {
 public:
  void feed(std::string_view bytes);

  const TerminalAnswers& answers() const { return answers_; }
  // The keys read so far, taken out.
  std::string take_keys();
  // At the end of the query: the keys, and the start of an escape sequence
  // still open (a lone ESC is the Escape key). An unfinished control string
  // is dropped: it is a broken answer, and would swallow the keys after it.
  std::string finish();

 private:
  enum class State { ground, escape, csi, control_string, string_escape };
  void answer_csi();
  void answer_string();

  State state_ = State::ground;
  std::string held_;  // the escape sequence under way
  std::string keys_;
  TerminalAnswers answers_;
};

// Asks the terminal written through `out_fd` and reads its answers from
// `in_fd` (non-blocking, in raw mode) until they are closed or `limit` has
// passed. The keys typed meanwhile are added to `keys`.
TerminalAnswers ask_terminal(int in_fd, int out_fd, bool ask_cell_size,
                             std::chrono::milliseconds limit, std::string& keys);

}  // namespace ringsweep
