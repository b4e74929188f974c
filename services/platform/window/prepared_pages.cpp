/*
 * Keeps a small set of scaled textures, looked up by page key. A hit costs no more than a new use
 * stamp; a miss fills a new texture whole or takes over the least recently used one and redraws
 * just the area where the two pages differ. A new size destroys them all.
 */
#include "services/platform/window/prepared_pages.h"

#include <algorithm>

namespace ringsweep {

PreparedPages::~PreparedPages() {
  clear_all();
}

void PreparedPages::clear_all() {
  for (Prepared& p : prepared_) SDL_DestroyTexture(p.texture);
  prepared_.clear();
}

void PreparedPages::resize(int width, int height) {
  if (width == scaler_.width() && height == scaler_.height()) return;
  clear_all();
  scaler_.resize(width, height);
}

SDL_Texture* PreparedPages::texture_for(const Page& page, PageKey key) {
  ++uses_;
  for (Prepared& p : prepared_) {
    if (p.key == key) {
      p.last_used = uses_;
      return p.texture;
    }
  }
  Area area{0, 0, width(), height()};
  Prepared* slot = nullptr;
  if (prepared_.size() < kept) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, width(), height());
    if (!texture) return nullptr;
    slot = &prepared_.emplace_back(Prepared{key, page, texture, 0});
  } else {
    // The page least recently on view: in the drawing, the same page as it
    // stood six frames ago, a few points short of this one.
    slot = &*std::min_element(
        prepared_.begin(), prepared_.end(),
        [](const Prepared& a, const Prepared& b) { return a.last_used < b.last_used; });
    // Must come before slot->page is overwritten: the old page is what the texture still shows,
    // and comparing afterwards would find no difference.
    area = scaler_.changed_area(slot->page, page);
    slot->key = key;
    slot->page = page;
  }
  slot->last_used = uses_;
  scratch_.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  scaler_.scale_area(page, area, scratch_.data(), area.width);
  const SDL_Rect rect{area.x, area.y, area.width, area.height};
  // The scratch rows are packed at the area's own width, four bytes a pixel.
  if (SDL_UpdateTexture(slot->texture, &rect, scratch_.data(), area.width * 4) != 0) {
    return nullptr;
  }
  return slot->texture;
}

}  // namespace ringsweep
