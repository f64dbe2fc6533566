// A loaded game save resumed: the input is offered to the game image's accept entry,
// and when taken its state area becomes the load snapshot of a small compiled scene,
// which the batch runner then resumes frame by frame (the saved page, the pictures,
// the characters, names and the rest, the replay) until the snapshot is gone.
#include <cstring>

#include "FuzzTarget.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatch.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "advsave/AdvSaveWriter.h"
#include "advscene/AdvSceneRuntime.h"

namespace {

constexpr uint32_t kScenePages = 4;
constexpr int kFrameLimit = 200;
constexpr uint32_t kStateArea = 1576;  // of this game's image
constexpr uint32_t kCharas = 2724;

// The scene engine with its database answers, a backlog, the managers the resume
// restores into and a novel process for its mode bits.
bool MakeEngine() {
    static const bool made = [] {
        if (!advscene::StartSceneEngine() || CreateTaskManager(&gTaskSystem) < 0) return false;
        advscene::InstallDatabaseHost();
        return advDataBackLogCreate() && advPictureManageCreate(nullptr, 7) &&
               advCameraManageCreate(nullptr, 15) &&
               advWindowManageCreate(nullptr, 5, kAdvWindowRecordCount) &&
               advScreenEffectManageCreate(nullptr, 20) &&
               advProcCreate(nullptr, nullptr, false) != nullptr;
    }();
    return made;
}

// Pages of a window, a message, a system operation and a flush each.
void CompileScene() {
    advDataBatchFreeAll();
    for (uint32_t page = 0; page < kScenePages; ++page) {
        Batch* batch = advDataBatchCreateData();
        if (!batch) return;
        batch->pageFlags = kBatchPageMessage;
        for (uint32_t code : {kBatchWindow, kBatchMessage, kBatchSystem, kBatchFlush})
            advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), code);
    }
    advDataBatchFirst();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!MakeEngine() || !advSaveAcceptGameData(data, size)) return 0;
    advDataCharaCreatePools(&kAdvGameInitParams.pools);
    CompileScene();
    if (!advDataBatchSetLoad(advSaveGetGameState())) return 0;
    for (int frame = 0; frame < kFrameLimit && advDataBatchGetLoad(); ++frame)
        advDataBatchRun();
    advDataBatchRun();
    advDataBatchFreeLoad();
    advDataBatchFreeAll();
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    AdvSaveBytes game = AdvSaveWriteGame();
    AdvSaveSetPosition(game, 1, "start_aoi");
    AdvSaveSetPage(game, 2);
    seeds->push_back(game);
    // A page past the scene, and one past a byte.
    AdvSaveBytes past = game;
    AdvSaveSetPage(past, 300);
    seeds->push_back(past);
    // Character states with every name unterminated, and a novel page.
    AdvSaveBytes charas = game;
    std::memset(charas.data() + kStateArea + kCharas, 'a', 248 * 8);
    charas[kStateArea + 80] = 1;
    seeds->push_back(charas);
}
