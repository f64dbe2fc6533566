/*
 * Fades colour filters in and out and applies them around groups of draws. advScreenEffectSetFade
 * sets up a channel's curves, and advScreenEffectManageUpdate moves them once a frame and copies
 * the mode and the engine channel's level into the draw tasks. Their start hooks then request the
 * filter before the phase is drawn and their end hooks flush it; other drawers do the same for a
 * channel with advScreenEffectDrawChannel and advScreenEffectFlush. Both paths share gGreyscale,
 * which holds only the latest request, so one group must be flushed before the next is requested.
 */
#include "Game/scene/AdvScreenEffect.h"

#include <cmath>
#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "Game/AdvDataMain.h"
#include "Game/scene/AdvManagerTask.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"

namespace {

constexpr const char* kManageName = "AdvScreenEffectManage";
constexpr const char* kDrawName = "AdvScreenEffect";
constexpr const char* kStartHookName = "AdvScreenEffectStart";
constexpr const char* kEndHookName = "AdvScreenEffectEnd";
constexpr uint32_t kCreateRefused = 1;
constexpr uint32_t kEngineChannel = 4;
// The two priorities differ so that the pair is ordered within one phase: the request has to come
// before the draws it filters and the flush after them.
constexpr int32_t kStartPriority = 1;
constexpr int32_t kEndPriority = 0;
constexpr int32_t kDepthFunction = 4;
// The draw tasks: kind 0 hooks the solid-background phase, 1 the screen phase, 2 none.
enum : uint32_t { kDrawSolidBG = 0, kDrawScreen = 1, kDrawNone = 2, kDrawKinds = 3 };

// Capture writes a 4-byte mode and five 4-byte levels, 24 bytes in all. A change in the number of
// channels stops the build here instead of overrunning the snapshot's region.
static_assert(sizeof(uint32_t) + kAdvScreenEffectChannels * sizeof(float) ==
              AdvSnapRowOf(AdvSnapField::ScreenEffect).size);

Task* gManage = nullptr;
// The greyscale the last filter request asked for.
bool gGreyscale = false;

AdvScreenEffectManageWork* Work() {
    return gManage ? reinterpret_cast<AdvScreenEffectManageWork*>(GetTaskUserData(gManage))
                   : nullptr;
}

// Neither this nor Delay checks the channel, so callers must do it first. Channel 4 uses the last
// pair, fades[8] and fades[9].
AdvTween& Level(AdvScreenEffectManageWork* work, uint32_t channel) {
    return work->fades[2 * channel];
}
AdvTween& Delay(AdvScreenEffectManageWork* work, uint32_t channel) {
    return work->fades[2 * channel + 1];
}

// A curve of type 1 standing at value.
void Constant(AdvTween* curve, float value) {
    *curve = AdvTween{kEaseLinear, value, value, 0.0f, 0.0f, 0.0f, value};
}

// An infinite duration would never be reached and a NaN fails every ordered comparison, so both
// become 0, an immediate change.
float Finite(float seconds) {
    return std::isfinite(seconds) ? seconds : 0.0f;
}

void PrepareRenderer() {
    PrimSetViewMatrix(nullptr);
    PrimSetCullMode(0);
    PrimSetDepthFunc(kDepthFunction);
    PrimSetDepthWrite(1);
    PrimSetBlendMode(0);
}

// Requests the filter of mode at level; true when one was requested.
bool RequestFilter(uint32_t mode, float level) {
    // Cleared first, so that a refused request or a white filter never inherits the greyscale of
    // an earlier tint.
    gGreyscale = false;
    // Written as a negated test so that a NaN level is refused as well as zero and negative ones.
    if (!(level > 0.0f)) return false;
    if (mode == kAdvScreenEffectTint) {
        // White stands in when there is no engine data. Otherwise the components are scaled to
        // 0..1: a tint of 255, 51, 0 becomes 1.0, 0.2, 0.0.
        float colour[3] = {1.0f, 1.0f, 1.0f};
        if (const AdvEngine_GlobalData* data = advDataMainGetData())
            for (int i = 0; i < 3; ++i)
                colour[i] = static_cast<float>(data->tint[i]) / 255.0f;
        SetMonotoneFilter(colour[0], colour[1], colour[2], level, 0.0f);
        gGreyscale = true;
        return true;
    }
    if (mode == kAdvScreenEffectWhite) {
        // This is the same filter call as a pure white tint; what differs is that gGreyscale stays
        // false, so the flush does not ask for monochrome.
        SetMonotoneFilter(1.0f, 1.0f, 1.0f, level, 0.0f);
        return true;
    }
    return false;
}

uint32_t StartHookProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    auto* draw = reinterpret_cast<AdvScreenEffectDraw*>(GetTaskUserData(task));
    if (!draw) return 0;
    PrepareRenderer();
    // The result is kept for the end hook, which must flush only when this hook really requested a
    // filter.
    draw->drawn = RequestFilter(draw->mode, draw->level) ? 1 : 0;
    return 0;
}

