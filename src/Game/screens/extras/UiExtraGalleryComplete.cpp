/*
 * Plays a fixed sequence as one state machine: Update creates the viewer, waits out its opening
 * and a delay, opens the message, then runs the fade and the save side by side and ends when both
 * are over. DrawProc reaches the same work record through its owner and only reads it. Update
 * finds its children by their kind and keeps no pointer to them. Only the picture record's pointer
 * is stored, so the record must outlive the task.
 */
#include "Game/screens/extras/UiExtraGalleryComplete.h"

#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AppServices.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGalleryView.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiSimple.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr float kFadeTime = 0.25f;

enum : uint32_t {
    kStateStart = 0,
    kStateViewer = 1,
    kStateWaitViewer = 2,
    kStateWaitTimer = 3,
    kStateWaitMessage = 4,
    kStateSave = 5,
    kStateWaitSave = 6,
    kStateFadeEnd = 7,
    kStateEnded = 8,
};

GalleryCompleteWork* WorkOf(Task* task) {
    return advTaskWork<GalleryCompleteWork>(task);
}

// Without a text no box is opened; kStateWaitMessage then finds no child and goes straight on, so
// a missing string cannot stall the sequence.
void OpenMessage(Task* task) {
    const char* text = strGameGet(kGalleryBonusMessage);
    if (text == nullptr) return;
    SimpleParam param;
    advCstmUiSimpleParamInit(&param);
    param.closeMask = MkPadDecideMask | MkPadCancelMask;
    if (Task* box = simpleOpenTask(task, text, &param)) SetTaskKind(box, kUiGalleryBonusMessage);
}

bool Update(Task* task, GalleryCompleteWork* work) {
    const float rate = gfxGetFrameRate();
    work->fadeValue = uiExtraStepCurve(&work->fade);
    // Counts in seconds at any frame rate: at 60 frames a second each pass takes off 1/60, so the
    // delay of 0.5 lasts about 30 passes. A rate of 0 leaves the timer alone instead of dividing
    // by it.
    if (work->timer > 0.0f && rate > 0.0f) work->timer -= 1.0f / rate;
    switch (work->state) {
        case kStateStart:
        case kStateViewer: {
            Task* viewer = UiExtraGalleryViewCreate(task, kUiGalleryBonusViewer);
            UiExtraGalleryViewSetPicture(viewer, work->picture);
            UiExtraGalleryViewSetGuide(viewer, false);
            work->state = kStateWaitViewer;
            [[fallthrough]];
        }
        case kStateWaitViewer:
            // A viewer that gave up on its picture no longer counts as opening, so the message and
            // the save still follow. This task never runs the viewer's input step, so the player
            // cannot zoom, step or close it.
            if (UiExtraGalleryViewIsOpening(uiExtraChildOfKind(task, kUiGalleryBonusViewer)))
                return true;
            work->timer = kGalleryBonusMessageDelay;
            work->state = kStateWaitTimer;
            return true;
        case kStateWaitTimer:
            if (work->timer > 0.0f) return true;
            OpenMessage(task);
            work->state = kStateWaitMessage;
            [[fallthrough]];
        case kStateWaitMessage:
            if (uiExtraChildOfKind(task, kUiGalleryBonusMessage) != nullptr) return true;
            wndPlaySe(0);
            // Started before the save so that both run together; kStateFadeEnd then waits only for
            // what is left of the fade.
            uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
            work->state = kStateSave;
            [[fallthrough]];
        case kStateSave:
            // If no save task comes back, the next state finds no child of this kind and goes on.
            if (Task* save = SlSystemDataSave(task, static_cast<int32_t>(kUiGalleryBonusSave)))
                SetTaskKind(save, kUiGalleryBonusSave);
            work->state = kStateWaitSave;
            [[fallthrough]];
        case kStateWaitSave:
            if (uiExtraChildOfKind(task, kUiGalleryBonusSave) != nullptr) return true;
            work->state = kStateFadeEnd;
            [[fallthrough]];
        case kStateFadeEnd:
            if (!uiExtraCurveDone(&work->fade)) return true;
            // The viewer stays until the fade has finished, so the picture does not vanish while
            // it can still be seen.
            if (Task* viewer = uiExtraChildOfKind(task, kUiGalleryBonusViewer)) KillTask(viewer);
            work->state = kStateEnded;
            return false;
        default:
            return false;
    }
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    Task* owner = reinterpret_cast<Task*>(GetTaskUserData(draw));
    const GalleryCompleteWork* work = WorkOf(owner);
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    UiExtraGalleryViewDraw(uiExtraChildOfKind(owner, kUiGalleryBonusViewer), 1.0f);
    // Drawn last so that it covers the picture.
    uiExtraDrawFade(work->fadeColor, work->fadeValue);
    return 0;
}

// Its draw task goes by the screen's own name.
constexpr UiScreenTask<GalleryCompleteWork> kScreen = {
    .name = "UiExtraGalleryComplete",
    .open =
        [](Task*, GalleryCompleteWork* work) {
            work->fade.type = kEaseLinear;
            return true;
        },
    .update = Update,
    .release = nullptr,
    .drawName = "UiExtraGalleryComplete",
    .drawProc = DrawProc,
};

uint32_t CompleteProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

Task* UiExtraGalleryCompleteCreate(Task* parent, uint32_t kind, const void* picture) {
    Task* task = CreateTask(parent, 0, "UiExtraGalleryComplete", kind, 0, CompleteProc, 0);
    // Must be set before the first update, which already hands the picture to the viewer.
    if (GalleryCompleteWork* work = WorkOf(task)) work->picture = picture;
    return task;
}

GalleryCompleteWork* UiExtraGalleryCompleteGetWork(Task* task) {
    return WorkOf(task);
}
