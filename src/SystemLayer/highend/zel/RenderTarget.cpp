/*
 * Builds a render target as a wrapper around a native object and takes the two apart again, with a
 * failed Initialize in Create going back through Destroy.
 */
#include "SystemLayer/highend/zel/RenderTarget.h"

#include "SystemLayer/highend/zel/GraphicsPair.h"

CRenderTarget* CRenderTarget::Create(const RenderTargetDesc* desc) {
    if (!desc) return nullptr;
    void* nativeMemory = AllocateGraphicsObject<IWin32RenderTarget>("RenderTargetNativeInstance");
    if (!nativeMemory) return nullptr;
    void* wrapperMemory = AllocateGraphicsObject<CRenderTarget>("RenderTargetGlobalInstance");
    if (!wrapperMemory) {
        // No constructor has run yet, so the raw block goes straight back to the allocator.
        gDefaultAllocHooks.free(nativeMemory);
        return nullptr;
    }
    CRenderTarget* target = ConstructGraphicsObject<CRenderTarget>(
        wrapperMemory, ConstructGraphicsObject<IWin32RenderTarget>(nativeMemory));
    if (!target->Initialize(desc)) {
        Destroy(&target);
        return nullptr;
    }
    return target;
}

void CRenderTarget::Destroy(CRenderTarget** target) {
    if (!target || !*target) return;
    // Fetched first, because the wrapper that hands it out is destroyed before it.
    IRenderTarget* native = (*target)->GetNative();
    DestroyGraphicsObject(*target);
    *target = nullptr;
    native->Release();
    DestroyGraphicsObject(native);
}
