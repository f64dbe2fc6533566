/*
 * Binds font images to the window system's font slots and manages the textures their glyphs are
 * drawn from. wndFontInstall opens an image, gives the slot lock and unlock callbacks, creates its
 * page textures and attaches a glyph cache from the window heap. Text drawing can then turn a
 * glyph reference into a texture cell with wndFontGlyphCell, while the draw pass unlocks pages
 * before its windows and ticks the slots after them. A non-null installedImage marks a slot as in
 * use, and the per-frame walks and the release skip the others.
 */
#include "SystemLayer/highend/zel/window/WindowFont.h"

#include <algorithm>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/zel/LibAmas.h"
#include "SystemLayer/highend/zel/window/WindowFontTexture.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr uint32_t kAllocFixed = 26;
// Replaces a width or height of 0. LoadFontFileDone doubles the requested size, so a request of 0
// stays 0 and ends up here, while 256 becomes 512.
constexpr uint32_t kDefaultPageSize = 512;
constexpr uint32_t kDefaultPageCount = 3;
constexpr uint32_t kPageDepth = 32;

// Texture index of a page id: id 8 is the half-width page, numbered after the full
// pages.
GptTexture* PageTexture(FontSlot* slot, uint32_t id) {
    // With three full pages the half-width page is texture 3. With eight full pages the index is
    // 8, past the array, and the result is null.
    const uint32_t index = id == kFontHalfWidthPageId ? slot->installedPageCount : id;
    return index < kFontPageMax ? slot->textures[index] : nullptr;
}

// user is the slot's address, as registered by wndFontInstall. A page without a texture yields
// null.
uint8_t* wndFontLockPage(uint32_t id, uintptr_t user) {
    auto* slot = reinterpret_cast<FontSlot*>(user);
    GptTexture* texture = PageTexture(slot, id);
    return texture ? FontTextureLock(texture) : nullptr;
}

// Uploads the rows written since the last unlock: the whole half-width page, the
// dirty band of a full page.
void wndFontUnlockPage(uint32_t id, uintptr_t user) {
    auto* slot = reinterpret_cast<FontSlot*>(user);
    GptTexture* texture = PageTexture(slot, id);
    if (texture == nullptr) return;
    if (id == kFontHalfWidthPageId) {
        FontTextureUnlock(texture, 0, slot->installedHalfHeight);
    } else if (id < kFontPageMax) {
        FontTextureUnlock(texture, slot->dirtyTop[id], slot->dirtyBottom[id]);
    }
}

void ReleaseTextures(FontSlot* slot) {
    // Taken by reference so that the null is written back into the slot and a second release finds
    // nothing.
    for (GptTexture*& texture : slot->textures) {
        if (texture != nullptr) FontTextureRelease(texture);
        texture = nullptr;
    }
}

// The cache array, from the window system's heap.
void AttachCache(FontSlot* slot, CLibAmasNamed* heap) {
    const size_t bytes = slot->GetCacheSize();
    // Each early return leaves the slot without a cache; the installation carries on regardless
    // and logs a cache of 0 glyphs.
    if (bytes == 0 || heap == nullptr) return;
    const uintptr_t block = heap->AllocNamed(kAllocFixed, bytes, "wndFontInstall");
    if (block == 0) return;
    slot->SetCacheBuffer(reinterpret_cast<GlyphCacheEntry*>(block));
}

// The slot's installed image, its textures and cache are the only things to free.
void* ReleaseSlot(FontSlot* slot, CLibAmasNamed* heap) {
    // Saved before Clear resets the slot. Clear comes last because the textures and the cache
    // pointer are still read from the slot until then.
    void* image = slot->installedImage;
    ReleaseTextures(slot);
    if (slot->entries != nullptr && heap != nullptr)
        heap->Free(reinterpret_cast<uintptr_t>(slot->entries));
    slot->Clear();
    return image;
}

}  // namespace

