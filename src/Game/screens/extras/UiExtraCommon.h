// What the extras screens share: their texture loads (from an archive through the
// texture pool, with a seam for tests), the rule that a texture whose load failed is
// settled (it holds no wait, it just draws nothing), their easing steps at the frame
// rate, and the lookup of a child task by kind. Main thread only.
#pragma once

#include <cstdint>

#include <cstddef>

struct EaseCurve;
struct GptTexture;
struct MkPadState;
struct Task;

constexpr int32_t kUiExtraGameArchive = 2;  // the game archive the screens' pictures live in

// Starts the load of a TID file as every extras screen asks for it (no name, priority
// 2, flags 0 and 1); null when it cannot be started.
GptTexture* uiExtraLoadTexture(int32_t volume, const char* path);
// Loads into the slot only while it is empty.
void uiExtraLoadInto(GptTexture** slot, int32_t volume, const char* path);
// True while the texture exists and is neither ready nor failed: a failed load never
// becomes ready and must not hold a screen for ever.
bool uiExtraTextureLoading(const GptTexture* texture);
// True for a texture whose load failed.
bool uiExtraTextureFailed(const GptTexture* texture);
// Releases the slot's texture and empties it.
void uiExtraReleaseTexture(GptTexture** slot);
template <size_t N>
void uiExtraReleaseTextures(GptTexture* (&slots)[N]) {
    for (GptTexture*& slot : slots)
        uiExtraReleaseTexture(&slot);
}
// Clamps a ready texture's edges in both directions (wrap mode 1). Textures that a
// test's load function handed out are left as they are.
void uiExtraClampTexture(GptTexture* texture);

// Advances the curve by one frame (1 / frame rate; nothing while the rate is 0) and
// answers its value.
float uiExtraStepCurve(EaseCurve* curve);
// True once the curve's time has reached its duration.
bool uiExtraCurveDone(const EaseCurve* curve);

// The screen's fade over everything, in its colour, while its value is above 0.
void uiExtraDrawFade(const float color[3], float value);
// The way back a screen's input starts with: a flick back, or a cancel press (with the
// cancel sound), sets the state to `leave`; true when either came.
bool uiExtraBackAsked(const MkPadState* pad, uint32_t* state, uint32_t leave);

// The leave the extras screens share, over two states of theirs: in the first the fade
// starts towards black over the time and the state becomes the second (waiting); in
// either, true once the fade is done.
bool uiExtraLeave(EaseCurve* fade, float time, uint32_t* state, uint32_t waiting);

// The column a grid's cursor moves to along its row: from start in steps of d over the
// columns, round to the other end where wrap allows, up to the first column that has()
// holds; -1 when there is none before the search comes back to the start.
template <class Has>
int32_t uiExtraGridColumn(uint32_t start, int32_t d, bool wrap, uint32_t columns, Has has) {
    const int32_t last = static_cast<int32_t>(columns) - 1;
    int32_t column = static_cast<int32_t>(start);
    for (uint32_t step = 0; step < columns; ++step) {
        column += d;
        if (column < 0 || column > last) {
            if (!wrap) return -1;
            column = column < 0 ? last : 0;
        }
        if (column == static_cast<int32_t>(start)) return -1;
        if (has(static_cast<uint32_t>(column))) return column;
    }
    return -1;
}

// The first child of the parent, in sibling order, whose kind is the kind; null when
// none.
Task* uiExtraChildOfKind(Task* parent, uint32_t kind);

// Tests: loads go to the function instead of the pool, and the failure test asks the
// predicate (null restores the pool's own).
using UiExtraLoadHook = GptTexture* (*)(int32_t volume, const char* path);
using UiExtraFailedHook = bool (*)(const GptTexture* texture);
void uiExtraSetTextureHooksForTest(UiExtraLoadHook load, UiExtraFailedHook failed);
