/*
 * Keeps a set of full-screen colour layers, each a child task of one manager, and moves them
 * through the phases off, fading in, shown and fading out. Batch commands and the curtain
 * functions find or create a layer by id and write its grid, colours and timing; a start then sets
 * the phase, and the per-frame update advances the counter in state 0 until the fade's length is
 * reached. State 1 holds a fade-out prepared while the fade-in still runs, and the edit index
 * decides which of the two the parameter commands write. Timing has to be set before a start,
 * because starting does not reset the counter. A layer whose state 0 is off is killed at its own
 * task step, so layer pointers must not be kept from one frame to the next.
 */
#include "Game/scene/AdvBlackout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Game/AdvConfig.h"
#include "Game/AdvHost.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvManagerTask.h"
#include "Game/scene/AdvPicture.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"

namespace {

constexpr const char* kManageName = "AdvBlackoutManage";
constexpr const char* kDrawHookName = "AdvBlackout-Draw";
constexpr uint32_t kCreateRefused = 1;
// Draw registration kind 4 places the hook by the layer's id.
constexpr uint32_t kDrawKindById = 4;
// From this skip speed on every fade ends in the frame it starts.
constexpr uint32_t kSkipFinishSpeed = 10;
constexpr int64_t kMaxTileSize = int64_t{1} << 20;

// Six entries of 40 bytes make 240; a change to either constant has to be matched in the
// snapshot's field table or the build stops here.
static_assert(kAdvBlackoutStateEntries * kAdvBlackoutStateSize ==
              AdvSnapRowOf(AdvSnapField::Blackouts).size);
static_assert(kAdvBlackoutStateSize == AdvSnapRecordSize(AdvSnapField::Blackouts));

// The one manager task, null while there is none. Its address goes to advManagerTaskProc, and the
// layer lookups and walks start from it.
Task* gManage = nullptr;

AdvBlackoutManageWork* ManageWork() {
    return gManage ? reinterpret_cast<AdvBlackoutManageWork*>(GetTaskUserData(gManage)) : nullptr;
}

AdvBlackoutLayerTask* LayerTaskOf(Task* task) {
    return advTaskWork<AdvBlackoutLayerTask>(task);
}

// Does nothing without a manager. The next pointer is read after the visit, so a visitor must not
// kill the task it is given; that is why a reset layer is only marked off and leaves at its own
// step.
template <typename Visit>
void ForEachLayer(Visit visit) {
    const AdvBlackoutManageWork* manage = ManageWork();
    if (!manage || !manage->task) return;
    for (Task* child = manage->task->firstChild; child; child = child->next)
        if (AdvBlackoutLayerTask* work = LayerTaskOf(child)) visit(*work);
}

// Rounds up for positive operands, so that the tiles reach the far edge: 1920 over 7 gives (1920 +
// 6) / 7 = 275, and 7 tiles of 275 cover 1925 pixels. The part must be at least 1, which the
// callers' clamps ensure.
int32_t CeilDiv(int64_t total, int64_t part) {
    return static_cast<int32_t>((total + part - 1) / part);
}

// A grid from a tile size in pixels: at least 1 (so at most one column a pixel), and
// bounded far above the screen so that the drawing's doubled sizes stay in range.
void SetTileSize(AdvBlackoutState* state, int64_t width, int64_t height) {
    state->tileWidth = static_cast<int32_t>(std::clamp<int64_t>(width, 1, kMaxTileSize));
    // A tile 128 pixels wide gives 15 columns; one 128 high gives 9 rows, the last of them partly
    // below the screen.
    state->columns = CeilDiv(kAdvBlackoutScreenWidth, state->tileWidth);
    state->tileHeight = static_cast<int32_t>(std::clamp<int64_t>(height, 1, kMaxTileSize));
    state->rows = CeilDiv(kAdvBlackoutScreenHeight, state->tileHeight);
}

// A grid from counts: columns 1..1920 and rows 1..1080, so a script cannot ask for more
// tiles than the screen has pixels.
void SetGrid(AdvBlackoutState* state, int32_t columns, int32_t rows) {
    state->columns = std::clamp(columns, 1, kAdvBlackoutScreenWidth);
    state->tileWidth = CeilDiv(kAdvBlackoutScreenWidth, state->columns);
    state->rows = std::clamp(rows, 1, kAdvBlackoutScreenHeight);
    state->tileHeight = CeilDiv(kAdvBlackoutScreenHeight, state->rows);
}

// Also rewinds the counter, which is what lets a layer run a second fade from its first frame. A
// negative stagger becomes 1, while 0 is kept and lets all tiles run together.
void SetTiming(AdvBlackoutState* state, int32_t tileTime, int32_t stagger, int32_t easing) {
    state->tileTime = tileTime;
    state->counter = 0;
    state->stagger = stagger < 0 ? 1 : stagger;
    state->easing = easing;
}

// All zero but the single full-screen tile of state 0.
void ResetLayer(AdvBlackoutLayer* layer) {
    // The id is saved around the clear because the draw hook was registered with it and snapshots
    // store it. Clearing edit sends later parameter commands back to state 0, and clearing flags
    // drops the reserved mark.
    const int32_t id = layer->id;
    std::memset(layer, 0, sizeof *layer);
    layer->id = id;
    SetTileSize(&layer->state[0], kAdvBlackoutScreenWidth, kAdvBlackoutScreenHeight);
}

// The pointer is cleared so that RegisterDrawHook can make a new hook the next time the layer is
// fetched.
void KillDrawHook(AdvBlackoutLayerTask* work) {
    if (work->drawHook) KillTask(work->drawHook);
    work->drawHook = nullptr;
}

// The halved count of a sweep from both sides or from the middle: half, one more when
// that half is odd (the wipe length's own rule).
int64_t HalfForLength(int64_t count) {
    const int64_t half = count / 2;
    return half % 2 != 0 ? half + 1 : half;
}

// The start's timing: a sweep over n tiles keeps its whole length but splits it
// between the tile time and the stagger.
void NormaliseTiming(AdvBlackoutState* state) {
    if (state->columns < 2 && state->rows < 2) return;
    // Columns decide when there are at least two, otherwise rows. With 10 columns, a tile time of
    // 20 and a stagger of 4, the total is 4 + 20 / 10 = 6, split into 3 and 3. An odd total gives
    // its extra frame to the stagger: 5 becomes a tile time of 2 and a stagger of 3.
    const int64_t n = state->columns >= 2 ? state->columns : state->rows;
    const int64_t total = int64_t{state->stagger} + state->tileTime / n;
    if (total >= 2) {
        state->tileTime = static_cast<int32_t>(total / 2);
        state->stagger = static_cast<int32_t>(total - total / 2);
    } else {
        // Totals below 2 cannot be split into two non-zero parts, so the tiles are spaced one
        // frame apart and the tile time stays as it was.
        state->stagger = 1;
    }
}

// The timing is normalised first, on the state the commands were writing, since the branches below
// may copy that state or switch edit. None of them touches the counter, apart from the whole-state
// copy, which brings state 1's own.
void Start(AdvBlackoutLayer* layer, bool fadeIn) {
    NormaliseTiming(&layer->state[layer->edit]);
    AdvBlackoutState& shown = layer->state[0];
    AdvBlackoutState& next = layer->state[1];
    if (fadeIn) {
        // State 1 becomes the end of the fade-in, held until a fade-out replaces it.
        std::copy(shown.colour2, shown.colour2 + 3, next.colour1);
        std::copy(shown.colour2, shown.colour2 + 3, next.colour2);
        next.alpha1 = next.alpha2 = shown.alpha2;
        // The shape command only ORs bits into sweep, so bits left from an earlier fade would
        // otherwise mix with those of the next fade-out.
        next.sweep = 0;
        shown.phase = kAdvBlackoutIn;
        // From here parameter commands prepare the fade-out in state 1 and leave the running
        // fade-in alone. StepLayer also reads this: edit still 1 at the end of the fade-in means
        // no fade-out has been queued.
        layer->edit = 1;
    } else if (layer->edit == 1) {
        // The fade-out prepared in state 1 starts from what the fade-in ends on; it
        // waits for the fade-in unless the layer is already shown.
        std::copy(shown.colour2, shown.colour2 + 3, next.colour1);
        next.alpha1 = shown.alpha2;
        next.phase = kAdvBlackoutOut;
        // A fully shown layer has no fade-in left to wait for, so state 1 goes live at once with
        // its own grid, timing and counter. During a fade-in, StepLayer makes the same copy when
        // that fade ends.
        if (shown.phase == kAdvBlackoutOn) shown = next;
        layer->edit = 0;
    } else {
        // With state 0 being edited there is no prepared state to promote, so the fade-out takes
        // only its starting colour and alpha from state 1 and keeps the rest of state 0.
        std::copy(next.colour2, next.colour2 + 3, shown.colour1);
        shown.alpha1 = next.alpha2;
        shown.phase = kAdvBlackoutOut;
    }
}

void StepLayer(AdvBlackoutLayer* layer, int32_t frames, bool finishAll) {
    const bool finish = finishAll || (layer->flags & kAdvBlackoutFlagFinish) != 0;
    // The finish flag is taken before the phase is looked at, so a request made on a layer that is
    // not fading is used up and cannot cut short a later fade.
    layer->flags &= static_cast<uint8_t>(~kAdvBlackoutFlagFinish);
    AdvBlackoutState& state = layer->state[0];
    if (state.phase != kAdvBlackoutIn && state.phase != kAdvBlackoutOut) return;
    // This mode ignores the grid and the tile time: the counter itself holds the frames left, and
    // it stops at 0 instead of going negative.
    if (state.sweep & kAdvBlackoutSweepCountdown) {
        if (finish)
            state.counter = 0;
        else
            state.counter = static_cast<int32_t>(std::max<int64_t>(0, int64_t{state.counter} - frames));
        if (state.counter > 0) return;
        state.phase = state.phase == kAdvBlackoutIn ? kAdvBlackoutOff : kAdvBlackoutOn;
        return;
    }
    // The last tile starts after the wipe length and then needs its own tile time: a wipe of 48
    // frames with a tile time of 3 ends once the counter reaches 51.
    const int64_t total = advBlackoutWipeLength(state) + state.tileTime;
    // Added in 64 bits and capped, so a long fade stepped by many frames cannot wrap to a negative
    // counter.
    const int64_t counter = std::min<int64_t>(int64_t{state.counter} + frames, INT32_MAX);
    state.counter = static_cast<int32_t>(finish ? std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)
                                                : counter);
    if (!finish && counter < total) return;
    if (state.phase == kAdvBlackoutOut) {
        state.phase = kAdvBlackoutOff;
    } else if (layer->edit == 1) {
        state.phase = kAdvBlackoutOn;
    } else {
        // One finish request ends one fade: a finished fade-in with a fade-out queued continues as
        // that fade-out, so the layer still counts as busy. Frames left over from the fade-in are
        // not carried into it.
        state = layer->state[1];  // the queued fade-out (or, restored, the fade-in again)
    }
}

