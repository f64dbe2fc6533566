// The services under the novel engine for the suites that start it for real: the
// engine heaps and the file service with a worker run by the frames, the task manager,
// the script VM with its joints, the script loader and its task, and a scheduler task
// in the place of "ZelCoreStart" that runs the VM's threads each frame. A frame is one
// pass of loading and one task walk. Run in a child process: all of it is process-wide.
#pragma once

#include "Game/GameStarter.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "stcm2/Stcm2Runner.h"
#include "support/FileServiceFixtures.h"

namespace advboot {

inline uint32_t Scheduler(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) stcm2::RunScriptPass(GetScriptVm());
    return 0;
}

// False when a service does not come up.
inline bool StartServices() {
    if (!testfso::StartFileService()) return false;
    if (!gTaskSystem.workRoot && CreateTaskManager(&gTaskSystem) < 0) return false;
    if (!stcm2::StartScriptRuntime() || !sclInit(kSclEntryCount, 1) || !CreateScriptLoaderTask())
        return false;
    return CreateTask(gTaskSystem.workRoot, 0, "ZelCoreStart", 0, -6, Scheduler, 0) != nullptr;
}

// The English edition's mounts of the working folder (their fonts are not loaded),
// and the sound archive; false when a required archive does not mount.
inline bool MountEnglishArchives() {
    const LanguageArchives& archives = ArchivesForLanguage(1);
    for (uint32_t i = 0; i < archives.mountCount; ++i) {
        const ArchiveMount& mount = archives.mounts[i];
        const bool mounted =
            fsoEntryArchive(mount.volume, mount.name, 0, 0, 0) ||
            (mount.fallback && fsoEntryArchive(mount.volume, mount.fallback, 0, 0, 0));
        if (!mounted && mount.required) return false;
    }
    return fsoEntryArchive(4, "data/SOUND.cpk", 0, 0, 0);
}

inline void Frame() {
    testfso::LoadFrame();
    RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
}

// Frames while loads are pending (at most limit), and at least two, so that the walks
// have passed over the roots and the tasks made so far, which a walk skips once.
inline void Settle(int limit = 20) {
    for (int i = 0; i < limit && (fsoIsAnyLoadPending() || i < 2); ++i)
        Frame();
}

}  // namespace advboot
