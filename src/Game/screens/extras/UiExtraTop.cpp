/*
 * Runs a menu of three columns as a task: it loads a background and a highlight sheet behind
 * black, fades in, and lays the lit column's highlight over the background. Update steps the fade
 * and the state. While the menu is shown, InputStep moves the cursor or starts a room as a child
 * task, and Update then waits for that child to end before it passes through the load state again.
 * A separate draw task reads the same work record, so the flags, the cursor and fadeValue are how
 * the update tells it what to paint.
 */
#include "Game/screens/extras/UiExtraTop.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGallery.h"
#include "Game/screens/extras/UiExtraMovie.h"
#include "Game/screens/extras/UiExtraMusic.h"
#include "Game/screens/ui/TouchItemList.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kBackgroundPath = "/EXTRA/EXTRA_TOP_BG.tid";
constexpr const char* kHighlightFormat = "/EXTRA/EXTRA_TOP_PARTS_%02u.tid";
constexpr float kFadeTime = 0.25f;
constexpr uint32_t kPadLeft = 0x4, kPadRight = 0x8;
constexpr int32_t kMenuStickMode = 2;
constexpr uint32_t kFlagDrawn = 0x1;
// The columns from right to left: source and screen x, all 640 x 1088 from y 0.
constexpr int32_t kItemX[kUiExtraTopItems] = {1280, 640, 0};
constexpr uint16_t kItemW = 640, kItemH = 1088;

// The opening runs from Start through Load and WaitLoad to Shown. A room takes the menu through
// RoomOpening and Room back to Load, not to Start; cancel takes it through Leave and LeaveWait to
// the end of the task.
enum : uint32_t {
    kStateStart = 0,
    kStateLoad = 1,
    kStateWaitLoad = 2,
    kStateShown = 3,
    kStateRoomOpening = 4,
    kStateRoom = 5,
    kStateLeave = 6,
    kStateLeaveWait = 7,
};

ExtraTopWork* WorkOf(Task* task) {
    return advTaskWork<ExtraTopWork>(task);
}

// Each column has the same x in the sheet as on the screen, so the highlight falls exactly over
// its own place in the background.
void SetItems(ExtraTopWork* work) {
    for (uint32_t i = 0; i < kUiExtraTopItems; ++i)
        work->items[i] = ExtraTopItem{static_cast<uint16_t>(kItemX[i]), 0, kItemW, kItemH,
                                      kItemX[i], 0};
}

bool Loading(const ExtraTopWork* work) {
    return uiExtraTextureLoading(work->background) || uiExtraTextureLoading(work->highlight);
}

// Runs again after each room; a slot that still holds its texture is left alone and only an empty
// one is loaded.
void StartLoads(ExtraTopWork* work) {
    uiExtraLoadInto(&work->background, kUiExtraGameArchive, kBackgroundPath);
    char path[64];
    std::snprintf(path, sizeof path, kHighlightFormat, 1u);
    uiExtraLoadInto(&work->highlight, kUiExtraGameArchive, path);
}

void StartRoom(Task* task, uint32_t item) {
    switch (item) {
        case kUiExtraTopGallery: UiExtraGalleryCreate(task, 0, 0); break;
        case kUiExtraTopMovie: UiExtraMovieCreate(task, 0); break;
        case kUiExtraTopMusic: UiExtraMusicCreate(task, 0); break;
        default: break;
    }
}

// The item must be the one StartRoom was given, as each room answers for its own work record. The
// cursor serves for this because no input is taken while a room is open.
bool RoomOpening(Task* room, uint32_t item) {
    switch (item) {
        case kUiExtraTopGallery: return UiExtraGalleryIsOpening(room);
        case kUiExtraTopMovie: return UiExtraMovieIsOpening(room);
        case kUiExtraTopMusic: return UiExtraMusicIsOpening(room);
        default: return false;
    }
}

// The pad and the mouse move the cursor; true when it moved.
bool Navigate(ExtraTopWork* work, const MkPadState* pad, const TouchEmulation* mouse,
              bool stillClick) {
    // Touch: no touch panel on this platform; the bytes stay clear.
    work->touchHeld = work->tapArmed = 0;
    const uint32_t start = work->cursor;
    if (pad != nullptr && pad->IsRepeated(kPadLeft | kPadRight)) {
        // Left raises the cursor because the items run from right to left. A held key stops at the
        // end and only a fresh press wraps: at item 2 a repeat stays there, a new press goes to 0.
        if (pad->IsRepeated(kPadLeft)) {
            if (work->cursor + 1 < kUiExtraTopItems) ++work->cursor;
            else if (pad->IsTriggered(kPadLeft)) work->cursor = 0;
        } else if (pad->IsRepeated(kPadRight)) {
            if (work->cursor > 0) --work->cursor;
            else if (pad->IsTriggered(kPadRight)) work->cursor = kUiExtraTopItems - 1;
        }
    }
    // A resting mouse is ignored, or it would pull the cursor back from where the keys put it. The
    // test comes after the pad, so in a frame with both the column under the mouse wins.
    if (mouse->MouseMoved() || stillClick)
        for (uint32_t i = 0; i < kUiExtraTopItems; ++i)
            if (MouseInRect(kItemX[i], 0, kItemX[i] + kItemW, 1080) && i != work->cursor)
                work->cursor = i;
    // Compared with the start, so a pad step undone by the mouse in the same frame makes no sound.
    return work->cursor != start;
}

