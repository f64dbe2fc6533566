// FFU fonts: the input is a whole font file. It is opened (byte order converted in a
// copy), and the glyphs of its first ranges are looked up, rasterised into 32-bit and
// 4-bit pages through the glyph cache, its half-width page built and its cells asked
// for. Walks are cut short here only to keep each input quick.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzTarget.h"
#include "SystemLayer/highend/zel/window/FontSlot.h"
#include "ffu/FfuWriter.h"

namespace {

constexpr uint32_t kPageSide = 64;
constexpr uint32_t kMaxRanges = 16;
constexpr uint32_t kMaxCodesPerRange = 8;

std::vector<uint8_t> gPages[kFontPageMax + 1];

uint8_t* LockPage(uint32_t id, uintptr_t) {
    return id <= kFontPageMax ? gPages[id].data() : nullptr;
}

void Exercise(FontSlot* slot, uint32_t depth) {
    slot->SetPageCallbacks(LockPage, 0);
    slot->SetPageGeometry(kPageSide, kPageSide, depth, 2);
    std::vector<GlyphCacheEntry> cache(slot->GetCacheSize() / sizeof(GlyphCacheEntry));
    slot->SetCacheBuffer(cache.empty() ? nullptr : cache.data());
    const uint32_t half = slot->PrepareHalfWidth(kPageSide, depth);
    if (half != 0 && half <= kPageSide) slot->BuildHalfWidthPage(2);
    const uint32_t ranges = std::min<uint32_t>(slot->rangeCount, kMaxRanges);
    for (uint32_t r = 0; r < ranges; ++r) {
        uint32_t first;
        std::memcpy(&first, slot->image + slot->rangeOffset + size_t{r} * 12, 4);
        for (uint32_t k = 0; k < kMaxCodesPerRange; ++k) {
            const uint32_t code = first + k;
            int32_t reference = 0, width = 0, x, y, w, h, pw, ph;
            slot->GetGlyph(code, &reference, &width);
            slot->GetGlyphInfo(code, reference, &x, &y, &w, &h, &pw, &ph);
            slot->GetGlyphWidth(code);
        }
        slot->FrameTick();
    }
    slot->UnlockPages();
    slot->SetCacheBuffer(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (auto& page : gPages) page.assign(size_t{kPageSide} * kPageSide * 4, 0);
    std::vector<uint8_t> image(data, data + size);
    auto slot = std::make_unique<FontSlot>();
    slot->Clear();
    if (!slot->Open(image.data(), image.size())) return 0;
    Exercise(slot.get(), 32);
    Exercise(slot.get(), 4);
    uint8_t text[5] = {};  // four bytes of the input as a terminated text
    std::memcpy(text, data + size - 4, 4);
    uint32_t code = 0, length = 0;
    for (const uint8_t* at = text; slot->DecodeChar(at, &code, &length) != 1;) at += length;
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    for (uint8_t format : {1, 2, 3, 5}) {
        ffu::Font font;
        font.format = format;
        font.height = 12;
        font.codeKind = format == 5 ? 1 : 0;
        font.bigEndian = format == 2;
        font.hasPalette = format == 3;
        for (uint32_t code : {0x41u, 0x42u, 0x43u, 0x61u, 0x82A0u, 0x82A2u})
            font.glyphs.push_back(ffu::SyntheticGlyph(code, code < 0x100 ? 6 : 12, 12));
        seeds->push_back(ffu::Write(font, nullptr));
    }
}
