// The graphics facade and the matrix stack as the start-up tests see them: no
// device, each start-up call logged (and able to fail), the frame timing of a
// freshly initialised device. Linked into the start-up suite in place of the real
// facade and stack, whose object files the linker then never takes from the library.
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/MatrixStack.h"
#include "platform/win32/Win32Time.h"
#include "support/StubLog.h"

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
float gfxGetFrameRate() {
    return 60.0f;
}
float gfxGetFrameDelta() {
    return 1.0f;
}
bool gfxCreateMatrixStack() {
    return !StubCall("gfxCreateMatrixStack");
}
// The frame clock of a device no test has fixed: the system's millisecond timer.
uint32_t gfxReadFrameClock() {
    return timeGetTime();
}