uint32_t LayerProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block =
                MemoryAreas::AllocInterfaceLow(sizeof(AdvBlackoutLayerTask), GetTaskName(task));
            if (!block) return kCreateRefused;
            std::memset(block, 0, sizeof(AdvBlackoutLayerTask));
            auto* work = static_cast<AdvBlackoutLayerTask*>(block);
            // The id is taken from the task's kind word, and it has to be in place before
            // ResetLayer, which preserves whatever id it finds.
            work->layer.id = static_cast<int32_t>(GetTaskKind(task));
            ResetLayer(&work->layer);
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(block));
            return 0;
        }
        case kTaskMsgKill:
            if (AdvBlackoutLayerTask* work = LayerTaskOf(task)) {
                // The hook's callback was given a pointer to this block, so the hook has to go
                // before the memory is freed.
                KillDrawHook(work);
                MemoryAreas::FreeInterface(work);
            }
            SetTaskUserData(task, 0);
            return 0;
        case kTaskMsgStep: {
            // A layer that is off goes: one must be started in the frame it is set up.
            const AdvBlackoutLayerTask* work = LayerTaskOf(task);
            if (!work || work->layer.state[0].phase == kAdvBlackoutOff) return kTaskStepKill;
            return kTaskStepWalkChildren;
        }
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    return advManagerTaskProc<AdvBlackoutManageWork>(message, task, kManageName, &gManage);
}

