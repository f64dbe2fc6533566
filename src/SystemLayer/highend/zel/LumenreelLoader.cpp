/*
 * Loads frame-animation files in the background and plays, stops and releases them through a fixed
 * pool of works. A work leaves the free list in lrlLoad and waits on the loading list while the
 * file service reads; lrlLoadEnd uploads the buffer and records the outcome in the flags, and
 * lrlLoaderUpdate moves works with an end flag to the ready list, where they can be started. Works
 * are counted: the last release queues a work, and the next update stops its group, drops its data
 * and returns it to the free list. The lists hang on one shared system, so lrlInit has to come
 * first.
 */
#include "SystemLayer/highend/zel/LumenreelLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/loader/ScriptLoader.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/SoundEmitters.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "platform/base/DebugPrint.h"

namespace {

// Slot of the load's user data that carries the work pointer from lrlLoad to lrlLoadEnd. AbortLoad
// sets it to 0 to cut that link.
enum : int32_t { kUserWork = 0 };
// The completion block's flag word when the caller asked for the option.
constexpr uint32_t kLoadOptionFlag = 2;
constexpr size_t kPathNameSize = 512;

LrlSystem* gSystem = nullptr;

// The cast holds just as long as node is the first member of LrlWork.
LrlWork* WorkOf(AdvListNode* node) {
    return reinterpret_cast<LrlWork*>(node);
}

// Asks the node's owner field instead of walking the list, so it relies on the list calls keeping
// that field up to date.
bool OnList(const LrlWork* work, const AdvList* list) {
    return work != nullptr && work->node.owner == list;
}

// A node has one set of links and can be on one list at a time, hence the removal before the
// append.
void MoveTo(LrlWork* work, AdvList* list) {
    LinkedListRemove(&work->node);
    LinkedListAppend(list, &work->node);
}

// The group as the VM and the joint system name groups (a registry id is below 2^31).
int32_t Group(const LrlWork* work) {
    return static_cast<int32_t>(work->group);
}

// Whether no live joint has the work's group (also without a VM). A work without a
// group (its id could not be had) has nothing in group 0, which others use.
bool GroupIdle(const LrlWork* work) {
    if (work->group == 0) return true;
    Stcm2Vm* vm = GetScriptVm();
    return vm != nullptr ? IsScriptGroupIdle(vm, Group(work)) : CountGroupJoints(Group(work)) == 0;
}

void KillGroup(const LrlWork* work) {
    if (Stcm2Vm* vm = GetScriptVm(); vm != nullptr && work->group != 0)
        KillScriptGroup(vm, Group(work));
}

// Everything but the list links back to 0.
void ClearWork(LrlWork* work) {
    const AdvListNode node = work->node;
    *work = LrlWork{};
    work->node = node;
}

// The load fields the stops clear: flags, states, group, file size, name, upload.
void ClearLoad(LrlWork* work) {
    // The reference count, the request and the start options stay as they are; lrlRecycle resets
    // those itself.
    work->flags = 0;
    work->startState = kLrlNotStarted;
    work->stopStep = kLrlStopWait;
    work->group = 0;
    work->fileSize = 0;
    work->name[0] = '\0';
    work->upload = nullptr;
}

// Stops a queued or running load: the completion finds no work and the service frees
// the buffer with lrlFree.
void AbortLoad(LrlWork* work) {
    if (work->request == 0) return;
    auto* request = reinterpret_cast<FsoLoadRequest*>(work->request);
    // The user data is cleared before the abort, so a completion that still runs finds no work to
    // write to. Clearing the request afterwards makes a second call do nothing.
    fsoSetLoadUserData(request, kUserWork, 0);
    fsoLoadAbort(request, 1);
    work->request = 0;
}

// The release of a work whose count has reached 0: its load aborted, onto the release list.
void QueueRelease(LrlWork* work) {
    // Nothing is freed here. The work keeps its joints and data until lrlRecycle takes it off the
    // release list.
    AbortLoad(work);
    MoveTo(work, &gSystem->release);
}

// Runs the stop steps to the end. A group that would never go idle by itself (nothing
// inside this loop can end its threads) is killed instead of waited for.
void RunStopSteps(LrlWork* work) {
    while (!lrlStopStep(work)) {
        if (work->stopStep == kLrlStopWait && !GroupIdle(work)) {
            KillGroup(work);
            work->stopStep = kLrlStopRelease;
        }
    }
}

// The stop machine's preparation: a work started or stopped before waits again.
void RewindStop(LrlWork* work) {
    // Start leaves the step at done, so this acts on works that were started or already stopped.
    // The kill flag makes the wait step end the group's threads instead of waiting for them.
    if (work->stopStep != kLrlStopDone) return;
    work->flags |= kLrlFlagKill;
    work->startState = kLrlStopped;
    work->stopStep = kLrlStopWait;
}

// The file work among the upload's records by its name.
LR_FileWork* FindLrdRecord(Cl3Upload* upload, const char* name) {
    // Asks for the records of the type by number until one is missing. The names must match
    // exactly, case included.
    for (uint32_t n = 0;; ++n) {
        Cl3UploadRecord* record = Cl3UploadFindRecordByType(upload, kCl3TypeLumenreel, n);
        if (record == nullptr) return nullptr;
        if (std::strcmp(record->name, name) == 0) return static_cast<LR_FileWork*>(record->object);
    }
}

// The work's LRD for the global-flag accessors, with their message when there is none.
LR_FileWork* FlagBlock(LrlWork* work, int32_t n, const char* what) {
    // A null name selects the main record or the record named after the file. The index must lie
    // in 0 to kLrpGlobalFlagCount - 1.
    LR_FileWork* file = lrlGetLrdBlock(work, nullptr);
    if (file == nullptr) {
        DebugPrint("%s not found lrdBuffer\n", what);
        return nullptr;
    }
    if (n < 0 || n >= kLrpGlobalFlagCount) {
        DebugPrint("%s Unusual FlagIndex %d/%d\n", what, n, kLrpGlobalFlagCount);
        return nullptr;
    }
    return file;
}

}  // namespace

