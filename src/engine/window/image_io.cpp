/*
 * Moves RGBA pixels between Image and PNG or JPEG data through the stb libraries. Both readers ask
 * stb for four channels and hand the result to take_pixels, which copies it into a vector and
 * frees the original. Failures come back as false or nullopt, with a message when the caller
 * passed an error string.
 */
#include "engine/window/image_io.h"

#include <cstring>

// Private copies: another part of the engine may compile its own.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace tg::gl {

bool write_png(const Image& image, const std::string& path, std::string* error) {
    // stb does not know the vector's length, so a short buffer would be read past its end; 2 x 3
    // pixels need 24 bytes.
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) *
                                                  static_cast<std::size_t>(image.height) * 4) {
        if (error) *error = "no image to write to " + path;
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

Image take_pixels(stbi_uc* pixels, int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::memcpy(image.rgba.data(), pixels, image.rgba.size());
    // stb allocated this block, so its own function frees it, after the copy.
    stbi_image_free(pixels);
    return image;
}

}  // namespace

std::optional<Image> read_image(const std::string& path, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 forces RGBA whatever the file holds; channels receives the file's own count.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = "cannot read image " + path + ": " + stbi_failure_reason();
        return std::nullopt;
    }
    return take_pixels(pixels, w, h);
}

std::optional<Image> decode_image(const unsigned char* bytes, std::size_t size,
                                  std::string* error) {
    int w = 0, h = 0, channels = 0;
    // stb takes the length as an int, so larger sizes are turned away before the cast.
    stbi_uc* pixels =
        size > 0 && size <= static_cast<std::size_t>(INT32_MAX)
            ? stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4)
            : nullptr;
    if (!pixels) {
        if (error)
            *error = std::string("not a PNG or JPEG image: ") +
                     (size > 0 ? stbi_failure_reason() : "no bytes");
        return std::nullopt;
    }
    return take_pixels(pixels, w, h);
}

}  // namespace tg::gl
