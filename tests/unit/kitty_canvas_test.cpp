/*
 * Checks the byte stream that draws pages as kitty graphics images, by taking it apart again. Each
 * test draws scattered pages, splits the output into commands, and then looks at the control keys
 * or decodes the data from base64 to PNG to palette colours. A canvas remembers which page keys it
 * has sent, so the order of draws on one canvas matters, and a test that needs a full transmission
 * uses a new canvas or a new key. Two base64 readers serve different ends: a lenient one just to
 * reach the picture, a strict one to judge the encoding itself.
 */
#include "services/platform/terminal/canvas/kitty_canvas.h"

#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>

#include "services/palette.h"
#include "services/platform/terminal/canvas/pixel_layout.h"
#include "tests/support/scattered_page.h"

namespace ringsweep {
namespace {

using testing::scattered_page;

// The images a kitty graphics stream sends, in order: the control keys of
// each and, for a transmission, its data joined from its chunks.
struct KittyCommand {
  std::map<std::string, std::string> keys;
  std::string data;
};

std::vector<KittyCommand> kitty_commands(std::string_view bytes) {
  std::vector<KittyCommand> out;
  bool more = false;
  for (std::size_t at = bytes.find("\x1b_G"); at != std::string_view::npos;
       at = bytes.find("\x1b_G", at + 1)) {
    const std::size_t end = bytes.find("\x1b\\", at);
    const std::string_view body = bytes.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    const std::string_view control = body.substr(0, semicolon);
    KittyCommand command;
    for (std::size_t i = 0; i < control.size();) {
      std::size_t comma = control.find(',', i);
      if (comma == std::string_view::npos) comma = control.size();
      const std::string_view pair = control.substr(i, comma - i);
      command.keys[std::string(pair.substr(0, pair.find('=')))] =
          std::string(pair.substr(pair.find('=') + 1));
      i = comma + 1;
    }
    const std::string data =
        semicolon == std::string_view::npos ? "" : std::string(body.substr(semicolon + 1));
    // A chunk that continues a transmission adds only its data; its control keys are dropped, so
    // the command keeps those of its first chunk.
    if (more) {
      out.back().data += data;
    } else {
      command.data = data;
      out.push_back(command);
    }
    // Each chunk's own m tells whether another follows: chunks with m=1, m=1 and m=0 become one
    // command. A command with no m reads as an empty string here and so ends the joining.
    more = command.keys["m"] == "1";
  }
  return out;
}

std::string from_base64(const std::string& text) {
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z')
      digit = c - 'A';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      digit = c - '0' + 52;
    else if (c == '+')
      digit = 62;
    else if (c == '/')
      digit = 63;
    else
      continue;
    // Old bits stay above the low ones still unused, and the mask below cuts them off. For "TW",
    // 19 and 22 make 1238 in 12 bits; shifted right by 4 that is 77, the letter M, with 4 bits
    // left for the next digit.
    value = value << 6 | digit;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

// The PNG read back as palette indices, with its palette.
struct PngPicture {
  int width = 0, height = 0;
  std::vector<int> pixels;
  std::vector<Rgb> palette;
};

PngPicture decode_png(const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  PngPicture out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  // Checked before the format is overwritten below, since only here does it still tell that the
  // file itself has a palette.
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  // The format must be set before the buffers are made, because both size macros read it. It gives
  // one index byte a pixel and three bytes a palette entry.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  std::vector<png_byte> indices(PNG_IMAGE_SIZE(image));
  std::vector<png_byte> colours(PNG_IMAGE_COLORMAP_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colours.data()));
  for (png_byte i : indices) out.pixels.push_back(i);
  for (std::size_t c = 0; c + 2 < colours.size(); c += 3) {
    out.palette.push_back({colours[c], colours[c + 1], colours[c + 2]});
  }
  return out;
}

// Base64 as a strict reader takes it: whole groups of four, padding only
// at the end and as long as the last group's bytes need, no stray bits.
std::optional<std::string> strict_base64(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const std::string group = text.substr(at, 4);
    const bool last = at + 4 == text.size();
    const std::size_t pad = group.ends_with("==") ? 2 : group.ends_with('=') ? 1 : 0;
    if (pad > 0 && !last) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 - pad; ++i) {
      const std::size_t digit = digits.find(group[i]);
      if (digit == std::string::npos) return std::nullopt;
      value |= static_cast<std::uint32_t>(digit) << (18 - 6 * i);
    }
    const std::size_t bytes = 3 - pad;
    // The bits below the last whole byte must be zero. "TQ==" gives 0x4D0000 and passes as the one
    // byte M; "TR==" gives 0x4D1000, whose low 16 bits are not zero, and is refused.
    if ((value & ((1u << (8 * (3 - bytes))) - 1)) != 0) return std::nullopt;
    for (std::size_t i = 0; i < bytes; ++i) out += static_cast<char>(value >> (16 - 8 * i));
  }
  return out;
}

