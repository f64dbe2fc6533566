/*
 * Keeps each texture as a heap record in one shared list, which the create functions extend and
 * gptReleaseTexture shrinks. The descriptor's created field doubles as the ready flag: memory
 * textures start ready, loaded ones wait for FakeSetTextureReady. Counting and indexing see only
 * ready textures, whereas FakeLiveTextureCount sees them all.
 */
#include "SystemLayer/highend/zel/FakeTexturePool.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "support/StubLog.h"

namespace {

// Every live texture in creation order; the ready ones form the ready list.
std::vector<GptTexture*>& Live() {
    // Allocated once and never freed, so the list stays usable even while other static objects are
    // being destroyed.
    static auto* live = new std::vector<GptTexture*>;
    return *live;
}

GptTexture* Make(const char* name, bool ready) {
    auto* texture = new GptTexture{};
    // Without a name the zeroed descriptor leaves an empty string. A name too long for the field
    // is cut by snprintf and still terminated.
    if (name != nullptr)
        std::snprintf(texture->descriptor.name, sizeof texture->descriptor.name, "%s", name);
    texture->descriptor.created = ready ? 1 : 0;
    Live().push_back(texture);
    return texture;
}

}  // namespace

GptTidCreateType gptClassifyTid(const void* tid, size_t size) {
    return TidIsValid(TidImage{static_cast<const uint8_t*>(tid), size})
               ? GptTidCreateType::Converted
               : GptTidCreateType::Invalid;
}

bool gptCreateTexturePool(uint32_t entries) {
    return entries != 0;
}

const GptTexturePool* gptGetTexturePool() {
    return nullptr;
}

GptTexture* gptCreateTexture(const char* name, int32_t, int32_t, uint32_t) {
    return Make(name, true);
}

GptTexture* gptCreateGreyAlphaTexture(const char* name, int32_t, int32_t) {
    return Make(name, true);
}

GptTexture* gptCreateTextureDataTid(const char*, const void* tid, size_t size) {
    // Logged before the image is looked at, so rejected images show in the log too. A true answer
    // from the stub makes the creation fail.
    if (StubCall("gptCreateTextureDataTid")) return nullptr;
    if (gptClassifyTid(tid, size) == GptTidCreateType::Invalid) return nullptr;
    return Make(nullptr, true);
}

GptTexture* gptCreateTextureLoadTid(int32_t, const char*, const char* name, int32_t, int32_t,
                                    int32_t) {
    // No file is read; the texture stays unready until a suite says otherwise.
    return Make(name, false);
}

GptTexture* gptCreateTextureLoadTidMode0(int32_t, const char*, const char* name, int32_t, int32_t) {
    return Make(name, false);
}

uint32_t gptLoadCallBack(void*, FsoLoadRequest*) {
    return 1;
}

bool gptReleaseTexture(GptTexture* texture) {
    StubCall("gptReleaseTexture");
    std::vector<GptTexture*>& live = Live();
    const auto found = std::find(live.begin(), live.end(), texture);
    // Only the pointer value is looked up, so null, a foreign pointer or a second release returns
    // false without being dereferenced.
    if (texture == nullptr || found == live.end()) return false;
    live.erase(found);
    // The id is given up while the record still exists; after the delete the same address could
    // belong to a new texture.
    ObjectIdRelease(texture);
    delete texture;
    return true;
}

bool gptUpdateTexturePool() {
    StubCall("gptUpdateTexturePool");
    return true;
}

uint32_t gptGetTextureCount() {
    return static_cast<uint32_t>(std::count_if(Live().begin(), Live().end(), gptIsTextureReady));
}

GptTexture* gptGetTextureByIndex(uint32_t index) {
    for (GptTexture* texture : Live())
        if (gptIsTextureReady(texture) && index-- == 0) return texture;
    return nullptr;
}

const char* gptGetTextureName(const GptTexture* texture) {
    return texture == nullptr ? "" : texture->descriptor.name;
}

bool gptIsTextureReady(const GptTexture* texture) {
    return texture != nullptr && texture->descriptor.created != 0;
}

bool gptIsTextureFailed(const GptTexture*) {
    return false;
}

uint32_t gptGetTextureWidth(const GptTexture* texture) {
    // Make never sets a size, so this is 0 unless a suite fills in the descriptor.
    return texture == nullptr ? 0 : static_cast<uint32_t>(texture->descriptor.width);
}

uint32_t gptGetTextureHeight(const GptTexture* texture) {
    return texture == nullptr ? 0 : static_cast<uint32_t>(texture->descriptor.height);
}

GptTexture* FakeAddPoolTexture(const char* name, bool ready) {
    return Make(name, ready);
}

void FakeSetTextureReady(GptTexture* texture, bool ready) {
    texture->descriptor.created = ready ? 1 : 0;
}

uint32_t FakeLiveTextureCount() {
    return static_cast<uint32_t>(Live().size());
}
