#include "services/platform/terminal/canvas/kitty_canvas.h"

#include <png.h>

#include <gtest/gtest.h>

#include <map>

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
    if (more) {
      out.back().data += data;
    } else {
      command.data = data;
      out.push_back(command);
    }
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
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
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

TEST(KittyPng, HoldsThePageWidenedInThePalettesExactColours) {
  const PixelLayout layout = PixelLayout::fit(100, 30, 9, 18);
  const Page page = scattered_page(5);
  const PngPicture image = decode_png(encode_png(page, layout));
  ASSERT_EQ(image.width, layout.width);
  ASSERT_EQ(image.height, layout.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int index = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      const int want = pixel_at(page, (2 * x + 1) * screen_width / (2 * layout.width),
                                (2 * y + 1) * screen_height / (2 * layout.height));
      ASSERT_EQ(image.palette[static_cast<std::size_t>(index)],
                palette[static_cast<std::size_t>(want)])
          << x << ", " << y;
    }
  }
}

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
  EXPECT_EQ(freed.front(), first_image);
  EXPECT_EQ(std::stoul(freed.back()) - std::stoul(freed.front()), 11u);
}

}  // namespace
}  // namespace ringsweep
