#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/platform/terminal/canvas/cell_grid.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "services/platform/terminal/canvas/screen_codes.h"
#include "services/platform/terminal/canvas/terminal_canvas.h"

namespace ringsweep {

// Whether the PNG library loads, which it does the first time this asks.
bool png_encoder_loads();

// The page at the layout's picture size as a PNG of the 16 palette colours;
// empty when the PNG library cannot be loaded.
std::string encode_png(const Page& page, const PixelLayout& layout);

// The picture through the kitty graphics protocol: each new page goes to the
// terminal once as an image of its own and is put on view; a page the
// terminal already holds (the replay's six) is only put on view again, which
// costs a few dozen bytes. Every image the terminal holds stays placed, the
// one on view above the others: a terminal may free an image left without a
// placement.
class KittyCanvas final : public TerminalCanvas {
 public:
  KittyCanvas(int columns, int rows, int cell_width, int cell_height, ColourDepth depth);

  std::string_view clear() override;
  std::string_view draw(const Page& page, PageKey key) override;

  const PixelLayout& layout() const { return layout_; }

 private:
  struct Held {
    PageKey key;
    std::uint32_t image;
  };
  std::uint32_t held_image(PageKey key) const;  // 0 when the terminal holds none
  void restack();
  void transmit(const Page& page, std::uint32_t image);
  void make_room();
  void place(std::uint32_t image);
  void raise_above_the_rest(std::uint32_t image);

  PixelLayout layout_;
  std::string cleared_;
  std::string out_;
  std::vector<Held> held_;  // the images the terminal holds, oldest first
  std::uint32_t on_view_ = 0;
  int top_layer_ = 0;  // the z-index of the image on view
  std::uint32_t next_image_;
};

}  // namespace ringsweep
