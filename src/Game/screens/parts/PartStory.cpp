/*
 * Runs the parts between the title and the novel engine as separate tasks, each a small step
 * machine that holds its screen, waits for its result and then creates its successor. No part
 * returns to an earlier one; going back means creating that part anew. State lives in a work area
 * attached to the task, and parts free it before they end. Name entry and character select also
 * fade out before they switch, while the story part needs no work area and judges everything by
 * its child process.
 */
#include "Game/screens/parts/PartStory.h"

#include <cstring>
#include <initializer_list>

#include "DeviceLayer/Format.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvEngine.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/AppServices.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/dictionary/AdvUiDictionary.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraTop.h"
#include "Game/screens/extras/UiGalleryChara.h"
#include "Game/screens/parts/PartTitle.h"
#include "Game/screens/records/UiRecord.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiNameEntryOsk.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr float kFadeTime = 0.25f;

// ---- Work areas: zero-filled under the task's name, freed with the task ----

template <typename Work>
Work* WorkOf(Task* task) {
    return advTaskWork<Work>(task);
}

// Calling it again for the same task returns the work already there. The heap chosen here must be
// chosen again in FreeWork, since the work does not record where it came from.
template <typename Work>
Work* AllocWork(Task* task, const char* name, bool resourceHeap = false) {
    if (WorkOf<Work>(task) != nullptr) return WorkOf<Work>(task);
    void* memory = resourceHeap ? MemoryAreas::AllocResourceLow(sizeof(Work), name)
                                : MemoryAreas::AllocInterfaceLow(sizeof(Work), name);
    if (memory == nullptr) return nullptr;
    // The machines depend on this: step 0 is the first step, and null pointers tell the release
    // functions what was never made.
    std::memset(memory, 0, sizeof(Work));
    SetTaskUserData(task, reinterpret_cast<uintptr_t>(memory));
    return static_cast<Work*>(memory);
}

template <typename Work>
void FreeWork(Task* task, bool resourceHeap = false) {
    Work* work = WorkOf<Work>(task);
    if (work == nullptr) return;
    if (resourceHeap) MemoryAreas::FreeResource(work);
    else MemoryAreas::FreeInterface(work);
    // Clearing the user data makes a second call do nothing, so a part can free its work in its
    // last step and still handle a kill message.
    SetTaskUserData(task, 0);
}

// The messages of a part other than its step: the work is made at the task's creation
// (a failed allocation refuses the task) and freed at its kill. True for the step,
// which the caller then runs; otherwise *answer is the message's answer.
template <typename Work>
bool PartStepMessage(uint32_t message, Task* task, const char* name, uint32_t* answer) {
    *answer = 0;
    switch (message) {
        case kTaskMsgCreate:
            *answer = AllocWork<Work>(task, name) != nullptr ? 0u : 1u;
            return false;
        case kTaskMsgKill:
            FreeWork<Work>(task);
            return false;
        default:
            return message == kTaskMsgStep;
    }
}

Task* CreatePart(const char* name, TaskCallback callback) {
    return CreateTask(gTaskSystem.workRoot, 0, name, 0, 0, callback, 0);
}

// ---- Name entry ----

constexpr const char* kNameEntryName = "PartNameEntry";
constexpr const char* kNameEntryWorkName = "PART_NAME_ENTRY";

// Shared by the task and the fade window, which reads the fade fields when it draws. It is the one
// work area here that comes from the resource heap.
struct NameEntryWork {
    WindowRecord* window;
    WindowRecord* fadeWindow;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t step;
    // 0 while the player is still entering the name, 1 to go back to the title, 2 to go on to
    // character select.
    int32_t result;
};

enum : uint32_t { kNameStepStart = 0, kNameStepRun = 2, kNameStepLeave = 3 };

uint32_t NameFadeProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    if (message != kWndMsgDraw) return 0;
    auto* work = static_cast<NameEntryWork*>(wndGetWork(window));
    if (work != nullptr && work->fadeValue > 0.0f)
        uiDrawFade(work->fadeColor[0], work->fadeColor[1], work->fadeColor[2], work->fadeValue);
    return 0;
}

// Answers 1 for the opened and closed modes and 0 for the rest; it keeps no animation state, since
// the fade is driven by the work's own curve.
uint32_t NameFadeAnim(WindowRecord*, uint32_t mode) {
    return mode == kWndAnimOpened || mode == kWndAnimClosed ? 1u : 0u;
}

