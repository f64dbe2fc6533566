/*
 * Logs the movie calls by name and does nothing else; the frame rate is dropped, while the
 * resolution value becomes part of the logged line.
 */
#include "ApplicationLayer/Win32/stubs/MultimediaStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void UtilMovieLoadResolution() {
    StubCall("UtilMovieLoadResolution");
}
void mmUpdateMOVIE(float) {
    StubCall("mmUpdateMOVIE");
}

void UtilMovieSetResolution(int32_t value) {
    // Room for the longest line: 23 characters of text, up to 11 for the number, and the
    // terminator.
    char line[48];
    std::snprintf(line, sizeof(line), "UtilMovieSetResolution %d", value);
    StubCall(line);
}
void UtilMovieSaveResolution() {
    StubCall("UtilMovieSaveResolution");
}
