// Test helpers for suites whose loaders queue through the real file service: the
// engine heaps, the process locks and the thread factory, the service with a
// worker that runs only when a frame asks it to, and frames of worker passes and
// updates. Suites using these link velmora_packwriter for their archives.
#pragma once

#include <gtest/gtest.h>

#include "DeviceLayer/LkFs.h"
#include "DeviceLayer/ProcessLocks.h"
#include "DeviceLayer/ThreadFactory.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace testfso {

// The engine heaps, made once per process; false when they could not be made.
inline bool EngineHeaps() {
    static const int32_t heaps = MemoryAreas::Initialize();
    return heaps >= 0;
}

// The heaps, then the service; false (with a failure) when a step does not come up.
inline bool StartFileService() {
    const bool heaps = EngineHeaps();
    EXPECT_TRUE(heaps);
    InitializeProcessLocks();
    EXPECT_TRUE(InitThreadFactory());
    LkFsSetManualWorker(true);
    const FsoThreadParam param = {{172, 0, 155, 0}};
    const bool started = fsoInit(&param, 0);
    EXPECT_TRUE(started);
    return heaps && started;
}

inline void StopFileService() {
    fsoShutdown();
    LkFsSetManualWorker(false);
}

// One frame of loading: the worker serves every loader it has, then the update
// starts queued loads and completes finished ones.
inline void LoadFrame() {
    for (int pass = 0; pass < 100 && LkFsRunWorkerPass(); ++pass) {
    }
    fsoUpdate();
}

}  // namespace testfso