Task* FindTask(int32_t id) {
    return advTaskFindChild(ManageWork(), static_cast<uint32_t>(id));
}

// Runs at each fetch through GetLayerTask, so a layer made while the host had no draw callback
// still steps and gets its hook at a later fetch. An existing hook is kept, which prevents drawing
// the layer twice.
void RegisterDrawHook(AdvBlackoutLayerTask* work) {
    if (work->drawHook) return;
    AdvHostCallbacks* host = advHostGetCallbacks();
    if (!host || !host->drawRegister) return;
    work->drawHook = host->drawRegister(kDrawKindById, kDrawHookName, work->layer.id,
                                        advBlackoutDrawProc, reinterpret_cast<uintptr_t>(work));
}

AdvBlackoutLayerTask* GetLayerTask(int32_t id) {
    AdvBlackoutManageWork* manage = ManageWork();
    if (!manage || !manage->task) return nullptr;
    Task* task = FindTask(id);
    if (!task) {
        // The longest id, -2147483648, takes 11 characters after the 12 of the prefix, so name and
        // terminator fit in 32.
        char name[32];
        std::snprintf(name, sizeof name, "AdvBlackout_%d", id);
        // The id serves both as the kind, by which FindTask looks the layer up, and as the task's
        // priority.
        task = CreateTask(manage->task, 0, name, static_cast<uint32_t>(id), id, LayerProc, 0);
    }
    AdvBlackoutLayerTask* work = LayerTaskOf(task);
    if (!work) return nullptr;
    work->layer.id = id;
    RegisterDrawHook(work);
    return work;
}

