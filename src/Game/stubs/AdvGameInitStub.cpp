/*
 * Prepares saving and the novel's start-up script in one call. AdvGameInit creates both save
 * images from kAdvGameInitParams, resets the configuration, hands the save layer a table of
 * accessors and queues the container that AdvStartUpContainer then returns.
 */
#include "Game/stubs/AdvGameInitStub.h"

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/AdvConfig.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvSave.h"
#include "Game/stubs/AdvPresentationStub.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"

namespace {

SclScript* gStartUpContainer = nullptr;

// Static storage keeps this table valid for as long as the save layer may hold its address.
const SlSaveImages kSaveImages = {
    advSaveGetGameData,    advSaveGetSystemData, advSaveAcceptGameData,   advSaveAcceptSystemData,
    advConfigGetBgmVolume, advConfigGetSeVolume, advConfigGetMovieVolume,
};

}  // namespace

void AdvGameInit() {
    StubCall("AdvGameInit");
    const AdvEngineInitParams& p = kAdvGameInitParams;
    advSaveCreateGameData(p.gameExtraSize, p.gameSwitchCount, p.gameParamCount, p.systemSwitchCount,
                          p.systemParamCount);
    advSaveCreateSystemData(p.systemExtraSize, p.systemTailSize, p.systemSwitchCount,
                            p.systemParamCount, p.readEntryCount);
    advConfigReset();  // the engine's defaults, until a loaded system image replaces them
    SlSetSaveImages(&kSaveImages);
    // A second call creates the images again but keeps a container already queued; after a null
    // result it tries the load once more.
    if (gStartUpContainer == nullptr)
        gStartUpContainer =
            sclLoadScript(kNovelStoryVolume, kNovelStartUpContainer, 2, kSclLoadInlineUpload);
}

SclScript* AdvStartUpContainer() {
    return gStartUpContainer;
}

bool advEngineIsStartupRunning() {
    return AdvStubAnswer("advEngineIsStartupRunning", 0) != 0;
}
