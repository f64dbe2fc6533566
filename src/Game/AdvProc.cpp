/*
 * Runs a novel scene as a task that steps through phases: start-up, variables, script load, play,
 * notify and finish. During play a child task calls AdvProcUpdate on each step, which runs the
 * current batch and acts on its result: wait, turn the page, leave, or go back to the variables
 * phase for another script. The managers for windows, pictures, cameras and the rest are children
 * of the process task and are found by their ids. The getters and commands work on the current
 * process in gCurrent, which is set at creation and on each step. The owner learns of the end
 * through the exit code.
 */
#include "Game/AdvProc.h"

#include <cstring>

#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvSave.h"
#include "Game/command/AdvCommand.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvIcon.h"
#include "Game/scene/AdvInput.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvLipsync.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvTalk.h"
#include "Game/scene/AdvTalkGame.h"
#include "Game/scene/AdvTalkShake.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr int32_t kProcMainPriority = 13;
constexpr int32_t kInterfacePriority = 15;

// The current process task.
Task* gCurrent = nullptr;

AdvProcState* StateOf(Task* task) {
    return advTaskWork<AdvProcState>(task);
}

// Searches the children of the current process only. The result is null without a process or
// without that child, and the public getters pass this null on.
void* ChildWork(uint32_t id) {
    AdvProcState* state = advProcGetState();
    return state ? advTaskFindChildWork(state, id) : nullptr;
}

void FreeBatchesAndPictures() {
    advDataBatchFreeAll();
    advDataCharaFreeUnusedPictures();
}

// The loading step failed: everything it made goes.
int32_t LoadFailed() {
    advDataScriptUnload();
    advDataBatchFreeAll();
    return -1;
}

// One step of the script loading: 0 while busy, -1 on failure, the play result when done.
int32_t ScriptLoadStep() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return -1;
    // A reference into the global data, so the loading resumes on the next call at the step it
    // reached. Moving to a new step also returns 0, so a full load is spread over several calls.
    uint32_t& step = data->script.loadStep;
    switch (step) {
        case 0: {
            // The sign decides: negative gives up, 0 repeats this step on the next call and
            // positive moves on. Step 2 reads its result in the same way.
            const int32_t loaded = advDataScriptLoad();
            if (loaded < 0) return LoadFailed();
            if (loaded > 0) step = 1;
            return 0;
        }
        case 1: {
            const int32_t ended = advDataScriptCheckLoad();
            if (ended < 0) return LoadFailed();
            if (ended == 0) return 0;
            // Batches are created after the script has finished loading and before it is played.
            if (!advDataBatchCreateData()) return LoadFailed();
            step = 2;
            return 0;
        }
        case 2: {
            const int32_t started = advDataScriptPlay();
            if (started < 0) return LoadFailed();
            if (started > 0) step = 3;
            return 0;
        }
        default: {
            const int32_t played = advDataScriptCheckPlay();
            if (played == 0) return 0;
            // Reached for a positive and for a negative play result alike. The last page is
            // flushed and the script unloaded, but unlike in LoadFailed the batches are not freed
            // here.
            advDataBatchFlushPage();
            advDataScriptUnload();
            return played;
        }
    }
}

// Phase 1: the stored variables into the working set, with the text-block number.
void LoadVariables(AdvProcState* state) {
    const uint8_t* load = advDataBatchGetLoad();
    if (!load) {
        state->params.textBlock = static_cast<uint32_t>(advDataFlagGetByName("switch"));
        advDataFlagLoadWork();
        return;
    }
    // With a loaded snapshot the working set must be filled while "switch" holds the snapshot's
    // text block, and the variable gets its own value back afterwards. For example, with "switch"
    // at 2 and a stored block of 5, params.textBlock becomes 5, the working set is loaded while
    // "switch" reads 5, and then "switch" is 2 again.
    const int32_t kept = advDataFlagGetByName("switch");
    AdvImage snapshot(const_cast<uint8_t*>(load), advDataGetSnapshotSize());
    state->params.textBlock = snapshot.U32(AdvSnapOffset(AdvSnapField::TextBlock));
    advDataFlagSetByName("switch", static_cast<int32_t>(state->params.textBlock));
    advDataFlagLoadWork();
    advDataFlagSetByName("switch", kept);
}

