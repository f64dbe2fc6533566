/*
 * Owns the pool's textures through one list in creation order, which creation appends to and
 * release removes from. The ready list is not stored: it is that list filtered by the ready word
 * at each query, so changing a texture's readiness shifts the indices of those after it. A pointer
 * is valid until its release.
 */
#include "SystemLayer/highend/zel/stubs/TextureStub.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TidFile.h"

namespace {

// Every live texture in creation order; the ready ones form the ready list.
std::vector<GptTexture*>& Live() {
    // Allocated once and never destroyed, so the list can still be used while other static objects
    // are being torn down.
    static auto* live = new std::vector<GptTexture*>;
    return *live;
}

GptTexture* Make(const char* name, bool ready) {
    auto* texture = new GptTexture{};
    // Names are cut to fit the field with its terminating zero; a null name leaves the zeroed,
    // empty one.
    if (name != nullptr) std::snprintf(texture->name, sizeof texture->name, "%s", name);
    texture->ready = ready ? 1 : 0;
    Live().push_back(texture);
    return texture;
}

}  // namespace

GptTexture* gptCreateTextureDataTid(const char*, const void* tid, size_t size) {
    if (StubCall("gptCreateTextureDataTid")) return nullptr;
    // Nothing is taken from the image beyond this check, so the texture made has no size or
    // pixels.
    if (!TidIsValid(TidImage{static_cast<const uint8_t*>(tid), size})) return nullptr;
    return Make(nullptr, true);
}

GptTexture* gptCreateTexture(const char* name, uint32_t width, uint32_t height) {
    if (StubCall("gptCreateTexture") || width == 0 || height == 0) return nullptr;
    GptTexture* texture = Make(name, true);
    texture->width = width;
    texture->height = height;
    // The width is widened before multiplying, so the product is formed in size_t. The trailing ()
    // clears the pixels: 64 x 32 gives 8192 zero bytes.
    texture->pixels = new uint8_t[static_cast<size_t>(width) * height * 4]();
    return texture;
}

void* StubTextureLockLayer(GptTexture* texture, uint32_t layer, uint32_t) {
    // A layer already locked is refused, so each lock needs its unlock before the next one.
    if (texture == nullptr || texture->pixels == nullptr || layer != 0 || texture->locked) return nullptr;
    texture->locked = 1;
    return texture->pixels;
}

void StubTextureUnlockLayer(GptTexture* texture, uint32_t) {
    if (texture != nullptr) texture->locked = 0;
}

bool gptReleaseTexture(GptTexture* texture) {
    StubCall("gptReleaseTexture");
    if (texture == nullptr) return false;
    std::vector<GptTexture*>& live = Live();
    const auto found = std::find(live.begin(), live.end(), texture);
    // Only the pointer's value has been compared so far, so an unknown texture is refused without
    // being read.
    if (found == live.end()) return false;
    live.erase(found);
    // The id is given back while the object still exists, before its address can be reused by a
    // new texture.
    ObjectIdRelease(texture);
    delete[] texture->pixels;
    delete texture;
    return true;
}

uint32_t gptGetTextureCount() {
    return static_cast<uint32_t>(
        std::count_if(Live().begin(), Live().end(), [](GptTexture* t) { return t->ready != 0; }));
}

// The index counts down on ready textures only, because the ready test comes first. With A ready,
// B not and C ready, index 1 skips B and answers C.
GptTexture* gptGetTextureByIndex(uint32_t index) {
    for (GptTexture* texture : Live())
        if (texture->ready != 0 && index-- == 0) return texture;
    return nullptr;
}

const char* gptGetTextureName(const GptTexture* texture) {
    return texture == nullptr ? "" : texture->name;
}

bool gptIsTextureReady(const GptTexture* texture) {
    return texture != nullptr && texture->ready != 0;
}

GptTexture* StubAddPoolTexture(const char* name, bool ready) {
    return Make(name, ready);
}

void StubSetTextureReady(GptTexture* texture, bool ready) {
    texture->ready = ready ? 1 : 0;
}

uint32_t StubLiveTextureCount() {
    // Counts textures that are not ready too, unlike gptGetTextureCount.
    return static_cast<uint32_t>(Live().size());
}