uint32_t EndHookProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    const auto* draw = reinterpret_cast<const AdvScreenEffectDraw*>(GetTaskUserData(task));
    if (draw && draw->drawn) advScreenEffectFlush();
    return 0;
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvScreenEffectDraw), kDrawName);
            if (!block) return kCreateRefused;
            auto* draw = new (block) AdvScreenEffectDraw{};
            draw->task = task;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(draw));
            // Both hooks receive the address of this block, not a copy, so they read the mode and
            // level that the manager's update writes each frame.
            const auto userData = reinterpret_cast<uintptr_t>(draw);
            switch (GetTaskKind(task)) {
                case kDrawSolidBG:
                    draw->startHook = RegisterDrawSolidBGTask(kStartHookName, kStartPriority,
                                                              StartHookProc, userData);
                    draw->endHook = RegisterDrawSolidBGTask(kEndHookName, kEndPriority,
                                                            EndHookProc, userData);
                    break;
                case kDrawScreen:
                    draw->startHook = RegisterDrawScreenTask(kStartHookName, kStartPriority,
                                                             StartHookProc, userData);
                    draw->endHook = RegisterDrawScreenTask(kEndHookName, kEndPriority,
                                                           EndHookProc, userData);
                    break;
                // Kind 2 has no hooks; its block is still updated each frame, but nothing draws
                // from it.
                default:
                    break;
            }
            return 0;
        }
        case kTaskMsgKill: {
            auto* draw = reinterpret_cast<AdvScreenEffectDraw*>(GetTaskUserData(task));
            if (!draw) return 0;
            // The hooks hold the block's address, so they are killed before it is cleared and
            // freed.
            for (Task* hook : {draw->startHook, draw->endHook})
                if (hook) KillTask(hook);
            *draw = AdvScreenEffectDraw{};
            MemoryAreas::FreeInterface(draw);
            SetTaskUserData(task, 0);
            return 0;
        }
        default:
            return 0;
    }
}

uint32_t ManageProc(TaskManager*, uint32_t message, Task* task) {
    const uint32_t result =
        advManagerTaskProc<AdvScreenEffectManageWork>(message, task, kManageName, &gManage);
    // The reset finds the work through gManage and does nothing while that is null, so it has to
    // follow the shared procedure. It also gives the curves their linear type.
    if (message == kTaskMsgCreate && result == 0) advScreenEffectReset();
    return result;
}

}  // namespace

Task* advScreenEffectManageCreate(Task* parent, uint32_t id) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kManageName, id, 0, ManageProc, 0);
}

AdvScreenEffectManageWork* advScreenEffectManageGetWork() {
    return Work();
}

void advScreenEffectHookDraw() {
    if (!Work()) return;
    // The loop number becomes the task's id, which DrawProc reads back as its kind. Nothing looks
    // for earlier draw tasks, so this is to be called once for each manager.
    for (uint32_t kind = 0; kind < kDrawKinds; ++kind)
        CreateTask(gManage, 0, kDrawName, kind, 0, DrawProc, 0);
}