// ---- Pool ----

bool lrlInit(uint32_t count) {
    // A second call without a shutdown between is refused and leaves the running pool alone.
    if (gSystem != nullptr) return false;
    gSystem = static_cast<LrlSystem*>(std::calloc(1, sizeof(LrlSystem)));
    if (gSystem == nullptr) return false;
    // At least one work is requested, because calloc for zero elements may return null and would
    // look like a lack of memory. The zeroed system starts with empty lists.
    gSystem->works = static_cast<LrlWork*>(std::calloc(count == 0 ? 1 : count, sizeof(LrlWork)));
    if (gSystem->works == nullptr) {
        lrlShutdown();
        return false;
    }
    gSystem->count = count;
    for (uint32_t i = 0; i < count; ++i)
        LinkedListAppend(&gSystem->free, &gSystem->works[i].node);
    return true;
}

bool lrlShutdown() {
    if (gSystem == nullptr) return false;
    if (gSystem->works != nullptr) {
        // This drops one reference per work. Those held more than once stay on their lists for the
        // loop below, which ends because each recycle unlinks the head.
        lrlReleaseAll();
        // Works still referenced at the end are released all the same.
        for (AdvList* list : {&gSystem->loading, &gSystem->ready})
            while (list->head != nullptr)
                lrlRecycle(WorkOf(list->head));
    }
    std::free(gSystem->works);
    std::free(gSystem);
    gSystem = nullptr;
    return true;
}

LrlSystem* lrlGetSystem() {
    return gSystem;
}

uint32_t LumenreelLoaderProc(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgStep) lrlLoaderUpdate();
    return 0;
}

void lrlLoaderUpdate() {
    if (gSystem == nullptr) return;
    for (AdvListNode* node = gSystem->loading.head; node != nullptr;) {
        // The next node is read first, since moving the work rewrites its links.
        AdvListNode* next = node->next;
        LrlWork* work = WorkOf(node);
        if ((work->flags & (kLrlFlagFailed | kLrlFlagLoadedEnd)) != 0)
            MoveTo(work, &gSystem->ready);
        node = next;
    }
    while (gSystem->release.head != nullptr)
        lrlRecycle(WorkOf(gSystem->release.head));
}

// Handed to the file service together with lrlFree; the two must stay a pair.
void* lrlMalloc(uint32_t size) {
    return std::malloc(size);
}

void lrlFree(void* buffer) {
    std::free(buffer);
}

// ---- Loading and references ----

