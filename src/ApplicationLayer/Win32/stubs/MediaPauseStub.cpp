#include "ApplicationLayer/Win32/stubs/MediaPauseStub.h"

namespace {
int gMovie = -1;
int gSound = -1;
}  // namespace

void MovieSetAppPause(bool pause) {
    gMovie = pause ? 1 : 0;
}
void XactSetAppPause(bool pause) {
    gSound = pause ? 1 : 0;
}
int MediaPauseStubMovie() {
    return gMovie;
}
int MediaPauseStubSound() {
    return gSound;
}
