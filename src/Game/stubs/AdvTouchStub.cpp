#include "Game/stubs/AdvTouchStub.h"

#include "Game/stubs/AdvPresentationStub.h"

void advTouchCreateTasks() {
    AdvStubCall("advTouchCreateTasks");
}
