#include "ApplicationLayer/Win32/stubs/GraphicsStub.h"

namespace {
LetterboxCallback gLetterbox = nullptr;
LoadShaderCallback gLoadShader = nullptr;
int gEndShaderSets = 0;
}  // namespace

void gfxSetLetterboxCallback(LetterboxCallback callback) {
    gLetterbox = callback;
}
void ShaderProgramSetLoadCallback(LoadShaderCallback callback) {
    gLoadShader = callback;
}
void gfxEndShaderSet() {
    ++gEndShaderSets;
}

LetterboxCallback GraphicsStubLetterboxCallback() {
    return gLetterbox;
}
LoadShaderCallback GraphicsStubLoadShaderCallback() {
    return gLoadShader;
}
int GraphicsStubEndShaderSetCount() {
    return gEndShaderSets;
}
