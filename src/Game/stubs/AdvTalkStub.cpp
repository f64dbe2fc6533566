/*
 * Records the request to install the talk callbacks and installs none.
 */
#include "Game/stubs/AdvTalkStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advTalkInstallCallbacks() {
    AdvStubCall("advTalkInstallCallbacks");
}