LrlWork* lrlLoad(int32_t archiveId, const char* path, int32_t priority, bool autoRelease,
                 bool option) {
    if (gSystem == nullptr || path == nullptr) return nullptr;
    // An empty file and one above the 32-bit range are refused, as lrlMalloc takes a 32-bit size.
    // An exhausted pool ends here too, before any work is taken.
    const uint64_t size = fsoGetFileSize(archiveId, path, 0);
    if (size == 0 || size > UINT32_MAX || gSystem->free.head == nullptr) return nullptr;
    LrlWork* work = WorkOf(gSystem->free.head);
    LinkedListRemove(&work->node);
    ClearWork(work);
    work->refCount = 1;
    // The registry id doubles as the group for the work's joints, sounds and uploaded objects, so
    // a stop or release can reach them all by one number.
    work->group = ObjectIdFor(work, kObjectLumenreelLoad);
    if (autoRelease) work->flags |= kLrlFlagAutoRelease;
    char base[kPathNameSize];
    sclCopyBaseName(path, base, sizeof base);
    // This name is what lrlGetLrdBlock later extends with ".LRD" to find the default record.
    sclCopyWithoutExt(base, work->name, sizeof work->name);
    work->fileSize = size;
    FsoCallbackBlock block = {};
    block.user[kUserWork] = reinterpret_cast<uintptr_t>(work);
    block.completion = lrlLoadEnd;
    block.flags = option ? kLoadOptionFlag : 0;
    // Without an id the load is not even queued, because the || stops at the first test.
    if (work->group == kObjectNoId ||
        !fsoLoadFileHandleSafeAlloc(&work->request, archiveId, path, lrlMalloc, lrlFree, &block,
                                    priority)) {
        DebugPrint("lrlLoad() fsoLoadFileHandleSafe Failed!! : arcID=%d filename=%s filesize=%d\n",
                   archiveId, path, static_cast<int32_t>(size));
        // The failed work goes on the loading list first, because the release path unlinks it from
        // there. The next update then brings it back to the free list.
        LinkedListAppend(&gSystem->loading, &work->node);
        lrlRelease(work);
        return nullptr;
    }
    LinkedListAppend(&gSystem->loading, &work->node);
    return work;
}

// Runs when the service has read the file. It returns 1 on each path and does not move the work
// between lists; that is left to lrlLoaderUpdate.
uint32_t lrlLoadEnd(void* buffer, FsoLoadRequest* request) {
    if (buffer == nullptr || gSystem == nullptr) return 1;
    auto* work = reinterpret_cast<LrlWork*>(fsoGetLoadUserData(request, kUserWork));
    // Turns away a load whose link was cut by AbortLoad, a work that has left the loading list and
    // a second completion for the same load.
    if (!OnList(work, &gSystem->loading) || (work->flags & kLrlFlagLoaded) != 0) return 1;
    // Only what the service read counts, whatever the size was when the load was queued.
    const size_t size = static_cast<size_t>(fsoGetLoadSize(request));
    if (sclUploadCl3(buffer, size, work->group, nullptr, &work->upload) == kSclUploadFailed) {
        work->upload = nullptr;
        work->flags |= kLrlFlagFailed;
    } else {
        work->flags |= kLrlFlagLoaded;
    }
    return 1;
}

// Hands out the same work with one more reference; nothing is duplicated. Each successful copy
// needs its own lrlRelease.
LrlWork* lrlCopy(LrlWork* work) {
    if (work == nullptr || (work->flags & kLrlFlagFailed) != 0) {
        DebugPrint("lrl Copy invalid res NG\n");
        return nullptr;
    }
    if (work->refCount < 1) {
        DebugPrint("lrl Copy invalid res nCopy is 0\n");
        return nullptr;
    }
    ++work->refCount;
    return work;
}

bool lrlRelease(LrlWork* work, int32_t) {
    if (work == nullptr) return false;
    if (gSystem == nullptr) return true;
    // A stray release must not put a work back that may serve another load by now.
    if (work->refCount <= 0) {
        DebugPrint("lrlRelease: the work is released already (count %d)\n", work->refCount);
        return true;
    }
    if (--work->refCount > 0) return true;
    // The work is only queued, so its joints live on until the next lrlLoaderUpdate recycles it.
    QueueRelease(work);
    return true;
}

// Takes one reference from each loading or ready work and recycles at once those that reach 0,
// without waiting for an update. Works with further references stay on their list.
void lrlReleaseAll() {
    if (gSystem == nullptr) return;
    for (AdvList* list : {&gSystem->loading, &gSystem->ready}) {
        for (AdvListNode* node = list->head; node != nullptr;) {
            AdvListNode* next = node->next;
            LrlWork* work = WorkOf(node);
            if (--work->refCount < 1) QueueRelease(work);
            node = next;
        }
    }
    while (gSystem->release.head != nullptr)
        lrlRecycle(WorkOf(gSystem->release.head));
}

// Also true for a null or failed work, so a waiting loop always ends in those cases. True
// therefore does not mean that the work can be started.
bool lrlIsLoadEnd(const LrlWork* work) {
    if (work == nullptr || (work->flags & kLrlFlagFailed) != 0) return true;
    return gSystem != nullptr && OnList(work, &gSystem->ready);
}

