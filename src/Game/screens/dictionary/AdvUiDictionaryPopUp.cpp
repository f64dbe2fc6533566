/*
 * Leads the player from a finished page of text to its glossary words. Step is a state machine run
 * once a frame: it waits for the text, fades in an icon, waits for the down press, opens the
 * detail window, moves along the words on page presses and returns to the wait when the window
 * finishes. advUiDictPopUpRefill builds the list that OpenWindow, SetArrows and Step walk, and
 * DrawProc, in a draw task of its own, reads the icon and arrow state from the same work. Release
 * ends the draw task, the window and the list together.
 */
#include "Game/screens/dictionary/AdvUiDictionaryPopUp.h"

#include <cstring>

#include "DeviceLayer/MkPad.h"
#include "Game/AdvProc.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/dictionary/AdvUiDictionaryDetail.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kTaskName = "AdvUiDictionaryPopUp";
constexpr uint32_t kTalkPartsSlot = 2;
constexpr uint32_t kPadDown = 0x2;
constexpr uint32_t kPadNextWord = 0x100, kPadPreviousWord = 0x200;
constexpr float kIconTime = 0.1f;

// The usual round is 1, 2, 3, 4, 5 and back to 1; advUiDictPopUpClose breaks in with 7, which
// leads to 8 and the end.
enum : uint32_t {
    kStateStart = 0,
    kStateWaitIcon = 1,
    kStateWaitText = 2,
    kStateIcon = 3,
    kStateOpening = 4,
    kStateOpen = 5,
    kStateCloseWindow = 6,
    kStateClose = 7,
    kStateClosing = 8,
};

// The novel process's queries, or a test's.
AdvUiDictPopUpQuery gMessageShown = advProcIsMessageShown;
AdvUiDictPopUpQuery gTextComplete = advProcIsTextComplete;
AdvUiDictPopUpQuery gDialogClosed = advProcIsDialogClosed;

DictPopUpWork* WorkOf(Task* task) {
    return advTaskWork<DictPopUpWork>(task);
}

// The link is the first member of DictPopUpItem, so a node's address is its item's address. A null
// node gives a null item, which Step relies on at the ends of the list.
DictPopUpItem* ItemOf(AdvListNode* node) {
    return reinterpret_cast<DictPopUpItem*>(node);
}

void DestroyWindow(DictPopUpWork* work) {
    if (work->window && wndInDrawList(work->window)) wndDestroy(work->window);
    work->window = nullptr;
}

// Each node is unlinked before its memory goes, so the head is valid at every turn of the loop.
// current points into the list and must be dropped with it.
void FreeItems(DictPopUpWork* work) {
    while (AdvListNode* node = work->items.head) {
        LinkedListRemove(node);
        MemoryAreas::FreeInterface(node);
    }
    work->items = AdvList{};
    work->current = nullptr;
}

bool Listed(const DictPopUpWork* work, const void* record) {
    for (AdvListNode* node = work->items.head; node; node = node->next)
        if (ItemOf(node)->record == record) return true;
    return false;
}

// With three words, the first gives 1, the middle one 3 and the last 2; a single word gives 0.
void SetArrows(DictPopUpWork* work) {
    work->arrows = 0;
    if (!work->current) return;
    if (work->current->link.next) work->arrows |= kDictPopUpNext;
    if (work->current->link.previous) work->arrows |= kDictPopUpPrevious;
}

bool Triggered(uint32_t mask) {
    const MkPadState* pad = MkPadGetState(0);
    return pad && pad->IsTriggered(mask) != 0;
}

void OpenWindow(DictPopUpWork* work) {
    work->current = ItemOf(work->items.head);
    work->window = advUiDictDetailWindowOpen(work->current ? work->current->record : nullptr);
    for (AdvListNode* node = work->items.head; node; node = node->next)
        advUiDictDetailWindowAddPicture(work->window, ItemOf(node)->record);
    // An inactive pop-up can still open a window, so the new window takes over the inactive state
    // here.
    if (!(work->active & 1)) advUiDictDetailWindowSetActive(work->window, false);
}

