#include "ApplicationLayer/Win32/stubs/MultimediaStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool mmInitialize(const MmHeapPair* heaps, const void*) {
    return !StubCall("mmInitialize") && heaps && (heaps->first || heaps->second);
}
void UtilMovieLoadResolution() {
    StubCall("UtilMovieLoadResolution");
}

bool mmLoadAcfFile(int32_t, const char* path) {
    char line[160];
    std::snprintf(line, sizeof(line), "mmLoadAcfFile %s", path ? path : "");
    return !StubCall(line);
}
bool mmInstFile(int32_t instance, int32_t, const char* path, int32_t) {
    char line[160];
    std::snprintf(line, sizeof(line), "mmInstFile %d %s", instance, path ? path : "");
    return !StubCall(line);
}
void mmUpdateSound(float) {
    StubCall("mmUpdateSound");
}
void mmUpdateMOVIE(float) {
    StubCall("mmUpdateMOVIE");
}
void mmDoWork() {
    StubCall("mmDoWork");
}
int32_t mmGetSystemEffectHandle(int32_t instance, int32_t cue) {
    char line[64];
    std::snprintf(line, sizeof(line), "mmGetSystemEffectHandle %d %d", instance, cue);
    StubCall(line);
    return 100 + cue;
}

void UtilMovieSetResolution(int32_t value) {
    char line[48];
    std::snprintf(line, sizeof(line), "UtilMovieSetResolution %d", value);
    StubCall(line);
}
void UtilMovieSaveResolution() {
    StubCall("UtilMovieSaveResolution");
}
