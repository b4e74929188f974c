/*
 * Builds the escape sequences that set colours and blank the screen, written in one of three
 * colour encodings chosen by the depth. A palette index becomes its RGB values, its nearest_256
 * match or an ANSI number, and clear_screen puts the black background ahead of the erase and any
 * notice.
 */
#include "services/platform/terminal/canvas/screen_codes.h"

#include <algorithm>
#include <cstdlib>

#include "services/palette.h"

namespace ringsweep {

namespace {

// ANSI colour numbers of the palette's colours 0 to 7 (the palette's order is
// blue-green-red, ANSI's red-green-blue).
constexpr int ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int nearest_256(int palette_colour) {
  const Rgb& c = palette[static_cast<std::size_t>(palette_colour)];
  constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  const auto level = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      // The strict comparison leaves a tie at the lower level: 115 is 20 from both 95 and 135, so
      // it stays at 95.
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    }
    return best;
  };
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  const auto distance = [&](int x, int y, int z) {
    return (x - c.r) * (x - c.r) + (y - c.g) * (y - c.g) + (z - c.b) * (z - c.b);
  };
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cube_distance = distance(levels[r], levels[g], levels[b]);
  // The grey ramp 232..255 runs from 8 to 238 in steps of 10.
  const int average = (c.r + c.g + c.b) / 3;
  // Adding 5 rounds to the nearest step, and the clamp holds the ends: an average of 128 gives 12
  // (grey 128), 255 gives 25, cut to 23 (grey 238).
  const int grey = std::clamp((average - 8 + 5) / 10, 0, 23);
  const int grey_value = 8 + 10 * grey;
  // On a tie the cube wins; pure black matches it exactly at 16, the index black_background uses.
  if (distance(grey_value, grey_value, grey_value) < cube_distance) return 232 + grey;
  return cube;
}

void append_colour(std::string& out, int layer, int colour, ColourDepth depth) {
  const Rgb& c = palette[static_cast<std::size_t>(colour)];
  out += "\x1b[";
  switch (depth) {
    case ColourDepth::direct:
      out += std::to_string(layer) + ";2;" + std::to_string(c.r) + ';' + std::to_string(c.g) + ';' +
             std::to_string(c.b);
      break;
    case ColourDepth::palette256:
      out += std::to_string(layer) + ";5;" + std::to_string(nearest_256(colour));
      break;
    case ColourDepth::console16:
      // 90 to 97 are the bright foregrounds; the console has no bright
      // backgrounds, so those show their dim halves.
      if (layer == 38) {
        // Colour 12 gives 90 + 1 = 91 here and colour 4 gives 31; as backgrounds both give 41.
        out += std::to_string((colour >= 8 ? 90 : 30) + ansi_of[colour & 7]);
      } else {
        out += std::to_string(40 + ansi_of[colour & 7]);
      }
      break;
  }
  out += 'm';
}

const char* black_background(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::direct:
      return "\x1b[0;48;2;0;0;0m";
    case ColourDepth::palette256:
      return "\x1b[0;48;5;16m";
    case ColourDepth::console16:
      break;
  }
  return "\x1b[0;40m";
}

std::string clear_screen(const TerminalLayout& layout, ColourDepth depth) {
  std::string out = black_background(depth);
  // The background must be set first, because many terminals erase with the current background
  // colour.
  out += "\x1b[H\x1b[2J";
  if (layout.too_small) {
    append_colour(out, 38, 7, depth);
    out += "too small: needs 40 x 12";
  }
  return out;
}

}  // namespace ringsweep