// Cancel and the back flick come first and end the step, so a decide in the same frame opens
// nothing.
void InputStep(Task* task, ExtraTopWork* work) {
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) {
        wndPlaySe(2);
        work->state = kStateLeave;
        return;
    }
    if (uiTouchFlickBack()) {
        work->state = kStateLeave;
        return;
    }
    // A click with a still mouse on a room that is not lit lights it as a move onto it
    // would, and opens nothing: a mouse that came to rest before the menu took input
    // would otherwise open the room the keys lit. The next click there opens it.
    const bool stillClick = !mouse->MouseMoved() && mouse->MouseTriggered(kMouseLeft);
    // Taken before Navigate, which may change the cursor.
    const uint32_t lit = work->cursor;
    if (Navigate(work, pad, mouse, stillClick)) wndPlaySe(3);
    if (stillClick && work->cursor != lit) return;
    // A click in a frame where the mouse also moved opens the column it lands on at once, since
    // Navigate has already put the cursor there.
    const bool decide = (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) ||
                        mouse->MouseTriggered(kMouseLeft);
    if (!decide) return;
    StartRoom(task, work->cursor);
    work->state = kStateRoomOpening;
    wndPlaySe(0);
}

// False ends the task. The fade is stepped before the state runs, so a state that jumps the curve
// writes fadeValue as well; the draw task would otherwise see the old value until the next step.
bool Update(Task* task, ExtraTopWork* work) {
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kStateStart:
            work->state = kStateLoad;
            [[fallthrough]];
        case kStateLoad:
            uiCurveSet(&work->fade, 1.0f);
            work->fadeValue = 1.0f;
            StartLoads(work);
            work->state = kStateWaitLoad;
            [[fallthrough]];
        case kStateWaitLoad:
            if (Loading(work) || !uiExtraCurveDone(&work->fade)) return true;
            SetItems(work);
            work->flags |= kFlagDrawn;
            uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
            work->state = kStateShown;
            // Input counts from the first shown frame, while the fade is still running.
            InputStep(task, work);
            return true;
        case kStateShown:
            InputStep(task, work);
            return true;
        case kStateRoomOpening: {
            Task* room = GetChildTask(task, 0);
            // With no child, as when the room could not be created, this wait and the next are
            // both passed at once and the menu loads again.
            if (room != nullptr && RoomOpening(room, work->cursor)) return true;
            work->flags &= ~kFlagDrawn;
            work->state = kStateRoom;
            [[fallthrough]];
        }
        case kStateRoom:
            if (CountChildTasks(task) > 0) return true;
            // Black is set here already because the load state runs only in the next update.
            uiCurveSet(&work->fade, 1.0f);
            work->fadeValue = 1.0f;
            work->state = kStateLoad;
            return true;
        case kStateLeave:
        case kStateLeaveWait:
            // uiExtraLeave moves the state on to LeaveWait through the pointer and returns true
            // only when the fade is done.
            if (!uiExtraLeave(&work->fade, kFadeTime, &work->state, kStateLeaveWait)) return true;
            work->flags &= ~kFlagDrawn;
            uiCurveSet(&work->fade, 0.0f);
            work->fadeValue = 0.0f;
            return false;
        default:
            return false;
    }
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    const ExtraTopWork* work = reinterpret_cast<const ExtraTopWork*>(GetTaskUserData(draw));
    if (work == nullptr) return 0;
    gptBeginScreenDraw();
    if (work->flags & kFlagDrawn) {
        if (gptIsTextureReady(work->background))
            uiDrawTexture(0.0f, 0.0f, 0.0f, 1.0f, work->background);
        // The remainder keeps the index inside the array whatever the cursor holds.
        const ExtraTopItem& item = work->items[work->cursor % kUiExtraTopItems];
        if (gptIsTextureReady(work->highlight))
            uiDrawSpriteColor(static_cast<float>(item.x), static_cast<float>(item.y), 0.0f,
                              item.sourceX, item.sourceY, item.width, item.height, 1.0f, 1.0f,
                              1.0f, 1.0f, work->highlight);
    }
    // Drawn last to cover the picture, and also while the picture is not drawn, which keeps the
    // screen black during the loads.
    uiExtraDrawFade(work->fadeColor, work->fadeValue);
    return 0;
}

bool Open(Task*, ExtraTopWork* work) {
    work->fade.type = kEaseLinear;
    // The old mode is noted only when there is a pad; stickModeSaved tells Release whether there
    // is one to put back.
    if (MkPadState* pad = MkPadGetState(0)) {
        work->savedStickMode = pad->GetStickDirectionMode();
        work->stickModeSaved = 1;
        pad->SetStickDirectionMode(kMenuStickMode);
    }
    uiCurveSet(&work->fade, 1.0f);
    work->fadeValue = 1.0f;
    // The menu's draw task holds the work itself, not the task.
    work->draw = RegisterDrawScreenTask("uiExtraTop-Draw", 0, DrawProc,
                                        reinterpret_cast<uintptr_t>(work));
    return true;
}

void Release(ExtraTopWork* work) {
    if (work->stickModeSaved)
        if (MkPadState* pad = MkPadGetState(0)) pad->SetStickDirectionMode(work->savedStickMode);
    uiExtraReleaseTexture(&work->background);
    uiExtraReleaseTexture(&work->highlight);
    // The draw task keeps a bare pointer to the work, so it must not outlive it.
    if (work->draw != nullptr) KillTask(work->draw);
}

constexpr UiScreenTask<ExtraTopWork> kScreen = {
    .name = "UiExtraTop",
    .open = Open,
    .update = Update,
    .release = Release,
    .fromTop = true,
};

uint32_t TopProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

bool UiExtraTopCreate(Task* parent, uint32_t kind) {
    return WorkOf(CreateTask(parent, 0, "UiExtraTop", kind, 0, TopProc, 0)) != nullptr;
}

ExtraTopWork* UiExtraTopGetWork(Task* task) {
    return WorkOf(task);
}