// After a load that failed: a position that keeps failing ends the scene.
void NoteLoadFailure(AdvProcState* state) {
    // Tested for equality, so the message and the exit code come once, on the failure that brings
    // the count to the limit. A successful load or advProcRestartScript sets the count back to 0.
    if (++state->loadFailures != kAdvLoadRetryLimit) return;
    const AdvEngine_GlobalData* data = advDataMainGetData();
    DebugPrint("AdvProc : script %u \"%s\" failed to load %u times; giving up\n",
               data ? data->script.next.scriptId : 0u, data ? data->script.next.label : "",
               state->loadFailures);
    state->exitCode = kAdvExitScriptEnd;
}

uint32_t ProcMainCallback(TaskManager*, uint32_t message, Task* task) {
    if (message == kTaskMsgKill) {
        // The state belongs to the process task, so this task only drops its user data and frees
        // nothing.
        SetTaskUserData(task, 0);
        return 0;
    }
    if (message != kTaskMsgStep) return 0;
    AdvProcState* state = advProcGetState();
    // The phase can be changed from outside this task, for example by advProcRestartScript. The
    // main task then ends here without running another batch.
    if (!state || state->phase != kAdvPhasePlay) return kTaskStepKill;
    AdvProcUpdate(state);
    // Tested again because AdvProcUpdate may itself have left the play phase; the task then ends
    // in this same step.
    return state->phase == kAdvPhasePlay ? kTaskStepWalkChildren : kTaskStepKill;
}

void PhaseStep(AdvProcState* state) {
    switch (state->phase) {
        case kAdvPhaseStartup:
            // The answer 1 keeps the phase, and the question is repeated on the next step. Any
            // other answer, including the 0 of an empty host slot, goes straight on to the
            // variables in this step.
            if (advHostSendEvent(kAdvEventStartupRunning, nullptr, nullptr) == 1) break;
            state->phase = kAdvPhaseVariables;
            [[fallthrough]];
        case kAdvPhaseVariables:
            LoadVariables(state);
            state->phase = kAdvPhaseLoad;
            break;
        case kAdvPhaseLoad: {
            const int32_t result = ScriptLoadStep();
            if (result == 0) break;
            // A failed load goes on to the play phase as well. When the batch run there ends in
            // the default branch of AdvProcUpdate, the phase returns to the variables and the load
            // is tried again, which is how failures add up to the limit.
            if (result < 0) {
                NoteLoadFailure(state);
            } else {
                state->loadFailures = 0;
            }
            const AdvEngine_GlobalData* data = advDataMainGetData();
            // Skipped when the first batch is already the tail batch, since there is then no page
            // before it to start from.
            if (data && advDataBatchGetFirst() != &data->tailBatch) advDataBatchFirst();
            // Depends on the current batch and script position, so it must follow the load and the
            // choice of the first batch.
            state->alreadyRead = advProcComputeAlreadyRead();
            // An earlier main task does not overlap with this one: it ends on its first step
            // outside the play phase, and the variables and load phases take separate steps.
            CreateTask(state->task, kTaskOptNoCreateMsg, "AdvProcMain", kAdvProcMain,
                       kProcMainPriority, ProcMainCallback, 0);
            state->phase = kAdvPhasePlay;
            break;
        }
        case kAdvPhasePlay:
            // Covers a main task that has vanished while the phase still says play. Restarts and
            // exits set the phase themselves and do not pass through here.
            if (!advTaskFindChild(state, kAdvProcMain)) state->phase = kAdvPhaseNotify;
            break;
        case kAdvPhaseNotify:
            advProcSendEvent(state, kAdvProcEventSaveStart, nullptr, nullptr);
            state->phase = kAdvPhaseFinish;
            break;
        default: {
            // The finish phase waits for the system save child. While the event reports it busy
            // nothing happens; on 0 the child is killed, and a later step that finds no child sets
            // the exit code. Without a save child the code is set at once.
            Task* save = advTaskFindChild(state, kAdvProcSystemSave);
            if (!save) {
                state->exitCode = kAdvExitFinished;
            } else if (advProcSendEvent(state, kAdvProcEventSaveBusy, nullptr, nullptr) == 0) {
                KillTask(save);
            }
            break;
        }
    }
}

