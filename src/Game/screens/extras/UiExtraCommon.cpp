/*
 * Carries the texture, easing, leaving and drawing steps that several screens repeat.
 * uiExtraLoadInto fills an empty slot through uiExtraLoadTexture, and a texture counts as loading
 * until it is ready or failed, so a wait ends in both cases. The caller keeps the slots, curves
 * and state values; the two test hooks are the only state held here.
 */
#include "Game/screens/extras/UiExtraCommon.h"

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/MkPad.h"
#include "Game/screens/ui/TouchItemList.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// While this is set, release and clamp leave the pool alone too, so it must not change while a
// slot holds a texture from the other source.
UiExtraLoadHook gLoadHook = nullptr;
UiExtraFailedHook gFailedHook = nullptr;

}  // namespace

GptTexture* uiExtraLoadTexture(int32_t volume, const char* path) {
    if (path == nullptr) return nullptr;
    if (gLoadHook != nullptr) return gLoadHook(volume, path);
    return gptCreateTextureLoadTid(volume, path, nullptr, 2, 0, 1);
}

void uiExtraLoadInto(GptTexture** slot, int32_t volume, const char* path) {
    if (slot != nullptr && *slot == nullptr) *slot = uiExtraLoadTexture(volume, path);
}

bool uiExtraTextureFailed(const GptTexture* texture) {
    if (texture == nullptr) return false;
    return gFailedHook != nullptr ? gFailedHook(texture) : gptIsTextureFailed(texture);
}

bool uiExtraTextureLoading(const GptTexture* texture) {
    return texture != nullptr && !gptIsTextureReady(texture) && !uiExtraTextureFailed(texture);
}

void uiExtraReleaseTexture(GptTexture** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    if (gLoadHook == nullptr) gptReleaseTexture(*slot);
    *slot = nullptr;
}

void uiExtraClampTexture(GptTexture* texture) {
    if (gLoadHook == nullptr && gptIsTextureReady(texture))
        PrimSetTextureWrap(&texture->descriptor, 1, 1);
}

float uiExtraStepCurve(EaseCurve* curve) {
    const float rate = gfxGetFrameRate();
    // At 60 frames a second the step is 1/60, so a curve of 0.25 seconds takes about 15 frames.
    return EaseCurveStepBy(curve, rate > 0.0f ? 1.0f / rate : 0.0f);
}

bool uiExtraCurveDone(const EaseCurve* curve) {
    return curve->time >= curve->duration;
}

// The curve is not advanced here, so the caller must step it each frame or the leave never ends.
bool uiExtraLeave(EaseCurve* fade, float time, uint32_t* state, uint32_t waiting) {
    if (*state != waiting) {
        uiCurveMoveTo(fade, 1.0f, time);
        *state = waiting;
    }
    return uiExtraCurveDone(fade);
}

Task* uiExtraChildOfKind(Task* parent, uint32_t kind) {
    if (parent == nullptr) return nullptr;
    for (uint32_t n = 0; Task* child = GetChildTask(parent, n); ++n)
        if (GetTaskKind(child) == kind) return child;
    return nullptr;
}

void uiExtraSetTextureHooksForTest(UiExtraLoadHook load, UiExtraFailedHook failed) {
    gLoadHook = load;
    gFailedHook = failed;
}

void uiExtraDrawFade(const float color[3], float value) {
    if (value > 0.0f) uiDrawFade(color[0], color[1], color[2], value);
}

bool uiExtraBackAsked(const MkPadState* pad, uint32_t* state, uint32_t leave) {
    // The flick is asked first and needs no pad; no sound is played here for it, unlike the cancel
    // press.
    if (uiTouchFlickBack()) {
        *state = leave;
        return true;
    }
    if (pad == nullptr || !pad->IsTriggered(MkPadCancelMask)) return false;
    *state = leave;
    wndPlaySe(2);
    return true;
}
