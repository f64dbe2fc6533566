// What the player's input does while a page plays: dialogs first, then the menu and
// the backlog, hiding the window, auto and skip, quick save and quick load, and the
// text and choice waits; and the default event callback the game may replace.
#include <cstring>

#include "DeviceLayer/MkPad.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvIcon.h"
#include "Game/scene/AdvInput.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvMovie.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvTalk.h"
#include "Game/scene/AdvUiDialog.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// Sounds of the window system.
enum : uint32_t {
    kSeDialog = 0,
    kSeCancel = 2,
    kSeOpen = 7,
};

// Host texts.
enum : int32_t {
    kTextQuickSaveQuestion = 3,
    kTextQuickLoadQuestion = 5,
    kTextNoQuickSave = 6,
    kTextLeaveReplay = 9,
    kTextBacklogJump = 10,
    kTextQuickLoaded = 12,
};

// The mask that opens the menu from inside the backlog. BacklogStep reads it straight from the
// pad, while elsewhere OpenMenu asks advInputOpenMenu.
constexpr uint32_t kPadBacklogMenu = 0x8000;
// Goes out as word 0 of the message-open event. The default handler in AdvProcEvent does not read
// it and keeps the message up until advance or cancel.
constexpr int32_t kNoQuickSaveMs = 1500;

// Backlog results of query 6.
enum : int32_t {
    // Word 0 of the query's answer. For a jump, word 2 carries the entry's place, which goes on to
    // advProcBacklogJump as n.
    kBacklogOpen = 0,
    kBacklogClosed = 1,
    kBacklogJump = 2,
};

// Packs up to two words and a text into a zeroed request block and returns the callback's answer.
// The block lives on this stack frame, so a callback may use its address only during the call.
uint32_t Event(AdvProcState* state, uint32_t code, int32_t word0, int32_t word1,
               const char* text = nullptr, AdvRequestBlock* out = nullptr) {
    AdvRequestBlock in{};
    in.words[0] = word0;
    in.words[1] = word1;
    in.pointers[0] = text;
    return advProcSendEvent(state, code, &in, out);
}

void Visibility(AdvProcState* state, int32_t kind, bool visible) {
    Event(state, kAdvProcEventVisibility, kind, visible ? 1 : 0);
}

// Null both when there is no interface and when it has no child with that id, so callers test only
// the result.
Task* InterfaceChild(uint32_t id) {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    return ui ? advTaskFindChild(ui, id) : nullptr;
}

// Interface message to every child.
void InterfaceMessage(uint32_t message, int32_t value) {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    if (!ui || !ui->task || !ui->query) return;
    const int32_t in[1] = {value};
    for (Task* child = ui->task->firstChild; child; child = child->next)
        ui->query(child, message, in, nullptr);
}

// Switches every direct child of the interface, including one that was opened a moment ago. That
// is why OpenMenu and OpenBacklog activate their own screen again after switching all children
// off.
void SetChildrenActive(bool active) {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    if (!ui || !ui->task) return;
    for (Task* child = ui->task->firstChild; child; child = child->next) {
        if (active)
            ActivateTask(child);
        else
            DeactivateTask(child);
    }
}

// A missing pad state counts as not pressed.
bool PadTriggered(uint32_t mask) {
    const MkPadState* pad = MkPadGetState(0);
    return pad && pad->IsTriggered(mask) != 0;
}

// Auto and skip share the icon, so both bits go together with it. Restriction bits are left alone.
void StopAutoSkip(AdvProcState* state) {
    state->mode &= ~(kAdvModeAuto | kAdvModeSkip);
    advIconHide();
}

