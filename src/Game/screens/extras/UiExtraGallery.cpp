#include "Game/screens/extras/UiExtraGallery.h"

#include <cstdint>
#include <cstring>

#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGalleryComplete.h"
#include "Game/screens/extras/UiGalleryChara.h"
#include "Game/screens/extras/UiGalleryThumbnail.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"

namespace {

constexpr float kFadeTime = 0.25f;

enum : uint32_t {
    kStateStart = 0,
    kStateFade = 1,
    kStateWaitFade = 2,
    kStateBonus = 3,
    kStateWaitBonus = 4,
    kStateCards = 5,
    kStateWaitCards = 6,
    kStatePollCards = 7,
    kStateThumbnails = 8,
    kStateWaitThumbnails = 9,
    kStateInThumbnails = 10,
    kStateEnd = 14,
};

ExtraGalleryWork* WorkOf(Task* task) {
    return advTaskWork<ExtraGalleryWork>(task);
}

int32_t DrawPriority(const ExtraGalleryWork* work) {
    return work->draw != nullptr ? GetTaskPriority(work->draw) : 0;
}

// The controller stays black while its bonus screen runs, and that screen draws the
// picture over the black: its draw task goes one priority below the controller's, so
// it draws after it. (Left at the priority it registers with, 0, which the screen
// phase raises to 1, it would draw before a controller at 0, under its black.)
void DrawOverBlack(Task* bonus, const ExtraGalleryWork* work) {
    const GalleryCompleteWork* screen = UiExtraGalleryCompleteGetWork(bonus);
    const int32_t priority = DrawPriority(work);
    if (screen == nullptr || screen->draw == nullptr || priority == INT32_MIN) return;
    SetTaskPriority(&gTaskSystem.manager, screen->draw, priority - 1);
}

bool Update(Task* task, ExtraGalleryWork* work) {
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kStateStart:
        case kStateFade:
            uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
            work->state = kStateWaitFade;
            [[fallthrough]];
        case kStateWaitFade:
            if (!uiExtraCurveDone(&work->fade)) return true;
            work->state = kStateBonus;
            [[fallthrough]];
        case kStateBonus:
            if (const void* bonus = dbLibPictureUnlockBonus())
                DrawOverBlack(UiExtraGalleryCompleteCreate(task, kUiExtraGalleryBonus, bonus),
                              work);
            work->state = kStateWaitBonus;
            [[fallthrough]];
        case kStateWaitBonus:
            if (CountChildTasks(task) > 0) return true;
            work->state = kStateCards;
            [[fallthrough]];
        case kStateCards:
            if (Task* cards = uiExtraChildOfKind(task, kUiExtraGalleryCards)) {
                ActivateTask(cards);
                UiGalleryCharaSelect(cards, work->character);
            } else {
                UiGalleryCharaCreate(task, kUiExtraGalleryCards, DrawPriority(work), work->character);
            }
            work->state = kStateWaitCards;
            [[fallthrough]];
        case kStateWaitCards:
            if (UiGalleryCharaIsOpening(uiExtraChildOfKind(task, kUiExtraGalleryCards))) return true;
            uiCurveSet(&work->fade, 0.0f);
            work->fadeValue = 0.0f;
            work->state = kStatePollCards;
            [[fallthrough]];
        case kStatePollCards: {
            Task* cards = uiExtraChildOfKind(task, kUiExtraGalleryCards);
            if (cards == nullptr) {
                work->state = kStateEnd;
                return true;
            }
            const int32_t chosen = UiGalleryCharaPoll(cards);
            if (chosen <= 0) return true;
            work->character = static_cast<uint32_t>(chosen);
            DeactivateTask(cards);
            work->state = kStateThumbnails;
            return true;
        }
        case kStateThumbnails:
            if (Task* thumbs = uiExtraChildOfKind(task, kUiExtraGalleryThumbnails)) {
                ActivateTask(thumbs);
                UiGalleryThumbnailSetChara(thumbs, work->character);
            } else {
                UiGalleryThumbnailCreate(task, kUiExtraGalleryThumbnails, DrawPriority(work),
                                         work->character);
            }
            work->state = kStateWaitThumbnails;
            return true;
        case kStateWaitThumbnails:
            if (UiGalleryThumbnailIsOpening(uiExtraChildOfKind(task, kUiExtraGalleryThumbnails)))
                return true;
            if (Task* cards = uiExtraChildOfKind(task, kUiExtraGalleryCards)) KillTask(cards);
            uiCurveSet(&work->fade, 0.0f);
            work->fadeValue = 0.0f;
            work->state = kStateInThumbnails;
            return true;
        case kStateInThumbnails:
            if (Task* thumbs = uiExtraChildOfKind(task, kUiExtraGalleryThumbnails)) {
                work->character = UiGalleryThumbnailGetChara(thumbs);
                return true;
            }
            work->state = kStateCards;
            return true;
        case kStateEnd:
            if (!uiExtraCurveDone(&work->fade)) return true;
            uiCurveSet(&work->fade, 0.0f);
            work->fadeValue = 0.0f;
            return false;
        default:
            return false;
    }
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    const ExtraGalleryWork* work = WorkOf(reinterpret_cast<Task*>(GetTaskUserData(draw)));
    if (work == nullptr || work->fadeValue <= 0.0f) return 0;
    gptBeginScreenDraw();
    uiDrawFade(work->fadeColor[0], work->fadeColor[1], work->fadeColor[2], work->fadeValue);
    return 0;
}

constexpr UiScreenTask<ExtraGalleryWork> kScreen = {
    .name = "UiExtraGallery",
    .open =
        [](Task*, ExtraGalleryWork* work) {
            work->fade.type = kEaseLinear;
            return true;
        },
    .update = Update,
    .release = nullptr,
    .drawName = "UiExtraGallery-Draw",
    .drawProc = DrawProc,
};

uint32_t GalleryProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

bool UiExtraGalleryCreate(Task* parent, uint32_t kind, int32_t drawPriority) {
    Task* task = CreateTask(parent, 0, "UiExtraGallery", kind, 0, GalleryProc, 0);
    ExtraGalleryWork* work = WorkOf(task);
    if (work == nullptr) return false;
    if (work->draw != nullptr) SetTaskPriority(&gTaskSystem.manager, work->draw, drawPriority);
    return true;
}

bool UiExtraGalleryIsOpening(Task* gallery) {
    const ExtraGalleryWork* work = WorkOf(gallery);
    return work != nullptr && work->state <= kStateWaitFade;
}

ExtraGalleryWork* UiExtraGalleryGetWork(Task* gallery) {
    return WorkOf(gallery);
}
