#include "Game/AdvStartup.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AdvEngine.h"
#include "Game/AdvHost.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

// The creation message's answer that kills the new task at once.
constexpr uint32_t kCreateRefused = 1;

constexpr int32_t kLoadPriority = 2;
constexpr uint32_t kLoadFlags = kSclLoadInlineUpload;
constexpr int32_t kPlayPriority = 0;

// The manager while it exists.
Task* gManager = nullptr;
// The loaders the manager's latest run has made, and those whose script did not run.
uint32_t gLoadersMade = 0;
uint32_t gLoadersFailed = 0;

// What advStartupCreate hands to the loader's creation message.
struct LoaderRequest {
    uint32_t archive;
    const char* path;
    const char* label;
};

// At most size - 1 characters of the text, terminated; empty for null.
void CopyCut(char* to, size_t size, const char* text) {
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length) std::memcpy(to, text, length);
    to[length] = '\0';
}

// Why a loader's script does not run.
enum class Failure { Absent, Refused, NoThread };

// A loader whose script does not run says so once, on standard error, and the manager's
// run keeps it.
void Failed(const AdvStartupWork* work, Failure failure) {
    const bool container = work->script && (work->script->flags & kSclFlagContainer);
    char what[kAdvStartupPathSize + kAdvStartupLabelSize + 64];
    switch (failure) {
        case Failure::Absent:
            std::snprintf(what, sizeof what, "%s of archive %u could not be loaded", work->path,
                          work->archive);
            break;
        case Failure::Refused:
            std::snprintf(what, sizeof what, "the %s %s of archive %u was refused",
                          container ? "container" : "file", work->path, work->archive);
            break;
        case Failure::NoThread:
            std::snprintf(what, sizeof what, "%s of archive %u starts no thread at \"%s\"",
                          work->path, work->archive, work->label);
            break;
    }
    std::fprintf(stderr, "start-up scripts: %s; its script does not run\n", what);
    if (work->order < 32) gLoadersFailed |= 1u << work->order;
}

// One step of a loader: false once its script has run (or could not run).
bool LoaderStep(AdvStartupWork* work) {
    switch (work->step) {
        case kAdvStartupLoad:
        case kAdvStartupLoad + 1:
            if (!work->script) {
                work->script = sclLoadScript(static_cast<int32_t>(work->archive), work->path,
                                             kLoadPriority, kLoadFlags);
                if (!work->script) Failed(work, Failure::Absent);
            }
            work->step = kAdvStartupPlay;
            return true;
        case kAdvStartupPlay:
            if (!sclCheckLoad(work->script)) return true;
            // A script that failed to load or start has nothing to play (one that could
            // not be asked for has been told already).
            if (work->script && (work->script->flags & kSclFlagFailed))
                Failed(work, Failure::Refused);
            else if (work->script && !sclCheckPlayEnd(work->script) &&
                     sclPlayScript(work->script, work->label, kPlayPriority) < 0)
                Failed(work, Failure::NoThread);
            work->step = kAdvStartupWait;
            return true;
        case kAdvStartupWait:
            if (!sclCheckThreadEnd(work->script)) return true;
            work->step = kAdvStartupDone;
            return false;
        default:
            return false;
    }
}

uint32_t LoaderCallback(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            const auto* request = reinterpret_cast<const LoaderRequest*>(GetTaskUserData(task));
            SetTaskUserData(task, 0);
            if (!request) return kCreateRefused;
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvStartupWork), GetTaskName(task));
            if (!block) return kCreateRefused;
            auto* work = new (block) AdvStartupWork{};
            work->order = gLoadersMade++;
            work->archive = request->archive;
            CopyCut(work->path, sizeof work->path, request->path);
            CopyCut(work->label, sizeof work->label, request->label);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            return 0;
        }
        case kTaskMsgKill: {
            auto* work = reinterpret_cast<AdvStartupWork*>(GetTaskUserData(task));
            SetTaskUserData(task, 0);
            if (work) {
                if (work->script) sclUnloadScript(work->script, 0);
                MemoryAreas::FreeInterface(work);
            }
            return 0;
        }
        default:
            // The manager steps its first loader itself.
            return kTaskStepSkipChildren;
    }
}

// Ends the manager: the handle goes with it.
uint32_t ManagerDone() {
    gManager = nullptr;
    return kTaskStepKill;
}

uint32_t ManagerCallback(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgKill:
            if (gManager == task) gManager = nullptr;
            return 0;
        case kTaskMsgStep: {
            Task* first = task->firstChild;
            if (!first) return ManagerDone();
            auto* work = reinterpret_cast<AdvStartupWork*>(GetTaskUserData(first));
            if (!work || !LoaderStep(work)) {
                KillTask(first);
                if (!task->firstChild) {
                    advHostSendEvent(kAdvEventInitSystemVariables, nullptr, nullptr);
                    return ManagerDone();
                }
            }
            return kTaskStepSkipChildren;
        }
        default:
            return 0;
    }
}

}  // namespace

Task* advStartupCreate(uint32_t archive, const char* path, const char* label) {
    if (!gManager) {
        Task* parent = advEngineGetTask();
        gManager = CreateTask(parent ? parent : gTaskSystem.workRoot, 0, "AdvStartupManage",
                              kAdvEngineStartup, 0, ManagerCallback, 0);
        if (!gManager) return nullptr;
        gLoadersMade = gLoadersFailed = 0;
    }
    const LoaderRequest request{archive, path, label};
    return CreateTask(gManager, 0, "AdvStartup", 0, 0, LoaderCallback,
                      reinterpret_cast<uintptr_t>(&request));
}

Task* advStartupGetManager() {
    return gManager;
}

uint32_t advStartupFailedLoaders() {
    return gLoadersFailed;
}
