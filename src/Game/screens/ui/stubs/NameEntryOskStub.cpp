/*
 * Opens a plain named window and answers for it from one shared value, so a result set once
 * applies to whichever window is asked about next.
 */
#include "Game/screens/ui/stubs/NameEntryOskStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {
int32_t gResult = 2;
}

WindowRecord* nameEntryOskOpenWindow(int32_t) {
    StubCall("nameEntryOskOpenWindow");
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "UiNameEntryOsk";
    return wndCreate(&descriptor);
}

int32_t nameEntryOskResult(WindowRecord* window) {
    // Without a window the answer is 1, whatever gResult holds.
    return window ? gResult : 1;
}

void StubNameEntrySetResult(int32_t result) {
    gResult = result;
}