// The game variables of a snapshot's variable area into the game state.
void CopyVariablesToGameState(const uint8_t* snapshot) {
    AdvStateSnapshot* state = advSaveGetGameState();
    const uint32_t size = advDataGetSnapshotSize();
    const uint32_t block = advDataGameVarBlockSize();
    // The sum is taken in 64 bits so that a large block size cannot wrap round and pass the test.
    // If the block does not fit in a snapshot, nothing is copied.
    if (!snapshot || !state || kAdvSnapshotVariablesOffset + uint64_t{block} > size) return;
    std::memcpy(reinterpret_cast<uint8_t*>(state) + kAdvSnapshotVariablesOffset,
                snapshot + kAdvSnapshotVariablesOffset, block);
}

// Makes the script position stored in the load snapshot the next one to run. It reads the batch's
// load copy, so advDataBatchSetLoad must have succeeded before; without a load snapshot the next
// position stays as it was.
void SetNextFromLoad() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    const uint8_t* load = advDataBatchGetLoad();
    if (!data || !load) return;
    AdvImage snapshot(const_cast<uint8_t*>(load), advDataGetSnapshotSize());
    data->script.next = snapshot.GetPosition(AdvSnapOffset(AdvSnapField::ScriptPosition));
}

// A snapshot that may be copied as a quick save or a jump target: it was filled.
bool EntryFilled(AdvStateSnapshot* entry, uint32_t flags) {
    // All the asked bits must be set, not just one. With flags 1 | 4 = 5, an entry holding only 1
    // gives 1 & 5 = 1, which is not 5, and is refused.
    return entry && (advDataBackLogGetFlags(entry) & flags) == flags;
}

void AddSystemLine(int32_t textId) {
    const char* text = advHostGetSystemText(textId);
    advDataBackLogAddSystemLine(text ? text : "");
}

// Expects the load snapshot, its kind and the next script position to be in place already. Zeroing
// the parameters lifts every restriction bit the old page had set and puts the window type back to
// 0.
void RestartPlay(AdvProcState* state) {
    advProcResetKeepBacklog();
    state->params = AdvProcParams{};
    state->phase = kAdvPhaseVariables;
}

// The window is shown and the children are activated first, so a menu opened over a hidden window
// does not leave the hidden state behind. After the menu exists, all children are switched off and
// the menu alone is switched on again. The mode bit then routes the following frames to MenuStep.
bool OpenMenu(AdvProcState* state, bool padTrigger) {
    const bool pressed = padTrigger ? PadTriggered(kPadBacklogMenu) : advInputOpenMenu();
    if (!pressed || (state->params.restriction & kAdvRestrictMenu)) return false;
    StopAutoSkip(state);
    state->mode &= ~kAdvModeHidden;
    Visibility(state, kAdvVisibleWindow, true);
    SetChildrenActive(true);
    Task* menu = advInterfaceOpenMenu();
    state->mode |= kAdvModeMenu;
    Visibility(state, kAdvVisibleMenu, false);
    SetChildrenActive(false);
    if (menu) ActivateTask(menu);
    wndPlaySe(kSeOpen);
    return true;
}

// Same order as OpenMenu: open, set the mode bit, switch all children off, then switch the backlog
// back on. BacklogStep undoes it.
bool OpenBacklog(AdvProcState* state) {
    if (!advInputOpenBacklog() || (state->params.restriction & kAdvRestrictBacklog)) return false;
    StopAutoSkip(state);
    Task* backlog = advInterfaceOpenBacklog();
    state->mode |= kAdvModeBacklog;
    Visibility(state, kAdvVisibleBacklog, false);
    SetChildrenActive(false);
    if (backlog) ActivateTask(backlog);
    wndPlaySe(kSeOpen);
    return true;
}