uint32_t ProcCallback(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate: {
            void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvProcState), GetTaskName(task));
            // Without memory the task gets no state. advProcCreate sees this and returns null
            // before it makes any children.
            if (!block) return 1;
            AdvProcState* state = new (block) AdvProcState{};
            state->task = task;
            state->event = AdvProcEvent;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(state));
            gCurrent = task;
            return 0;
        }
        case kTaskMsgKill: {
            AdvProcState* state = StateOf(task);
            SetTaskUserData(task, 0);
            // Cleared only when it names this task, so the end of one process does not take away
            // another that has become current.
            if (gCurrent == task) gCurrent = nullptr;
            if (state) {
                state->task = nullptr;
                // The block is freed without a destructor call, so AdvProcState must not gain
                // members that need one.
                MemoryAreas::FreeInterface(state);
            }
            return 0;
        }
        case kTaskMsgStep: {
            AdvProcState* state = StateOf(task);
            if (!state) return kTaskStepKill;
            // Set again before the phase and the children run, so with several processes the
            // getters reach the one being stepped.
            gCurrent = task;
            PhaseStep(state);
            return kTaskStepWalkChildren;
        }
        default:
            return 0;
    }
}

void ReinitCameras() {
    AdvCameraManageWork* cameras = advCameraManageGetWork();
    if (!cameras || !cameras->task) return;
    for (Task* child = cameras->task->firstChild; child; child = child->next)
        if (auto* camera = reinterpret_cast<AdvCameraData*>(GetTaskUserData(child))) {
            // The kind is written back from the task after the initialisation, so each camera
            // keeps its identity through the reset.
            advCameraDataInit(camera);
            camera->kind = GetTaskKind(child);
        }
}

void ReleasePictures() {
    void* manage = advPictureManageGetWork();
    // Reads the task pointer from the very start of the manager's work, so that pointer must stay
    // its first member.
    Task* manager = manage ? *static_cast<Task**>(manage) : nullptr;
    if (!manager) return;
    for (Task* child = manager->firstChild; child; child = child->next)
        if (AdvPictureRecord* picture = reinterpret_cast<AdvPictureRecord*>(GetTaskUserData(child)))
            advPictureReleaseLayers(picture->planes);
}

// With keepBacklog the backlog and the name record table both survive; everything else is reset
// either way. The camera and picture tasks are kept, and only their contents are set back.
void ResetManagers(bool keepBacklog) {
    advDataBatchFreeAll();
    if (!keepBacklog) advDataBackLogClear();
    ReleasePictures();
    advDataCharaResetAll();
    if (!keepBacklog) advClearNameRecordTable(nullptr);
    advEffectDeleteAll();
    advTalkCloseWindow(-1);
    advNovelDeleteBlock(-1);
    advProcCloseInterfaceChildren();
    advWindowResetAll();
    ReinitCameras();
    advSoundStopAll();
    advScreenEffectReset();
    advBlackoutResetAll();
}

// A click while the page still plays: animations jump to their ends.
void FastForward(AdvProcState* state) {
    if (state->params.restriction & kAdvRestrictFastForward) return;
    if (advDataCharaIsBusy()) return;
    if (advDataBatchIsPictureLoading()) return;
    if (advBlackoutGetStateBits(false) & kAdvBlackoutFadingIn) return;
    const AdvEngine_GlobalData* data = advDataMainGetData();
    // The remaining wait is read before advProcFinishMotion sets the counter to 0. With 30 frames
    // left, the blackout layers are stepped by 30 while the other motion jumps to its end.
    advProcFinishMotion(data ? data->waitCounter : 0);
}

