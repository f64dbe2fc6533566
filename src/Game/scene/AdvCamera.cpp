#include "Game/scene/AdvCamera.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "DeviceLayer/FrameRate.h"
#include "Game/AdvConfig.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvPicture.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr const char* kManageName = "AdvCameraManage";
constexpr const char* kCameraNames[kAdvCameraKinds] = {"AdvCamera-Main", "AdvCamera-Bg",
                                                      "AdvCamera-CharaAll", "AdvCamera-CharaOne"};
// A skip speed from which every move ends at once.
constexpr uint32_t kSkipInstant = 10;
constexpr uint32_t kCreateRefused = 1;
constexpr float kFramesPerSecond = 60.0f;

static_assert(kAdvCameraStateEntries * kAdvCameraStateSize == AdvSnapRowOf(AdvSnapField::Cameras).size);
static_assert(kAdvCameraStateSize == AdvSnapRecordSize(AdvSnapField::Cameras));
static_assert(kAdvCameraStateRequest + kAdvDispMoveSize <= kAdvCameraStateValues);
static_assert(kAdvCameraStateValues + 4 * kAdvDispValueCount == kAdvCameraStateSize);

Task* gManage = nullptr;

AdvCameraData* RecordOf(Task* task) {
    return advTaskWork<AdvCameraData>(task);
}

// Each camera task under the manager with its record and its kind word, in child order.
template <typename Visit>
void ForEachCamera(const AdvCameraManageWork* manage, Visit visit) {
    if (!manage || !manage->task) return;
    for (Task* child = manage->task->firstChild; child; child = child->next)
        if (AdvCameraData* record = RecordOf(child)) visit(*record, GetTaskKind(child));
}

// A record at its start state that keeps its task's kind.
void Reinit(AdvCameraData* record, uint32_t kind) {
    advCameraDataInit(record);
    record->kind = kind;
}

// The frame's time step: 1 / the averaged frame rate, nothing without a rate.
float FrameSeconds() {
    const float rate = gfxGetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// The queue moves up one place and the new head starts; true when it had something to do.
bool TakeNext(AdvCameraSlot* slot) {
    std::memmove(&slot->request[0], &slot->request[1],
                 sizeof(AdvDispMove) * (kAdvCameraRequests - 1));
    advDispMoveBlank(&slot->request[kAdvCameraRequests - 1]);
    advDispApplyMove(&slot->display, &slot->request[0]);
    if (slot->request[0].flags == 0) return false;
    advDispRefresh(&slot->display);
    return true;
}

// The head request started on the block, the block evaluated where it stands.
void StartHead(AdvCameraSlot* slot) {
    advDispApplyMove(&slot->display, &slot->request[0]);
    advDispRefresh(&slot->display);
    advDispBuildMatrix(&slot->display, &slot->matrix);
}

// One frame of a camera: each slot records its head, advances (faster while skipping,
// at once from skip speed 10) and moves its queue on once the block has stopped. Until
// the page flush the head is applied again every frame, so timed channels wait where
// they are and only instant ones move.
void StepCamera(AdvCameraData* record) {
    for (AdvCameraSlot& slot : record->slots) {
        advDispMoveMerge(&slot.accumulated, &slot.request[0]);
        float delta = FrameSeconds();
        if (advProcIsSkipping()) {
            const uint32_t speed = advConfigGetSkipSpeed();
            if (speed < kSkipInstant)
                delta *= static_cast<float>(speed + 1);
            else
                advDispFinishAll(&slot.display);
        }
        if (record->applied) {
            advDispUpdate(&slot.display, delta);
            if (!advDispIsMoving(&slot.display)) TakeNext(&slot);
            advDispBuildMatrix(&slot.display, &slot.matrix);
        } else if (slot.request[0].flags != 0) {
            StartHead(&slot);
        }
    }
}

// Every queued request of an applied camera played to its end: at most five rounds.
void FinishCamera(AdvCameraData* record) {
    if (!record->applied) return;
    for (AdvCameraSlot& slot : record->slots) {
        for (uint32_t round = 0; round < kAdvCameraRequests; ++round) {
            advDispMoveMerge(&slot.accumulated, &slot.request[0]);
            advDispFinishAll(&slot.display);
            if (!TakeNext(&slot)) break;
        }
        advDispBuildMatrix(&slot.display, &slot.matrix);
    }
}

bool SlotBusy(const AdvCameraSlot& slot) {
    if (advDispIsMoving(&slot.display)) return true;
    for (const AdvDispMove& request : slot.request)
        if (request.flags != 0) return true;
    return false;
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvCameraManageWork>(message, task, kManageName, &gManage);
}

uint32_t CameraProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvCameraData), GetTaskName(task));
            if (!block) return kCreateRefused;
            auto* record = static_cast<AdvCameraData*>(block);
            Reinit(record, GetTaskKind(task));
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(block));
            return 0;
        }
        case kTaskMsgKill:
            if (AdvCameraData* record = RecordOf(task)) {
                advCameraDataInit(record);
                MemoryAreas::FreeInterface(record);
            }
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep:
            if (AdvCameraData* record = RecordOf(task)) StepCamera(record);
            return kTaskStepWalkChildren;
        default:
            return 0;
    }
}