// Opens the quick-save or quick-load confirmation; true when one opened.
bool OpenQuick(AdvProcState* state) {
    if (state->params.restriction & kAdvRestrictQuick) return false;
    // Without an input block this event is a question: a non-zero answer means a replay is
    // running, and quick save and load are off there.
    if (advProcSendEvent(state, kAdvProcEventReplay, nullptr, nullptr) != 0) return false;
    // Save is asked first and wins when both inputs arrive in the same frame.
    const bool save = advInputQuickSave();
    if (!save && !advInputQuickLoad()) return false;
    StopAutoSkip(state);
    // The dialog message 1 and the hidden visibility stay in force until DialogStep sends 0 and
    // shows things again after the answer.
    InterfaceMessage(kAdvUiQueryDialog, 1);
    Visibility(state, kAdvVisibleDialog, false);
    if (save) {
        state->dialogKind = kAdvDialogQuickSave;
        Event(state, kAdvProcEventConfirmOpen, kAdvDialogQuickSave, 0,
              advHostGetSystemText(kTextQuickSaveQuestion));
        wndPlaySe(kSeDialog);
    } else if (advSaveHasQuickData()) {
        state->dialogKind = kAdvDialogQuickLoad;
        Event(state, kAdvProcEventConfirmOpen, kAdvDialogQuickLoad, 0,
              advHostGetSystemText(kTextQuickLoadQuestion));
        wndPlaySe(kSeDialog);
    } else {
        // With nothing to load, a plain message opens in place of a question. dialogKind stays
        // unchanged because DialogStep handles messages by their own task id and never looks at
        // the kind.
        Event(state, kAdvProcEventMessageOpen, kNoQuickSaveMs, 0,
              advHostGetSystemText(kTextNoQuickSave));
        wndPlaySe(kSeCancel);
    }
    return true;
}

// Undone by cancel in AdvProcInput or by OpenMenu; both clear the bit, show the window and
// activate the children.
void HideWindow(AdvProcState* state) {
    state->mode |= kAdvModeHidden;
    Visibility(state, kAdvVisibleWindow, false);
    SetChildrenActive(false);
    wndPlaySe(kSeCancel);
}

// Steps 1 and 2 of the input decisions: an open dialog; true when one was handled.
bool DialogStep(AdvProcState* state) {
    // The message dialog is looked for before the confirmation. As long as either is up the step
    // returns true, so no menu, toggle or page input gets through behind it.
    if (advTaskFindChild(state, kAdvProcMessageDialog)) {
        if (advProcSendEvent(state, kAdvProcEventMessagePoll, nullptr, nullptr) == 0) return true;
        advProcSendEvent(state, kAdvProcEventMessageDone, nullptr, nullptr);
        InterfaceMessage(kAdvUiQueryDialog, 0);
        Visibility(state, kAdvVisibleDialog, true);
        return true;
    }
    if (!advTaskFindChild(state, kAdvProcConfirmDialog)) return false;
    // Zeroed so that a callback that writes nothing reads as 0, which means no answer yet.
    // Otherwise 1 is yes and -1 is no.
    AdvRequestBlock out{};
    advProcSendEvent(state, kAdvProcEventConfirmPoll, nullptr, &out);
    const int32_t answer = out.words[0];
    if (answer == 0) return true;
    advProcSendEvent(state, kAdvProcEventConfirmDone, nullptr, nullptr);
    InterfaceMessage(kAdvUiQueryDialog, 0);
    switch (state->dialogKind) {
        case kAdvDialogQuickSave:
            if (answer == 1) advSaveQuickSave();
            Visibility(state, kAdvVisibleDialog, true);
            return true;
        case kAdvDialogQuickLoad:
            // The system line, the closing and the restart happen only if the load snapshot was
            // set. On a no or a failed load the page simply continues, with its window shown again
            // below.
            if (answer == 1 && advSaveQuickLoad()) {
                AddSystemLine(kTextQuickLoaded);
                advProcCloseInterfaceChildren();
                RestartPlay(state);
            }
            Visibility(state, kAdvVisibleDialog, true);
            return true;
        case kAdvDialogLeaveReplay:
            // This dialog opens only while the window is hidden, so a no also ends the hiding.
            if (answer == -1) {
                state->mode &= ~kAdvModeHidden;
                Visibility(state, kAdvVisibleWindow, true);
                SetChildrenActive(true);
            } else if (answer == 1) {
                AdvResetAll();
                advSaveClearGameState();
                // Here the replay event carries a block, which marks the end of the replay;
                // OpenQuick sends the same code without one to ask.
                AdvRequestBlock cleared{};
                advProcSendEvent(state, kAdvProcEventReplay, &cleared, nullptr);
                state->exitCode = kAdvExitLeftReplay;
            }
            return true;
        default:
            return false;
    }
}

