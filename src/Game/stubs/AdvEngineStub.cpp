/*
 * Logs one engine frame by name and does nothing else.
 */
#include "Game/stubs/AdvEngineStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advEngineFrameUpdate() {
    AdvStubCall("advEngineFrameUpdate");
}
