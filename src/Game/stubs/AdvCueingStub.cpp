/*
 * Takes the resume step from the stub answers, -1 by default.
 */
#include "Game/stubs/AdvCueingStub.h"

#include "Game/stubs/AdvPresentationStub.h"

int32_t cueing() {
    return AdvStubAnswer("cueing", -1);
}
