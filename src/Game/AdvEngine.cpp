#include "Game/AdvEngine.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameBinding.h"
#include "Game/AdvGameHost.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AdvStartup.h"
#include "Game/AppServices.h"
#include "Game/command/AdvCommand.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvIcon.h"
#include "Game/scene/AdvInput.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvMovie.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvTalkGame.h"
#include "Game/screens/data/GameDatabase.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "platform/base/DebugPrint.h"

namespace {

// The creation message's answer that kills the new task at once.
constexpr uint32_t kCreateRefused = 1;

// The process's creation word of every story part's process.
constexpr uint32_t kProcCreationWord = 1;

// The backlog action: the stick pushed past a tenth of its travel.
constexpr AdvKeyBinding kBacklogBinding{1, 1, 0.1f};

Task* gEngine = nullptr;

// The save images as the save layer reads, accepts and sizes them.
const SlSaveImages kSaveImages = {
    advSaveGetGameData,    advSaveGetSystemData, advSaveAcceptGameData,   advSaveAcceptSystemData,
    advConfigGetBgmVolume, advConfigGetSeVolume, advConfigGetMovieVolume,
};

// What the debug line says once the start-up scripts have run.
struct StartupReport {
    bool pending;
    uint32_t ids[kAdvStartupLastId];  // the ids of the loaders made, in their order
    uint32_t count;
    uint32_t entriesBefore;  // database entries before they ran
};
StartupReport gReport{};

AdvEngineWork* EngineWork() {
    return gEngine ? reinterpret_cast<AdvEngineWork*>(GetTaskUserData(gEngine)) : nullptr;
}

// Every definition the database holds.
uint32_t DatabaseEntries() {
    const AdvDbCounts* counts = advDbGetCounts();
    if (!counts) return 0;
    return counts->flagDefs + counts->values + counts->charas + counts->poses + counts->faces +
           counts->pictures;
}

// "1 2 ..." of the reported ids whose loader failed (or ran, when failed is false).
void ListIds(char* out, size_t size, bool failed) {
    const uint32_t mask = advStartupFailedLoaders();
    size_t used = 0;
    out[0] = '\0';
    for (uint32_t n = 0; n < gReport.count && used < size; ++n) {
        if (((mask >> n) & 1u) != static_cast<uint32_t>(failed)) continue;
        const int written =
            std::snprintf(out + used, size - used, "%s%u", used ? " " : "", gReport.ids[n]);
        if (written > 0) used += static_cast<size_t>(written);
    }
}

// The debug line once the last start-up script has ended: which ran, and which could not
// (each of those has said why on standard error).
void ReportStartupDone() {
    if (!gReport.pending || advEngineIsStartupRunning()) return;
    gReport.pending = false;
    char ran[32], failed[32];
    ListIds(ran, sizeof ran, false);
    ListIds(failed, sizeof failed, true);
    const uint32_t gained = DatabaseEntries() - gReport.entriesBefore;
    if (failed[0] == '\0')
        DebugPrint("AdvGameInit : start-up scripts %s ran; the novel database gained %u entries\n",
                   ran, gained);
    else if (ran[0] == '\0')
        DebugPrint(
            "AdvGameInit : start-up scripts %s did not run; the novel database gained %u "
            "entries\n",
            failed, gained);
    else
        DebugPrint(
            "AdvGameInit : start-up scripts %s ran and %s did not; the novel database "
            "gained %u entries\n",
            ran, failed, gained);
}

// Picture task 0 (the scene's first picture), or null without pictures.
AdvPictureRecord* FirstPicture() {
    void* manage = advPictureManageGetWork();
    return manage ? static_cast<AdvPictureRecord*>(advTaskFindChildWork(manage, 0)) : nullptr;
}

uint32_t EngineCallback(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvEngineWork), GetTaskName(task));
            if (!block) return kCreateRefused;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(new (block) AdvEngineWork{}));
            gEngine = task;
            advScreenEffectManageCreate(task, kAdvEngineScreenEffect);
            advBlackoutManageCreate(task, kAdvEngineBlackout);
            advSeManageCreate(task, kAdvEngineSe, kAdvEngineSeGroups);
            return 0;
        }
        case kTaskMsgKill: {
            void* work = reinterpret_cast<void*>(GetTaskUserData(task));
            SetTaskUserData(task, 0);
            if (work) MemoryAreas::FreeInterface(work);
            if (gEngine == task) gEngine = nullptr;
            return 0;
        }
        case kTaskMsgStep:
            advEngineFrameUpdate();
            ReportStartupDone();
            return kTaskStepWalkChildren;
        default:
            return 0;
    }
}

// The start-up scripts: each id of the first six that the game's script table knows,
// from the story archive at the entry's path and label.
void StartStartupScripts() {
    gReport = StartupReport{};
    gReport.entriesBefore = DatabaseEntries();
    for (uint32_t id = kAdvStartupFirstId; id <= kAdvStartupLastId; ++id) {
        const void* entry = dbEntryScriptFind(id, nullptr);
        if (!entry) continue;
        if (advStartupCreate(kAdvStartupArchive, dbGetString4(entry), dbGetString8(entry)))
            gReport.ids[gReport.count++] = id;
    }
    if (gReport.count == 0) {
        DebugPrint("AdvGameInit : the script table has no start-up scripts\n");
        return;
    }
    gReport.pending = true;
}

// The engine's global data and both save images exist: a process can run.
bool EngineReady() {
    return advDataMainGetData() && advSaveGetGameData(nullptr) && advSaveGetSystemData(nullptr);
}

