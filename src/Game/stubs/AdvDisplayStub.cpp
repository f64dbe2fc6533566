#include "Game/stubs/AdvDisplayStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advDispApplyMove(AdvDisplayBlock*, const int16_t*, uint32_t) {
    AdvStubCall("advDispApplyMove");
}

void advDispBuildMatrix(const AdvDisplayBlock*, float*) {
    AdvStubCall("advDispBuildMatrix");
}

bool advDispIsMoving(const AdvDisplayBlock*) {
    return AdvStubAnswer("advDispIsMoving", 0) != 0;
}

float advDispRotationStep(AdvDisplayChannel*) {
    return static_cast<float>(AdvStubAnswer("advDispRotationStep", 0));
}

float advDispShakeStep(AdvDisplayChannel*) {
    return static_cast<float>(AdvStubAnswer("advDispShakeStep", 0));
}
