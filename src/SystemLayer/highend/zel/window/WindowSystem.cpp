/*
 * Keeps the pointer to the window system's work area and reaches the hooks and the text palette
 * through it. The pointer stays null until wndAttachWork; wndInit attaches before it writes the
 * colour defaults, because wndSetPalette drops its entry while no work area is attached.
 */
#include "SystemLayer/highend/zel/window/WindowSystem.h"

#include <cmath>

namespace {

wndSystemWork* gWork = nullptr;  // taken once; the system lives until the process ends

void SetColor(float out[4], float red, float green, float blue, float alpha) {
    out[0] = red;
    out[1] = green;
    out[2] = blue;
    out[3] = alpha;
}

}  // namespace

wndSystemWork* wndWork() {
    return gWork;
}

void wndAttachWork(wndSystemWork* work) {
    gWork = work;
}

void wndSetInputHook(WndInputHook hook) {
    if (gWork != nullptr) gWork->inputHook = hook;
}

void wndSetSoundHook(WndSoundHook hook) {
    if (gWork != nullptr) gWork->soundHook = hook;
}

WndInputHook wndGetInputHook() {
    return gWork != nullptr ? gWork->inputHook : nullptr;
}

WndSoundHook wndGetSoundHook() {
    return gWork != nullptr ? gWork->soundHook : nullptr;
}

uint32_t wndCallSoundHook(uint32_t id, uint32_t argument) {
    WndSoundHook hook = wndGetSoundHook();
    return hook != nullptr ? hook(id, argument) : 0;
}

void wndPlaySe(uint32_t id) {
    wndCallSoundHook(id, 0);
}

void wndSetPalette(uint32_t n, float red, float green, float blue) {
    if (gWork == nullptr || n >= kWndPaletteCount) return;
    WindowPalette& entry = gWork->palette[n];
    SetColor(entry.top, red, green, blue, 1.0f);
    SetColor(entry.bottom, red, green, blue, 1.0f);
}

float wndTicksPerFrame(float framesPerSecond) {
    // At 30 frames per second a frame is 2 ticks. An infinite rate also counts as 60, since
    // dividing by it would give 0 ticks and stop the clocks that add this step.
    return framesPerSecond > 0.0f && std::isfinite(framesPerSecond) ? 60.0f / framesPerSecond
                                                                     : 1.0f;
}