void AutoNotification(AdvProcState* state) {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data || !data->currentBatch) return;
    if (advTalkGetWindowCount() == 0 || !advProcIsMessageShown()) return;
    if (!advProcIsTextComplete() || advSoundIsVoicePlaying()) return;
    // Only reports that text and voice are over. The page itself is not turned here, and the event
    // is repeated on each step for which these conditions hold.
    advProcSendEvent(state, kAdvProcEventPageAdvance, nullptr, nullptr);
}

// A choice: a target script restarts there, else the list's variable takes the value.
void DecideItem(const AdvSelectItem& item) {
    advInterfaceCloseSelect();
    if (item.targetScriptName[0] != '\0') {
        // A named target whose id is 0, or negative when read as signed, stops here: the selection
        // is closed, but no script starts and no variable is written.
        if (static_cast<int32_t>(item.targetScriptId) <= 0) return;
        AdvEngine_GlobalData* data = advDataMainGetData();
        // The current page has to be ended while its batch still exists, so this comes before all
        // batches are freed.
        if (data && data->currentBatch) advDataBatchEndPage(data->currentBatch);
        advDataBatchFreeAll();
        advSaveMarkPageRead(item.targetScriptId, item.targetScriptName, 0);
        advProcRestartScript(item.targetScriptId, item.targetScriptName);
        return;
    }
    const AdvSelectList* list = advDataSelectGetList();
    // Written before the page moves on, so the batches that follow can already read the choice.
    // Without a list the page still advances.
    if (list) advDataFlagSetByName(list->variableName, item.value);
    if (AdvProcState* state = advProcGetState()) advProcAdvancePage(state);
}

// The page's motion but the blackout layers at its end, and the page's wait over.
void FinishMotionButBlackouts() {
    advDataCharaFinishAll();
    advPictureFinishAll(advPictureManageGetWork());
    advEffectFinishFades();
    advCameraFinishAll(advCameraManageGetWork());
    if (AdvEngine_GlobalData* data = advDataMainGetData()) data->waitCounter = 0;
}

}  // namespace

// Blackout layers move on by the given number of frames, whereas advProcFinishAllMotion takes them
// to their end.
void advProcFinishMotion(int32_t blackoutFrames) {
    FinishMotionButBlackouts();
    advBlackoutStepAll(blackoutFrames);
}

void advProcFinishAllMotion() {
    FinishMotionButBlackouts();
    advBlackoutFinishAll();
}

Task* advProcCreate(Task* parent, const uint32_t* creationWord, bool loadGlossary) {
    if (!parent) parent = gTaskSystem.workRoot;
    Task* task = CreateTask(parent, 0, "AdvProc", 0, 0, ProcCallback, 0);
    AdvProcState* state = StateOf(task);
    if (!state) return nullptr;
    if (creationWord) state->creationWord = *creationWord;
    // The ids given to these children are the keys by which ChildWork and advTaskFindChild look
    // them up, so each must be unique within the process.
    advResourceCreate(task, kAdvProcResource);
    advIconManageCreate(task, kAdvProcIconManage);
    advWindowManageCreate(task, kAdvProcWindowManage, kAdvWindowRecordCount);
    advTalkManageCreate(task, kAdvProcTalkManage);
    advNovelManageCreate(task, kAdvProcNovelManage);
    advInterfaceCreate(task, kAdvProcInterface, kInterfacePriority);
    advLipsyncManageCreate(task, kAdvProcLipsyncManage);
    advCameraManageCreate(task, kAdvProcCameraManage);
    advPictureManageCreate(task, kAdvProcPictureManage);
    advEffectManageCreate(task, kAdvProcEffectManage);
    advTalkShakeManageCreate(task, kAdvProcTalkShakeManage);
    advDictionaryPopUpCreate(task, kAdvProcDictionaryPopUp);
    if (loadGlossary) advHostSendEvent(kAdvEventLoadGlossary, nullptr, nullptr);
    return task;
}

