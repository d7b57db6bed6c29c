#pragma once
// The UI's sprites share a few large textures (pages), so that a screen of buttons, icons and
// panels is drawn in a few draws rather than one a sprite. A sprite is copied onto a page with
// its edge texels repeated round it, so that filtering at its edge, down to the coarser mipmap
// levels the pages keep, sees what clamping to its own edge would. The sprite keeps its own
// texture as well, for anything else that shows it.
#include <optional>
#include <vector>

#include "engine/window/image_io.h"

namespace tg::gl {

class UiAtlasPacker {
  public:
    static constexpr int kPageSize = 1024;
    static constexpr int kGutter = 8;  // texels of repeated edge on each side of a sprite
    // The coarsest mipmap level a page keeps: its gutter is still a whole texel there.
    static constexpr int kCoarsestLevel = 3;
    static constexpr int kLargestSide = 320;  // bigger images keep to their own texture
    static constexpr int kMostPages = 4;

    // Where a sprite's first texel lies on its page.
    struct Spot {
        int page = 0;
        int x = 0, y = 0;
    };
    // A free place for a sprite of `width` x `height` texels, on the first page with room or a
    // new one; none when it is too big or every page is full. Places are on whole texels of
    // the coarsest level, so that each level's texels hold one sprite's texels only.
    std::optional<Spot> place(int width, int height);
    int pages() const { return static_cast<int>(pages_.size()); }

  private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    struct Page {
        std::vector<Shelf> shelves;
        int used_height = 0;
    };
    static std::optional<Spot> place_on(Page& page, int slot_w, int slot_h);
    std::vector<Page> pages_;
};

// The sprite with `gutter` texels on each side, each a copy of the nearest edge texel.
Image with_repeated_edges(const Image& sprite, int gutter);

}  // namespace tg::gl
