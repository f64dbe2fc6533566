// Stand-in for the window system's start-up until it lands.
#pragma once

#include <cstdint>

class CLibAmasNamed;

struct WndInitParam {
    void* work;
    uint32_t workSize;
    CLibAmasNamed* firstHeap;
    CLibAmasNamed* secondHeap;
    float screenWidth;
    float screenHeight;
    uint32_t utf8;
};

uint32_t wndWorkSize(const WndInitParam* param);
bool wndInit(const WndInitParam* param);