AdvProcState* advProcGetState() {
    // gCurrent is null before the first process and after the current one is killed, which is why
    // the callers test the result.
    return StateOf(gCurrent);
}

void* advProcGetCameraManage() {
    return ChildWork(kAdvProcCameraManage);
}
void* advProcGetWindowManage() {
    return ChildWork(kAdvProcWindowManage);
}
void* advProcGetDictionaryPopUp() {
    return ChildWork(kAdvProcDictionaryPopUp);
}
AdvEffectManage* advProcGetEffectManage() {
    return static_cast<AdvEffectManage*>(ChildWork(kAdvProcEffectManage));
}
void* advProcGetIconManage() {
    return ChildWork(kAdvProcIconManage);
}
void* advProcGetNovelManage() {
    return ChildWork(kAdvProcNovelManage);
}
void* advProcGetPictureManage() {
    return ChildWork(kAdvProcPictureManage);
}
void* advProcGetTalkShakeManage() {
    return ChildWork(kAdvProcTalkShakeManage);
}

AdvProcParams* advProcGetParams() {
    AdvProcState* state = advProcGetState();
    return state ? &state->params : nullptr;
}

uint32_t* advProcGetCreationWord() {
    AdvProcState* state = advProcGetState();
    return state ? &state->creationWord : nullptr;
}

uint8_t advProcGetTextBlock() {
    AdvProcState* state = advProcGetState();
    // Only the low 8 bits of the stored number are returned: 258 reads as 2.
    return state ? static_cast<uint8_t>(state->params.textBlock) : 0;
}

int32_t advProcGetExitCode(Task* task) {
    // Uses the task it is given and not gCurrent, so an owner can ask about its own process while
    // another one is current.
    AdvProcState* state = StateOf(task);
    return state ? state->exitCode : 0;
}

namespace {
bool ModeSet(uint32_t bit) {
    AdvProcState* state = advProcGetState();
    return state && (state->mode & bit) != 0;
}
}  // namespace

bool advProcIsAutoMode() {
    return ModeSet(kAdvModeAuto);
}
bool advProcIsSkipMode() {
    return ModeSet(kAdvModeSkip);
}
bool advProcIsResumePending() {
    return ModeSet(kAdvModeResumePending);
}
bool advProcIsCueing() {
    return ModeSet(kAdvModeCueing);
}

bool advProcIsSkipping() {
    AdvProcState* state = advProcGetState();
    if (!state || !(state->mode & kAdvModeSkip)) return false;
    // The restriction outranks the player's setting. Without it, skip mode 1 passes over every
    // page, while any other value passes only pages already read.
    if (state->params.restriction & kAdvRestrictSkip) return false;
    return advConfigGetSkipMode() == 1 || state->alreadyRead != 0;
}

bool advProcIsTextComplete() {
    AdvProcState* state = advProcGetState();
    if (!state) return true;
    if (state->params.windowType == 0) return advTalkIsTextComplete();
    if (state->params.windowType == 1) return advNovelIsTextComplete();
    // A window type other than 0 and 1 has no text to wait for and counts as complete, as does a
    // missing process.
    return true;
}

bool advProcIsMessageShown() {
    AdvProcState* state = advProcGetState();
    if (!state) return true;
    bool text = false;
    for (uint32_t i = 0; i < kAdvWindowRecordCount; ++i)
        if (const AdvWindowRecord* record = advWindowGetRecord(static_cast<int32_t>(i))) text |= record->text[0] != '\0';
    if (!text) return false;
    // One window with text is enough for the other window types; for type 0 advTalkAllHaveText
    // must agree as well.
    return state->params.windowType != 0 || advTalkAllHaveText();
}

bool advProcIsDialogClosed() {
    AdvProcState* state = advProcGetState();
    return !state || (!advTaskFindChild(state, kAdvProcMessageDialog) &&
                      !advTaskFindChild(state, kAdvProcConfirmDialog));
}

