#pragma once

// The program's icon, drawn from its own picture: the points that one replay
// page holds (the ring and its share of the arcs) as dots on a black rounded
// square. Every size is drawn from the points' world coordinates, never
// scaled from another picture: up to 128 px each dot is one whole pixel, as
// a point is on the page, above that a round dot with smooth edges.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ringsweep::icons {

inline constexpr std::array icon_sizes{16, 32, 48, 64, 128, 256};

struct Dot {
  double x, y;  // in units of the icon's side, 0..1 from the top left
  int colour;
  bool in_core;  // in the solid middle where the arcs pile up
};

// Runs the drawing in memory and gives the points of the replay page shown.
std::vector<Dot> page_dots();

// The icon at `size` x `size` pixels, RGBA row by row from the top left.
std::vector<std::uint8_t> draw_icon(int size, const std::vector<Dot>& dots);

// The scalable icon: the same dots as SVG.
std::string draw_svg(const std::vector<Dot>& dots);

}  // namespace ringsweep::icons
