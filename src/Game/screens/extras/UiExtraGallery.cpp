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

// The states' steps, one a function. A step that waits returns with the state
// unchanged; where nothing holds it, a step goes on into the next one in the same frame
// by calling it, so each is written after the one it calls.

// 7: the chosen character's thumbnails come next; without cards the screen ends.
void StepPollCards(Task* task, ExtraGalleryWork* work) {
    Task* cards = uiExtraChildOfKind(task, kUiExtraGalleryCards);
    if (cards == nullptr) {
        work->state = kStateEnd;
        return;
    }
    const int32_t chosen = UiGalleryCharaPoll(cards);
    if (chosen <= 0) return;
    work->character = static_cast<uint32_t>(chosen);
    DeactivateTask(cards);
    work->state = kStateThumbnails;
}

// 6: once the cards have opened, the black goes.
void StepWaitCards(Task* task, ExtraGalleryWork* work) {
    if (UiGalleryCharaIsOpening(uiExtraChildOfKind(task, kUiExtraGalleryCards))) return;
    uiCurveSet(&work->fade, 0.0f);
    work->fadeValue = 0.0f;
    work->state = kStatePollCards;
    StepPollCards(task, work);
}

// 5: the character cards, made or woken on the current character.
void StepCards(Task* task, ExtraGalleryWork* work) {
    if (Task* cards = uiExtraChildOfKind(task, kUiExtraGalleryCards)) {
        ActivateTask(cards);
        UiGalleryCharaSelect(cards, work->character);
    } else {
        UiGalleryCharaCreate(task, kUiExtraGalleryCards, DrawPriority(work), work->character);
    }
    work->state = kStateWaitCards;
    StepWaitCards(task, work);
}

// 4: waits while the bonus picture is shown.
void StepWaitBonus(Task* task, ExtraGalleryWork* work) {
    if (CountChildTasks(task) > 0) return;
    work->state = kStateCards;
    StepCards(task, work);
}

// 3: a bonus picture that has just been earned is shown over the black.
void StepBonus(Task* task, ExtraGalleryWork* work) {
    if (const void* bonus = dbLibPictureUnlockBonus())
        DrawOverBlack(UiExtraGalleryCompleteCreate(task, kUiExtraGalleryBonus, bonus), work);
    work->state = kStateWaitBonus;
    StepWaitBonus(task, work);
}

// 2: waits for the fade to black.
void StepWaitFade(Task* task, ExtraGalleryWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return;
    work->state = kStateBonus;
    StepBonus(task, work);
}

// 0, 1: fades to black.
void StepFade(Task* task, ExtraGalleryWork* work) {
    uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
    work->state = kStateWaitFade;
    StepWaitFade(task, work);
}

// 8: the thumbnails, made or woken on the chosen character.
void StepThumbnails(Task* task, ExtraGalleryWork* work) {
    if (Task* thumbs = uiExtraChildOfKind(task, kUiExtraGalleryThumbnails)) {
        ActivateTask(thumbs);
        UiGalleryThumbnailSetChara(thumbs, work->character);
    } else {
        UiGalleryThumbnailCreate(task, kUiExtraGalleryThumbnails, DrawPriority(work),
                                 work->character);
    }
    work->state = kStateWaitThumbnails;
}

// 9: once the thumbnails have opened, the cards go and so does the black.
void StepWaitThumbnails(Task* task, ExtraGalleryWork* work) {
    if (UiGalleryThumbnailIsOpening(uiExtraChildOfKind(task, kUiExtraGalleryThumbnails))) return;
    if (Task* cards = uiExtraChildOfKind(task, kUiExtraGalleryCards)) KillTask(cards);
    uiCurveSet(&work->fade, 0.0f);
    work->fadeValue = 0.0f;
    work->state = kStateInThumbnails;
}

// 10: follows the thumbnails' character; once they have ended, back to the cards.
void StepInThumbnails(Task* task, ExtraGalleryWork* work) {
    if (Task* thumbs = uiExtraChildOfKind(task, kUiExtraGalleryThumbnails)) {
        work->character = UiGalleryThumbnailGetChara(thumbs);
        return;
    }
    work->state = kStateCards;
}

// 14: once the fade has ended the screen ends; false then.
bool StepEnd(ExtraGalleryWork* work) {
    if (!uiExtraCurveDone(&work->fade)) return true;
    uiCurveSet(&work->fade, 0.0f);
    work->fadeValue = 0.0f;
    return false;
}

bool Update(Task* task, ExtraGalleryWork* work) {
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->state) {
        case kStateStart:
        case kStateFade: StepFade(task, work); return true;
        case kStateWaitFade: StepWaitFade(task, work); return true;
        case kStateBonus: StepBonus(task, work); return true;
        case kStateWaitBonus: StepWaitBonus(task, work); return true;
        case kStateCards: StepCards(task, work); return true;
        case kStateWaitCards: StepWaitCards(task, work); return true;
        case kStatePollCards: StepPollCards(task, work); return true;
        case kStateThumbnails: StepThumbnails(task, work); return true;
        case kStateWaitThumbnails: StepWaitThumbnails(task, work); return true;
        case kStateInThumbnails: StepInThumbnails(task, work); return true;
        case kStateEnd: return StepEnd(work);
        default: return false;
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
