// The novel engine with this game's save images for one test binary: heaps, task
// manager, global block, both images, the variable working set and the backlog are
// made once; every test starts from fresh, cleared images, an empty backlog and no
// host callbacks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AdvTestProcess.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvLipsync.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvTalk.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/AdvPresentationStub.h"
#include "support/FileServiceFixtures.h"
#include "support/StubLog.h"

inline bool AdvMakeSaveImages() {
    const AdvEngineInitParams& p = kAdvGameInitParams;
    return advSaveCreateSystemData(p.systemExtraSize, p.systemTailSize, p.systemSwitchCount,
                                   p.systemParamCount, p.readEntryCount) &&
           advSaveCreateGameData(p.gameExtraSize, p.gameSwitchCount, p.gameParamCount,
                                 p.systemSwitchCount, p.systemParamCount) &&
           advDataFlagWorkInit(p.systemSwitchCount, p.systemParamCount, p.gameSwitchCount,
                               p.gameParamCount);
}

inline AdvEngine_GlobalData* AdvSaveTestEngine() {
    static const bool made = [] {
        if (!testfso::EngineHeaps() || CreateTaskManager(&gTaskSystem) < 0) return false;
        return advDataMainCreateData(&kAdvGameInitParams.pools) && AdvMakeSaveImages() &&
               advDataBackLogCreate();
    }();
    EXPECT_TRUE(made);
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data || !AdvMakeSaveImages()) return nullptr;
    advDataBatchFreeAll();
    advDataBackLogClear();
    data->host = AdvHostCallbacks{};
    data->script.current = AdvScriptPosition{};
    AdvTestSetProcess(nullptr);
    AdvStubClearAnswers();
    StubClearCalls();
    StubRecordCalls(true);
    return data;
}

// The managers that AdvTestPageManagers made at the work root.
inline std::vector<Task*>& AdvTestPageManagerTasks() {
    static std::vector<Task*> made;
    return made;
}

// Ends the managers that AdvTestPageManagers made, those still at the work root, for
// a suite whose tests leave none behind.
inline void AdvTestEndPageManagers() {
    for (Task* manager : AdvTestPageManagerTasks())
        for (uint32_t n = 0; Task* child = GetChildTask(gTaskSystem.workRoot, n); ++n)
            if (child == manager) {
                KillTask(manager);
                break;
            }
    AdvTestPageManagerTasks().clear();
}

// The presentation managers that pages reach without a process (pictures, cameras, the
// message-window records, the talk windows, the lip-sync tasks, the screen effect), made
// at the work root. A novel process that a test starts makes managers of its own in
// their place, and those end with it: the root's are then made again.
inline bool AdvTestPageManagers() {
    if (advPictureManageGetWork() && advCameraManageGetWork() && advWindowGetRecord(0) &&
        advTalkManageGetWork() && advLipsyncManageGetWork() && advScreenEffectManageGetWork())
        return true;
    AdvTestEndPageManagers();
    std::vector<Task*>& made = AdvTestPageManagerTasks();
    made = {advPictureManageCreate(nullptr, 7),
            advCameraManageCreate(nullptr, 15),
            advWindowManageCreate(nullptr, 5, kAdvWindowRecordCount),
            advTalkManageCreate(nullptr, 4),
            advLipsyncManageCreate(nullptr, 6),
            advScreenEffectManageCreate(nullptr, 20)};
    return std::find(made.begin(), made.end(), nullptr) == made.end();
}
