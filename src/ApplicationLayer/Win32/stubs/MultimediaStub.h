// Stand-in for the multimedia manager and the movie utility until they land.
#pragma once

class CLibAmasNamed;

struct MmHeapPair {
    CLibAmasNamed* first;
    CLibAmasNamed* second;
};

bool mmInitialize(const MmHeapPair* heaps, const void* unused);
void UtilMovieLoadResolution();
