/*
 * Writes and reads RGBA pictures through stb, with four bytes a pixel and no padding between rows
 * in either direction.
 */
#include "platform/gles/PngFile.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace cf {

bool WritePng(const std::string& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                          image.width * 4) != 0;
}

bool ReadPng(const std::string& path, RgbaImage& image) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    // On failure `image` keeps what it held, as nothing is assigned before the load has succeeded.
    if (!data)
        return false;
    image.width = w;
    image.height = h;
    image.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace cf
