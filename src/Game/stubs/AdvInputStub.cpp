#include "Game/stubs/AdvInputStub.h"

#include "Game/stubs/AdvPresentationStub.h"

namespace {
AdvKeyBinding gKeyBindings[kAdvKeyBindingCount];
}  // namespace

bool advInputAdvance() {
    return AdvStubAnswer("advInputAdvance", 0) != 0;
}

bool advInputCancel() {
    return AdvStubAnswer("advInputCancel", 0) != 0;
}

bool advInputOpenBacklog() {
    return AdvStubAnswer("advInputOpenBacklog", 0) != 0;
}

bool advInputOpenMenu() {
    return AdvStubAnswer("advInputOpenMenu", 0) != 0;
}

bool advInputQuickLoad() {
    return AdvStubAnswer("advInputQuickLoad", 0) != 0;
}

bool advInputQuickSave() {
    return AdvStubAnswer("advInputQuickSave", 0) != 0;
}

bool advInputToggleAuto() {
    return AdvStubAnswer("advInputToggleAuto", 0) != 0;
}

bool advInputToggleSkip() {
    return AdvStubAnswer("advInputToggleSkip", 0) != 0;
}

bool advInputToggleSkipMode() {
    return AdvStubAnswer("advInputToggleSkipMode", 0) != 0;
}

AdvKeyBinding* advKeyBindGetTable() {
    AdvStubCall("advKeyBindGetTable");
    return gKeyBindings;
}

void advKeyBindInit() {
    AdvStubCall("advKeyBindInit");
    for (AdvKeyBinding& binding : gKeyBindings)
        binding = AdvKeyBinding{};
}