void NameEntryRelease(Task* task) {
    auto* work = WorkOf<NameEntryWork>(task);
    if (work == nullptr) return;
    if (work->window != nullptr) wndClose(work->window);
    work->window = nullptr;
    // The fade window has to go before the work is freed, because its draw handler reads the work
    // through the window.
    if (work->fadeWindow != nullptr) wndDestroy(work->fadeWindow);
    work->fadeWindow = nullptr;
    FreeWork<NameEntryWork>(task, true);
}

// Runs after the task exists, not in its create message. On failure it leaves the half-made work
// in place; the caller kills the task, and the kill message releases it.
bool NameEntryOpen(Task* task) {
    auto* work = AllocWork<NameEntryWork>(task, kNameEntryWorkName, true);
    if (work == nullptr) return false;
    work->window = nameEntryOskOpenWindow(0);
    if (work->window == nullptr) return false;
    WindowDescriptor descriptor;
    wndInitDesc(&descriptor);
    descriptor.name = "UiNameEntry";
    descriptor.proc = NameFadeProc;
    descriptor.animProc = NameFadeAnim;
    work->fadeWindow = wndCreate(&descriptor);
    // A missing fade window is tolerated: the curve still runs and the steps still pass, only
    // nothing is drawn over the screen.
    if (work->fadeWindow != nullptr) {
        wndSetWork(work->fadeWindow, work);
        wndMoveAfter(work->fadeWindow, work->window);
    }
    return true;
}

// True when the part ends (its successor created).
bool NameEntryStep(NameEntryWork* work) {
    // The curve advances before the switch, so a step that starts a new curve must set fadeValue
    // itself if the current frame is to show it.
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->step) {
        case kNameStepStart:
            uiCurveSet(&work->fade, 1.0f);
            uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
            // Without this the first frame would draw with the value stepped before the curve was
            // set, and the screen would flash uncovered before the fade-in.
            work->fadeValue = 1.0f;
            work->step = kNameStepRun;
            return false;
        case kNameStepRun: {
            wndUpdate(work->window, nullptr);
            const int32_t result = nameEntryOskResult(work->window);
            if (result == 0) return false;
            // The result is kept because the successor is created only once the fade-out has
            // finished, some frames later.
            work->result = result;
            uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
            work->step = kNameStepLeave;
            return false;
        }
        case kNameStepLeave: {
            if (!uiExtraCurveDone(&work->fade)) return false;
            bool changed = false;
            if (work->result == 1) {
                changed = partTitleStart(kTitleArgMenu);
            } else if (work->result == 2) {
                changed = partCharaSelectStart();
            } else {
                DebugPrint("ERROR : Unusual NameEntry Return.\n");
            }
            // The part ends only when a successor exists. Otherwise no part would be left running,
            // so it fades back in and returns to the run step.
            if (changed) return true;
            DebugPrint("ERROR : Failed Change Scene.\n");
            uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
            work->step = kNameStepRun;
            return false;
        }
        default:
            return false;
    }
}

uint32_t PartNameEntryProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        // No work is made here; partNameEntryStart opens it right after the task is created, and a
        // step that finds none ends the task.
        case kTaskMsgCreate:
            return 0;
        case kTaskMsgKill:
            NameEntryRelease(task);
            return 0;
        case kTaskMsgStep: {
            auto* work = WorkOf<NameEntryWork>(task);
            if (work == nullptr) return kTaskStepKill;
            if (!NameEntryStep(work)) return kTaskStepWalkChildren;
            NameEntryRelease(task);
            return kTaskStepKill;
        }
        default:
            return 0;
    }
}

// ---- Character select ----

constexpr const char* kCharaSelectName = "PartCharaSelect";
constexpr const char* kCharaSelectWorkName = "PART_CHARA_SELECT";
constexpr int32_t kConfirmText = 28;       // strGame: the question after the name
constexpr uint32_t kNamedCards = 13;       // cards 1..13 have a name in strGame n + 1
constexpr uint32_t kStartRecordEntry = 4;  // dbStartScript: the script entry id
constexpr uint32_t kStartRecordLabel = 8;  // dbStartScript: the label

// The draw task holds a bare pointer to this work, so it must be killed before the work is freed.
// The gallery is a child of the part's task.
struct CharaSelectWork {
    Task* gallery;
    Task* draw;
    uint32_t step;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    WindowRecord* confirm;
    // Written when the gallery reports a choice, and set back to 0 when the player leaves the
    // gallery, which later selects the way to name entry.
    uint32_t card;  // 1-based, 0 none
};