void advProcRestartScript(uint32_t scriptId, const char* name) {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (data) advDataScriptSetPos(&data->script.next, scriptId, name, 0, 0, 0);
    if (AdvProcState* state = advProcGetState()) {
        state->exitCode = kAdvExitRunning;
        state->loadFailures = 0;
        // Leaving the play phase is what ends the running main task. The variables phase then
        // leads to the load of the position set above.
        state->phase = kAdvPhaseVariables;
    }
}

void advProcStopAutoSkip() {
    if (AdvProcState* state = advProcGetState()) state->mode &= ~(kAdvModeAuto | kAdvModeSkip);
    advIconHide();
}

void advProcRequestExit(bool notify) {
    AdvProcState* state = advProcGetState();
    if (!state) return;
    // Asked before the reset below. With notify true and no replay the phase becomes notify; a
    // replay, or notify false, goes straight to finish and so skips the save start event.
    const bool replay = advProcSendEvent(state, kAdvProcEventReplay, nullptr, nullptr) != 0;
    state->phase = replay || !notify ? kAdvPhaseFinish : kAdvPhaseNotify;
    AdvResetAll();
    advSaveClearGameState();
    AdvRequestBlock cleared{};
    advProcSendEvent(state, kAdvProcEventReplay, &cleared, nullptr);
}

void advProcAdvance() {
    if (AdvProcState* state = advProcGetState()) advProcAdvancePage(state);
}

void AdvResetAll() {
    ResetManagers(false);
}

void advProcResetKeepBacklog() {
    ResetManagers(true);
}

void advDataSelectDecide(int32_t index) {
    const AdvSelectList* list = advDataSelectGetList();
    // Checked against the list's count and the array's capacity, so a count larger than the array
    // cannot lead past its end.
    if (!list || index < 0 || static_cast<uint32_t>(index) >= list->count ||
        static_cast<uint32_t>(index) >= kAdvSelectItemCount)
        return;
    // Copied because DecideItem closes the selection and frees the batches; the item stays valid
    // whatever becomes of the list.
    const AdvSelectItem item = list->items[index];
    DecideItem(item);
}

void advDataSelectTimeout() {
    const AdvSelectList* list = advDataSelectGetList();
    if (!list) return;
    const AdvSelectItem item = list->timeoutItem;
    // Done for an item without a target too, whereas a choice by index is marked only when it
    // leads to a script.
    advSaveMarkPageRead(item.targetScriptId, item.targetScriptName, 0);
    DecideItem(item);
}

void advProcSetModeBits(uint32_t bits) {
    if (AdvProcState* state = advProcGetState()) state->mode |= bits;
}

void advProcClearModeBits(uint32_t bits) {
    if (AdvProcState* state = advProcGetState()) state->mode &= ~bits;
}

void advProcSetParams(const AdvProcParams* copy) {
    AdvProcState* state = advProcGetState();
    if (!state || !copy) return;
    // The window type is left as it is; only the restriction and the text block are taken over.
    state->params.restriction = copy->restriction;
    state->params.textBlock = copy->textBlock;
}

void advProcSetTextBlock(uint8_t block) {
    if (AdvProcState* state = advProcGetState()) state->params.textBlock = block;
}

void advProcSetEventCallback(AdvProcEventCallback callback) {
    if (AdvProcState* state = advProcGetState()) state->event = callback;
}

bool advProcLoadFromGameData(AdvProcState* state) {
    AdvStateSnapshot* saved = advSaveGetGameState();
    if (!state || !saved || !advDataBatchSetLoad(saved)) return false;
    advDataBatchSetLoadKind(kAdvLoadSlot);
    // Reads the image held by the batch data, so advDataBatchSetLoad has to succeed first. If it
    // fails, the process state is left untouched.
    AdvImage snapshot(advDataBatchGetLoad(), advDataGetSnapshotSize());
    state->params.restriction = snapshot.U32(AdvSnapOffset(AdvSnapField::Restriction));
    state->params.windowType = snapshot.U32(AdvSnapOffset(AdvSnapField::ProcWindowType));
    state->params.textBlock = snapshot.U32(AdvSnapOffset(AdvSnapField::TextBlock));
    if (AdvEngine_GlobalData* data = advDataMainGetData())
        data->script.next = snapshot.GetPosition(AdvSnapOffset(AdvSnapField::ScriptPosition));
    state->phase = kAdvPhaseVariables;
    return true;
}