// The layouts' widths are even and odd: an odd one ends its rows in half a byte.
class KittyPng : public ::testing::TestWithParam<std::array<int, 4>> {};

TEST_P(KittyPng, HoldsThePageWidenedInThePalettesExactColours) {
  const auto [columns, rows, cell_width, cell_height] = GetParam();
  const PixelLayout layout = PixelLayout::fit(columns, rows, cell_width, cell_height);
  ASSERT_TRUE(layout.fits);
  const Page page = scattered_page(5);
  const PngPicture image = decode_png(encode_png(page, layout));
  ASSERT_EQ(image.width, layout.width);
  ASSERT_EQ(image.height, layout.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int index = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      // Maps the centre of each image pixel back to the page, doubled to stay in whole numbers. In
      // an image twice as wide as the page, x of 0 and 1 give page column 0, and 2 and 3 give
      // column 1.
      const int want = pixel_at(page, (2 * x + 1) * screen_width / (2 * layout.width),
                                (2 * y + 1) * screen_height / (2 * layout.height));
      // Colours are compared, not indices, so the file may order its palette differently from the
      // program's.
      ASSERT_EQ(image.palette[static_cast<std::size_t>(index)],
                palette[static_cast<std::size_t>(want)])
          << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KittyPng,
                         ::testing::Values(std::array{100, 30, 9, 18}, std::array{37, 40, 9, 18},
                                           std::array{47, 16, 7, 16}));

// Every image's data is exactly its PNG in strict base64, whatever the PNG's
// length leaves over for the last group (no byte, one or two).
TEST(KittyCanvas, SendsThePngInStrictBase64WithEveryPadding) {
  std::set<std::size_t> tails;
  // Tries seeds until PNG sizes with all three remainders by 3 have turned up, skipping a
  // remainder already tested. The new canvas for each seed makes key 1 unsent, so the draw carries
  // the whole PNG.
  for (unsigned seed = 1; seed <= 60 && tails.size() < 3; ++seed) {
    KittyCanvas canvas(100, 30, 9, 18, ColourDepth::direct);
    const Page page = scattered_page(seed);
    const std::string png = encode_png(page, canvas.layout());
    if (!tails.insert(png.size() % 3).second) continue;
    const std::vector<KittyCommand> commands = kitty_commands(canvas.draw(page, 1));
    ASSERT_FALSE(commands.empty());
    const std::optional<std::string> data = strict_base64(commands[0].data);
    ASSERT_TRUE(data) << "not strict base64 for a tail of " << png.size() % 3;
    EXPECT_EQ(*data, png) << "tail of " << png.size() % 3;
  }
  // Without this, the test could pass although some padding never came up in 60 seeds.
  EXPECT_EQ(tails.size(), 3u);
}

// A terminal of 10000 x 10000 cells gets an image no larger than 8 screen
// pixels a page pixel, centred, as text cells are capped.
TEST(KittyCanvas, OnAHugeTerminalTheImageStopsAt2560By1920) {
  KittyCanvas canvas(10000, 10000, 10, 20, ColourDepth::direct);
  const std::vector<KittyCommand> commands = kitty_commands(canvas.draw(scattered_page(3), 1));
  ASSERT_FALSE(commands.empty());
  const PngPicture image = decode_png(from_base64(commands[0].data));
  EXPECT_EQ(image.width, 2560);
  EXPECT_EQ(image.height, 1920);
  // Columns count from 0: 100000 pixels less 2560 leave 97440, half of that is 48720, and cells 10
  // wide make it column 4872.
  EXPECT_EQ(canvas.layout().first_column, (10000 * 10 - 2560) / 2 / 10);
}

// The first pass must transmit each of the six pages, and the two later ones may only place them
// again by the image number noted in the first. Six is fewer than the eight pages that stay in the
// terminal, so nothing has to be freed.
TEST(KittyCanvas, SendsEachPageOnceThenOnlySwitchesBetweenThem) {
  KittyCanvas canvas(100, 30, 9, 18, ColourDepth::direct);
  const PixelLayout& layout = canvas.layout();
  std::vector<Page> pages;
  for (unsigned seed = 1; seed <= 6; ++seed) pages.push_back(scattered_page(seed));
  std::map<PageKey, std::string> image_of;
  int top_layer = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const PageKey key = i + 1;
      const std::string bytes(canvas.draw(pages[i], key));
      // Each frame sits inside a synchronized update, so the terminal can show it whole. The
      // cursor goes to the image's first cell; cursor columns count from 1 and the layout's from
      // 0, hence the added 1.
      ASSERT_TRUE(
          bytes.starts_with("\x1b[?2026h\x1b[1;" + std::to_string(layout.first_column + 1) + "H"));
      ASSERT_TRUE(bytes.ends_with("\x1b[?2026l"));
      const std::vector<KittyCommand> commands = kitty_commands(bytes);
      ASSERT_FALSE(commands.empty());
      KittyCommand shown = commands[0];
      if (pass == 0) {
        ASSERT_EQ(shown.keys["a"], "T") << "page " << i << " was not sent";
        EXPECT_EQ(shown.keys["f"], "100");
        const PngPicture image = decode_png(from_base64(shown.data));
        EXPECT_EQ(image.width, layout.width);
        image_of[key] = shown.keys["i"];
      } else {
        ASSERT_EQ(shown.keys["a"], "p") << "page " << i << " sent again in pass " << pass;
        // A bound this small leaves no room for picture data, whatever the control keys say.
        EXPECT_LT(bytes.size(), 120u);
      }
      EXPECT_EQ(shown.keys["i"], image_of[key]);
      EXPECT_EQ(shown.keys["X"], std::to_string(layout.margin_left));
      EXPECT_EQ(shown.keys["Y"], std::to_string(layout.margin_top));
      EXPECT_EQ(shown.keys["q"], "2") << "the terminal must not answer into the keys";
      // Each page goes above the one before it; none leaves its place, and no
      // image is freed in the replay.
      EXPECT_EQ(commands.size(), 1u);
      const int layer = std::stoi(shown.keys["z"]);
      EXPECT_GT(layer, top_layer);
      top_layer = layer;
    }
  }
}

