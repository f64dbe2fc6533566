/*
 * Plays animated effects, each as a child task of one manager task, whose pointer all functions
 * here share. Script commands create a task and begin loading its file, then move it between the
 * states that its step function walks through each frame; the task ends itself when the animation
 * has finished. A command returns false while it cannot be carried out yet. For snapshots the
 * stored part of each record is copied out; restoring creates the tasks and starts loading, after
 * which advEffectReapplyState has to be called until it returns true.
 */
#include "Game/scene/AdvEffect.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvConfig.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvManagerTask.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr const char* kManageName = "AdvEffectManage";
constexpr uint32_t kCreateRefused = 1;
constexpr int32_t kLoadPriority = 2;
constexpr size_t kPathSize = 256;
// Field of an effect-table entry that marks the effect as one the effect switch governs.
constexpr uint32_t kEffectFieldMarked = 2;

static_assert(kAdvEffectStateEntries * kAdvEffectStateSize ==
              AdvSnapRowOf(AdvSnapField::Effects).size);
// Capture and restore copy whole records with memcpy, so the size of one entry and of the full
// table must match the snapshot's layout exactly.
static_assert(kAdvEffectStateSize == AdvSnapRecordSize(AdvSnapField::Effects));

Task* gManage = nullptr;

AdvEffectManage* ManageWork() {
    return gManage ? reinterpret_cast<AdvEffectManage*>(GetTaskUserData(gManage)) : nullptr;
}

AdvEffectRecord* RecordOf(Task* task) {
    return advTaskWork<AdvEffectRecord>(task);
}

// The link to the next task is read after the visit, so a visitor must not kill the task it is
// given. Without a manager nothing is visited.
template <typename Visit>
void ForEachEffect(Visit visit) {
    const AdvEffectManage* manage = ManageWork();
    if (!manage || !manage->task) return;
    for (Task* child = manage->task->firstChild; child; child = child->next)
        if (AdvEffectRecord* record = RecordOf(child)) visit(child, *record);
}

// A record at its start state.
void Reinit(AdvEffectRecord* record) {
    std::memset(record, 0, sizeof *record);
    for (float& s : record->stored.scale)
        s = 1.0f;
    // Only the three colour components are set. The fourth, which SetInstanceColour uses as alpha,
    // stays 0 until the first frame of playing sets it.
    for (int i = 0; i < 3; ++i)
        record->stored.colour[i] = 1.0f;
    lrlInitTransformBlock(&record->instance);
    record->fade.type = kEaseLinear;
}

bool FileLoaded(const AdvEffectRecord& record) {
    return lrlIsLoadEnd(record.animation);
}

// The instance's joints destroyed (with their sounds) when it still has any.
void StopInstance(AdvEffectRecord* record) {
    if (lrlHasLiveJoints(&record->instance.owner)) {
        lrlStopInstance(&record->instance.owner, true);
        // Marked only when there were joints to destroy, and cleared again when the instance is
        // started, so the snapshot tells the two apart.
        record->stored.stopped = 1;
    }
}

void SetInstanceColour(AdvEffectRecord* record) {
    std::memcpy(record->instance.owner.colour, record->stored.colour, sizeof(float) * 3);
    record->instance.owner.alpha = record->stored.colour[3];
}

// The effect-table entry of the resource has its mark field set.
bool IsMarked(uint32_t resource) {
    AdvRequestBlock request{};
    AdvRequestBlock answer{};
    request.words[0] = static_cast<int32_t>(resource);
    if (!advHostDbFindByName(kAdvDbKindEffect, &request, &answer) || !answer.pointers[0])
        return false;
    AdvRequestBlock fieldRequest{};
    AdvRequestBlock field{};
    if (!advHostDbQuery(kAdvDbKindEffect, answer.pointers[0], kEffectFieldMarked, &fieldRequest,
                        &field))
        return false;
    return field.words[0] != 0;
}

// The effect file's archive and path from the host; false when it has none.
bool EffectPath(uint32_t resource, uint32_t* archive, char* path, size_t size) {
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->resourcePath) return false;
    AdvRequestBlock request{};
    request.words[0] = static_cast<int32_t>(resource);
    request.words[2] = kAdvPathEffect;
    if (!host->resourcePath(&request, archive, path, size)) return false;
    // The path is terminated here whatever the host wrote, which needs a size of at least 1.
    path[size - 1] = '\0';
    return true;
}

