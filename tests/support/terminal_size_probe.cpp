// Prints the size of the terminal on standard input as the kernel gives it to
// the programs in it, and the largest sixel image the terminal says it shows
// (0 0 when it does not answer within half a second):
// "columns rows x_pixels y_pixels sixel_width sixel_height".

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main() {
  winsize size{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0) return 1;
  int sixel_width = 0, sixel_height = 0;
  // The question and its answer go through the terminal itself, whatever
  // standard output is.
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
  termios saved{};
  if (terminal >= 0 && tcgetattr(terminal, &saved) == 0) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(terminal, TCSANOW, &raw);
    // The graphics attribute query for the sixel geometry; a terminal that
    // knows it answers ESC [ ? 2 ; 0 ; width ; height S.
    const char query[] = "\x1b[?2;1;0S";
    if (write(terminal, query, sizeof query - 1) == sizeof query - 1) {
      std::string answer;
      pollfd ready{terminal, POLLIN, 0};
      char byte;
      while (answer.size() < 64 && poll(&ready, 1, 500) == 1 && read(terminal, &byte, 1) == 1) {
        answer += byte;
        if (byte == 'S') break;
      }
      int item = 0, status = -1;
      if (std::sscanf(answer.c_str(), "\x1b[?%d;%d;%d;%dS", &item, &status, &sixel_width,
                      &sixel_height) != 4 ||
          item != 2 || status != 0) {
        sixel_width = sixel_height = 0;
      }
    }
    tcsetattr(terminal, TCSANOW, &saved);
  }
  if (terminal >= 0) close(terminal);
  std::printf("%d %d %d %d %d %d\n", size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel,
              sixel_width, sixel_height);
  return 0;
}
