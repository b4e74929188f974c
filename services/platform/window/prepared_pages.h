#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "services/page_store.h"
#include "services/platform/common/page_book.h"
#include "services/platform/common/picture_scaler.h"

namespace ringsweep {

// The pages put on view, each scaled once to the size the picture is shown
// at and kept as a texture of the renderer. The replay's six pages then cost
// no scaling and no upload at all, and a frame of the drawing only the part
// of its page that changed since that page was last on view, six frames
// before. All of them are dropped when the size changes.
class PreparedPages {
 public:
  explicit PreparedPages(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~PreparedPages();
  PreparedPages(const PreparedPages&) = delete;
  PreparedPages& operator=(const PreparedPages&) = delete;

  void resize(int width, int height);
  // Drops every page, as must be done before the renderer goes.
  void clear_all();
  int width() const { return scaler_.width(); }
  int height() const { return scaler_.height(); }

  // `page`, whose content `key` names, at the current size; nullptr when the
  // renderer cannot hold it.
  SDL_Texture* texture_for(const Page& page, PageKey key);

 private:
  struct Prepared {
    PageKey key;
    Page page;  // its pixels, for bringing the texture up to another page
    SDL_Texture* texture;
    std::uint64_t last_used;
  };
  static constexpr std::size_t kept = 6;  // the replay's pages
  static_assert(kept <= PageBook::remembered);

  SDL_Renderer* renderer_;
  PictureScaler scaler_;
  std::vector<Prepared> prepared_;
  std::vector<std::uint32_t> scratch_;  // the part being brought up to date
  std::uint64_t uses_ = 0;
};

}  // namespace ringsweep
