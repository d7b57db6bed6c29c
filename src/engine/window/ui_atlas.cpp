/*
 * Finds room for sprites on shared square pages and makes the padded copies that go there. A
 * request is widened by its gutters, rounded up to the alignment, then tried on each page in turn
 * before a new page is opened. Room once given is not taken back. A spot names the sprite's own
 * first texel, so a copy padded by kGutter starts that many texels before it in both directions.
 */
#include "engine/window/ui_atlas.h"

#include <algorithm>
#include <cstring>

namespace tg::gl {

namespace {

constexpr int kAlignment = 1 << UiAtlasPacker::kCoarsestLevel;

// Rounds up to a multiple of the alignment: 81 becomes 88, while 80 stays 80.
int aligned(int texels) {
    return (texels + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

std::optional<UiAtlasPacker::Spot> UiAtlasPacker::place(int width, int height) {
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return std::nullopt;
    const int slot_w = aligned(width + 2 * kGutter), slot_h = aligned(height + 2 * kGutter);
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (auto spot = place_on(pages_[i], slot_w, slot_h)) {
            spot->page = static_cast<int>(i);
            return spot;
        }
    if (static_cast<int>(pages_.size()) >= kMostPages) return std::nullopt;
    pages_.emplace_back();
    // Cannot fail for lack of room: the largest slot is 320 + 16 = 336 texels a side, on an empty
    // page of 1024.
    auto spot = place_on(pages_.back(), slot_w, slot_h);
    if (spot) spot->page = static_cast<int>(pages_.size()) - 1;
    return spot;
}

// Shelves across the page: a sprite goes on the lowest shelf tall enough with room left, or
// on a new shelf of its own height.
std::optional<UiAtlasPacker::Spot> UiAtlasPacker::place_on(Page& page, int slot_w, int slot_h) {
    Shelf* best = nullptr;
    for (Shelf& shelf : page.shelves)
        if (shelf.height >= slot_h && kPageSize - shelf.used >= slot_w &&
            (!best || shelf.height < best->height))
            best = &shelf;
    if (!best) {
        if (kPageSize - page.used_height < slot_h) return std::nullopt;
        page.shelves.push_back({page.used_height, slot_h, 0});
        page.used_height += slot_h;
        // Taken only after push_back, which may move the shelves in memory.
        best = &page.shelves.back();
    }
    Spot spot{0, best->used + kGutter, best->y + kGutter};
    // Slot sizes are multiples of 8, so the next slot on the shelf starts aligned too.
    best->used += slot_w;
    return spot;
}

Image with_repeated_edges(const Image& sprite, int gutter) {
    gutter = std::max(gutter, 0);
    Image out{sprite.width + 2 * gutter, sprite.height + 2 * gutter, {}};
    if (sprite.width <= 0 || sprite.height <= 0 ||
        sprite.rgba.size() < static_cast<std::size_t>(sprite.width) * sprite.height * 4)
        return {};
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        // Rows in the gutter clamp to the nearest sprite row: with a gutter of 8 and 4 rows,
        // output rows 0 to 8 copy row 0 and rows 11 to 19 copy row 3.
        const int sy = std::clamp(y - gutter, 0, sprite.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int sx = std::clamp(x - gutter, 0, sprite.width - 1);
            std::memcpy(&out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4],
                        &sprite.rgba[(static_cast<std::size_t>(sy) * sprite.width + sx) * 4], 4);
        }
    }
    return out;
}

}  // namespace tg::gl