void advScreenEffectSetFade(uint32_t mode, uint32_t channel, float fadeSeconds,
                            float delaySeconds) {
    AdvScreenEffectManageWork* work = Work();
    if (!work || channel >= kAdvScreenEffectChannels) return;
    const float fade = Finite(fadeSeconds);
    const float delay = Finite(delaySeconds);
    AdvTween& level = Level(work, channel);
    if (mode == kAdvScreenEffectNone) {
        // Read before the curve is overwritten, so a fade-out starts from the level on screen: at
        // 0.6 with 2 seconds it runs from 0.6 to 0, and with 0 seconds it drops to 0 at once.
        // work->mode is left alone, so the filter keeps its colour while it fades.
        const float last = level.value;
        level = AdvTween{kEaseLinear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        if (fade > 0.0f) {
            level.from = level.value = last;
            level.duration = fade;
        }
    } else if (mode == kAdvScreenEffectTint || mode == kAdvScreenEffectWhite) {
        // There is one mode for all channels: fading one channel in as white also turns a tint
        // still showing on another channel white.
        work->mode = mode;
        EaseCurveRetarget(&level, 1.0f, fade);
    }
    AdvTween& wait = Delay(work, channel);
    // The delay is replaced on every call, even when the mode is unknown and the level is left
    // alone. Only its time and duration matter to the update; a duration of 0 counts as already
    // over.
    wait = AdvTween{kEaseLinear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (delay > 0.0f) {
        wait.from = wait.value = 1.0f;
        wait.duration = delay;
    }
}

void advScreenEffectManageUpdate() {
    AdvScreenEffectManageWork* work = Work();
    if (!work) return;
    const float rate = gfxGetFrameRate();
    // At 50 frames a second a step is 0.02 seconds. A rate of 0 gives a step of 0, so the curves
    // stand still and nothing is divided by zero.
    const float delta = rate > 0.0f ? 1.0f / rate : 0.0f;
    for (uint32_t channel = 0; channel < kAdvScreenEffectChannels; ++channel) {
        AdvTween& wait = Delay(work, channel);
        EaseCurveStepBy(&wait, delta);
        // The delay is stepped first, so the level starts moving in the same update that ends it.
        // With steps of 0.25 seconds and a delay of 0.5, the first update only waits and the
        // second also moves the level.
        if (wait.time >= wait.duration) EaseCurveStepBy(&Level(work, channel), delta);
    }
    // Every child's user data is taken for an AdvScreenEffectDraw, so no other sort of task may be
    // created under this manager.
    for (Task* child = gManage->firstChild; child; child = child->next)
        if (auto* draw = reinterpret_cast<AdvScreenEffectDraw*>(GetTaskUserData(child))) {
            draw->mode = static_cast<uint8_t>(work->mode);
            draw->level = Level(work, kEngineChannel).value;
            // Forgets last frame's request, so an end hook cannot flush for a start hook that has
            // not run this frame.
            draw->drawn = 0;
        }
}

void advScreenEffectDrawChannel(uint32_t channel) {
    // The renderer state is set even when no filter follows, because the caller's draws depend on
    // it with or without a manager.
    PrepareRenderer();
    AdvScreenEffectManageWork* work = Work();
    if (!work || channel >= kAdvScreenEffectChannels) {
        gGreyscale = false;
        return;
    }
    RequestFilter(work->mode, Level(work, channel).value);
}

void advScreenEffectFlush() {
    // The request is raised only around this flush, so later flushes are not turned grey.
    // gGreyscale itself keeps its value until the next request.
    PrimMonoRequest = gGreyscale ? 1 : 0;
    PrimFlushMono();
    PrimMonoRequest = 0;
}

bool advScreenEffectGetGreyscale() {
    return gGreyscale;
}

float advScreenEffectGetLevel(uint32_t channel) {
    AdvScreenEffectManageWork* work = Work();
    return work && channel < kAdvScreenEffectChannels ? Level(work, channel).value : 0.0f;
}

void advScreenEffectReset() {
    AdvScreenEffectManageWork* work = Work();
    if (!work) return;
    for (AdvTween& curve : work->fades)
        Constant(&curve, 0.0f);
}

void advScreenEffectCaptureState(AdvStateSnapshot* snapshot) {
    AdvScreenEffectManageWork* work = Work();
    if (!snapshot || !work) return;
    uint8_t* region = AdvSnapBytes(snapshot) + AdvSnapOffset(AdvSnapField::ScreenEffect);
    std::memcpy(region, &work->mode, sizeof work->mode);
    // The end value is stored, not the current one, so a fade caught midway is saved as finished:
    // a fade-in standing at 0.3 is stored as 1.0. Channel 4's level lies at byte 20 of the region.
    for (uint32_t channel = 0; channel < kAdvScreenEffectChannels; ++channel)
        std::memcpy(region + sizeof(uint32_t) + channel * sizeof(float),
                    &Level(work, channel).to, sizeof(float));
}

void advScreenEffectRestoreState(AdvStateSnapshot* snapshot) {
    AdvScreenEffectManageWork* work = Work();
    if (!snapshot || !work) return;
    const uint8_t* region = AdvSnapBytes(snapshot) + AdvSnapOffset(AdvSnapField::ScreenEffect);
    // The stored mode is taken unchecked; a value other than tint or white makes RequestFilter
    // request nothing.
    std::memcpy(&work->mode, region, sizeof work->mode);
    for (uint32_t channel = 0; channel < kAdvScreenEffectChannels; ++channel) {
        float value = 0.0f;
        std::memcpy(&value, region + sizeof(uint32_t) + channel * sizeof(float), sizeof value);
        // Start, end and current value are all set to the stored level with no duration, so the
        // filter shows at once without a fade.
        Constant(&Level(work, channel), value);
    }
}

void advClearNameRecordTable(void*) {}
