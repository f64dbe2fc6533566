/*
 * Records the refill request and leaves any list as it is.
 */
#include "Game/stubs/AdvUiDictPopUpStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advUiDictPopUpRefill() {
    AdvStubCall("advUiDictPopUpRefill");
}
