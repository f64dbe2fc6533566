// Stand-in for the multimedia manager and the movie utility until they land. Each
// call is recorded.
#pragma once

#include <cstdint>

class CLibAmasNamed;

struct MmHeapPair {
    CLibAmasNamed* first;
    CLibAmasNamed* second;
};

bool mmInitialize(const MmHeapPair* heaps, const void* unused);
void UtilMovieLoadResolution();

bool mmLoadAcfFile(int32_t volume, const char* path);
bool mmInstFile(int32_t instance, int32_t volume, const char* path, int32_t kind);
void mmUpdateSound(float framesPerSecond);
void mmUpdateMOVIE(float framesPerSecond);
void mmDoWork();
// Plays a system sound effect of the instance; the effect's handle (the stand-in
// answers 100 + cue).
int32_t mmGetSystemEffectHandle(int32_t instance, int32_t cue);

// The movie resolution, 0 to 2 (other values are refused); recorded with its value.
void UtilMovieSetResolution(int32_t value);
void UtilMovieSaveResolution();