// ---- Starting and stopping ----

int32_t lrlStart(LrlWork* work, const char* lrdName, JointOwner* owner, const float* position) {
    if (work == nullptr) return -1;
    if ((work->flags & kLrlFlagFailed) != 0 || gSystem == nullptr ||
        !OnList(work, &gSystem->ready)) {
        DebugPrint("lrlStart not USEOK\n");
        return -1;
    }
    LR_FileWork* file = lrlGetLrdBlock(work, lrdName);
    if (file == nullptr) {
        DebugPrint("lrlStart Not Found LRDMemory \n");
        return -1;
    }
    if (LumenreelStartByName(0, file, Group(work), nullptr, owner, position, -1) == -1) {
        DebugPrint("lrlStart Start Error\n");
        return -1;
    }
    // Applied after the start, because the flags go to the group's joints and those exist only
    // now.
    if (work->hideOnStart != 0 || work->freezeOnStart != 0)
        SetGroupActiveFlags(Group(work), work->hideOnStart != 0, work->freezeOnStart != 0,
                            work->freezeOnStart != 0);
    work->startState = kLrlStarted;
    // Marks the stop machine as finished, which is the state RewindStop looks for when the work is
    // stopped later.
    work->stopStep = kLrlStopDone;
    if (gSystem->startHook != nullptr) gSystem->startHook(work);
    return 0;
}

int32_t lrlStartFirst(LrlWork* work, JointOwner* owner, const float* position) {
    return lrlStart(work, nullptr, owner, position);
}

// Ends the work's group but keeps the work on the ready list with its data, so it can be started
// again. The hide and freeze options are dropped and do not carry over to the next start.
void lrlStop(LrlWork* work, bool stopSounds) {
    if (work == nullptr || (work->flags & kLrlFlagFailed) != 0 || gSystem == nullptr ||
        !OnList(work, &gSystem->ready))
        return;
    if (stopSounds) StopGroupEmitters(Group(work), kEmitterKindMask);
    lrlStopMachine(work);
    work->hideOnStart = 0;
    work->freezeOnStart = 0;
}

// Ends what one owner plays and leaves the work and its other instances alone.
void lrlStopInstance(JointOwner* owner, bool stopSounds) {
    if (owner == nullptr) return;
    if (stopSounds) StopOwnerEmitters(owner, kEmitterKindMask);
    DestroyOwnerJoints(owner);
}

// More than a query: when a started work with the auto-release flag has gone idle, the call also
// gives back its reference. A work that is not ready or has failed counts as finished, while one
// that is ready but not started, or was stopped, answers false.
bool lrlIsFinished(LrlWork* work) {
    if (work == nullptr || gSystem == nullptr || !OnList(work, &gSystem->ready) ||
        (work->flags & kLrlFlagFailed) != 0)
        return true;
    switch (work->startState) {
        case kLrlStarted:
            if (!GroupIdle(work)) return false;
            if ((work->flags & kLrlFlagAutoRelease) != 0) lrlRelease(work);
            return true;
        case kLrlFinished:
            return true;
        default:
            return false;
    }
}

bool lrlHasLiveJoints(const JointOwner* owner) {
    // -1 marks an empty joint chain.
    return owner != nullptr && owner->firstJoint != -1;
}

// ---- The stop machine ----

bool lrlStopStep(LrlWork* work) {
    // Does one step per call and returns true once nothing is left to do. With the kill flag the
    // first call kills the group and returns false, and the second releases and returns true.
    switch (work->stopStep) {
        case kLrlStopWait:
            if ((work->flags & kLrlFlagKill) != 0) {
                KillGroup(work);
                work->stopStep = kLrlStopRelease;
            } else if (GroupIdle(work)) {
                work->stopStep = kLrlStopRelease;
            }
            return false;
        case kLrlStopRelease:
            lrlStopRelease(work);
            work->stopStep = kLrlStopDone;
            return true;
        default:
            return true;
    }
}

void lrlStopRelease(LrlWork* work) {
    // The joints go in either case. The upload and the group's registered resources go just for
    // auto-release, and ClearLoad comes last because the calls before it need the upload and the
    // group.
    if (work->group != 0) DestroyGroupJoints(Group(work));
    if ((work->flags & kLrlFlagAutoRelease) == 0) return;
    Cl3UploadRelease(work->upload);
    if (work->group != 0) gMemoryAreas.resourceRegistry.FreeById(work->group);
    ClearLoad(work);
}