// Creates the curtain when it is absent, so any of the setters may come first; only the check for
// the end of the fade avoids creating it.
AdvBlackoutLayer* SystemLayer() {
    return advBlackoutGetLayer(kAdvBlackoutSystemLayerId);
}

// Snapshot entry words.
enum : uint32_t {
    kEntryPhase = 0,
    kEntryId = 4,
    kEntryColour1 = 8,
    kEntryColour2 = 20,
    kEntryAlpha1 = 32,
    kEntryAlpha2 = 36,
};

}  // namespace

// Tiles are staggered along the diagonal, column index plus row index. For 16 columns, 9 rows and
// a stagger of 2 the length is (16 - 1 + 9) * 2 = 48 frames; with a horizontal sweep from both
// sides the 16 count as 8, giving 32.
int64_t advBlackoutWipeLength(const AdvBlackoutState& state) {
    if (state.columns < 2 && state.rows < 2) return 0;
    int64_t c = state.columns;
    if (state.sweep & (kAdvBlackoutSweepSidesInX | kAdvBlackoutSweepMiddleOutX))
        c = HalfForLength(c);
    int64_t r = state.rows;
    if (state.sweep & (kAdvBlackoutSweepSidesInY | kAdvBlackoutSweepMiddleOutY))
        r = HalfForLength(r);
    return (c - 1 + r) * state.stagger;
}