// Step 3: the menu is open.
bool MenuStep(AdvProcState* state) {
    // 0 and 4 leave the menu running. 1 closes it and returns to the page, 2 loads the saved game
    // and 3 leaves the process.
    const int32_t result = advInterfaceMenuResult();
    if (result == 0 || result == 4) return true;
    Task* menu = InterfaceChild(kAdvUiMenu);
    if (result == 2 || result == 3) {
        // For a load or an exit the scene's interface children and talk windows go as well, not
        // just the menu. AdvResetAll runs before advProcLoadFromGameData, which then sets the load
        // snapshot and phase 1.
        advProcCloseInterfaceChild(menu);
        advProcCloseInterfaceChildren();
        advTalkCloseWindow(-1);
        if (result == 2) {
            AdvResetAll();
            advProcLoadFromGameData(state);
        } else {
            advProcRequestExit(true);
        }
        return true;
    }
    if (result == 1) advProcCloseInterfaceChild(menu);
    state->mode &= ~kAdvModeMenu;
    Visibility(state, kAdvVisibleMenu, true);
    SetChildrenActive(true);
    return true;
}

// Step 4: the backlog is open.
bool BacklogStep(AdvProcState* state) {
    AdvInterfaceWork* ui = advInterfaceGetWork();
    Task* backlog = InterfaceChild(kAdvUiBacklog);
    // Starts as closed, so a missing query callback ends the backlog instead of leaving the mode
    // bit set with no way to clear it.
    int32_t out[3] = {kBacklogClosed, 0, 0};
    if (backlog && ui && ui->query) ui->query(backlog, kAdvUiQueryBacklog, nullptr, out);
    if (backlog && out[0] == kBacklogOpen) {
        // The menu can replace an open backlog. The backlog is taken down only after the menu has
        // opened; if OpenMenu refuses, it stays open and keeps the input.
        if (OpenMenu(state, true)) {
            advProcCloseInterfaceChild(backlog);
            state->mode &= ~kAdvModeBacklog;
        }
        return true;
    }
    if (backlog && out[0] == kBacklogJump) {
        advProcCloseInterfaceChild(backlog);
        advProcCloseInterfaceChildren();
        advTalkCloseWindow(-1);
        advNovelDeleteBlock(-1);
        // The bit is cleared before the jump so that the restarted play does not enter BacklogStep
        // for a screen that is gone.
        state->mode &= ~kAdvModeBacklog;
        advProcBacklogJump(state, out[2]);
        return true;
    }
    // Closed (or any other final word): the screen has ended and waits for its opener
    // to take it down with its windows and draw task.
    if (backlog) advProcCloseInterfaceChild(backlog);
    state->mode &= ~kAdvModeBacklog;
    Visibility(state, kAdvVisibleBacklog, true);
    SetChildrenActive(true);
    return true;
}

void SkipStep(AdvProcState* state) {
    if (!(state->mode & kAdvModeSkip) || (state->params.restriction & kAdvRestrictSkip)) return;
    // Skip mode 1 passes over unread pages too; any other mode stops at a page not yet recorded as
    // read, with the skip bit still set.
    if (advConfigGetSkipMode() != 1 && !state->alreadyRead) return;
    const uint32_t type = state->params.windowType;
    // A page whose text is still appearing needs at least two calls: the first completes the text
    // and returns, and a later one advances once neither window reports a skip wait. Window types
    // other than 0 and 1 go straight to the wait test.
    if ((type == 0 || type == 1) && !advProcIsTextComplete()) {
        advTalkShowAllText();
        advNovelShowAllText();
        return;
    }
    if (advTalkIsSkipWaiting() || advNovelIsSkipWaiting()) return;
    advProcAdvancePage(state);
}

}  // namespace

