/*
 * Keeps font textures in ordinary memory and records how they are used. The handle given out is
 * the address of a record in a shared list, and the other calls look it up there, so locks and
 * uploaded row ranges can be inspected until the texture is released.
 */
#include "SystemLayer/highend/zel/window/stubs/FontTextureStub.h"

#include <memory>
#include <string>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {

// info points into name and pixels, so neither may be reassigned after creation.
struct FakeTexture {
    std::string name;
    std::vector<uint8_t> pixels;
    FontTextureInfo info;
};
// Held by pointer so that records keep their address, and thus their handle, when the list grows.
std::vector<std::unique_ptr<FakeTexture>> gTextures;

// Compares addresses without reading through the handle, so null or an unknown one yields null.
FakeTexture* Find(const GptTexture* texture) {
    for (auto& fake : gTextures)
        if (reinterpret_cast<const GptTexture*>(fake.get()) == texture) return fake.get();
    return nullptr;
}

}  // namespace

GptTexture* FontTextureCreate(const char* name, uint32_t width, uint32_t height) {
    if (StubCall("FontTextureCreate") || width == 0 || height == 0) return nullptr;
    auto fake = std::make_unique<FakeTexture>();
    fake->name = name ? name : "";
    // Widened before multiplying: in 32 bits, 32768 x 32768 x 4 would wrap to 0.
    fake->pixels.assign(size_t{width} * height * 4, 0);
    fake->info = {fake->name.c_str(), width, height, 0, {}, fake->pixels.data()};
    gTextures.push_back(std::move(fake));
    return reinterpret_cast<GptTexture*>(gTextures.back().get());
}

uint8_t* FontTextureLock(GptTexture* texture) {
    FakeTexture* fake = Find(texture);
    if (fake == nullptr) return nullptr;
    ++fake->info.locks;
    return fake->pixels.data();
}

void FontTextureUnlock(GptTexture* texture, uint32_t top, uint32_t bottom) {
    if (FakeTexture* fake = Find(texture)) fake->info.uploads.push_back({top, bottom});
}

void FontTextureRelease(GptTexture* texture) {
    for (auto it = gTextures.begin(); it != gTextures.end(); ++it) {
        if (reinterpret_cast<GptTexture*>(it->get()) == texture) {
            // This frees the pixels and info handed out earlier, and invalidates the iterator,
            // hence the immediate return.
            gTextures.erase(it);
            return;
        }
    }
}

const FontTextureInfo* FontTextureInspect(const GptTexture* texture) {
    const FakeTexture* fake = Find(texture);
    return fake ? &fake->info : nullptr;
}

uint32_t FontTextureLiveCount() {
    return static_cast<uint32_t>(gTextures.size());
}