uint32_t EffectProc(TaskManager*, uint32_t message, Task* task);

// A task "%d" for the effect under the manager; null when it cannot be made.
AdvEffectRecord* CreateEffectTask(int32_t id) {
    AdvEffectManage* manage = ManageWork();
    if (!manage || !manage->task) return nullptr;
    // Large enough for any 32-bit number: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char name[16];
    std::snprintf(name, sizeof name, "%d", id);
    Task* task = CreateTask(manage->task, 0, name, static_cast<uint32_t>(id), 0, EffectProc, 0);
    // The record is null when the task could not be created, for example because EffectProc
    // refused for lack of memory.
    AdvEffectRecord* record = RecordOf(task);
    if (record) record->stored.id = id;
    return record;
}

// Loading starts when the effect has no animation yet: from the archive given, or the
// host's when it is negative.
void StartLoad(AdvEffectRecord* record, int32_t archive, uint32_t hostArchive, const char* path) {
    // An effect keeps the animation it has, so a second call neither loads twice nor loses the
    // first handle.
    if (record->animation) return;
    const int32_t from = archive < 0 ? static_cast<int32_t>(hostArchive) : archive;
    record->animation = lrlLoad(from, path, kLoadPriority, false, false);
}

// The fade runs in every state, so a fade on an effect that is stopped or not started
// yet still ends; skipping finishes it.
void StepFade(AdvEffectRecord* record) {
    if (advProcIsSkipping()) EaseCurveFinish(&record->fade);
    EaseCurveStep(&record->fade);
}

// Normally one state is handled per frame. Once the file is loaded, one step leaves the waiting
// state, the next starts the instance, and the one after sets the colour and goes straight on to
// the first transform. An unknown state ends the task.
void StepEffect(AdvEffectRecord* record, uint32_t* result) {
    StepFade(record);
    switch (record->step) {
        case kAdvEffectIdle:
            return;
        case kAdvEffectWaitFile:
            if (FileLoaded(*record)) record->step = kAdvEffectStart;
            return;
        case kAdvEffectStart:
            // An instance that still has live joints is not started again, so a start command for
            // an effect that is already playing does not create a second set.
            if (!lrlHasLiveJoints(&record->instance.owner)) {
                lrlStartFirst(record->animation, &record->instance.owner, nullptr);
                record->stored.stopped = 0;
            }
            record->step = kAdvEffectFirstFrame;
            return;
        case kAdvEffectFirstFrame:
            // Every start brings colour and alpha to 1, whatever the record held before.
            for (float& c : record->stored.colour)
                c = 1.0f;
            SetInstanceColour(record);
            record->step = kAdvEffectPlaying;
            [[fallthrough]];
        case kAdvEffectPlaying:
            lrlComputeTransform(&record->instance, nullptr, false);
            // The kill is only requested through the result; the task manager then sends the kill
            // message, where the record is cleaned up. An effect without an animation ends the
            // same way.
            if (!record->animation || lrlIsFinished(record->animation)) *result = kTaskStepKill;
            return;
        default:
            *result = kTaskStepKill;
            return;
    }
}

uint32_t EffectProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block =
                MemoryAreas::AllocInterfaceLow(sizeof(AdvEffectRecord), GetTaskName(task));
            // Refusing leaves the task without a record, and the callers treat that as an effect
            // that could not be made.
            if (!block) return kCreateRefused;
            Reinit(static_cast<AdvEffectRecord*>(block));
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(block));
            return 0;
        }
        case kTaskMsgKill:
            if (AdvEffectRecord* record = RecordOf(task)) {
                // The order matters: the joints go first while their animation is still held, then
                // the animation is released, and the record that owns both is freed last. Clearing
                // the user data afterwards keeps the task from pointing at freed memory.
                StopInstance(record);
                lrlInitTransformBlock(&record->instance);
                if (record->animation) lrlRelease(record->animation);
                record->animation = nullptr;
                MemoryAreas::FreeInterface(record);
            }
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep: {
            AdvEffectRecord* record = RecordOf(task);
            if (!record) return kTaskStepKill;
            uint32_t result = kTaskStepWalkChildren;
            StepEffect(record, &result);
            return result;
        }
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    // The effect tasks die before their manager.
    return advManagerTaskProc<AdvEffectManage>(message, task, kManageName, &gManage);
}

