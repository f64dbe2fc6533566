#pragma once

// The writer of TID texture files, written from the format alone: the fixture maker
// of the texture tests and the demo build, and the library under tidtool. Pictures
// are RGBA bytes, top row first; the writer encodes each into the image's format
// (palettes, 16-bit, DXT and PVRTC with small encoders of its own), builds the
// mipmaps, lays out header, descriptors, palettes and data, and swizzles the texels
// or blocks into Morton order when asked, as the exact inverse of what texture
// creation undoes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tid {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Format {
    Index4,   // 16-entry palette
    Index8,   // 256-entry palette
    Rgba16,   // 5-5-5-1
    Rgba24,   // written, but no layer takes it (creation refuses it)
    Rgba32,
    Dxt1,
    Dxt3,
    Dxt5,
    Pvrtc14,  // PVRTC-I, 4 bits a texel
    Pvrtc12,  // PVRTC-I, 2 bits
    Pvrtc24,  // PVRTC-II, 4 bits
    Pvrtc22,  // PVRTC-II, 2 bits
};

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4
};

struct Image {
    std::string name;
    Format format = Format::Rgba32;
    Picture picture;
    uint32_t mipmaps = 1;
    // Paletted images may give their own indices (one a texel) and palette (RGBA
    // bytes, 16 or 256 entries); otherwise both come from the picture.
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;
};

struct Options {
    bool bigEndian = false;
    bool argb = false;
    bool swizzle = false;
    bool linear = false;
    bool extended = false;  // forced for compressed images and several paletted ones
};

// The TID file of the images. Throws Error for an empty list, a size of 0, more
// mipmaps than the size has, or paletted images whose palettes cannot be shared (an
// extended TID holds one palette, at offset 128).
std::vector<uint8_t> Build(const std::vector<Image>& images, const Options& options);

// A pattern with a colour of its own for every texel (up to 2^24 texels), opaque.
Picture Pattern(uint32_t width, uint32_t height);

// Format names as tidtool takes them: index4, index8, rgba16, rgba24, rgba32, dxt1,
// dxt3, dxt5, pvrtc14, pvrtc12, pvrtc24, pvrtc22.
Format ParseFormat(const std::string& name);
const char* FormatName(Format format);

// Encoders, exposed for the tests.
std::vector<uint8_t> EncodeDxt(const Picture& picture, Format format);
std::vector<uint8_t> EncodePvrtc(const Picture& picture, bool twoBits, bool secondVersion);

}  // namespace tid