bool wndFontInstall(int32_t n, void* image, size_t size, uint32_t pageWidth, uint32_t pageHeight,
                    uint32_t pageCount) {
    FontSlot* slot = wndGetFontSlot(n);
    if (slot == nullptr || image == nullptr) return false;
    wndSystemWork* work = wndWork();
    if (slot->installedImage != nullptr) ReleaseSlot(slot, work->heap);
    if (pageWidth == 0) pageWidth = kDefaultPageSize;
    if (pageHeight == 0) pageHeight = kDefaultPageSize;
    if (pageCount == 0) pageCount = kDefaultPageCount;

    slot->Open(image, size);
    slot->installedImage = image;
    // The callbacks look textures up in the slot when they are called, so they can be registered
    // before any texture exists.
    slot->SetPageCallbacks(wndFontLockPage, reinterpret_cast<uintptr_t>(slot));
    slot->SetUnlockCallback(wndFontUnlockPage);
    slot->SetUtf8Text(work->utf8 != 0);
    slot->SetBandTrim(false);

    // Eight textures in all: a half-width page leaves room for seven full pages.
    const uint32_t halfHeight = slot->PrepareHalfWidth(pageWidth, kPageDepth);
    // A height of 0 means there is no half-width page, and one taller than a full page is not used
    // either. A request for 10 pages is then cut to 7 with a half-width page and to 8 without.
    const bool half = halfHeight != 0 && halfHeight <= pageHeight;
    pageCount = std::clamp<uint32_t>(pageCount, 1, half ? kFontPageMax - 1 : kFontPageMax);
    // PageTexture finds the half-width page through this count, so it must be set before that page
    // is locked.
    slot->installedPageCount = pageCount;
    slot->SetPageGeometry(pageWidth, pageHeight, kPageDepth, pageCount);
    const FontPageColours colours = slot->WritesGreyOnly() ? FontPageColours::GreyAlpha : FontPageColours::Any;
    for (uint32_t i = 0; i < pageCount; ++i) {
        slot->textures[i] = FontTextureCreate("TexFullFont", pageWidth, pageHeight, colours);
        // Page ids equal texture indexes, which lets the callbacks map an id straight to its
        // texture.
        slot->SetPageId(i, i);
    }
    AttachCache(slot, work->heap);

    slot->installedHalfHeight = halfHeight;
    if (half) {
        // Goes right behind the full pages, in the place the clamp kept free, and is created
        // before the slot is told to build the page there.
        slot->textures[pageCount] = FontTextureCreate("TexHalfFont", pageWidth, halfHeight, colours);
        slot->BuildHalfWidthPage(pageCount);
    }
    DebugPrint("wndFontInstall: slot %d, %s, %u pages of %ux%u, cache of %u glyphs\n", n,
               slot->image != nullptr ? "font installed" : "image rejected, no glyphs",
               pageCount, pageWidth, pageHeight, slot->entries != nullptr ? slot->capacity : 0);
    return true;
}

FontSlot* wndGetFontSlot(int32_t n) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || n < 0 || n >= static_cast<int32_t>(kFontSlotCount)) return nullptr;
    return &work->fonts[n];
}

bool wndFontGlyphCell(const FontSlot* slot, uint32_t code, int32_t reference, FontGlyphCell* cell) {
    if (slot == nullptr) return false;
    int32_t x = 0, y = 0, w = 0, h = 0, pw = 0, ph = 0;
    const int32_t page = slot->GetGlyphInfo(code, reference, &x, &y, &w, &h, &pw, &ph);
    // The size checks also guard the divisions below. On failure the caller's cell is left
    // untouched.
    if (page < 0 || page >= static_cast<int32_t>(kFontPageMax) || pw <= 0 || ph <= 0) return false;
    cell->texture = slot->textures[page];
    // A cell 32 wide at x = 64 on a 512 page spans u from 0.125 to 0.1875.
    cell->u0 = static_cast<float>(x) / static_cast<float>(pw);
    cell->v0 = static_cast<float>(y) / static_cast<float>(ph);
    cell->u1 = cell->u0 + static_cast<float>(w) / static_cast<float>(pw);
    cell->v1 = cell->v0 + static_cast<float>(h) / static_cast<float>(ph);
    cell->width = w;
    cell->height = h;
    return true;
}

// wndDrawAll calls this ahead of the first window, so glyph rows written since the last pass are
// uploaded before the text is drawn.
void wndFontUnlockAll() {
    for (int32_t n = 0; n < static_cast<int32_t>(kFontSlotCount); ++n) {
        FontSlot* slot = wndGetFontSlot(n);
        if (slot != nullptr && slot->installedImage != nullptr) slot->UnlockPages();
    }
}

// Runs once per draw pass, after the last window.
void wndFontTick() {
    for (int32_t n = 0; n < static_cast<int32_t>(kFontSlotCount); ++n) {
        FontSlot* slot = wndGetFontSlot(n);
        if (slot != nullptr && slot->installedImage != nullptr) slot->FrameTick();
    }
}

void* wndFontRelease(int32_t n) {
    FontSlot* slot = wndGetFontSlot(n);
    if (slot == nullptr || slot->installedImage == nullptr) return nullptr;
    // A non-null slot already proves that the work area exists. Ownership of the image passes to
    // the caller.
    return ReleaseSlot(slot, wndWork()->heap);
}

// The slot is cleared before its image is freed, so it never points at freed memory. The image
// must come from LibAllocSecondary, as in LoadFontFile; a slot with nothing installed also returns
// true.
bool wndFontFree(int32_t n) {
    if (void* image = wndFontRelease(n)) LibFreeSecondary(image);
    return true;
}