void lrlStopMachine(LrlWork* work) {
    // With auto-release masked out, the release step destroys the joints and keeps the upload.
    // Restoring the saved flags also removes the kill flag that RewindStop may have added.
    const uint32_t saved = work->flags;
    work->flags &= ~kLrlFlagAutoRelease;
    RewindStop(work);
    RunStopSteps(work);
    work->flags = saved;
}

void lrlForceStop(LrlWork* work) {
    // Auto-release is forced on so that the release step frees the data as well.
    work->flags |= kLrlFlagAutoRelease;
    RewindStop(work);
    RunStopSteps(work);
    // Needed although the release step has cleared the load already: that step leaves stopStep at
    // done, and a reused work has to begin at wait.
    ClearLoad(work);
}

void lrlRecycle(LrlWork* work) {
    LinkedListRemove(&work->node);
    // Kept aside because lrlForceStop sets the group to 0, and the id must still be given back
    // below.
    const uint32_t group = work->group;
    lrlForceStop(work);
    // ClearLoad leaves the request alone, so a load still under way can be aborted here.
    AbortLoad(work);
    work->refCount = 0;
    work->hideOnStart = 0;
    work->freezeOnStart = 0;
    if (group != 0) ObjectIdRelease(work);
    LinkedListAppend(&gSystem->free, &work->node);
}

// ---- Data of a loaded work ----

LR_FileWork* lrlGetLrdBlock(LrlWork* work, const char* lrdName) {
    if (work == nullptr) return nullptr;
    // When the main record is itself a frame animation it is returned at once and lrdName is not
    // looked at. The name matters for files whose main record is of another type.
    Cl3UploadRecord* main = Cl3UploadGetMainRecord(work->upload);
    if (main == nullptr) {
        DebugPrint("lrlStart pBaseUpFile is NULL Pointer! group=%d\n", Group(work));
        return nullptr;
    }
    // Only a frame-animation record carries a file work.
    if (main->row != nullptr && main->row->type == kCl3TypeLumenreel && main->object != nullptr)
        return static_cast<LR_FileWork*>(main->object);
    // The 8 extra bytes leave room for ".LRD" and the terminator after a full-length name.
    char name[kLrlNameSize + 8];
    if (lrdName != nullptr)
        std::snprintf(name, sizeof name, "%.63s", lrdName);
    else
        std::snprintf(name, sizeof name, "%s%s", work->name, ".LRD");
    return FindLrdRecord(work->upload, name);
}

// 0 can mean the flag's value as well as a missing record or an index out of range; the last two
// also print a message.
uint32_t lrlGetGlobalFlag(LrlWork* work, int32_t n) {
    LR_FileWork* file = FlagBlock(work, n, "lrlGetGlobalFlag");
    return file != nullptr ? LrdGetGlobalFlag(file, n) : 0;
}

void lrlSetGlobalFlag(LrlWork* work, int32_t n, uint32_t value) {
    if (LR_FileWork* file = FlagBlock(work, n, "lrlSetGlobalFlag"))
        LrdSetGlobalFlag(file, n, value);
}

int32_t lrlSetOwnerVar(JointOwner* owner, int32_t n, uint32_t value) {
    return LumenreelSetOwnerVar(owner, n, value);
}

// ---- Owner blocks ----

void lrlInitTransformBlock(LrlTransformBlock* block) {
    if (block == nullptr) return;
    InitJointOwner(&block->owner);
    // Scale starts at 1 and the rest at 0, so an untouched block leaves the joints where they are.
    for (int32_t k = 0; k < 3; ++k) {
        block->translation[k] = 0.0f;
        block->rotation[k] = 0.0f;
        block->scale[k] = 1.0f;
    }
}

void lrlComputeTransform(LrlTransformBlock* block, const Matrix44* parent, bool order) {
    if (block == nullptr) return;
    const float* t = block->translation;
    const float* r = block->rotation;
    const float* s = block->scale;
    // Without a parent the values go to the owner as they stand and order has no effect.
    if (parent == nullptr) {
        SetJointOwnerTransform(&block->owner, t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]);
        return;
    }
    Matrix44 m, result;
    BuildTransformMatrixInto(&m, t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]);
    // Matrix products do not commute, so order decides which side the parent stands on. The
    // product goes into a separate matrix and leaves both factors unchanged.
    if (order)
        Matrix44Mul(&result, parent, &m);
    else
        Matrix44Mul(&result, &m, parent);
    SetJointOwnerMatrix(&block->owner, &result);
}