Task* advBlackoutManageCreate(Task* parent, uint32_t id) {
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvBlackoutLayer* advBlackoutGetLayer(int32_t id) {
    AdvBlackoutLayerTask* work = GetLayerTask(id);
    return work ? &work->layer : nullptr;
}

AdvBlackoutLayer* advBlackoutFindLayer(int32_t id) {
    AdvBlackoutLayerTask* work = LayerTaskOf(FindTask(id));
    return work ? &work->layer : nullptr;
}

bool advBlackoutCommand(Batch_item* item) {
    const int32_t id = advDataBatchGetItemParam(item, 0);
    const int32_t op = advDataBatchGetItemParam(item, 1);
    int32_t p[6];
    for (int i = 0; i < 6; ++i) p[i] = advDataBatchGetItemParam(item, 2 + i);
    // Any operation on an unknown id creates its layer, even a reset. Without a layer the item is
    // still reported as done, so the batch does not wait on it.
    AdvBlackoutLayer* layer = advBlackoutGetLayer(id);
    if (!layer) return true;
    AdvBlackoutState& edit = layer->state[layer->edit];
    switch (op) {
        case kAdvBlackoutOpReset:
            ResetLayer(layer);
            break;
        case kAdvBlackoutOpStart:
            Start(layer, p[0] == 0);
            break;
        case kAdvBlackoutOpShape:
            edit.shape = p[1];
            // Sweep bits add up over several shape commands, while the shape itself is replaced; a
            // reset clears both.
            edit.sweep |= p[0];
            break;
        case kAdvBlackoutOpColour:
            // While a fade-out is being prepared, the start colour in the command is ignored and
            // the previous end colour is used, so the fade-out begins on the colour the fade-in
            // left. The alpha command follows the same rule.
            if (layer->edit == 1)
                std::copy(edit.colour2, edit.colour2 + 3, edit.colour1);
            else
                std::copy(p, p + 3, edit.colour1);
            std::copy(p + 3, p + 6, edit.colour2);
            break;
        case kAdvBlackoutOpAlpha:
            edit.alpha1 = layer->edit == 1 ? edit.alpha2 : p[0];
            edit.alpha2 = p[1];
            break;
        case kAdvBlackoutOpTileSize:
            // The command gives half the tile size: 64 by 64 makes tiles of 128 pixels, so 15
            // columns and 9 rows. Doubling in 64 bits keeps large arguments from overflowing
            // before SetTileSize clamps them.
            SetTileSize(&edit, int64_t{p[0]} * 2, int64_t{p[1]} * 2);
            break;
        case kAdvBlackoutOpGrid:
            SetGrid(&edit, p[0], p[1]);
            break;
        case kAdvBlackoutOpTiming:
            SetTiming(&edit, p[0], p[1], p[2]);
            break;
        case kAdvBlackoutOpFlags:
            // Flags are only added here. Finish is taken by the next step, while the reserved mark
            // stays until the layer is cleared or its task ends.
            layer->flags |= static_cast<uint8_t>(p[0]);
            break;
        default:
            break;
    }
    return true;
}

void advBlackoutManageUpdate(bool holdReserved) {
    if (advPictureManageGetState(advPictureManageGetWork()) & kAdvPictureStatePlaneLoading) return;
    int32_t frames = 1;
    bool finish = false;
    if (advProcIsSkipping()) {
        const uint32_t speed = advConfigGetSkipSpeed();
        // Skip speed 3 steps 4 frames per update and speed 9 steps 10; from 10 on the length of
        // the fade no longer matters.
        if (speed < kSkipFinishSpeed)
            frames = static_cast<int32_t>(speed) + 1;
        else
            finish = true;
    }
    ForEachLayer([&](AdvBlackoutLayerTask& work) {
        if (holdReserved && (work.layer.flags & kAdvBlackoutFlagReserved)) return;
        StepLayer(&work.layer, frames, finish);
    });
}

void advBlackoutStepAll(int32_t frames) {
    ForEachLayer([&](AdvBlackoutLayerTask& work) {
        if (work.layer.flags & kAdvBlackoutFlagReserved) return;
        // Only marks the layer; its phase changes at the next StepLayer call, unlike in
        // advBlackoutFinishAll, which steps at once.
        if (frames < 0)
            work.layer.flags |= kAdvBlackoutFlagFinish;
        else
            StepLayer(&work.layer, frames, false);
    });
}

void advBlackoutFinishAll() {
    ForEachLayer([](AdvBlackoutLayerTask& work) {
        if (work.layer.flags & kAdvBlackoutFlagReserved) return;
        work.layer.flags |= kAdvBlackoutFlagFinish;
        // Zero frames are enough, because the flag just set makes StepLayer jump to the end and is
        // cleared in the same call.
        StepLayer(&work.layer, 0, false);
    });
}

// Combines the bits of all layers visited, so fading in and shown can both be set at once. A layer
// that is off adds no phase bit, and with no layers the result is 0.
uint32_t advBlackoutGetStateBits(bool reservedOnly) {
    uint32_t bits = 0;
    ForEachLayer([&](const AdvBlackoutLayerTask& work) {
        const bool reserved = (work.layer.flags & kAdvBlackoutFlagReserved) != 0;
        if (reservedOnly && !reserved) return;
        if (reserved) bits |= kAdvBlackoutReserved;
        switch (work.layer.state[0].phase) {
            case kAdvBlackoutIn: bits |= kAdvBlackoutFadingIn; break;
            case kAdvBlackoutOn: bits |= kAdvBlackoutShown; break;
            case kAdvBlackoutOut: bits |= kAdvBlackoutFadingOut; break;
            default: break;
        }
    });
    return bits;
}

bool advBlackoutIsBusy(bool reservedOnly) {
    return (advBlackoutGetStateBits(reservedOnly) &
            (kAdvBlackoutFadingIn | kAdvBlackoutFadingOut)) != 0;
}

void advBlackoutResetAll() {
    ForEachLayer([](AdvBlackoutLayerTask& work) {
        // Tasks stay in the list with their phase off and end themselves at their next step. A
        // fetch before that reuses the task and registers a new hook.
        KillDrawHook(&work);
        ResetLayer(&work.layer);
    });
}

void advBlackoutCaptureState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t region = AdvSnapOffset(AdvSnapField::Blackouts);
    // Clearing first leaves phase 0 in unused entries, which is how the restore recognises them.
    image.Clear(region, kAdvBlackoutStateEntries * kAdvBlackoutStateSize);
    uint32_t entry = 0;
    ForEachLayer([&](const AdvBlackoutLayerTask& work) {
        // Layers beyond the sixth, in child order, are not saved.
        if (entry >= kAdvBlackoutStateEntries) return;
        const AdvBlackoutLayer& layer = work.layer;
        // A fade-out queued behind a fade-in is what the screen is heading for.
        const bool queued = layer.state[0].phase == kAdvBlackoutIn &&
                            layer.state[1].phase == kAdvBlackoutOut;
        const AdvBlackoutState& colours = layer.state[queued ? 1 : 0];
        const size_t at = region + entry++ * kAdvBlackoutStateSize;
        // The phase is always that of state 0, even when the colours come from the queued
        // fade-out, so a saved fade-in stays marked as one.
        image.PutS32(at + kEntryPhase, layer.state[0].phase);
        image.PutS32(at + kEntryId, layer.id);
        for (int i = 0; i < 3; ++i) {
            // Each entry is ten 32-bit words. The third entry starts 80 bytes into the region, and
            // the green of its first colour lies at 80 + 8 + 4 = 92.
            image.PutS32(at + kEntryColour1 + 4 * i, colours.colour1[i]);
            image.PutS32(at + kEntryColour2 + 4 * i, colours.colour2[i]);
        }
        image.PutS32(at + kEntryAlpha1, colours.alpha1);
        image.PutS32(at + kEntryAlpha2, colours.alpha2);
    });
}

