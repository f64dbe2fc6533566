/*
 * Makes and frees render targets as a native half plus a forwarding wrapper, handing out only
 * those that initialised.
 */
#include "DeviceLayer/RenderTarget.h"

#include "DeviceLayer/GraphicsPair.h"

CRenderTarget* CRenderTarget::Create(const RenderTargetDesc* desc) {
    if (!desc) return nullptr;
    CRenderTarget* target = CreateGraphicsPairNativeFirst<CRenderTarget, IWin32RenderTarget>(
        "RenderTargetNativeInstance", "RenderTargetGlobalInstance");
    if (!target) return nullptr;
    if (!target->Initialize(desc)) {
        // Also runs Release on the half-initialised native before freeing it.
        Destroy(&target);
        return nullptr;
    }
    return target;
}

void CRenderTarget::Destroy(CRenderTarget** target) {
    DestroyGraphicsPair(target, [](IRenderTarget* native) { native->Release(); });
}