// The order is the priority: dialog, menu, backlog, busy interface, movie, then the page's own
// toggles. True means the input was taken or is being held back; false leaves it to the page's
// text wait.
bool AdvProcInput(AdvProcState* state) {
    if (DialogStep(state)) return true;
    if (state->mode & kAdvModeMenu) return MenuStep(state);
    if (state->mode & kAdvModeBacklog) return BacklogStep(state);
    if (advProcInterfaceBusy()) return true;
    if (advMovieIsPlaying()) return false;
    // Cancel first ends auto or skip, and only a later press ends hiding. With neither to undo it
    // falls through, so that advProcTextWait can use the same press to hide the window.
    if (advInputCancel()) {
        if (state->mode & (kAdvModeAuto | kAdvModeSkip)) {
            StopAutoSkip(state);
            return true;
        }
        if (state->mode & kAdvModeHidden) {
            // A non-zero answer turns the cancel into the question whether to leave the replay.
            // The window stays hidden until DialogStep gets the answer.
            if (advProcSendEvent(state, kAdvProcEventReplayHidden, nullptr, nullptr) != 0) {
                state->dialogKind = kAdvDialogLeaveReplay;
                Event(state, kAdvProcEventConfirmOpen, kAdvDialogLeaveReplay, 0,
                      advHostGetSystemText(kTextLeaveReplay));
            } else {
                state->mode &= ~kAdvModeHidden;
                Visibility(state, kAdvVisibleWindow, true);
                SetChildrenActive(true);
            }
            wndPlaySe(kSeCancel);
            return true;
        }
    } else if (state->mode & kAdvModeHidden) {
        // While the window is hidden and cancel is not pressed, only the menu can open; all other
        // input is swallowed.
        OpenMenu(state, false);
        return true;
    }
    // Auto and skip exclude each other: with skip on (mode 4), this press leaves the mode at 4 but
    // still counts as taken. Switching off ignores the restriction bits; only switching on obeys
    // them.
    if (advInputToggleAuto()) {
        if (state->mode & kAdvModeAuto) {
            state->mode &= ~kAdvModeAuto;
            advIconHide();
        } else if (!(state->params.restriction & kAdvRestrictAuto) &&
                   !(state->mode & kAdvModeSkip)) {
            state->mode |= kAdvModeAuto;
            advIconShowAuto();
        }
        return true;
    }
    if (advInputToggleSkip()) {
        if (state->mode & kAdvModeSkip) {
            state->mode &= ~kAdvModeSkip;
            advIconHide();
        } else if (!(state->params.restriction & kAdvRestrictSkip) &&
                   !(state->mode & kAdvModeAuto)) {
            state->mode |= kAdvModeSkip;
            advIconShowSkip();
        }
        return true;
    }
    // Unlike the two toggles above, this one does not end the function, so the page still gets the
    // rest of the frame's input. Mode 0 becomes 1 and any other value becomes 0.
    if (advInputToggleSkipMode() && !(state->mode & kAdvModeAuto)) {
        advConfigSetSkipMode(advConfigGetSkipMode() == 0 ? 1 : 0);
        if (state->mode & kAdvModeSkip)
            advIconShowSkip();
        else
            advIconShowSkipAtOnce();
    }
    return false;
}