// ---- The camera command ----

int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

template <typename Small>
Small ClampTo(int64_t value) {
    return static_cast<Small>(std::clamp<int64_t>(value, std::numeric_limits<Small>::min(),
                                                  std::numeric_limits<Small>::max()));
}

bool IsCurveType(int16_t type) {
    return type == kEaseLinear || type == kEaseSineOut || type == kEaseSineIn ||
           type == kEaseSineInOut || type == kEaseSineOutIn;
}

// A value group written by a command: its value and time; a group whose easing was never
// chosen (a blank request holds 0 there) eases linearly.
void SetGroup(AdvDispGroup* group, int64_t value, int64_t ms) {
    group->value = Clamp16(value);
    group->time = Clamp16(ms);
    if (!IsCurveType(group->type)) group->type = static_cast<int16_t>(kEaseLinear);
}

// An angle brought into 0..359 when negative; 64-bit, so the lowest i32 does not overflow.
int64_t NormaliseAngle(int64_t degrees) {
    if (degrees >= 0) return degrees;
    const int64_t turns = (-degrees - 1) / 360;  // floor of a non-negative quotient
    return degrees + (turns + 1) * 360;
}

// The plane of picture 0, which cameras of kinds 0 and 1 follow.
int32_t PicturePlane() {
    void* manage = advPictureManageGetWork();
    const auto* picture =
        manage ? static_cast<const AdvPictureRecord*>(advTaskFindChildWork(manage, 0)) : nullptr;
    return picture ? static_cast<int32_t>(picture->currentPlane) : 0;
}

// The camera and slot a command addresses; the camera is null when there is none.
struct Target {
    AdvCameraData* camera = nullptr;
    int32_t slot = -1;
};

Target FindTarget(int32_t kind, int32_t otherPlane, const char* name) {
    Target target;
    switch (kind) {
        case kAdvCameraMain:
        case kAdvCameraBg:
            target.camera = advCameraFind(static_cast<uint32_t>(kind));
            target.slot = PicturePlane();
            break;
        case kAdvCameraCharaAll: {
            target.camera = advCameraFind(kAdvCameraCharaAll);
            const AdvCameraManageWork* manage = advCameraManageGetWork();
            target.slot = manage ? static_cast<int32_t>(manage->plane) : 0;
            break;
        }
        case kAdvCameraCharaOne: {
            AdvCharaRecord* chara = advDataCharaFind(name);
            if (!chara) break;
            target.slot = advDataCharaGetCurSlot(chara);
            target.camera = advCameraFindByName(kAdvCameraCharaOne, name);
            break;
        }
        default:
            break;
    }
    if (target.camera && otherPlane != 0) target.slot = (target.slot - 1) & 1;
    return target;
}

// Sub-op 1 re-initialises one camera of the kind: the kind-3 camera bound to the named
// character, or, without a name, the first camera of the kind whose name is empty (the
// only camera of kinds 0..2; a free kind-3 camera), so the other characters keep the
// cameras they are bound to.
void ResetCameras(int32_t kind, const char* name) {
    if (kind < 0 || kind >= static_cast<int32_t>(kAdvCameraKinds)) return;
    const bool named = kind == static_cast<int32_t>(kAdvCameraCharaOne) && name && name[0] != '\0';
    bool done = false;
    ForEachCamera(advCameraManageGetWork(), [&](AdvCameraData& record, uint32_t taskKind) {
        if (done || taskKind != static_cast<uint32_t>(kind)) return;
        if (named ? std::strncmp(record.name, name, kAdvCameraNameSize) != 0
                  : record.name[0] != '\0')
            return;
        done = true;
        Reinit(&record, taskKind);
    });
}

int64_t Param(const Batch_item* item, uint32_t i) {
    return static_cast<int64_t>(advDataBatchGetItemParam(item, i));
}

// A flag, and the same wait flag when the parameter (if any) asks for it.
void SetFlag(AdvDispMove* request, const Batch_item* item, uint32_t bit, int32_t waitParam) {
    request->flags |= bit;
    if (waitParam >= 0 && Param(item, static_cast<uint32_t>(waitParam)) != 0)
        request->waitFlags |= bit;
}