Task* FindTask(int32_t id) {
    return advTaskFindChild(ManageWork(), static_cast<uint32_t>(id));
}

// Sub-op 2: nothing when the effect exists; a marked effect is left out while the
// effect switch is off and announced to the host (event 25) otherwise.
void Create(int32_t id, int32_t archive, int32_t resource) {
    if (FindTask(id)) return;
    const auto number = static_cast<uint32_t>(resource);
    if (IsMarked(number)) {
        if (advConfigGetEffectSwitch() == 0) return;
        advHostSendEvent(kAdvEventClearMessageScreen, nullptr, nullptr);
    }
    uint32_t hostArchive = 0;
    char path[kPathSize] = {};
    // The path is looked up before the task is made, so an effect without a file leaves no empty
    // task behind.
    if (!EffectPath(number, &hostArchive, path, sizeof path)) return;
    AdvEffectRecord* record = CreateEffectTask(id);
    if (!record) return;
    // Also marks the snapshot entry as used, since restoring skips entries whose resource is 0.
    record->stored.resource = number;
    StartLoad(record, archive, hostArchive, path);
}

}  // namespace

Task* advEffectManageCreate(Task* parent, uint32_t id) {
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvEffectRecord* advEffectFind(int32_t id) {
    return RecordOf(FindTask(id));
}

// Parameter 0 is the operation and parameter 1 the effect's id; the meaning of the others depends
// on the operation. True means done, false that the command must be tried again later.
bool advEffectCommand(Batch_item* item) {
    const int32_t op = advDataBatchGetItemParam(item, 0);
    const int32_t id = advDataBatchGetItemParam(item, 1);
    const int32_t p2 = advDataBatchGetItemParam(item, 2);
    const int32_t p3 = advDataBatchGetItemParam(item, 3);
    const int32_t p4 = advDataBatchGetItemParam(item, 4);
    if (op == kAdvEffectOpDelete) {
        // A negative id deletes every effect; a number that names no effect is simply done.
        if (id < 0) {
            advEffectDeleteAll();
        } else if (Task* task = FindTask(id)) {
            KillTask(task);
        }
        return true;
    }
    if (op == kAdvEffectOpCreate) {
        Create(id, p2, p3);
        return true;
    }
    // The operations from stop to fade must keep consecutive numbers for this range test. Unknown
    // ones count as done, so they cannot hold up a batch.
    if (op < kAdvEffectOpStop || op > kAdvEffectOpFade) return true;
    AdvEffectRecord* record = advEffectFind(id);
    // An effect may have ended by itself since the script created it, so a missing one is no
    // reason to wait.
    if (!record) return true;
    switch (op) {
        case kAdvEffectOpStop:
        case kAdvEffectOpStopAlso:
            // Stopping waits for the file, so an effect is not reset in the middle of its loading.
            if (!FileLoaded(*record)) return false;
            StopInstance(record);
            lrlInitTransformBlock(&record->instance);
            // An idle effect keeps its task and its loaded animation, and a later start command
            // can play it again.
            record->step = kAdvEffectIdle;
            return true;
        case kAdvEffectOpStart:
            if (!FileLoaded(*record)) return false;
            // A marked effect also waits until the characters are no longer busy; the others start
            // regardless of them.
            if (IsMarked(record->stored.resource) && advDataCharaIsBusy()) return false;
            record->step = kAdvEffectWaitFile;
            return true;
        case kAdvEffectOpWait:
            return lrlIsFinished(record->animation);
        case kAdvEffectOpFlag:
            // Only indices 0..63 name a flag. The flag is set to P3 while P4 is what a
            // snapshot keeps for it.
            if (FileLoaded(*record) && record->animation && p2 >= 0 &&
                p2 < static_cast<int32_t>(kAdvEffectFlagCount)) {
                lrlSetGlobalFlag(record->animation, p2, static_cast<uint32_t>(p3));
                record->stored.flag[p2] = p4;
            }
            return true;
        case kAdvEffectOpPosition:
            record->stored.position[0] = static_cast<float>(p2);
            record->stored.position[1] = static_cast<float>(p3);
            // Depth is always 0. The position is kept twice: the stored copy goes into snapshots,
            // the instance's copy is the one that is drawn.
            record->stored.position[2] = 0.0f;
            std::memcpy(record->instance.translation, record->stored.position,
                        sizeof record->stored.position);
            return true;
        case kAdvEffectOpFade:
            // The time is given in milliseconds: 500 makes a fade from 1 to 0 over half a second.
            EaseCurveStart(&record->fade, 1.0f, 0.0f, static_cast<float>(p2) / 1000.0f);
            return true;
        default:
            return true;
    }
}

// Gathers the states of all effects first and then tests them against the mask, so a caller can
// ask about loading, fading or both at once.
bool advEffectIsBusy(uint32_t mask) {
    uint32_t busy = 0;
    ForEachEffect([&](Task*, AdvEffectRecord& record) {
        if (record.animation && !FileLoaded(record)) busy |= kAdvEffectLoading;
        if (record.fade.time < record.fade.duration) busy |= kAdvEffectFading;
    });
    return (busy & mask) != 0;
}

void advEffectDeleteAll() {
    if (AdvEffectManage* manage = ManageWork()) advTaskKillChildren(manage);
}

void advEffectFinishFades() {
    ForEachEffect([](Task*, AdvEffectRecord& record) { EaseCurveFinish(&record.fade); });
}

void advEffectCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    uint8_t* region = AdvSnapBytes(snapshot) + AdvSnapOffset(AdvSnapField::Effects);
    // Clearing the region first gives unused entries resource 0, which is how restoring recognises
    // them.
    std::memset(region, 0, kAdvEffectStateEntries * kAdvEffectStateSize);
    uint32_t entry = 0;
    ForEachEffect([&](Task*, AdvEffectRecord& record) {
        // This leaves only the visitor, not the walk: effects beyond the table's capacity are
        // passed over and not saved.
        if (entry >= kAdvEffectStateEntries) return;
        // The owner variables are the instance's own: the animation may have changed them.
        for (uint32_t i = 0; i < kAdvEffectOwnerVarCount; ++i)
            record.stored.ownerVar[i] = static_cast<int32_t>(record.instance.owner.variables[i]);
        std::memcpy(region + entry++ * kAdvEffectStateSize, &record.stored, kAdvEffectStateSize);
    });
}