void advProcCloseInterfaceChildren() {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    if (!ui || !ui->task) return;
    for (Task* child = ui->task->firstChild; child;) {
        // Taken before the close, since the child and its link may be gone afterwards.
        Task* next = child->next;
        advProcCloseInterfaceChild(child);
        child = next;
    }
}

void advProcCloseInterfaceChild(Task* child) {
    if (!child) return;
    AdvInterfaceWork* ui = advInterfaceGetWork();
    if (ui && ui->close)
        ui->close(child, 0);
    else
        KillTask(child);
}

bool advProcInterfaceBusy() {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    if (!ui || !ui->task || !ui->query) return false;
    for (Task* child = ui->task->firstChild; child; child = child->next)
        if (ui->query(child, kAdvUiQueryBusy, nullptr, nullptr) > 0) return true;
    return false;
}

uint8_t advProcComputeAlreadyRead() {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    // The tail batch is not a page of the script, so it never counts as read.
    if (!data || !data->currentBatch || data->currentBatch == &data->tailBatch) return 0;
    const AdvScriptPosition& position = data->script.current;
    if (position.scriptId == 0 && position.label[0] == '\0') return 0;
    const uint8_t key = static_cast<uint8_t>(advDataFlagWorkGet(3, 0));
    return advSaveCheckReadFlag(position.scriptId, position.label, key, 0,
                                static_cast<uint32_t>(data->currentBatch->number + 1) & 0xFFu)
               ? 1
               : 0;
}

uint32_t advProcSendEvent(AdvProcState* state, uint32_t code, AdvRequestBlock* in,
                          AdvRequestBlock* out) {
    // Without a callback each event answers 0, which the callers take as no replay and no busy
    // save.
    if (!state || !state->event) return 0;
    return state->event(state->task, code, in, out);
}

void advProcAdvancePage(AdvProcState* state) {
    advProcSendEvent(state, kAdvProcEventPageAdvance, nullptr, nullptr);
    // The event has already gone out at this point, but a busy interface child or an open choice
    // menu keeps the batch where it is.
    if (advProcInterfaceBusy()) return;
    const AdvInterfaceWork* ui = advInterfaceGetWork();
    if (ui && advTaskFindChild(ui, kAdvUiChoiceMenu)) return;
    const bool wasRead = state->alreadyRead != 0;
    state->lastResult = advDataBatchNext();
    // Computed again only while the pages so far were read. After the first unread page the flag
    // stays 0 until the next load, so skipping does not resume at a later page that was read.
    if (wasRead) state->alreadyRead = advProcComputeAlreadyRead();
}

void AdvProcUpdate(AdvProcState* state) {
    // Input that has been handled uses up the step, and no batch runs in it.
    if (AdvProcInput(state)) return;
    state->lastResult = advDataBatchRun();
    switch (state->lastResult) {
        case kAdvRunBusy:
        case kAdvRunMovie:
            if (advInputAdvance()) FastForward(state);
            break;
        case kAdvRunWaitClick:
            if (advProcTextWait(state)) AutoNotification(state);
            break;
        case kAdvRunChoice:
            advProcChoiceWait(state);
            break;
        case kAdvRunContinue:
            advProcAdvancePage(state);
            break;
        case kAdvRunGameEnd:
            advProcRequestExit(true);
            break;
        case kAdvRunScriptEnd:
            // Only the exit code changes. The phase stays play, so the owner has to notice the
            // code and end or restart the process.
            state->exitCode = kAdvExitScriptEnd;
            break;
        case kAdvRunJump:
        case kAdvRunNoBatch:
        default:
            FreeBatchesAndPictures();
            // Ends this main task, and the next process step starts again with the variables and
            // then the load. A result without a case of its own is treated in the same way.
            state->phase = kAdvPhaseVariables;
            break;
    }
}