// Goes back to waiting for the icon, not to the end: the words stay listed, so the icon returns
// and down opens the first word again.
void CloseWindow(DictPopUpWork* work) {
    if (work->window && wndInDrawList(work->window)) wndClose(work->window);
    work->window = nullptr;
    work->arrows = 0;
    work->iconShown = 1;
    work->state = kStateWaitIcon;
}

// One frame; false once the pop-up has faded out.
bool Step(DictPopUpWork* work) {
    // An open dialog freezes the whole machine: the fade, the input and the window's updates made
    // here stand still until it is closed.
    if (!gDialogClosed()) return true;
    work->iconValue = uiExtraStepCurve(&work->iconEase);
    switch (work->state) {
        case kStateStart:
        case kStateWaitIcon:
            if (!uiExtraCurveDone(&work->iconEase)) return true;
            work->iconShown = 0;
            work->state = kStateWaitText;
            [[fallthrough]];
        case kStateWaitText: {
            // With no message shown there is no text to wait for, so the icon comes at once.
            if (gMessageShown() && !gTextComplete()) return true;
            GptTexture* parts = advResourceGetTexture(kTalkPartsSlot);
            gptSpriteInit(&work->icon, 608.0f, 96.0f);
            gptSpriteSetTexture(&work->icon, parts, 608, 0, 608, 96);
            // The pivot is the sprite's lower right corner, so DrawProc's position 1920, 792 is
            // that corner and the icon spans x 1312 to 1920 and y 696 to 792.
            work->icon.pivotX = 608.0f;
            work->icon.pivotY = 96.0f;
            uiCurveMoveTo(&work->iconEase, 1.0f, kIconTime);
            work->state = kStateIcon;
            work->iconShown = 1;
            [[fallthrough]];
        }
        case kStateIcon:
            // The press is taken as soon as this state is reached, even while the icon still fades
            // in.
            if (!Triggered(kPadDown)) return true;
            work->iconShown = 0;
            OpenWindow(work);
            work->state = kStateOpening;
            wndPlaySe(0);
            return true;
        case kStateOpening:
            if (work->window && !wndIsFinished(work->window)) wndUpdate(work->window, nullptr);
            // The arrows stay off until the window has loaded, since SetArrows runs after this
            // wait; page presses are not read before then either.
            if (advUiDictDetailWindowIsBusy(work->window)) return true;
            SetArrows(work);
            work->state = kStateOpen;
            [[fallthrough]];
        case kStateOpen: {
            if (!work->window || wndIsFinished(work->window)) {
                CloseWindow(work);
                return true;
            }
            wndUpdate(work->window, nullptr);
            DictPopUpItem* to = nullptr;
            // At the last word next is null, so a press there does nothing and the list does not
            // wrap. When both buttons come in one frame, next wins.
            if (work->current && Triggered(kPadNextWord)) to = ItemOf(work->current->link.next);
            else if (work->current && Triggered(kPadPreviousWord))
                to = ItemOf(work->current->link.previous);
            if (to) {
                work->current = to;
                advUiDictDetailWindowSetWord(work->window, to->record);
                SetArrows(work);
                wndPlaySe(3);
            }
            return true;
        }
        case kStateCloseWindow:
            CloseWindow(work);
            return true;
        case kStateClose:
            uiCurveMoveTo(&work->iconEase, 0.0f, kIconTime);
            work->state = kStateClosing;
            [[fallthrough]];
        case kStateClosing:
            return !uiExtraCurveDone(&work->iconEase);
        default:
            return false;
    }
}

