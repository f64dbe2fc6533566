#include "ApplicationLayer/Win32/stubs/MultimediaStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void UtilMovieLoadResolution() {
    StubCall("UtilMovieLoadResolution");
}
void mmUpdateMOVIE(float) {
    StubCall("mmUpdateMOVIE");
}