void SetShake(AdvDispMove* request, uint32_t n, const Batch_item* item) {
    auto p = [item](uint32_t i) { return Param(item, i); };
    AdvShakeRequest& shake = request->shake[n];
    shake.kind = ClampTo<uint8_t>(p(4));
    shake.mode = ClampTo<uint8_t>(p(5));
    shake.period = Clamp16(p(6));
    shake.amplitude = static_cast<float>(p(7)) / 1000.0f;
    shake.duration = static_cast<float>(p(8)) / 1000.0f;
    SetFlag(request, item, kAdvMoveShake0 << n, 9);
}

// Position, offset and scale: the group's target P4 over P5 ms.
void SetAxis(AdvDispMove* request, AdvDispGroup* group, uint32_t bit, int32_t waitParam,
             const Batch_item* item) {
    SetGroup(group, Param(item, 4), Param(item, 5));
    SetFlag(request, item, bit, waitParam);
}

// Rotation: the angle P4 brought into 0..359, turns P5, direction P6, over P7 ms.
void SetRotation(AdvDispMove* request, const Batch_item* item) {
    SetGroup(&request->rotation, NormaliseAngle(Param(item, 4)), Param(item, 7));
    request->turns = Clamp16(Param(item, 5));
    request->direction = ClampTo<int8_t>(Param(item, 6));
    SetFlag(request, item, kAdvMoveRotation, 8);
}

// Colour: the host turns the colour id P4 into red, green and blue, set over P5 ms;
// without a colour from the host nothing changes.
void SetColour(AdvDispMove* request, const Batch_item* item) {
    AdvRequestBlock ask{};
    AdvRequestBlock answer{};
    ask.words[0] = static_cast<int32_t>(Param(item, 4));
    if (advHostSendEvent(kAdvEventColor, &ask, &answer) == 0) return;
    for (uint32_t c = 0; c < 3; ++c) request->colour[c] = ClampTo<uint16_t>(answer.words[c]);
    request->colourTime = Clamp16(Param(item, 5));
    if (!IsCurveType(request->colourType)) request->colourType = static_cast<int16_t>(kEaseLinear);
    SetFlag(request, item, kAdvMoveColour, -1);
}

// The easing types of every group, from the script's easing codes.
void SetEasingTypes(AdvDispMove* request, const Batch_item* item) {
    const auto type = [item](uint32_t i) {
        return static_cast<int16_t>(advCameraEasingType(ClampTo<int32_t>(Param(item, i))));
    };
    for (AdvDispGroup& group : request->position)
        group.type = type(4);
    for (AdvDispGroup& group : request->offset)
        group.type = type(4);
    request->colourType = type(5);
    for (AdvDispGroup& group : request->scale)
        group.type = type(6);
    request->rotation.type = type(7);
}

// Every group's time and every shake's duration from P4, which counts frames at 60 a
// second.
void SetFrames(AdvDispMove* request, const Batch_item* item) {
    const int64_t frames = Param(item, 4);
    const int16_t ms = Clamp16(frames * 1000 / 60);
    for (AdvDispGroup* group :
         {&request->position[0], &request->position[1], &request->offset[0], &request->offset[1],
          &request->rotation, &request->scale[0], &request->scale[1], &request->scale[2]})
        group->time = ms;
    request->colourTime = ms;
    for (AdvShakeRequest& shake : request->shake)
        shake.duration = static_cast<float>(frames) / kFramesPerSecond;
}

// The request's groups and shakes for one sub-op 2..15.
void WriteRequest(AdvDispMove* request, int32_t op, const Batch_item* item) {
    switch (op) {
        case kAdvCameraOpPositionX:
        case kAdvCameraOpPositionY: {
            const uint32_t axis = static_cast<uint32_t>(op - kAdvCameraOpPositionX);
            SetAxis(request, &request->position[axis], kAdvMovePositionX << axis, -1, item);
            break;
        }
        case kAdvCameraOpOffsetX:
        case kAdvCameraOpOffsetY: {
            const uint32_t axis = static_cast<uint32_t>(op - kAdvCameraOpOffsetX);
            SetAxis(request, &request->offset[axis], kAdvMoveOffsetX << axis, 6, item);
            break;
        }
        case kAdvCameraOpRotation: SetRotation(request, item); break;
        case kAdvCameraOpScaleX:
        case kAdvCameraOpScaleY: {
            const uint32_t axis = static_cast<uint32_t>(op - kAdvCameraOpScaleX);
            SetAxis(request, &request->scale[axis], kAdvMoveScaleX << axis, 6, item);
            break;
        }
        case kAdvCameraOpColour: SetColour(request, item); break;
        case kAdvCameraOpTurns:
            request->turns = Clamp16(Param(item, 4));
            SetFlag(request, item, kAdvMoveRotation, -1);
            break;
        case kAdvCameraOpShake0:
        case kAdvCameraOpShake1:
        case kAdvCameraOpShake2:
            SetShake(request, static_cast<uint32_t>(op - kAdvCameraOpShake0), item);
            break;
        case kAdvCameraOpEasing: SetEasingTypes(request, item); break;
        case kAdvCameraOpFrames: SetFrames(request, item); break;
        default: break;
    }
}

