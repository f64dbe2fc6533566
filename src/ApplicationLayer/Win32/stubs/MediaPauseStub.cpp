/*
 * Keeps the last pause request as 1 or 0.
 */
#include "ApplicationLayer/Win32/stubs/MediaPauseStub.h"

namespace {
int gMovie = -1;
}  // namespace

void MovieSetAppPause(bool pause) {
    gMovie = pause ? 1 : 0;
}
int MediaPauseStubMovie() {
    return gMovie;
}
