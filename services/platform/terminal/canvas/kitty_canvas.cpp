#include "services/platform/terminal/canvas/kitty_canvas.h"

#include <zlib.h>

#include <algorithm>
#include <csetjmp>

#include "services/palette.h"
#include "services/platform/common/axis_mapping.h"
#include "services/platform/terminal/canvas/png_library.h"
#include "services/platform/terminal/canvas/screen_codes.h"

namespace ringsweep {

namespace {

// The terminal keeps this many pages: the six of the replay and a spare.
constexpr std::size_t images_kept = 8;
static_assert(images_kept <= PageBook::remembered);
// Image numbers of the program's own, well away from small ones a shell's
// tools may use.
constexpr std::uint32_t first_image = 0x72730001;
constexpr std::size_t chunk_size = 4096;  // base64 bytes per escape sequence
// Far below the largest z-index, so the layers can always go one higher.
constexpr int topmost_layer = 1 << 30;

void append_base64(std::string& out, const unsigned char* data, std::size_t size) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v =
        std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < size) {
    const std::uint32_t v =
        std::uint32_t{data[i]} << 16 | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < size ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

void write_to_string(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_library()->get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), size);
}

void flush_nothing(png_structp) {}

void append_number(std::string& out, std::uint32_t value) {
  out += std::to_string(value);
}

}  // namespace

bool png_encoder_loads() {
  return png_library() != nullptr;
}

std::string encode_png(const Page& page, const PixelLayout& layout) {
  const PngLibrary* const library = png_library();
  if (!library) return {};
  // Two pixels a byte, the left one in the high half. Each page row is packed
  // once; the image rows that show it point at the same bytes.
  const std::vector<int> columns = nearest_pixels(layout.width, screen_width);
  const std::vector<int> page_rows = nearest_pixels(layout.height, screen_height);
  const std::size_t row_bytes = static_cast<std::size_t>(layout.width + 1) / 2;
  std::vector<png_byte> packed(row_bytes * screen_height);
  std::vector<bool> done(screen_height);
  std::vector<png_bytep> rows(static_cast<std::size_t>(layout.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const auto page_row = static_cast<std::size_t>(page_rows[y]);
    png_byte* bytes = &packed[page_row * row_bytes];
    rows[y] = bytes;
    if (done[page_row]) continue;
    done[page_row] = true;
    const std::uint8_t* source = &page[page_row * screen_width];
    for (int x = 0; x < layout.width; ++x) {
      const int colour = source[columns[static_cast<std::size_t>(x)]] & 15;
      bytes[x / 2] |= static_cast<png_byte>(x % 2 == 0 ? colour << 4 : colour);
    }
  }

  std::string out;
  png_structp png = library->create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? library->create_info_struct(png) : nullptr;
  // What png_jmpbuf() does, through the loaded library.
  if (!info || setjmp(*library->set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
    library->destroy_write_struct(&png, &info);
    return {};
  }
  library->set_write_fn(png, &out, write_to_string, flush_nothing);
  library->set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                    static_cast<png_uint_32>(layout.height), 4, PNG_COLOR_TYPE_PALETTE,
                    PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = palette[static_cast<std::size_t>(i)];
    colours[i] = {c.r, c.g, c.b};
  }
  library->set_PLTE(png, info, colours, 16);
  // Mostly black rows: the fastest compression already packs them tight.
  library->set_compression_level(png, 1);
  library->set_compression_strategy(png, Z_RLE);
  library->set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  library->set_rows(png, info, rows.data());
  library->write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  library->destroy_write_struct(&png, &info);
  return out;
}

KittyCanvas::KittyCanvas(int columns, int rows, int cell_width, int cell_height, ColourDepth depth)
    : layout_(PixelLayout::fit(columns, rows, cell_width, cell_height)), next_image_(first_image) {
  // Whatever images an earlier size left go, data and all.
  cleared_ = "\x1b_Ga=d,d=A,q=2\x1b\\";
  cleared_ += clear_screen(TerminalLayout::fit(columns, rows), depth);
}

std::string_view KittyCanvas::clear() {
  held_.clear();
  on_view_ = 0;
  top_layer_ = 0;
  return cleared_;
}

// Where the image goes: its cell, and the offset in it in pixels, above
// every image placed before; the cursor stays where it is.
void KittyCanvas::place(std::uint32_t image) {
  out_ += "i=";
  append_number(out_, image);
  out_ += ",p=1,q=2,C=1,X=";
  append_number(out_, static_cast<std::uint32_t>(layout_.margin_left));
  out_ += ",Y=";
  append_number(out_, static_cast<std::uint32_t>(layout_.margin_top));
  out_ += ",z=";
  append_number(out_, static_cast<std::uint32_t>(++top_layer_));
}

// Puts an image the terminal holds on view: placed again, it replaces its
// own placement, now above the others.
void KittyCanvas::raise_above_the_rest(std::uint32_t image) {
  out_ += "\x1b_Ga=p,";
  place(image);
  out_ += "\x1b\\";
}

std::string_view KittyCanvas::draw(const Page& page, PageKey key) {
  out_ = "\x1b[?2026h\x1b[";
  append_number(out_, static_cast<std::uint32_t>(layout_.first_row + 1));
  out_ += ';';
  append_number(out_, static_cast<std::uint32_t>(layout_.first_column + 1));
  out_ += 'H';

  std::uint32_t image = held_image(key);
  if (image == on_view_ && image != 0) return {};
  if (top_layer_ >= topmost_layer) restack();
  if (image != 0) {
    raise_above_the_rest(image);
  } else {
    image = next_image_++;
    transmit(page, image);
    make_room();
    held_.push_back({key, image});
  }
  on_view_ = image;
  out_ += "\x1b[?2026l";
  return out_;
}

std::uint32_t KittyCanvas::held_image(PageKey key) const {
  for (const Held& held : held_) {
    if (held.key == key) return held.image;
  }
  return 0;
}

// Layers start again from the bottom, the images in the order they stand.
void KittyCanvas::restack() {
  top_layer_ = 0;
  for (const Held& held : held_) {
    if (held.image != on_view_) raise_above_the_rest(held.image);
  }
  if (on_view_ != 0) raise_above_the_rest(on_view_);
}

// Sends `page` as a PNG in chunks, the first of which places it.
void KittyCanvas::transmit(const Page& page, std::uint32_t image) {
  const std::string png = encode_png(page, layout_);
  const auto* data = reinterpret_cast<const unsigned char*>(png.data());
  std::size_t sent = 0;
  const std::size_t raw_chunk = chunk_size / 4 * 3;
  do {
    const std::size_t size = std::min(raw_chunk, png.size() - sent);
    const bool last = sent + size == png.size();
    out_ += "\x1b_G";
    if (sent == 0) {
      out_ += "a=T,f=100,";
      place(image);
      out_ += ',';
    }
    out_ += last ? "m=0;" : "m=1;";
    append_base64(out_, data + sent, size);
    out_ += "\x1b\\";
    sent += size;
  } while (sent < png.size());
}

// When the terminal holds as many images as it keeps, the oldest goes, data
// and all (never the one on view).
void KittyCanvas::make_room() {
  if (held_.size() < images_kept) return;
  const auto oldest = held_.front().image == on_view_ ? held_.begin() + 1 : held_.begin();
  out_ += "\x1b_Ga=d,d=I,i=";
  append_number(out_, oldest->image);
  out_ += ",q=2\x1b\\";
  held_.erase(oldest);
}

}  // namespace ringsweep
