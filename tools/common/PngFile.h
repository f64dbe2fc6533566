#pragma once

// PNG files of the picture tools, through libpng's simplified interface (the tool
// links libpng): RGBA bytes, top row first.

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height RGBA pixels; false when the file cannot be written.
inline bool WritePngFile(const std::string& path, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}