// Creates the layers it needs, but does not touch existing ones whose ids are not in the snapshot.
// Flags are not part of an entry, so a restored layer is no longer reserved.
void advBlackoutRestoreState(AdvStateSnapshot* snapshot) {
    if (!snapshot) return;
    const AdvImage image(AdvSnapBytes(snapshot), kAdvSnapshotFixedSize);
    const size_t region = AdvSnapOffset(AdvSnapField::Blackouts);
    for (uint32_t i = 0; i < kAdvBlackoutStateEntries; ++i) {
        const size_t at = region + i * kAdvBlackoutStateSize;
        const int32_t phase = image.S32(at + kEntryPhase);
        if (phase < 1) continue;
        AdvBlackoutLayer* layer = advBlackoutGetLayer(image.S32(at + kEntryId));
        if (!layer) continue;
        // No grid and no timing: a restored fade ends at its next step.
        const int32_t id = layer->id;
        std::memset(layer, 0, sizeof *layer);
        layer->id = id;
        AdvBlackoutState& state = layer->state[0];
        state.phase = phase;
        for (int c = 0; c < 3; ++c) {
            state.colour1[c] = image.S32(at + kEntryColour1 + 4 * c);
            state.colour2[c] = image.S32(at + kEntryColour2 + 4 * c);
        }
        state.alpha1 = image.S32(at + kEntryAlpha1);
        state.alpha2 = image.S32(at + kEntryAlpha2);
        // A later fade-out started while state 0 is being edited takes its starting colour and
        // alpha from state 1, so state 1 must match what is shown.
        layer->state[1] = state;
    }
}