uint32_t CharaSelectDrawProc(TaskManager*, uint32_t message, Task* draw) {
    if (message != kTaskMsgStep) return 0;
    auto* work = reinterpret_cast<CharaSelectWork*>(GetTaskUserData(draw));
    if (work == nullptr) return 0;
    // Runs even when there is no fade to draw; the fade itself is skipped at 0.
    gptBeginScreenDraw();
    if (work->fadeValue > 0.0f)
        uiDrawFade(work->fadeColor[0], work->fadeColor[1], work->fadeColor[2], work->fadeValue);
    return 0;
}

// Used on every way out of the question and in the release; clearing the pointer keeps the window
// from being closed twice.
void CloseConfirm(CharaSelectWork* work) {
    if (work->confirm != nullptr) wndClose(work->confirm);
    work->confirm = nullptr;
}

void CharaSelectRelease(Task* task) {
    auto* work = WorkOf<CharaSelectWork>(task);
    if (work == nullptr) return;
    CloseConfirm(work);
    if (work->draw != nullptr) KillTask(work->draw);
    work->draw = nullptr;
    FreeWork<CharaSelectWork>(task);
}

void OpenConfirm(CharaSelectWork* work) {
    // Cards without a name use string 0: card 13 takes string 14, while card 14 falls outside the
    // range and takes 0.
    const int32_t name = work->card >= 1 && work->card <= kNamedCards
                             ? static_cast<int32_t>(work->card) + 1
                             : 0;
    const char* arguments[] = {strGameGet(name), strGameGet(kConfirmText)};
    char message[1024];
    FormatStringsOnly(message, sizeof message, "%s%s", arguments, 2);
    ConfParam param;
    confInitParam(&param);
    param.word[15] = static_cast<uint32_t>(-1);  // the cursor starts on "no"
    confOpenWindowOnce(&work->confirm, message, &param);
}

// Starts the story of the card's start record; false when the card has none.
bool StartCharacter(uint32_t card) {
    // Cards count from 1 and start records from 0. Card 0 is caught first, since subtracting 1
    // from an unsigned 0 would wrap to a huge number.
    const void* record = card >= 1 ? dbStartScriptFind(card - 1) : nullptr;
    if (record == nullptr) return false;
    const uint32_t id = card - 1;
    // Read before the story starts and written back afterwards, so the name flag keeps its value
    // whatever the start does to the flags.
    const int32_t defName = advDataFlagGetByName("def_name");
    partStoryStartScript(static_cast<int32_t>(dbGetField4(record)), dbGetString8(record));
    // Set after the start for the same reason. For card 3 the record and the played byte use id 2,
    // while play_chara receives 3.
    advDataFlagSetByName("play_chara", static_cast<int32_t>(id + 1));
    advDataFlagSetByName("def_name", defName);
    partCharaSelectMarkPlayed(id);
    return true;
}

// True when the part ends.
bool CharaSelectStep(Task* task, CharaSelectWork* work) {
    work->fadeValue = uiExtraStepCurve(&work->fade);
    switch (work->step) {
        case 0:
            work->gallery = UiGalleryCharaCreate(task, 0, 0, 0);
            UiGalleryCharaSetFlags(work->gallery, kGalleryCharaSelectMode);
            // This screen has no fade of its own on entry; the curve rests at 0 until the part
            // leaves.
            uiCurveSet(&work->fade, 0.0f);
            work->fadeValue = 0.0f;
            work->step = 1;
            return false;
        case 1:
            // Choices are not polled until the gallery has finished opening.
            if (!UiGalleryCharaIsOpening(work->gallery)) work->step = 2;
            return false;
        case 2: {
            // The child is looked up anew each frame because the gallery can end by itself. Its
            // absence means that the player left without choosing.
            Task* gallery = uiExtraChildOfKind(task, 0);
            if (gallery == nullptr) {
                work->card = 0;
                uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
                work->step = 4;
                return false;
            }
            const int32_t card = UiGalleryCharaPoll(gallery);
            // Zero or less means that no card has been chosen yet.
            if (card <= 0) return false;
            work->card = static_cast<uint32_t>(card);
            OpenConfirm(work);
            work->step = 3;
            return false;
        }
        case 3: {
            const MkPadState* pad = MkPadGetState(0);
            // Cancel is tested before the answer, so a press of it wins over an answer given in
            // the same frame.
            if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) {
                CloseConfirm(work);
                work->step = 2;
                return false;
            }
            // -1 is "no" and returns to the gallery, 1 is "yes" and starts the fade-out; any other
            // value keeps the question open.
            const int32_t answer = confPollAnswer(work->confirm);
            if (answer == -1) {
                CloseConfirm(work);
                work->step = 2;
            } else if (answer == 1) {
                CloseConfirm(work);
                uiCurveMoveTo(&work->fade, 1.0f, kFadeTime);
                work->step = 4;
            }
            return false;
        }
        case 4:
            if (!uiExtraCurveDone(&work->fade)) return false;
            // The order of the tests matters: card 0 goes straight to name entry without trying a
            // start, and a chosen card with no start record ends up there too, after its message.
            if (work->card == 0 || !StartCharacter(work->card)) {
                if (work->card != 0) DebugPrint("ERROR!! : No Start Data\n");
                partNameEntryStart();
            }
            // Moves to a step that only reports the end, so stepping again could not create a
            // second successor.
            work->step = 5;
            return true;
        default:
            return true;
    }
}

