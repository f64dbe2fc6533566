/*
 * Leaves display blocks untouched and turns the integer answers for rotation and shake into
 * floats, 0 by default.
 */
#include "Game/stubs/AdvDisplayStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advDispApplyMove(AdvDispParam*, const int16_t*, uint32_t) {
    AdvStubCall("advDispApplyMove");
}

// The matrix is not written, not even with an identity.
void advDispBuildMatrix(const AdvDispParam*, float*) {
    AdvStubCall("advDispBuildMatrix");
}

float advDispRotationStep(AdvRotationTween*) {
    return static_cast<float>(AdvStubAnswer("advDispRotationStep", 0));
}

float advDispShakeStep(AdvShakeChannel*) {
    return static_cast<float>(AdvStubAnswer("advDispShakeStep", 0));
}
