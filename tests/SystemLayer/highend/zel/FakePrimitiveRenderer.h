// What the logging primitive renderer of the suites keeps besides its log: the
// primitives drawn, vertex by vertex, while a suite asks for them.
#pragma once

#include <vector>

#include "SystemLayer/highend/zel/MkPrim.h"

struct FakePrimDraw {
    int32_t type;
    std::vector<PrimVertex> vertices;
    GptTexture* texture;
    int32_t blend;       // the last gptSetBlendMode, -1 before any
    bool scissored;      // a PrimSetScissor not yet disabled
    float scissor[4];    // its x0, y0, x1, y1
};

// Keeps every primitive drawn from now on (on) or none (off, the start); either way the
// primitives kept so far are dropped.
void FakePrimKeepDraws(bool on);
const std::vector<FakePrimDraw>& FakePrimDraws();