uint32_t PartCharaSelectProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            auto* work = AllocWork<CharaSelectWork>(task, kCharaSelectWorkName);
            // Answering 1 refuses the task, so partCharaSelectStart reports false.
            if (work == nullptr) return 1;
            work->draw = RegisterDrawWinFrontTask("taskPartCharaSelectWin", 1, CharaSelectDrawProc,
                                                  reinterpret_cast<uintptr_t>(work));
            return 0;
        }
        case kTaskMsgKill:
            CharaSelectRelease(task);
            return 0;
        case kTaskMsgStep: {
            auto* work = WorkOf<CharaSelectWork>(task);
            if (work == nullptr) return kTaskStepKill;
            if (!CharaSelectStep(task, work)) return kTaskStepWalkChildren;
            // Released before the kill answer, so the draw task is gone by the time the successor
            // takes over.
            CharaSelectRelease(task);
            return kTaskStepKill;
        }
        default:
            return 0;
    }
}

// ---- Story ----

// Lives as long as its novel process: an exit code of 1 to 3 resets the scene and ends
// the process; once it is gone, the title's menu comes back.
uint32_t PartStoryProc(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return 0;
    if (Task* process = GetChildTask(task, 0)) {
        const int32_t code = advProcGetExitCode(process);
        if (code >= 1 && code <= 3) {
            // The scene is reset while the process still exists, and only then is the process
            // killed.
            AdvResetAll();
            KillTask(process);
        }
        // Children are counted again after a possible kill: if none is left the title is created
        // in this same frame, otherwise the part waits for the next.
        if (CountChildTasks(task) > 0) return kTaskStepWalkChildren;
    }
    partTitleStart(kTitleArgMenu);
    return kTaskStepKill;
}

// ---- Record ----

struct RecordWork {
    UiRecordChoice choice;
    int32_t result;
    uint32_t step;
};

uint32_t PartRecordProc(TaskManager*, uint32_t message, Task* task) {
    uint32_t answer = 0;
    if (!PartStepMessage<RecordWork>(message, task, "PartRecord", &answer)) return answer;
    auto* work = WorkOf<RecordWork>(task);
    if (work == nullptr) return kTaskStepKill;
    switch (work->step) {
        case 0:
            UiRecord(task, 0, 0);
            work->step = 2;
            return kTaskStepWalkChildren;
        case 2:
            // A screen that vanished without a result leaves result at 0, which leads back to the
            // title below.
            if (Task* screen = GetChildTask(task, 0)) {
                const int32_t result = uiRecordGetResult(screen, &work->choice);
                if (result == 0) return kTaskStepWalkChildren;
                work->result = result;
            }
            work->step = 3;
            return kTaskStepWalkChildren;
        default:
            // The successor waits until the screen has gone, so the two never run side by side.
            if (CountChildTasks(task) > 0) return kTaskStepWalkChildren;
            break;
    }
    // Copied out first, because the work they live in is freed before the chapter starts.
    const UiRecordChoice choice = work->choice;
    const int32_t result = work->result;
    FreeWork<RecordWork>(task);
    // Only result 1 tries a chapter; every other result, and a chapter that fails to start, brings
    // back the title.
    if (result != 1 || !uiRecordStartChapter(&choice))
        partTitleStart(kTitleArgMenu | kTitleArgRecord);
    return kTaskStepKill;
}

// ---- Extras and dictionary ----

struct StepWork {
    uint32_t step;
};

uint32_t PartExtraProc(TaskManager*, uint32_t message, Task* task) {
    uint32_t answer = 0;
    if (!PartStepMessage<StepWork>(message, task, "PartExtra", &answer)) return answer;
    auto* work = WorkOf<StepWork>(task);
    if (work == nullptr) return kTaskStepKill;
    if (work->step == 0) {
        UiExtraTopCreate(task, 0);
        work->step = 1;
        return kTaskStepWalkChildren;
    }
    // Any child keeps the part waiting, so the extras screen ends it simply by ending itself.
    if (CountChildTasks(task) > 0) return kTaskStepWalkChildren;
    FreeWork<StepWork>(task);
    partTitleStart(kTitleArgMenu | kTitleArgExtras);
    return kTaskStepKill;
}

