#include "tools/icon_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <utility>

#include "control/animation_state.h"
#include "control/run_program.h"
#include "services/display_probe.h"
#include "services/palette.h"
#include "services/platform.h"
#include "services/start_run.h"

namespace ringsweep::icons {

namespace {

// The replay page shown: like every animation page it holds a sixth of the
// drawing's frames, the ring's and the arcs'.
constexpr int page_shown = 1;

// The world square the icon shows: the ring (radius 150 around (200, 150))
// with a little black around it.
constexpr double world_left = 36, world_bottom = -14, world_side = 328;
constexpr double centre_x = 200, centre_y = 150;
// Around the centre the arcs' points lie closer than a pixel apart.
constexpr double core_radius = 36;
// Corner radius of the black square, as a share of the icon's side.
constexpr double corner_share = 0.18;
// Below this size dots are whole pixels.
constexpr int pixel_dots_below = 200;
constexpr int ring_colour = 12;

struct RunOver {};

// Draws the whole animation without showing or waiting, and ends the run
// early in the replay, where nothing more is drawn.
class DrawingOnly final : public Platform {
 public:
  void write_line(std::string_view) override {}
  void clear_text() override {}
  void open_display() override {}
  void show(const Page&) override {}
  KeyPoll poll_key(KeyLook) override {
    // The drawing polls once a frame, 767 times; the input ends a little
    // after that.
    if (++polls_ > 800) return {KeyPoll::Kind::end_of_input, {}};
    return {};
  }
  void pause_for(std::chrono::milliseconds) override {}
  [[noreturn]] void end_process(int, std::string_view) override { throw RunOver{}; }

 private:
  int polls_ = 0;
};

}  // namespace

std::vector<Dot> page_dots() {
  std::vector<PlottedPoint> plots;
  DrawingOnly platform;
  animation_state = {};  // as at the program's start
  trace_plots(&plots);
  start_run(platform);
  try {
    run_program();
  } catch (const RunOver&) {
  }
  trace_plots(nullptr);

  std::vector<Dot> dots;
  for (const PlottedPoint& p : plots) {
    if (p.page != page_shown || !p.drawn) continue;
    const bool in_core = std::hypot(p.x - centre_x, p.y - centre_y) < core_radius;
    dots.push_back({(p.x - world_left) / world_side, 1.0 - (p.y - world_bottom) / world_side,
                    p.colour, in_core});
  }
  return dots;
}

namespace {

// Dot radius in icon pixels: a picture pixel's share of the side at the
// large sizes, never below what still shows as a clear point.
double dot_radius(int size) {
  return std::max(0.55, size / 190.0);
}

bool inside_rounded_square(double x, double y) {
  const double r = corner_share;
  const double cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

std::uint8_t* pixel(std::vector<std::uint8_t>& rgba, int size, int x, int y) {
  return &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
}

// At the small sizes a dot is one whole pixel, as a point is on the page, and
// an arc's dot is left out where it would touch one already there, so that
// the arcs stay points between the ring and the solid middle instead of
// running into a blur.
std::vector<std::uint8_t> draw_pixel_icon(int size, const std::vector<Dot>& dots) {
  std::vector<int> lit(static_cast<std::size_t>(size) * size, 0);
  auto at = [&](int x, int y) -> int& { return lit[static_cast<std::size_t>(y) * size + x]; };
  for (const Dot& dot : dots) {
    const int x = std::clamp(static_cast<int>(dot.x * size), 0, size - 1);
    const int y = std::clamp(static_cast<int>(dot.y * size), 0, size - 1);
    bool touches = false;
    for (int ny = std::max(0, y - 1); ny <= std::min(size - 1, y + 1); ++ny) {
      for (int nx = std::max(0, x - 1); nx <= std::min(size - 1, x + 1); ++nx) {
        touches = touches || at(nx, ny) != 0;
      }
    }
    if (dot.colour == ring_colour || dot.in_core || !touches) at(x, y) = dot.colour;
  }

  constexpr int grain = 8;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0;
      for (int sy = 0; sy < grain; ++sy) {
        for (int sx = 0; sx < grain; ++sx) {
          covered += inside_rounded_square((x + (sx + 0.5) / grain) / size,
                                           (y + (sy + 0.5) / grain) / size);
        }
      }
      const Rgb c = palette[static_cast<std::size_t>(at(x, y))];
      std::uint8_t* out = pixel(rgba, size, x, y);
      out[0] = c.r, out[1] = c.g, out[2] = c.b;
      out[3] = static_cast<std::uint8_t>((covered * 255 + grain * grain / 2) / (grain * grain));
    }
  }
  return rgba;
}

}  // namespace

