/*
 * Creates textures as wrapper and native pairs and keeps the initialised ones in one process-wide
 * list. Both creators build the pair, set the layer kind and pass it to InitializeTexture, which
 * appends it only when the native half accepts the descriptions.
 */
#include "DeviceLayer/Texture.h"

#include "DeviceLayer/Format.h"

namespace {

LinkedList<CTexture>& TextureList() {
    static LinkedList<CTexture> list;
    return list;
}

CTexture* CreateTexturePair(const char* wrapperName, const char* nativeName) {
    return CreateGraphicsPairWrapperFirst<CTexture, IWin32Texture>(wrapperName, nativeName);
}

// Initialises the new pair and registers it, or destroys it.
CTexture* InitializeTexture(CTexture* texture, const char* name, TextureLayerDesc* descs, uint32_t count) {
    if (!texture) return nullptr;
    if (!texture->GetNative()->Initialize(name, descs, count)) {
        // The texture is not in the list yet, so the Unlink inside Destroy has to accept an
        // unlinked one.
        CTexture::Destroy(&texture);
        return nullptr;
    }
    TextureList().Append(texture);
    return texture;
}

}  // namespace

CTexture* CTexture::CreateColor(const char* name, TextureLayerDesc* descs, uint32_t count) {
    if (!name) return nullptr;
    char wrapperName[160];
    char nativeName[160];
    // Both prefixes are 27 characters long, so 160 bytes hold a name of up to 132 characters and
    // the terminator.
    FormatText(wrapperName, sizeof(wrapperName), "ColorTextureGlobalInstance_%s", name);
    FormatText(nativeName, sizeof(nativeName), "ColorTextureNativeInstance_%s", name);
    CTexture* texture = CreateTexturePair(wrapperName, nativeName);
    // Only the first layer's kind is set; later descriptions keep what the caller gave them.
    if (texture && descs) descs[0].kind = kTextureLayerColor;
    return InitializeTexture(texture, name, descs, count);
}

CTexture* CTexture::CreateDepth(const char* name, TextureLayerDesc* desc) {
    if (!desc) return nullptr;
    CTexture* texture = CreateTexturePair("DepthTextureGlobalInstance", "DepthTextureNativeInstance");
    if (texture) desc->kind = kTextureLayerDepth;
    return InitializeTexture(texture, name, desc, 1);
}

void CTexture::Destroy(CTexture** texture) {
    // The list link is part of the wrapper, so it must be unlinked before the pair is freed.
    if (!texture || !*texture) return;
    (*texture)->Unlink();
    DestroyGraphicsPair(texture, [](ITexture* native) { native->Release(); });
}

const LinkedList<CTexture>& CTexture::List() {
    return TextureList();
}
