// What the logging primitive renderer of the suites keeps besides its log: the
// primitives drawn, vertex by vertex, while a suite asks for them.
#pragma once

#include <vector>

#include "SystemLayer/highend/zel/MkPrim.h"

struct FakePrimDraw {
    int32_t type;
    std::vector<PrimVertex> vertices;
    GptTexture* texture;
};

// Keeps every primitive drawn from now on (on) or none (off, the start); either way the
// primitives kept so far are dropped.
void FakePrimKeepDraws(bool on);
const std::vector<FakePrimDraw>& FakePrimDraws();
