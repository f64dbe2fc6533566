#include "MaTestTextures.h"

#include <cstring>

#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"

namespace {

// A pool entry of the test's own (the pool's entries are for the pool's own suites): ready
// while its descriptor holds the device texture.
struct TestTexture {
    GptTexture entry;
    CTexture* device;
};

void PutId(void* image, uint32_t n, uint32_t id) {
    std::memcpy(MA_GetTextureEntry(static_cast<uint8_t*>(image), n) + kMaTextureHandle, &id, sizeof id);
}

}  // namespace

GptTexture* MaTestLinkTexture(void* image, uint32_t n, CTexture* device, bool ready) {
    auto* texture = new TestTexture{GptTexture{}, device};
    MaTestSetReady(&texture->entry, ready);
    PutId(image, n, ObjectIdFor(&texture->entry, kObjectTexture));
    return &texture->entry;
}

void MaTestSetReady(GptTexture* texture, bool ready) {
    texture->descriptor.texture = ready ? reinterpret_cast<TestTexture*>(texture)->device : nullptr;
}

void MaTestReleaseTexture(GptTexture* texture) {
    ObjectIdRelease(texture);
    delete reinterpret_cast<TestTexture*>(texture);
}

void MaTestUnlink(void* image, uint32_t n) {
    PutId(image, n, kObjectNoId);
}