// A story part's process with the game's callbacks, hooks and cameras; null when the
// engine is not ready or the process cannot be made.
Task* CreateStoryProcess(Task* parent, bool loadGlossary) {
    if (!EngineReady()) return nullptr;
    Task* task = advProcCreate(parent, &kProcCreationWord, loadGlossary);
    if (!task) return nullptr;
    advResourceLoadParts();
    advProcSetEventCallback(advGameProcEvent);
    advIconTaskCreate();
    advTalkInstallCallbacks();
    advNovelHookDraw();
    advUiFactoryInstall();
    const AdvCameraManageWork* cameras = advCameraManageGetWork();
    if (cameras && cameras->task) {
        for (uint32_t kind : {kAdvCameraMain, kAdvCameraBg, kAdvCameraCharaAll})
            advCameraCreate(cameras->task, kind);
        const AdvCharaRoot* root = advDataCharaGetRoot();
        for (uint32_t i = 0; root && i < root->charaCount; ++i)
            advCameraCreate(cameras->task, kAdvCameraCharaOne);
    }
    return task;
}

// A compiled scene is still there: its pages and position stay.
bool ScenePresent() {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    return data && data->batchCounter > 0;
}

}  // namespace

void advEngineInit(const AdvEngineInitParams& p) {
    advDataMainCreateData(&p.pools);
    advSaveCreateSystemData(p.systemExtraSize, p.systemTailSize, p.systemSwitchCount,
                            p.systemParamCount, p.readEntryCount);
    advSaveCreateGameData(p.gameExtraSize, p.gameSwitchCount, p.gameParamCount, p.systemSwitchCount,
                          p.systemParamCount);
    advDataFlagWorkInit(p.systemSwitchCount, p.systemParamCount, p.gameSwitchCount,
                        p.gameParamCount);
    advKeyBindInit();
    advTouchCreateTasks();
    advDataBackLogCreate();
    if (!gEngine) CreateTask(gTaskSystem.workRoot, 0, "AdvEngine", 0, 0, EngineCallback, 0);
    if (AdvEngineWork* work = EngineWork()) *work = p.pools;
}

void AdvGameInit() {
    advEngineInit(kAdvGameInitParams);
    SlSetSaveImages(&kSaveImages);
    if (AdvEngine_GlobalData* data = advDataMainGetData())
        std::memcpy(data->tint, kAdvGameTint, sizeof data->tint);
    advDbCreate();
    RegisterGameCommands(GetScriptVm());
    advHostInstall();
    advHostResetConfig();
    advHostApplyConfig();
    advGameInstallPageHook();
    if (AdvKeyBinding* bindings = advKeyBindGetTable()) bindings[kAdvBindBacklog] = kBacklogBinding;
    advScreenEffectHookDraw();
    StartStartupScripts();
}

Task* AdvGameStart(Task* parent, uint32_t scriptId, const char* name, bool loadGlossary) {
    Task* task = CreateStoryProcess(parent, loadGlossary);
    if (!task || ScenePresent()) return task;
    AdvResetAll();
    // A resume that never played (its script did not load) leaves its snapshot; a new
    // game must not be cued to that save's page and state.
    advDataBatchFreeLoad();
    advSaveClearGameState();
    if (AdvEngine_GlobalData* data = advDataMainGetData())
        advDataScriptSetPos(&data->script.next, scriptId, name, 0, 0, 0);
    return task;
}

bool AdvGameResume(Task* parent) {
    Task* task = CreateStoryProcess(parent, false);
    if (!task) return false;
    if (ScenePresent()) return true;
    AdvResetAll();
    if (!advProcLoadFromGameData(advProcGetState())) {
        // Without the load snapshot the process would start a scene at no saved page;
        // the caller hears that the resume failed and nothing is left pending.
        KillTask(task);
        return false;
    }
    advProcSetModeBits(kAdvModeResumePending);
    return true;
}

void advEngineFrameUpdate() {
    advDataCharaUpdateLoad();
    const AdvPictureRecord* picture = FirstPicture();
    const uint32_t pictureState = picture ? picture->state : 0;
    const bool loading = advDataBatchIsPictureLoading();
    advBlackoutManageUpdate(loading);
    if (!loading) {
        const uint32_t blackout = advBlackoutGetStateBits(false);
        if (AdvCameraManageWork* cameras = advCameraManageGetWork())
            cameras->plane = picture ? picture->currentPlane : 0;
        advDataCharaUpdateMotion(blackout, pictureState);
        advScreenEffectManageUpdate();
    }
    advSoundUpdate();
    advMovieUpdate();
}

Task* advEngineGetTask() {
    return gEngine;
}

AdvBlackoutManageWork* advEngineGetBlackoutManage() {
    return gEngine ? static_cast<AdvBlackoutManageWork*>(
                         advTaskFindChildWork(&gEngine, kAdvEngineBlackout))
                   : nullptr;
}

AdvScreenEffectManageWork* advEngineGetScreenEffectManage() {
    return gEngine ? static_cast<AdvScreenEffectManageWork*>(
                         advTaskFindChildWork(&gEngine, kAdvEngineScreenEffect))
                   : nullptr;
}

uint8_t advEngineGetCharaFaceFlag() {
    const AdvEngineWork* work = EngineWork();
    return work ? work->facePassOption : 0;
}

bool advEngineIsStartupRunning() {
    return advStartupGetManager() != nullptr;
}
