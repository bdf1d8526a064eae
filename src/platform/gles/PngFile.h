#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cf {

// An RGBA picture, rows from the top.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

bool WritePng(const std::string& path, const RgbaImage& image);
// False when the file is missing or not a picture.
bool ReadPng(const std::string& path, RgbaImage& image);

}  // namespace cf
