// The novel engine's records for one test binary: the heaps, the task manager and the
// engine's global block with its backlog are made once, and every test starts from an
// empty batch chain, an empty backlog, no host callbacks, no process and a clear stub
// log.
#pragma once

#include <gtest/gtest.h>

#include "AdvTestProcess.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvProc.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/AdvPresentationStub.h"
#include "support/StubLog.h"

inline AdvEngine_GlobalData* AdvTestEngine() {
    static const bool made = [] {
        if (MemoryAreas::Initialize() < 0 || CreateTaskManager(&gTaskSystem) < 0) return false;
        return advDataMainCreateData(&kAdvGameInitParams.pools) && advDataBackLogCreate();
    }();
    EXPECT_TRUE(made);
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return nullptr;
    advDataBatchFreeAll();
    advDataBackLogClear();
    data->host = AdvHostCallbacks{};
    data->script.current = AdvScriptPosition{};
    data->saveIcon = 0;
    data->saveName[0] = '\0';
    data->select = AdvSelectList{};
    AdvTestSetProcess(nullptr);
    AdvStubClearAnswers();
    StubClearCalls();
    StubRecordCalls(true);
    return data;
}