// ---- Snapshot entries ----

constexpr size_t EntryAt(uint32_t i) {
    return AdvSnapOffset(AdvSnapField::Cameras) + static_cast<size_t>(i) * kAdvCameraStateSize;
}

// The value a block starts from, which an empty entry holds.
float StartValue(uint32_t i) {
    return i >= kAdvDispScaleX && i <= kAdvDispBlue ? 1.0f : 0.0f;
}

void PutValues(AdvImage& image, size_t at, const float* values) {
    for (uint32_t i = 0; i < kAdvDispValueCount; ++i)
        image.PutU32(at + kAdvCameraStateValues + 4 * i, std::bit_cast<uint32_t>(values[i]));
}

void PutEmptyEntry(AdvImage& image, size_t at) {
    image.Clear(at, kAdvCameraStateSize);
    image.PutU8(at + kAdvCameraStateKind, 0xFF);
    float values[kAdvDispValueCount];
    for (uint32_t i = 0; i < kAdvDispValueCount; ++i)
        values[i] = StartValue(i);
    PutValues(image, at, values);
}

void PutEntry(AdvImage& image, size_t at, const AdvCameraData& record, uint32_t kind,
              const AdvCameraSlot& slot) {
    image.PutU8(at + kAdvCameraStateKind, static_cast<uint8_t>(kind));
    image.PutText(at + kAdvCameraStateName, kAdvCameraNameSize, record.name);
    // Where every queued request would leave the slot.
    AdvDispMove end = slot.accumulated;
    for (const AdvDispMove& request : slot.request)
        advDispMoveMerge(&end, &request);
    uint8_t stored[kAdvDispMoveSize];
    advDispMoveWrite(&end, stored, sizeof stored);
    image.Copy(at + kAdvCameraStateRequest, stored, sizeof stored);
    PutValues(image, at, slot.display.value);
}

// A stored value that is not a number comes back as the start value.
float GetValue(const AdvImage& image, size_t at, uint32_t i) {
    const float value = std::bit_cast<float>(image.U32(at + kAdvCameraStateValues + 4 * i));
    return std::isfinite(value) ? value : StartValue(i);
}

// The n-th camera (from 0) whose task has that kind.
AdvCameraData* NthCamera(uint32_t kind, uint32_t n) {
    AdvCameraData* found = nullptr;
    uint32_t seen = 0;
    ForEachCamera(advCameraManageGetWork(), [&](AdvCameraData& record, uint32_t taskKind) {
        if (found || taskKind != kind) return;
        if (seen++ == n) found = &record;
    });
    return found;
}

}  // namespace

Task* advCameraManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvCameraManageWork* advCameraManageGetWork() {
    return gManage ? reinterpret_cast<AdvCameraManageWork*>(GetTaskUserData(gManage)) : nullptr;
}

Task* advCameraCreate(Task* manager, uint32_t kind) {
    if (!manager || kind >= kAdvCameraKinds) return nullptr;
    return CreateTask(manager, 0, kCameraNames[kind], kind, 0, CameraProc, 0);
}

AdvCameraData* advCameraFind(uint32_t kind) {
    return NthCamera(kind, 0);
}

AdvCameraData* advCameraFindByName(uint32_t kind, const char* name) {
    if (!name) return nullptr;
    AdvCameraData* found = nullptr;
    ForEachCamera(advCameraManageGetWork(), [&](AdvCameraData& record, uint32_t taskKind) {
        if (!found && taskKind == kind && std::strncmp(record.name, name, kAdvCameraNameSize) == 0)
            found = &record;
    });
    return found;
}

void advCameraResetSlot(uint32_t kind, int32_t slot) {
    AdvCameraData* record = advCameraFind(kind);
    if (!record) return;
    if (slot < 0) {
        for (AdvCameraSlot& each : record->slots)
            advCameraSlotInit(&each);
    } else if (slot < static_cast<int32_t>(kAdvCameraSlots)) {
        advCameraSlotInit(&record->slots[slot]);
    }
}

