#include "MaTestTextures.h"

#include <cstring>

#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"
#include "SystemLayer/highend/zel/stubs/TextureStub.h"

namespace {
void PutId(void* image, uint32_t n, uint32_t id) {
    std::memcpy(MA_GetTextureEntry(static_cast<uint8_t*>(image), n) + kMaTextureHandle, &id, sizeof id);
}
}  // namespace

GptTexture* MaTestLinkTexture(void* image, uint32_t n, CTexture* device, bool ready) {
    GptTexture* texture = StubAddPoolTexture("linked", ready);
    StubSetDeviceTexture(texture, device);
    PutId(image, n, ObjectIdFor(texture, kObjectTexture));
    return texture;
}

void MaTestSetReady(GptTexture* texture, bool ready) {
    StubSetTextureReady(texture, ready);
}

void MaTestReleaseTexture(GptTexture* texture) {
    gptReleaseTexture(texture);
}

void MaTestUnlink(void* image, uint32_t n) {
    PutId(image, n, kObjectNoId);
}
