/*
 * Every setter records the value as it was passed and then keeps it clamped, so the log can show
 * 1.50 where the getter answers 1. The levels are shared by the whole process and start at full
 * volume, with ducking at half.
 */
#include "SystemLayer/highend/zel/stubs/MultimediaVolumeStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

namespace {

struct Levels {
    float bgm = 1.0f;
    float se = 1.0f;
    float voice = 1.0f;
    float movie = 1.0f;
    float duck = 0.5f;
};

Levels gLevels;

float Clamp01(float value) {
    // The negated test also sends NaN to 0, which a plain "value <= 0" would let through.
    if (!(value > 0.0f)) return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

void Record(const char* name, float value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %.2f", name, static_cast<double>(value));
    StubCall(line);
}

}  // namespace

void mmSetBGMVolume(float volume) {
    Record("mmSetBGMVolume", volume);
    gLevels.bgm = Clamp01(volume);
}
void mmSetSEVolume(float volume) {
    Record("mmSetSEVolume", volume);
    gLevels.se = Clamp01(volume);
}
void mmSetVOICEVolume(float volume) {
    Record("mmSetVOICEVolume", volume);
    gLevels.voice = Clamp01(volume);
}
void mmSetMOVIEVolume(float volume) {
    Record("mmSetMOVIEVolume", volume);
    gLevels.movie = Clamp01(volume);
}
void mmSetBGMDuckDepth(float depth) {
    Record("mmSetBGMDuckDepth", depth);
    // Kept as a level, not a depth: depth 0.3 leaves 0.7, and a depth of 2 clamps to 1 and leaves
    // 0.
    gLevels.duck = 1.0f - Clamp01(depth);
}
float mmGetBGMVolume() {
    return gLevels.bgm;
}
float mmGetSEVolume() {
    return gLevels.se;
}
float mmGetVOICEVolume() {
    return gLevels.voice;
}
float mmGetMOVIEVolume() {
    return gLevels.movie;
}
float mmGetDuckLevel() {
    return gLevels.duck;
}
