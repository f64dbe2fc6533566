// The novel process: one task, "AdvProc", that plays a scene. It loads the scene
// script, lets the VM compile it into pages, then plays the pages through its child
// "AdvProcMain", which runs the batch runner once a frame and reacts to what the page
// does, while the player's input decides advance, auto, skip, hiding, the backlog, the
// menu and quick save. At most one process is current; every accessor works on it and
// answers zero, false or null when there is none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/TaskManager.h"

struct AdvEffectManage;
struct AdvRequestBlock;

// The three words every backlog entry copies.
struct AdvProcParams {
    uint32_t restriction;  // kAdvRestrict* bits set by the script
    uint32_t windowType;   // 0 talk windows, 1 novel page
    uint32_t textBlock;    // only the low byte is used: the read marks' key byte
};

// The game's event callback: (process task, code, in block, out block).
using AdvProcEventCallback = uint32_t (*)(Task* task, uint32_t code, AdvRequestBlock* in,
                                          AdvRequestBlock* out);

// Mode bits.
enum : uint32_t {
    kAdvModeHidden = 1,  // the player hid the message window
    kAdvModeAuto = 2,
    kAdvModeSkip = 4,
    kAdvModeBacklog = 8,
    kAdvModeMenu = 16,
    kAdvModeResumePending = 32,
    kAdvModeCueing = 64,
};

// Restriction bits: a set bit forbids.
enum : uint32_t {
    kAdvRestrictSkip = 1,
    kAdvRestrictAuto = 2,
    kAdvRestrictMenu = 4,
    kAdvRestrictBacklog = 8,
    kAdvRestrictHide = 16,
    kAdvRestrictQuick = 32,
    kAdvRestrictAdvance = 64,
    kAdvRestrictListLine = 128,
    kAdvRestrictJumpLine = 256,
    kAdvRestrictFastForward = 4096,
};

// Exit codes the screens poll.
enum : int32_t {
    kAdvExitRunning = 0,
    kAdvExitScriptEnd = 1,   // "end_script()", or a script that will not load
    kAdvExitLeftReplay = 2,  // the player left a replay through the dialog
    kAdvExitFinished = 3,
};

// Phases.
enum : uint32_t {
    kAdvPhaseStartup = 0,
    kAdvPhaseVariables = 1,
    kAdvPhaseLoad = 2,
    kAdvPhasePlay = 3,
    kAdvPhaseNotify = 4,
    kAdvPhaseFinish = 5,
};

// Task ids of the process's children.
enum : uint32_t {
    kAdvProcResource = 1,
    kAdvProcIconManage = 2,
    kAdvProcWindowManage = 3,
    kAdvProcTalkManage = 4,
    kAdvProcNovelManage = 5,
    kAdvProcLipsyncManage = 6,
    kAdvProcCameraManage = 7,
    kAdvProcPictureManage = 9,
    kAdvProcEffectManage = 11,
    kAdvProcTalkShakeManage = 12,
    kAdvProcMain = 13,
    kAdvProcDictionaryPopUp = 14,
    kAdvProcInterface = 15,
    kAdvProcMessageDialog = 16,
    kAdvProcConfirmDialog = 17,
    kAdvProcSystemSave = 18,
};

// Event codes sent through the event callback.
enum : uint32_t {
    kAdvProcEventVisibility = 1,  // in {kind, visible}
    kAdvProcEventReplay = 3,      // ending; before quick save/load: non-zero = replay
    kAdvProcEventReplayHidden = 4,
    kAdvProcEventMessageDone = 5,
    kAdvProcEventMessageOpen = 6,  // in {time in ms, text}
    kAdvProcEventMessagePoll = 7,
    kAdvProcEventConfirmDone = 8,
    kAdvProcEventConfirmOpen = 9,  // in {dialog kind, question}
    kAdvProcEventConfirmPoll = 10,
    kAdvProcEventSaveStart = 11,
    kAdvProcEventSaveBusy = 12,
    kAdvProcEventPageAdvance = 13,
};

// Visibility kinds.
enum : int32_t {
    kAdvVisibleWindow = 0,
    kAdvVisibleBacklog = 1,
    kAdvVisibleMenu = 2,
    kAdvVisibleDialog = 3,
};

// Confirmation dialogs.
enum : uint8_t {
    kAdvDialogQuickSave = 1,
    kAdvDialogQuickLoad = 2,
    kAdvDialogLeaveReplay = 3,
};

