#pragma once
// RGBA images: screenshots written as PNG, sprites and textures read from PNG or JPEG.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tg::gl {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top

    bool empty() const { return width == 0 || height == 0; }
};

bool write_png(const Image& image, const std::string& path, std::string* error);
std::optional<Image> read_image(const std::string& path, std::string* error);
// An image held in memory (a PNG or JPEG file's bytes, as models embed them).
std::optional<Image> decode_image(const unsigned char* bytes, std::size_t size, std::string* error);

}  // namespace tg::gl
