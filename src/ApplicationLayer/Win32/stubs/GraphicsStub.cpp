/*
 * Keeps the installed letterbox callback without calling it and counts shader-set ends; nothing
 * here resets the count.
 */
#include "ApplicationLayer/Win32/stubs/GraphicsStub.h"

namespace {
LetterboxCallback gLetterbox = nullptr;
int gEndShaderSets = 0;
}  // namespace

void gfxSetLetterboxCallback(LetterboxCallback callback) {
    gLetterbox = callback;
}
void gfxEndShaderSet() {
    ++gEndShaderSets;
}

LetterboxCallback GraphicsStubLetterboxCallback() {
    return gLetterbox;
}
int GraphicsStubEndShaderSetCount() {
    return gEndShaderSets;
}