// Puts the curtain up opaque at once, without a fade. The reset also sets edit to 0, so the grid
// and timing setters that follow write the state that advBlackoutSysFadeOut uses.
void advBlackoutSysShow(uint8_t red, uint8_t green, uint8_t blue) {
    AdvBlackoutLayer* layer = SystemLayer();
    if (!layer) return;
    ResetLayer(layer);
    AdvBlackoutState& state = layer->state[0];
    state.colour2[0] = red;
    state.colour2[1] = green;
    state.colour2[2] = blue;
    state.alpha2 = 255;
    state.phase = kAdvBlackoutOn;
}

void advBlackoutSysSetMode(uint32_t sweepBits, int32_t shape) {
    if (AdvBlackoutLayer* layer = SystemLayer()) {
        layer->state[0].sweep |= static_cast<int32_t>(sweepBits);
        layer->state[0].shape = shape;
    }
}

// Takes whole pixels, unlike the batch command, whose sizes are doubled.
void advBlackoutSysSetGrid(int32_t tileWidth, int32_t tileHeight) {
    if (AdvBlackoutLayer* layer = SystemLayer())
        SetTileSize(&layer->state[layer->edit], tileWidth, tileHeight);
}

// Must come before the fade-out is started: only in the shown phase are the colour and alpha on
// screen taken as the start, and alpha1 is then ignored. A curtain shown at alpha 255 and given an
// alpha2 of 0 therefore fades from 255 to 0.
void advBlackoutSysSetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha1,
                            uint8_t alpha2) {
    AdvBlackoutLayer* layer = SystemLayer();
    if (!layer) return;
    AdvBlackoutState& state = layer->state[0];
    const int32_t colour[3] = {red, green, blue};
    // While shown, the change starts from what is on the screen.
    if (state.phase == kAdvBlackoutOn) {
        std::copy(state.colour2, state.colour2 + 3, state.colour1);
        state.alpha1 = state.alpha2;
    } else {
        std::copy(colour, colour + 3, state.colour1);
        state.alpha1 = alpha1;
    }
    std::copy(colour, colour + 3, state.colour2);
    state.alpha2 = alpha2;
}

void advBlackoutSysSetTiming(int32_t tileTime, int32_t stagger, int32_t easing) {
    if (AdvBlackoutLayer* layer = SystemLayer())
        SetTiming(&layer->state[layer->edit], tileTime, stagger, easing);
}

// Call this last, after the mode, grid, colour and timing. It does not go through Start, so tile
// time and stagger are used exactly as set, without being split again.
void advBlackoutSysFadeOut() {
    AdvBlackoutLayer* layer = SystemLayer();
    if (!layer) return;
    // State 1 takes state 0 whole, so the grid and the timing just set stay with the
    // fade-out along with its colours.
    layer->state[1] = layer->state[0];
    layer->edit = 0;
    layer->state[0] = layer->state[1];
    layer->state[0].phase = kAdvBlackoutOut;
}

bool advBlackoutSysFadeDone() {
    // Looks the curtain up without creating it. Its task ends itself after the fade-out, so an
    // absent layer means the fade is over.
    const AdvBlackoutLayer* layer = advBlackoutFindLayer(kAdvBlackoutSystemLayerId);
    if (!layer) return true;
    const int32_t phase = layer->state[0].phase;
    return phase == kAdvBlackoutOff || phase == kAdvBlackoutOn;
}
