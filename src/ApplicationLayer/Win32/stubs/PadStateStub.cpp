/*
 * Keeps one pad record for port 0 and one pointer record, both handed out by address.
 * MkPadInitialize resets the pad record and makes it reachable; MkPadFinalize hides it again.
 * MkPadUpdate reads the devices but leaves the record as it is.
 */
#include "ApplicationLayer/Win32/stubs/PadStateStub.h"

#include "ApplicationLayer/Win32/Device/HumanInterface/KeyConfig.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"

uint32_t MkPadDecideMask = 0;
uint32_t MkPadCancelMask = 0;

namespace {
MkPadState gPort0;
bool gInitialized = false;
}  // namespace

void MkPadInitialize() {
    StubCall("MkPadInitialize");
    // The devices are live already: the pad start-up runs, and each update reads them.
    stmCtrlSetSamplingMode();
    MkPadDecideMask = 0x1000;
    MkPadCancelMask = 0x2000;
    // The whole record is cleared first, so the values set below must follow it.
    gPort0 = MkPadState{};
    gPort0.resetWord = 1;
    gPort0.firstDelay = 0.3f;
    gPort0.interval = 0.05f;
    gPort0.longPressTime = 1.0f;
    gInitialized = true;
}

void MkPadUpdate(float, int32_t port) {
    StubCall("MkPadUpdate");
    PadRead(port);
}

void MkPadFinalize() {
    StubCall("MkPadFinalize");
    // The record and the two masks keep their contents; only the next MkPadInitialize resets them.
    gInitialized = false;
}

MkPadState* MkPadGetState(int32_t port) {
    return gInitialized && port == 0 ? &gPort0 : nullptr;
}

namespace {
// The pointer starts at (-1, -1), left of and above the origin, with no button held.
TouchEmulation gTouch = {-1.0f, -1.0f, 0, {}, {}};
}  // namespace

TouchEmulation* GetTouchEmulation() {
    return &gTouch;
}
