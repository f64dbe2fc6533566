/*
 * Answers each page action from a setting looked up by function name, 0 by default, except that
 * advancing takes its default from pad 0. The key-binding table is storage handed to callers; the
 * actions here do not read it, so changing a binding alters none of them.
 */
#include "Game/stubs/AdvInputStub.h"

#include "Game/stubs/AdvPresentationStub.h"
#include "SystemLayer/highend/zel/MkPad.h"

namespace {
AdvKeyBinding gKeyBindings[kAdvKeyBindingCount];
}  // namespace

// Until the bindings land, a new press of the pad's decide button advances, so the
// running game can be played page by page.
bool advInputAdvance() {
    const MkPadState* pad = MkPadGetState(0);
    // A missing pad counts as not pressed. The value is only a default for the lookup below.
    const int32_t decide = pad && pad->IsTriggered(MkPadDecideMask) ? 1 : 0;
    return AdvStubAnswer("advInputAdvance", decide) != 0;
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
    // This is the live table, so callers edit the bindings in place.
    return gKeyBindings;
}

void advKeyBindInit() {
    AdvStubCall("advKeyBindInit");
    // Each entry becomes mode 0, value 0 and factor 0; no buttons are assigned.
    for (AdvKeyBinding& binding : gKeyBindings)
        binding = AdvKeyBinding{};
}
