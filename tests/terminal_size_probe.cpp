// Prints the size of the terminal on standard input as the kernel gives it to
// the programs in it: "columns rows x_pixels y_pixels".

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main() {
  winsize size{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0) return 1;
  std::printf("%d %d %d %d\n", size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
  return 0;
}
