/*
 * Formats each attach into one line of text and answers 1, with nothing attached and no state
 * kept. Pointers are recorded only as a word or "null", so the lines do not depend on addresses.
 */
#include "SystemLayer/highend/zel/stubs/RenderableStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

int32_t AttachModelRenderable(int32_t joint, int32_t layer, void* model, uint32_t group,
                              uint32_t type) {
    char call[128];
    std::snprintf(call, sizeof call, "AttachModelRenderable %d %d %s %u %u", joint, layer,
                  model != nullptr ? "model" : "null", group, type);
    StubCall(call);
    return 1;
}

int32_t AttachLayoutRenderable(int32_t joint, int32_t layer, void* layout, uint32_t group,
                               float scaleX, float scaleY) {
    char call[128];
    // %g drops trailing zeros, so scales of 1 and 0.5 are recorded as "1 0.5".
    std::snprintf(call, sizeof call, "AttachLayoutRenderable %d %d %s %u %g %g", joint, layer,
                  layout != nullptr ? "layout" : "null", group, scaleX, scaleY);
    StubCall(call);
    return 1;
}

int32_t AttachRibbonRenderable(int32_t joint, int32_t layer, void* texture, uint32_t storedWord,
                               int32_t interval, int32_t segments, const float* edgeA,
                               const float* edgeB) {
    char call[160];
    // Only the first component of each edge is recorded. Both edges are read without a null test,
    // so they must point to at least one float, while the texture may be null.
    std::snprintf(call, sizeof call, "AttachRibbonRenderable %d %d %s %u %d %d %g %g", joint, layer,
                  texture != nullptr ? "texture" : "null", storedWord, interval, segments, edgeA[0],
                  edgeB[0]);
    StubCall(call);
    return 1;
}