void advCameraResetAll() {
    ForEachCamera(advCameraManageGetWork(),
                  [](AdvCameraData& record, uint32_t) { FinishCamera(&record); });
}

void advCameraCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    for (uint32_t i = 0; i < kAdvCameraStateEntries; ++i)
        PutEmptyEntry(image, EntryAt(i));
    const AdvCameraManageWork* manage = advCameraManageGetWork();
    uint32_t entry = 0;
    ForEachCamera(manage, [&](AdvCameraData& record, uint32_t kind) {
        if (entry >= kAdvCameraStateEntries) return;
        const size_t at = EntryAt(entry++);
        const uint32_t slot = kind == kAdvCameraCharaOne ? record.charaSlot : manage->plane;
        if (kind < kAdvCameraKinds && slot < kAdvCameraSlots)
            PutEntry(image, at, record, kind, record.slots[slot]);
    });
}

void advCameraRestoreState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    const AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    uint32_t found[kAdvCameraKinds] = {};
    for (uint32_t i = 0; i < kAdvCameraStateEntries; ++i) {
        const size_t at = EntryAt(i);
        const int32_t kind = static_cast<int8_t>(image.U8(at + kAdvCameraStateKind));
        // Empty entries, kind 4 and kinds no camera has are passed over.
        if (kind < 0 || kind >= static_cast<int32_t>(kAdvCameraKinds)) continue;
        AdvCameraData* record = NthCamera(static_cast<uint32_t>(kind), found[kind]);
        if (!record) continue;
        ++found[kind];
        image.GetText(at + kAdvCameraStateName, kAdvCameraNameSize, record->name,
                      sizeof record->name);
        // Kind-3 cameras come back into slot 1, the others into slot 0.
        AdvCameraSlot& slot = record->slots[kind == static_cast<int32_t>(kAdvCameraCharaOne)];
        advDispMoveRead(image.data() + at + kAdvCameraStateRequest, kAdvDispMoveSize,
                        &slot.request[0]);
        for (AdvCameraSlot& each : record->slots) {
            advDispApplyMove(&each.display, &each.request[0]);
            if (each.request[0].flags != 0) advDispRefresh(&each.display);
        }
        record->applied = 1;
        for (uint32_t v = 0; v < kAdvDispValueCount; ++v)
            slot.display.value[v] = GetValue(image, at, v);
    }
}

bool advCameraCommand(Batch_item* item) {
    const int32_t op = advDataBatchGetItemParam(item, 0);
    const int32_t kind = advDataBatchGetItemParam(item, 1);
    const int32_t index = advDataBatchGetItemParam(item, 3);
    const char* name = advDataBatchGetItemText(item, 0);
    const Target target = FindTarget(kind, advDataBatchGetItemParam(item, 2), name);
    if (target.camera) target.camera->applied = 0;
    if (op == kAdvCameraOpReset) {
        ResetCameras(kind, name);
        return true;
    }
    const bool addressed = target.camera && target.slot >= 0 &&
                           target.slot < static_cast<int32_t>(kAdvCameraSlots) && index >= 0 &&
                           index < static_cast<int32_t>(kAdvCameraRequests);
    if (addressed) WriteRequest(&target.camera->slots[target.slot].request[index], op, item);
    return true;
}

uint32_t advCameraEasingType(int32_t code) {
    switch (code) {
        case 1:
            return kEaseSineInOut;
        case 2:
            return kEaseSineIn;
        case 3:
            return kEaseSineOut;
        default:
            return kEaseLinear;
    }
}

// ---- The engine's camera helpers ----

void advCameraEvaluateAll(AdvCameraManageWork* manage) {
    ForEachCamera(manage, [](AdvCameraData& record, uint32_t) {
        if (record.applied) return;
        for (AdvCameraSlot& slot : record.slots)
            if (slot.request[0].flags != 0) StartHead(&slot);
        record.applied = 1;
    });
}

void advCameraFinishAll(AdvCameraManageWork* manage) {
    ForEachCamera(manage, [](AdvCameraData& record, uint32_t) { FinishCamera(&record); });
}

void advCameraCountMoving(AdvCameraManageWork* manage, int32_t* count, int32_t* looping) {
    int32_t moving = 0;
    ForEachCamera(manage, [&](AdvCameraData& record, uint32_t) {
        if (!record.applied) return;
        for (const AdvCameraSlot& slot : record.slots)
            if (SlotBusy(slot)) ++moving;
    });
    if (count) *count = moving;
    if (looping) *looping = 0;
}
