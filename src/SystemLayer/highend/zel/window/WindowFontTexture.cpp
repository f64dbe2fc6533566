#include "SystemLayer/highend/zel/window/WindowFontTexture.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/Texture.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

constexpr uint32_t kLockReadWrite = 2;
constexpr int32_t kClampWrap = 1;
constexpr int32_t kLinearFilter = 1;

// A page: its pool texture (or the record of its own), and the CPU copy of its pixels.
struct FontPage {
    GptTexture* texture;
    GptTexture own;
    std::string name;
    std::vector<uint8_t> pixels;
    FontTextureInfo info;
};
std::vector<std::unique_ptr<FontPage>> gPages;

FontPage* Find(const GptTexture* texture) {
    for (auto& page : gPages)
        if (page->texture == texture) return page.get();
    return nullptr;
}

// A blank pool texture with clamped, linear sampling; null without a pool or a free
// entry.
GptTexture* PoolTexture(const FontPage& page, uint32_t width, uint32_t height) {
    if (gptGetTexturePool() == nullptr) return nullptr;
    GptTexture* texture = gptCreateTexture(page.name.c_str(), static_cast<int32_t>(width),
                                           static_cast<int32_t>(height));
    if (texture == nullptr) return nullptr;
    PrimSetTextureWrap(&texture->descriptor, kClampWrap, kClampWrap);
    PrimSetTextureFilter(&texture->descriptor, kLinearFilter, kLinearFilter);
    return texture;
}

// Copies the whole page into layer 0 of its device texture, which uploads it.
void Upload(FontPage* page) {
    CTexture* device = page->texture->descriptor.texture;
    if (device == nullptr) return;
    void* layer = device->LockLayer(0, kLockReadWrite);
    if (layer == nullptr) return;
    std::memcpy(layer, page->pixels.data(), page->pixels.size());
    device->UnlockLayer(0);
}

}  // namespace

GptTexture* FontTextureCreate(const char* name, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return nullptr;
    auto page = std::make_unique<FontPage>();
    page->name = name != nullptr ? name : "";
    page->pixels.assign(size_t{width} * height * 4, 0);
    page->texture = PoolTexture(*page, width, height);
    if (page->texture == nullptr) {
        LowTexture2D& descriptor = page->own.descriptor;
        descriptor.width = static_cast<int32_t>(width);
        descriptor.height = static_cast<int32_t>(height);
        std::snprintf(descriptor.name, sizeof descriptor.name, "%s", page->name.c_str());
        page->texture = &page->own;
    }
    page->info = {page->name.c_str(), width, height, 0, {}, page->pixels.data()};
    gPages.push_back(std::move(page));
    return gPages.back()->texture;
}

uint8_t* FontTextureLock(GptTexture* texture) {
    FontPage* page = Find(texture);
    if (page == nullptr) return nullptr;
    ++page->info.locks;
    return page->pixels.data();
}

void FontTextureUnlock(GptTexture* texture, uint32_t top, uint32_t bottom) {
    FontPage* page = Find(texture);
    if (page == nullptr) return;
    page->info.uploads.push_back({top, bottom});
    if (bottom > top) Upload(page);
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