// Consecutive failed loads of one script position before the process gives up.
constexpr uint32_t kAdvLoadRetryLimit = 3;

struct AdvProcState {
    Task* task;
    uint32_t mode;        // kAdvMode*
    uint8_t alreadyRead;  // the current page is recorded as read
    uint8_t dialogKind;   // the open confirmation dialog
    uint32_t creationWord;
    AdvProcEventCallback event;
    AdvProcParams params;
    int32_t lastResult;  // the runner's result of this frame
    int32_t exitCode;
    uint32_t phase;
    // Failed loads in a row of the same next script position.
    uint32_t loadFailures;
};

// The process task under the parent (the work root when null); null when it cannot be
// made. With loadGlossary host event 19 loads the glossary ids.
Task* advProcCreate(Task* parent, const uint32_t* creationWord, bool loadGlossary);
// The current process's record, or null.
AdvProcState* advProcGetState();

// The work of the current process's child with that id, or null.
void* advProcGetCameraManage();
void* advProcGetWindowManage();
void* advProcGetDictionaryPopUp();
AdvEffectManage* advProcGetEffectManage();
void* advProcGetIconManage();
void* advProcGetNovelManage();
void* advProcGetPictureManage();
void* advProcGetTalkShakeManage();
AdvProcParams* advProcGetParams();
uint32_t* advProcGetCreationWord();
uint8_t advProcGetTextBlock();
int32_t advProcGetExitCode(Task* task);

bool advProcIsAutoMode();
bool advProcIsSkipMode();
bool advProcIsResumePending();
bool advProcIsCueing();
// Skip is on, not forbidden, and skip mode 1 or the current page was read.
bool advProcIsSkipping();
bool advProcIsTextComplete();
bool advProcIsMessageShown();
bool advProcIsDialogClosed();
void advProcRestartScript(uint32_t scriptId, const char* name);
void advProcStopAutoSkip();
void advProcRequestExit(bool notify);
void advProcAdvance();
void AdvResetAll();
void advProcResetKeepBacklog();
void advDataSelectDecide(int32_t index);
void advDataSelectTimeout();
void advProcSetModeBits(uint32_t bits);
void advProcClearModeBits(uint32_t bits);
// Restriction bits and text-block number from a snapshot's copy of the parameters.
void advProcSetParams(const AdvProcParams* copy);
void advProcSetTextBlock(uint8_t block);
void advProcSetEventCallback(AdvProcEventCallback callback);
// The menu's load: the game save image's state becomes the load snapshot; phase 1.
// False, with nothing changed, when there is no save image or the snapshot cannot be
// made.
bool advProcLoadFromGameData(AdvProcState* state);

// One frame of play.
void AdvProcUpdate(AdvProcState* state);

// Input, dialogs and events.
bool AdvProcInput(AdvProcState* state);
bool advProcTextWait(AdvProcState* state);
void advProcChoiceWait(AdvProcState* state);
uint32_t AdvProcEvent(Task* task, uint32_t code, AdvRequestBlock* in, AdvRequestBlock* out);
bool advSaveHasQuickData();
void advSaveQuickSave();
bool advSaveQuickLoad();
// Jumps back to the backlog entry n places after the ring's oldest.
void advProcBacklogJump(AdvProcState* state, int32_t n);

// Internal to the process: the page advance.
void advProcAdvancePage(AdvProcState* state);
// The page's motion at its end at once, as a fast-forward brings it: the characters, the
// pictures' and effects' fades and the camera; the fading blackout layers but the
// reserved ones go `blackoutFrames` frames on; the page's wait is over.
void advProcFinishMotion(int32_t blackoutFrames);
// The same, with the fading blackout layers but the reserved ones at their ends at once,
// however long their wipes.
void advProcFinishAllMotion();
// Every child of the process's interface, or one, through the interface's close callback.
void advProcCloseInterfaceChildren();
void advProcCloseInterfaceChild(Task* child);
// Some interface child answers the busy query positively.
bool advProcInterfaceBusy();
// The already-read byte of the current page.
uint8_t advProcComputeAlreadyRead();
// Sends an event through the state's callback.
uint32_t advProcSendEvent(AdvProcState* state, uint32_t code, AdvRequestBlock* in,
                          AdvRequestBlock* out);
