#include "ApplicationLayer/Win32/stubs/MultimediaStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool mmInitialize(const MmHeapPair* heaps, const void*) {
    return !StubCall("mmInitialize") && heaps && (heaps->first || heaps->second);
}
void UtilMovieLoadResolution() {
    StubCall("UtilMovieLoadResolution");
}
