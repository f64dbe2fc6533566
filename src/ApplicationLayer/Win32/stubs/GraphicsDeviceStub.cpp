#include "ApplicationLayer/Win32/stubs/GraphicsDeviceStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

bool gfxCreateGpuMemLock() {
    return !StubCall("gfxCreateGpuMemLock");
}
bool gfxCreateGraphicsDevice() {
    return !StubCall("gfxCreateGraphicsDevice");
}
bool gfxInitializeDevice(const DisplayDesc* desc) {
    return !StubCall("gfxInitializeDevice") && desc;
}
void gfxEndFrame() {
    StubCall("gfxEndFrame");
}