TEST(KittyCanvas, WhileDrawingOnlyTheLatestPagesStayInTheTerminal) {
  KittyCanvas canvas(100, 30, 9, 18, ColourDepth::direct);
  std::vector<std::string> freed;
  for (PageKey key = 1; key <= 20; ++key) {
    for (KittyCommand command :
         kitty_commands(canvas.draw(scattered_page(static_cast<unsigned>(key)), key))) {
      if (command.keys.at("a") == "d" && command.keys.at("d") == "I") {
        freed.push_back(command.keys.at("i"));
      }
    }
  }
  ASSERT_EQ(freed.size(), 12u);
  // The first twelve pages went, oldest first; the last eight stay.
  std::string first_image =
      kitty_commands(KittyCanvas(100, 30, 9, 18, ColourDepth::direct).draw(scattered_page(1), 1))[0]
          .keys.at("i");
  // The expected number comes from a fresh canvas drawing the same first page, so this relies on
  // every canvas numbering its images from the same start.
  EXPECT_EQ(freed.front(), first_image);
  // Twelve images numbered one after another span 11, as 5 to 16 would; together with the count
  // above, this shows that the freed run reaches page twelve.
  EXPECT_EQ(std::stoul(freed.back()) - std::stoul(freed.front()), 11u);
}

}  // namespace
}  // namespace ringsweep