// Only creates the tasks and begins loading. Positions, flags and variables wait in the stored
// part until advEffectReapplyState copies them to the instance, because the flags need a loaded
// animation. Effects that exist already are not removed here.
void advEffectRestoreState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    const uint8_t* region = AdvSnapBytes(snapshot) + AdvSnapOffset(AdvSnapField::Effects);
    for (uint32_t i = 0; i < kAdvEffectStateEntries; ++i) {
        AdvEffectStored stored;
        std::memcpy(&stored, region + i * kAdvEffectStateSize, kAdvEffectStateSize);
        if (stored.resource == 0) continue;
        AdvEffectRecord* record = CreateEffectTask(stored.id);
        if (!record) continue;
        record->stored = stored;
        uint32_t hostArchive = 0;
        char path[kPathSize] = {};
        // Archive -1 selects the host's archive.
        if (EffectPath(stored.resource, &hostArchive, path, sizeof path))
            StartLoad(record, -1, hostArchive, path);
    }
}

bool advEffectReapplyState() {
    // Nothing is applied while even one file is loading, so the call can be repeated each frame
    // until it succeeds.
    if (advEffectIsBusy(kAdvEffectLoading)) return false;
    ForEachEffect([](Task*, AdvEffectRecord& record) {
        // Sends the effect through the normal start states again, which then start the instance.
        record.step = kAdvEffectWaitFile;
        std::memcpy(record.instance.translation, record.stored.position,
                    sizeof record.stored.position);
        std::memcpy(record.instance.scale, record.stored.scale, sizeof record.stored.scale);
        SetInstanceColour(&record);
        if (record.animation && FileLoaded(record))
            for (uint32_t i = 0; i < kAdvEffectFlagCount; ++i)
                lrlSetGlobalFlag(record.animation, static_cast<int32_t>(i),
                                 static_cast<uint32_t>(record.stored.flag[i]));
        // The counterpart of the copy in advEffectCaptureState: the variables go back to the
        // instance, where the animation uses and may change them.
        for (uint32_t i = 0; i < kAdvEffectOwnerVarCount; ++i)
            LumenreelSetOwnerVar(&record.instance.owner, static_cast<int32_t>(i),
                                 static_cast<uint32_t>(record.stored.ownerVar[i]));
    });
    return true;
}
