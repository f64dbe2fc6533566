#include "ApplicationLayer/Win32/stubs/NovelCoreStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"

namespace {
SclScript* gStartUpContainer = nullptr;
}  // namespace

void AdvGameInit() {
    StubCall("AdvGameInit");
    // The start-up container, loaded the way the novel engine loads its scripts;
    // the "ScriptLoader" task makes it ready.
    if (gStartUpContainer == nullptr)
        gStartUpContainer = sclLoadScript(kNovelStoryVolume, kNovelStartUpContainer, 2,
                                          kSclLoadInlineUpload);
}

SclScript* AdvStartUpContainer() {
    return gStartUpContainer;
}