uint32_t PartDictionaryProc(TaskManager*, uint32_t message, Task* task) {
    uint32_t answer = 0;
    if (!PartStepMessage<StepWork>(message, task, "PartDictionary", &answer)) return answer;
    auto* work = WorkOf<StepWork>(task);
    if (work == nullptr) return kTaskStepKill;
    switch (work->step) {
        case 0:
            AdvUiDictionary(task, 0, 0);
            work->step = 1;
            return kTaskStepWalkChildren;
        case 1:
            if (CountChildTasks(task) > 0) return kTaskStepWalkChildren;
            // Saved only after the dictionary has closed, so the save comes after anything the
            // screen changed.
            SlSystemDataSave(task, 0);
            work->step = 2;
            return kTaskStepWalkChildren;
        default:
            // A save task that could not be created is not waited for, so the part still reaches
            // the title.
            if (Task* save = GetChildTask(task, 0))
                if (SlSystemDataIsBusy(save)) return kTaskStepWalkChildren;
            break;
    }
    FreeWork<StepWork>(task);
    partTitleStart(kTitleArgMenu | kTitleArgDictionary);
    return kTaskStepKill;
}

// The played byte of a start character, or null where the extra area does not reach it.
uint8_t* PlayedByte(uint32_t id) {
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    uint8_t* extra = advSaveGetSystemExtra();
    // The id is checked first, and both pointers before the layout is read. The last id, 11, lies
    // at offset 70923 and so needs an extra area of at least 70924 bytes.
    if (id >= kStartCharacters || extra == nullptr || layout == nullptr ||
        kPlayedByte + id >= layout->extraSize)
        return nullptr;
    return extra + kPlayedByte + id;
}

bool AllPlayed(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) {
        const uint8_t* byte = PlayedByte(id);
        // A byte that the area does not reach counts as not played, so its group can never be
        // complete.
        if (byte == nullptr || *byte == 0) return false;
    }
    return true;
}

}  // namespace

bool partNameEntryStart() {
    Task* task = CreatePart(kNameEntryName, PartNameEntryProc);
    if (task == nullptr) return false;
    if (!NameEntryOpen(task)) {
        // Without its window the part would wait on nothing: back to the title instead.
        DebugPrint("PartNameEntry: the name-entry window could not open\n");
        // The kill message releases whatever NameEntryOpen had made before it failed.
        KillTask(task);
        return partTitleStart(kTitleArgMenu);
    }
    return true;
}

bool partCharaSelectStart() {
    return CreatePart(kCharaSelectName, PartCharaSelectProc) != nullptr;
}

// The task is created first because the novel process becomes its child, which is how
// PartStoryProc finds it. A null label is passed on as an empty string.
bool partStoryStartScript(int32_t scriptEntry, const char* label) {
    Task* task = CreatePart("PartStory", PartStoryProc);
    if (task == nullptr) return false;
    const bool started = scriptEntry < 0
                             ? AdvGameResume(task)
                             : AdvGameStart(task, static_cast<uint32_t>(scriptEntry),
                                            label != nullptr ? label : "", true) != nullptr;
    // Without its process the part ends at its first update and the title comes back.
    if (!started) DebugPrint("PartStory: the novel process could not start\n");
    return true;
}

bool partStoryResume() {
    return partStoryStartScript(-1, nullptr);
}

bool partRecordStart() {
    return CreatePart("PartRecord", PartRecordProc) != nullptr;
}

bool partExtraStart() {
    return CreatePart("PartExtra", PartExtraProc) != nullptr;
}

bool partDictionaryStart() {
    return CreatePart("PartDictionary", PartDictionaryProc) != nullptr;
}

// An id above 11, or one beyond the extra area, changes nothing and awards nothing. The byte is
// set before the group is tested, so the character just played counts towards it.
void partCharaSelectMarkPlayed(uint32_t id) {
    uint8_t* byte = PlayedByte(id);
    if (byte == nullptr) return;
    *byte = 1;
    // The groups are not contiguous: 11 belongs with 0 to 4. Id 9 fails this test and the next and
    // reaches the last branch, where only 8, 9 and 10 can arrive because higher ids have already
    // returned.
    if (id <= 4 || id == 11) {
        if (AllPlayed({0, 1, 2, 3, 4, 11})) awardAchievementIf(14);
    } else if (id <= 7) {
        if (AllPlayed({5, 6, 7})) awardAchievementIf(15);
    } else if (AllPlayed({8, 9, 10})) {
        awardAchievementIf(16);
    }
}