uint32_t DrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    // The draw task's user data is the pop-up's task, not its work, so the work is looked up anew
    // on every step.
    DictPopUpWork* work = WorkOf(reinterpret_cast<Task*>(GetTaskUserData(draw)));
    if (!work || !(work->active & 1)) return 0;
    gptBeginScreenDraw();
    if (work->iconShown && work->iconValue > 0.0f && work->icon.texture) {
        work->icon.r = work->icon.g = work->icon.b = 1.0f;
        work->icon.a = work->iconValue;
        gptDrawSprite(&work->icon, 1920.0f, 792.0f, 0.0f);
    }
    if (work->arrows & kDictPopUpNext) uiDrawArrowLeft(430.0f, 478.0f, 0.0f, 1.0f);
    if (work->arrows & kDictPopUpPrevious) uiDrawArrowRight(1332.0f, 478.0f, 0.0f, 1.0f);
    return 0;
}

bool Open(Task* task, DictPopUpWork* work) {
    work->iconEase.type = kEaseLinear;
    work->active = 1;
    // The pop-up draws in front of the windows.
    work->draw =
        RegisterDrawWinFrontTask(kTaskName, 0, DrawProc, reinterpret_cast<uintptr_t>(task));
    return true;
}

void Release(DictPopUpWork* work) {
    // The draw task goes first, because DrawProc reads this work through the pop-up's task.
    if (work->draw) KillTask(work->draw);
    DestroyWindow(work);
    FreeItems(work);
    std::memset(&work->icon, 0, sizeof work->icon);
}

constexpr UiScreenTask<DictPopUpWork> kScreen = {
    .name = kTaskName,
    .open = Open,
    .update = [](Task*, DictPopUpWork* work) { return Step(work); },
    .release = Release,
};

uint32_t PopUpProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

}  // namespace

Task* AdvUiDictionaryPopUp(Task* parent) {
    if (!parent) parent = gTaskSystem.workRoot;
    return CreateTask(parent, 0, kTaskName, 0, 0, PopUpProc, 0);
}

Task* advUiDictPopUpCreate(Task* parent) {
    return AdvUiDictionaryPopUp(parent);
}

void advUiDictPopUpRefill(Task* popUp) {
    DictPopUpWork* work = WorkOf(popUp);
    if (!work) return;
    DestroyWindow(work);
    work->arrows = 0;
    FreeItems(work);
    work->state = kStateWaitIcon;
    int32_t id = 0, number = 0;
    const char* name = nullptr;
    for (uint32_t i = 0; advDictGetWord(i, &id, &name, &number); ++i) {
        const void* record = dbDictionaryFindById(static_cast<uint32_t>(id));
        // Ids without a record all give null, so the list holds one null item at most.
        if (Listed(work, record)) continue;
        auto* item = static_cast<DictPopUpItem*>(
            MemoryAreas::AllocInterfaceLow(sizeof(DictPopUpItem), "ADV_UI_DICTIONARY_POP_UP_ITEM"));
        // A failed allocation ends the list early; the words already added stay usable.
        if (!item) break;
        std::memset(item, 0, sizeof *item);
        item->record = record;
        LinkedListAppend(&work->items, &item->link);
    }
}

void advUiDictPopUpClose(Task* popUp) {
    if (DictPopUpWork* work = WorkOf(popUp)) work->state = kStateClose;
}

bool advUiDictPopUpIsBusy(Task* popUp) {
    const DictPopUpWork* work = WorkOf(popUp);
    return (work && work->window) || (popUp && popUp->firstChild);
}

void advUiDictPopUpSetActive(Task* popUp, bool active) {
    DictPopUpWork* work = WorkOf(popUp);
    if (!work) return;
    // The bit gates DrawProc and tells OpenWindow how to start a later window; Step does not test
    // it.
    if (active) work->active |= 1;
    else work->active &= ~1u;
    advUiDictDetailWindowSetActive(work->window, active);
}

DictPopUpWork* advUiDictPopUpGetWork(Task* popUp) {
    return WorkOf(popUp);
}

void advUiDictPopUpSetQueriesForTest(AdvUiDictPopUpQuery shown, AdvUiDictPopUpQuery complete,
                                     AdvUiDictPopUpQuery dialogClosed) {
    gMessageShown = shown ? shown : advProcIsMessageShown;
    gTextComplete = complete ? complete : advProcIsTextComplete;
    gDialogClosed = dialogClosed ? dialogClosed : advProcIsDialogClosed;
}
