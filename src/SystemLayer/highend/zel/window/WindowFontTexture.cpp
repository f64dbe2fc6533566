#include "SystemLayer/highend/zel/window/WindowFontTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr int32_t kClampWrap = 1;
constexpr int32_t kLinearFilter = 1;

struct FreePixels {
    void operator()(uint8_t* pixels) const { std::free(pixels); }
};

// A page: its pool texture (or the record of its own), and the one CPU copy of its
// pixels. The copy comes zeroed from calloc, so the rows no glyph has touched cost no
// resident memory; the device texture is written from it directly, with no pixel
// buffer of its own.
struct FontPage {
    GptTexture* texture;
    GptTexture own;
    std::string name;
    std::unique_ptr<uint8_t[], FreePixels> pixels;
    uint32_t width, height;
    bool uploaded;  // the whole page has reached the device texture once
    FontTextureInfo info;
};
std::vector<std::unique_ptr<FontPage>> gPages;

FontPage* Find(const GptTexture* texture) {
    for (auto& page : gPages)
        if (page->texture == texture) return page.get();
    return nullptr;
}

// A blank pool texture with clamped, linear sampling, kept as grey and alpha when the
// page holds nothing else; null without a pool or a free entry.
GptTexture* PoolTexture(const FontPage& page, uint32_t width, uint32_t height, FontPageColours colours) {
    if (gptGetTexturePool() == nullptr) return nullptr;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    GptTexture* texture = colours == FontPageColours::GreyAlpha ? gptCreateGreyAlphaTexture(page.name.c_str(), w, h)
                                                                : gptCreateTexture(page.name.c_str(), w, h);
    if (texture == nullptr) return nullptr;
    PrimSetTextureWrap(&texture->descriptor, kClampWrap, kClampWrap);
    PrimSetTextureFilter(&texture->descriptor, kLinearFilter, kLinearFilter);
    return texture;
}

// Writes rows top..bottom of the page into layer 0 of its device texture; the first
// upload writes the whole page, so that no row of the texture is left undefined.
void Upload(FontPage* page, uint32_t top, uint32_t bottom) {
    CTexture* device = page->texture->descriptor.texture;
    CSurface* surface = device != nullptr ? device->GetLayerSurface(0) : nullptr;
    if (surface == nullptr) return;
    if (!page->uploaded) {
        top = 0;
        bottom = page->height;
    }
    bottom = std::min(bottom, page->height);
    if (top >= bottom) return;
    const uint8_t* rows = page->pixels.get() + size_t{top} * page->width * 4;
    if (surface->UploadRows(rows, top, bottom - top)) page->uploaded = true;
}

}  // namespace

GptTexture* FontTextureCreate(const char* name, uint32_t width, uint32_t height, FontPageColours colours) {
    if (width == 0 || height == 0) return nullptr;
    auto page = std::make_unique<FontPage>();
    page->name = name != nullptr ? name : "";
    page->pixels.reset(static_cast<uint8_t*>(std::calloc(size_t{width} * height, 4)));
    if (page->pixels == nullptr) return nullptr;
    page->width = width;
    page->height = height;
    page->uploaded = false;
    page->texture = PoolTexture(*page, width, height, colours);
    if (page->texture == nullptr) {
        LowTexture2D& descriptor = page->own.descriptor;
        descriptor.width = static_cast<int32_t>(width);
        descriptor.height = static_cast<int32_t>(height);
        std::snprintf(descriptor.name, sizeof descriptor.name, "%s", page->name.c_str());
        page->texture = &page->own;
    }
    page->info = {page->name.c_str(), width, height, 0, {}, page->pixels.get()};
    gPages.push_back(std::move(page));
    return gPages.back()->texture;
}

uint8_t* FontTextureLock(GptTexture* texture) {
    FontPage* page = Find(texture);
    if (page == nullptr) return nullptr;
    ++page->info.locks;
    return page->pixels.get();
}

void FontTextureUnlock(GptTexture* texture, uint32_t top, uint32_t bottom) {
    FontPage* page = Find(texture);
    if (page == nullptr) return;
    page->info.uploads.push_back({top, bottom});
    if (bottom > top) Upload(page, top, bottom);
}

void FontTextureRelease(GptTexture* texture) {
    for (auto it = gPages.begin(); it != gPages.end(); ++it) {
        if ((*it)->texture != texture) continue;
        if (texture != &(*it)->own) gptReleaseTexture(texture);
        gPages.erase(it);
        return;
    }
}

const FontTextureInfo* FontTextureInspect(const GptTexture* texture) {
    const FontPage* page = Find(texture);
    return page != nullptr ? &page->info : nullptr;
}

uint32_t FontTextureLiveCount() {
    return static_cast<uint32_t>(gPages.size());
}
