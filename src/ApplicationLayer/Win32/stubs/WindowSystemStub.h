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

// The input word and the system sound effects come to the window system through
// hooks that the "Window" task installs.
using WndInputHook = uint32_t (*)();
using WndSoundHook = int32_t (*)(int32_t index);
void wndSetInputHook(WndInputHook hook);
void wndSetSoundHook(WndSoundHook hook);
WndInputHook wndGetInputHook();
WndSoundHook wndGetSoundHook();

// Per-frame steps, timed by 60 / framesPerSecond.
bool wndExecAll(float framesPerSecond);
bool wndBroadcastTick();
bool wndDrawAll(float framesPerSecond);

// Queues the font file's load (file-service priority 2); whether it was queued. The
// stand-in reads the file and drops it: fonts are installed once the text system lands.
bool LoadFontFile(int32_t slot, uint32_t width, uint32_t height, uint32_t flag, int32_t volume,
                  const char* path);
bool wndFontFree(int32_t slot);
void wndLoadTexture(int32_t slot, int32_t volume, const char* path);
bool wndSetupSystemStyles();

void KeyGuideCreate();
void KeyGuideEnable();
void KeyGuideDestroy();
