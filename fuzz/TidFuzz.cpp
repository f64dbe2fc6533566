// TID textures: the input is a whole TID file. Its first images are read through
// every accessor before any check, as a TID no check has seen would be. Then it is
// checked as texture creation checks it; a TID that passes has every image read
// through the accessors and filled into a layer buffer of its format's size, as
// creation fills a locked layer (PVRTC images transcoded), without a device. Images
// are kept small only to keep each input quick.
#include <vector>

#include "DeviceLayer/Win32Surface.h"
#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "SystemLayer/highend/zel/TidTexture.h"
#include "tid/TidWriter.h"

namespace {

constexpr uint32_t kMaxDimension = 256;

// Every accessor of image i, which must hold whether or not the TID was checked.
void ReadAccessors(TidImage tid, uint32_t i) {
    const uint32_t mips = TidGetImageMipCount(tid, i);
    for (uint32_t level = 0; level <= mips && level < 40; ++level) {
        TidGetImageData(tid, i, level);
        TidLevelStoredSize(tid, i, TidGetImageMipWidth(tid, i, level), TidGetImageMipHeight(tid, i, level));
    }
    uint8_t texel[4];
    TidReadTexel(tid, i, 0, 0, 0, texel);
    TidReadTexel(tid, i, 0, TidGetImageWidth(tid, i) - 1, TidGetImageHeight(tid, i) - 1, texel);
    TidReadTexel(tid, i, 1, TidGetImageMipWidth(tid, i, 1) - 1, TidGetImageMipHeight(tid, i, 1) - 1, texel);
    uint8_t r, g, b, a;
    TidGetPaletteEntry(tid, i, 255, &r, &g, &b, &a);
    TidGetImageName(tid, i);
}

void ReadImage(TidImage tid, uint32_t i) {
    ReadAccessors(tid, i);
    const PixelFormat* format = FindPixelFormat(TidLayerFormat(tid, i));
    const uint8_t* source = TidGetImageData(tid, i, 0);
    if (!format || !source) return;
    const uint32_t w = TidGetImageWidth(tid, i), h = TidGetImageHeight(tid, i);
    std::vector<uint8_t> layer(static_cast<size_t>(PixelImageSize(*format, w, h)));
    const TidLayerFill fill{tid, i, w, h, w, source, tid.size - static_cast<size_t>(source - tid.data),
                            layer.data(), layer.size()};
    TidFillLayer(fill);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TidImage tid{data, size};
    TidIsValid(tid);
    TidGetExpandedSize(tid);
    TidGetExtByte0(tid);
    TidIsCompressed(tid);
    uint32_t bytes = 0;
    TidGetBytesPerPixel(tid, &bytes);
    for (uint32_t i = 0; i < TidGetImageCount(tid) && i < 4; ++i) ReadAccessors(tid, i);
    if (!TidCheck(tid, kMaxDimension)) return 0;
    const uint32_t count = TidGetImageCount(tid);
    for (uint32_t i = 0; i < count && i < 16; ++i) ReadImage(tid, i);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    struct Seed {
        tid::Format format;
        uint32_t w, h, mipmaps;
        bool argb, swizzle, big;
    };
    const Seed list[] = {
        {tid::Format::Rgba32, 8, 8, 4, true, true, false},   {tid::Format::Rgba16, 16, 8, 1, true, true, true},
        {tid::Format::Index4, 8, 8, 1, false, true, false},  {tid::Format::Index8, 6, 5, 1, true, false, true},
        {tid::Format::Dxt1, 5, 5, 1, false, false, false},   {tid::Format::Dxt5, 16, 16, 3, false, true, false},
        {tid::Format::Pvrtc14, 16, 16, 1, false, true, false}, {tid::Format::Pvrtc22, 32, 8, 1, false, false, true},
    };
    for (const Seed& s : list) {
        tid::Image image;
        image.name = tid::FormatName(s.format);
        image.format = s.format;
        image.picture = tid::Pattern(s.w, s.h);
        image.mipmaps = s.mipmaps;
        tid::Options options;
        options.argb = s.argb;
        options.swizzle = s.swizzle;
        options.bigEndian = s.big;
        seeds->push_back(tid::Build({image}, options));
    }
    tid::Image a;
    a.format = tid::Format::Index4;
    a.picture = tid::Pattern(4, 4);
    seeds->push_back(tid::Build({a, a}, {}));
}