// False means that a menu, the backlog, hiding or a quick dialog took this frame. True covers
// everything else, whether or not the page advanced. At most one of advance, auto and skip acts
// per call, in that order.
bool advProcTextWait(AdvProcState* state) {
    if (OpenMenu(state, false) || OpenBacklog(state)) return false;
    if (advInputCancel() && !(state->mode & kAdvModeHidden) &&
        !(state->params.restriction & kAdvRestrictHide)) {
        HideWindow(state);
        return false;
    }
    const uint32_t type = state->params.windowType;
    // Window types other than 0 and 1 have no text to wait for and keep these defaults, so auto
    // waits only for the voice there.
    bool complete = true;
    bool autoWait = false;
    if (type == 0) {
        complete = advTalkIsTextComplete();
        autoWait = advTalkIsAutoWaiting();
    } else if (type == 1) {
        complete = advNovelIsTextComplete();
        autoWait = advNovelIsAutoWaiting();
    }
    // Taken before the timers below tick, so a wait that runs out in this frame lets auto advance
    // only on the next call.
    const bool autoMay = complete && !autoWait && !advSoundIsVoicePlaying();
    if (complete) {
        advTalkTickTimers();
        advNovelTickTimers();
    }
    if (OpenQuick(state)) return false;
    if (!(state->params.restriction & kAdvRestrictAdvance) && advInputAdvance()) {
        if (!advProcIsMessageShown()) return true;
        // Must be read before the text is completed. Read afterwards, a single press would both
        // finish the text and turn the page; as it is, the first press finishes it and the second
        // advances.
        const bool wasComplete = advProcIsTextComplete();
        advTalkShowAllText();
        advNovelShowAllText();
        if (wasComplete) advProcAdvancePage(state);
        return true;
    }
    if ((state->mode & kAdvModeAuto) && !(state->params.restriction & kAdvRestrictAuto) &&
        autoMay) {
        advTalkShowAllText();
        advNovelShowAllText();
        advProcAdvancePage(state);
        return true;
    }
    SkipStep(state);
    return true;
}

// Open dialogs are handled here as well. There is no advance, auto or skip, so none of them can
// pass over a choice from here. Cancel on an already hidden window does nothing.
void advProcChoiceWait(AdvProcState* state) {
    if (DialogStep(state)) return;
    if (OpenMenu(state, false) || OpenBacklog(state)) return;
    if (advInputCancel() && !(state->params.restriction & kAdvRestrictHide)) {
        if (!(state->mode & kAdvModeHidden)) HideWindow(state);
        return;
    }
    OpenQuick(state);
}

