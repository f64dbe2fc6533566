/*
 * Keeps the one process-wide matrix stack and forwards the flat calls to it. gfxCreateMatrixStack
 * has to come first; until then the copying calls return false and gfxUpdateMatrices does nothing.
 */
#include "DeviceLayer/MatrixStack.h"

namespace {
CMatrixStack* gMatrixStack = nullptr;
}  // namespace

CMatrixStack* CMatrixStack::Create() {
    return CreateGraphicsPairWrapperFirst<CMatrixStack, IWin32MatrixStack>("MatrixStackGlobalInstance",
                                                                           "MatrixStackNativeInstance");
}

bool gfxCreateMatrixStack() {
    CMatrixStack* stack = CMatrixStack::Create();
    // A failed Create leaves the stored pointer as it was.
    if (!stack) return false;
    gMatrixStack = stack;
    return stack->Initialize();
}

CMatrixStack* gfxGetMatrixStack() {
    return gMatrixStack;
}

bool gfxGetMatrix(uint32_t index, Matrix44* out) {
    return gMatrixStack && gMatrixStack->CopyMatrix(index, out);
}

bool gfxGetTopMatrix(Matrix44* out) {
    return gMatrixStack && gMatrixStack->CopyTop(out);
}

void gfxUpdateMatrices() {
    if (gMatrixStack) gMatrixStack->UpdateDerived();
}
