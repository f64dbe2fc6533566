/*
 * Each call looks the registry id up afresh and keeps nothing between calls; the device pointer is
 * null unless the answer is kReady, so stale pointers never outlive a call here.
 */
#include "SystemLayer/highend/zel/lib/MA_Lib/MaTextures.h"

#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/TexturePool.h"

MaLinkedTexture MaResolveTexture(uint32_t id, CTexture** device) {
    *device = nullptr;
    if (id == kObjectNoId) return MaLinkedTexture::kNone;
    const GptTexture* texture = static_cast<const GptTexture*>(ObjectResolve(id, kObjectTexture));
    if (!gptIsTextureReady(texture)) return MaLinkedTexture::kNotReady;
    *device = texture->descriptor.texture;  // ready: the device texture is there
    return MaLinkedTexture::kReady;
}