// Opening a dialog uses the task as its parent, while finding one uses the state in the task's
// user data. With a null task both are skipped and the codes still return a value.
uint32_t AdvProcEvent(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out) {
    AdvProcState* state = task ? reinterpret_cast<AdvProcState*>(GetTaskUserData(task)) : nullptr;
    switch (code) {
        case kAdvProcEventVisibility: {
            if (!in) return 1;
            const int32_t kind = in->words[0];
            const bool visible = in->words[1] != 0;
            if (kind < kAdvVisibleWindow || kind > kAdvVisibleDialog) return 1;
            // The children get only the visible flag, not the kind; the kind matters below, where
            // a dialog leaves the novel page as it is.
            InterfaceMessage(kAdvUiQueryVisibility, visible);
            advTalkSetVisible(-1, visible);
            if (kind != kAdvVisibleDialog) advNovelSetVisible(visible);
            if (AdvCharaRoot* root = advDataCharaGetRoot())
                for (AdvListNode* node = root->shown.head; node; node = node->next) {
                    // The cast relies on the list node lying at the very start of the character
                    // record.
                    AdvCharaRecord* chara = reinterpret_cast<AdvCharaRecord*>(node);
                    if (chara->kind == 2)
                        advCharaTweenSetValue(advDataCharaGetTween(chara, 10),
                                              visible ? 255.0f : 0.0f);
                }
            return 1;
        }
        // The dialogs close with their window's animation; each task ends at its next
        // step, once it holds no window.
        case kAdvProcEventMessageDone:
            if (state) advUiCloseWindow(advTaskFindChild(state, kAdvProcMessageDialog));
            return 0;
        case kAdvProcEventMessageOpen:
            if (task && in) {
                advUiSimpleDefaultCreate(task, kAdvProcMessageDialog,
                                         static_cast<const char*>(in->pointers[0]), nullptr);
            }
            return 0;
        case kAdvProcEventMessagePoll:
            // There is no time limit here: the message ends on the player's advance or cancel
            // alone.
            return advInputAdvance() || advInputCancel() ? 1 : 0;
        case kAdvProcEventConfirmDone:
            if (state) advUiCloseWindow(advTaskFindChild(state, kAdvProcConfirmDialog));
            return 0;
        case kAdvProcEventConfirmOpen:
            // Kinds outside 1 to 3 open nothing, and DialogStep then finds no confirmation to wait
            // for.
            if (task && in && in->words[0] >= kAdvDialogQuickSave &&
                in->words[0] <= kAdvDialogLeaveReplay) {
                // Cancel answers no, and the choice starts on no.
                int32_t parameters[kAdvUiConfParamWords] = {};
                parameters[kAdvUiConfCancelAnswer] = -1;
                parameters[kAdvUiConfInitialChoice] = -1;
                advUiConfDefaultCreate(task, kAdvProcConfirmDialog,
                                       static_cast<const char*>(in->pointers[0]), parameters);
            }
            return 0;
        case kAdvProcEventConfirmPoll: {
            Task* dialog = state ? advTaskFindChild(state, kAdvProcConfirmDialog) : nullptr;
            const int32_t answer = dialog ? advUiConfGetAnswer(dialog) : 0;
            // Without a dialog the answer is 0, the same as one still open, so a missing dialog is
            // never taken for a yes or a no.
            if (out) out->words[0] = dialog ? answer : 0;
            return 0;
        }
        // Unhandled codes answer 0. For the replay questions this means no replay: quick save and
        // load are allowed, and cancel just shows the hidden window again.
        default:
            return 0;
    }
}

bool advSaveHasQuickData() {
    return advDataBatchGetQuickSave() != nullptr;
}

void advSaveQuickSave() {
    // The quick save is a copy of the newest backlog entry, not of the state at this moment. If
    // that entry is not filled, any earlier quick save is kept. The backlog line is copied
    // separately, into the buffer the batch holds after the set.
    AdvStateSnapshot* latest = advDataBackLogGetLatest();
    if (!EntryFilled(latest, 1) || !advDataBatchSetQuickSave(latest)) return;
    advSaveCopyBackLogLine(reinterpret_cast<AdvStateSnapshot*>(advDataBatchGetQuickSave()),
                           advDataGetSnapshotSize(), latest);
}

bool advSaveQuickLoad() {
    const uint8_t* quick = advDataBatchGetQuickSave();
    // The steps below read the batch's load copy, so it has to be set first. On false the caller
    // must not restart play.
    if (!quick || !advDataBatchSetLoad(quick)) return false;
    advDataBatchSetLoadKind(kAdvLoadQuick);
    SetNextFromLoad();
    CopyVariablesToGameState(advDataBatchGetLoad());
    return true;
}

void advProcBacklogJump(AdvProcState* state, int32_t n) {
    AdvStateSnapshot* entry = advDataBackLogGetRelative(n);
    // A jump needs bit 4 as well as bit 1, which is stricter than a quick save.
    if (!EntryFilled(entry, 1 | 4) || !advDataBatchSetLoad(entry)) return;
    advSaveCopyBackLogLine(reinterpret_cast<AdvStateSnapshot*>(advDataBatchGetLoad()),
                           advDataGetSnapshotSize(), entry);
    advDataBatchSetLoadKind(kAdvLoadBacklogJump);
    SetNextFromLoad();
    CopyVariablesToGameState(advDataBatchGetLoad());
    // By now everything needed has been taken from the entry, so adding a line to the ring cannot
    // affect the jump.
    AddSystemLine(kTextBacklogJump);
    RestartPlay(state);
}
