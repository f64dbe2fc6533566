/*
 * Creates nothing; the result is the inverse of StubCall's answer.
 */
#include "ApplicationLayer/Win32/stubs/MatrixStackStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool gfxCreateMatrixStack() {
    return !StubCall("gfxCreateMatrixStack");
}