// An RGBA picture drawn with 8 x 8 samples per pixel: each sample takes the
// colour of the last dot over it, as the page's pixels take the last point.
std::vector<std::uint8_t> draw_icon(int size, const std::vector<Dot>& dots) {
  if (size < pixel_dots_below) return draw_pixel_icon(size, dots);
  constexpr int grain = 8;
  const int side = size * grain;
  std::vector<std::uint8_t> sample(static_cast<std::size_t>(side) * side, 0);
  const double radius = dot_radius(size) * grain;
  for (const Dot& dot : dots) {
    const double cx = dot.x * side, cy = dot.y * side;
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius)));
    const int x1 = std::min(side - 1, static_cast<int>(std::ceil(cx + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
    const int y1 = std::min(side - 1, static_cast<int>(std::ceil(cy + radius)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (dx * dx + dy * dy <= radius * radius) {
          sample[static_cast<std::size_t>(y) * side + x] = static_cast<std::uint8_t>(dot.colour);
        }
      }
    }
  }

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < grain; ++sy) {
        for (int sx = 0; sx < grain; ++sx) {
          const int x = px * grain + sx, y = py * grain + sy;
          if (!inside_rounded_square((x + 0.5) / side, (y + 0.5) / side)) continue;
          const Rgb c = palette[sample[static_cast<std::size_t>(y) * side + x]];
          r += c.r, g += c.g, b += c.b, ++covered;
        }
      }
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      // Colours are the average over the covered samples, the coverage is alpha.
      const int n = std::max(covered, 1);
      out[0] = static_cast<std::uint8_t>((r + n / 2) / n);
      out[1] = static_cast<std::uint8_t>((g + n / 2) / n);
      out[2] = static_cast<std::uint8_t>((b + n / 2) / n);
      out[3] = static_cast<std::uint8_t>((covered * 255 + grain * grain / 2) / (grain * grain));
    }
  }
  return rgba;
}

namespace {

std::string hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

}  // namespace

// The same dots on a 256-unit square; dots that coincide at a hundredth of a
// unit are written once.
std::string draw_svg(const std::vector<Dot>& dots) {
  constexpr int side = 256;
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << side << "\" height=\"" << side
      << "\" viewBox=\"0 0 " << side << ' ' << side << "\">\n"
      << "<rect width=\"" << side << "\" height=\"" << side << "\" rx=\"" << side * corner_share
      << "\" fill=\"" << hex(palette[0]) << "\"/>\n";
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", dot_radius(side));
  const std::string radius = number;
  // One group per run of dots of the same colour keeps the drawing order.
  int group_colour = -1;
  std::set<std::pair<long, long>> written;
  for (const Dot& dot : dots) {
    const long x = std::lround(dot.x * side * 100), y = std::lround(dot.y * side * 100);
    if (dot.colour == group_colour && !written.insert({x, y}).second) continue;
    if (dot.colour != group_colour) {
      if (group_colour >= 0) svg << "</g>\n";
      svg << "<g fill=\"" << hex(palette[static_cast<std::size_t>(dot.colour)]) << "\">\n";
      group_colour = dot.colour;
      written = {{x, y}};
    }
    std::snprintf(number, sizeof number, "%.2f\" cy=\"%.2f", x / 100.0, y / 100.0);
    svg << "<circle cx=\"" << number << "\" r=\"" << radius << "\"/>\n";
  }
  if (group_colour >= 0) svg << "</g>\n";
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace ringsweep::icons
