/*
 * Runs the game's save and load flows as tasks that advance by one small step a frame. Game data
 * goes through a list-dialog run held in gSmp: the game task starts it, waits until it stops
 * running and then reads its slot and error. System data goes through the shared direct utility,
 * whose busy flag and last result the boot and save tasks poll. The bytes to write come from the
 * callbacks in gImages, and loaded bytes land in a static buffer before they are offered back to
 * those callbacks. SetSaveImages therefore has to run before a flow can read or write anything.
 */
#include "ApplicationLayer/Win32/SaveLayer.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "ApplicationLayer/Win32/SaveListDialog.h"
#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/ScreenServices.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "platform/base/DebugPrint.h"
#include "platform/base/TextConvert.h"

namespace {

// Borrowed from the caller of SetSaveImages, so the table must outlive its use here. While it is
// null there are no images: dialogs fail to start and loads are refused.
const SlSaveImages* gImages = nullptr;

uint8_t* GameImage(uint32_t* size) {
    *size = 0;
    // The size is zeroed first, so a caller without callbacks sees a null image and size 0
    // together.
    return gImages != nullptr ? gImages->gameData(size) : nullptr;
}

uint8_t* SystemImage(uint32_t* size) {
    *size = 0;
    return gImages != nullptr ? gImages->systemData(size) : nullptr;
}

// Offers loaded bytes to the game, which may still refuse them. No callbacks counts as a refusal.
bool AcceptImage(bool system, const std::vector<uint8_t>& bytes) {
    if (gImages == nullptr) return false;
    return system ? gImages->acceptSystemData(bytes.data(), bytes.size())
                  : gImages->acceptGameData(bytes.data(), bytes.size());
}

constexpr const char* kIconPath = "host0:/data/saveicon/icon_empty.png";
constexpr const char* kRecordPrefix = "TEST";
constexpr const char* kSystemPrefix = "systemData";
constexpr const char* kSystemTitle = "systemData";
constexpr const char* kSystemDetail = "Velmoura Miro systemData";
constexpr const char* kNewestDetail = "Velmoura Tolu systemData";
// LoadNewestGameData looks at slots 1 to 50 inclusive; slot 0 is left out.
constexpr int32_t kGameSlotsShown = 50;
constexpr uint32_t kDecideExtraBit = 0x10;
constexpr float kMessageFade = 0.1f;

// The buffers of the three load flows, each the size of the image it receives.
std::vector<uint8_t> gDialogLoadBuffer;
// A load is given a pointer into this vector, so it must not be resized until that load has ended.
// SlSystemDataRead waits for the end itself.
std::vector<uint8_t> gSystemBuffer;
// LoadNewestGameData returns while the load into this buffer may still be running, so the bytes
// count as complete once the direct utility is no longer busy.
std::vector<uint8_t> gNewestBuffer;
// Set once a load of the newest slot has started; -1 until then.
int32_t gNewestSlot = -1;

// Copies at most outSize - 1 bytes and always terminates, so outSize must be at least 1. A 70-byte
// text put into a 64-byte field keeps 63 bytes; a null text gives an empty string.
void CopyText(char* out, size_t outSize, const char* text) {
    const size_t length = text == nullptr ? 0 : strnlen(text, outSize - 1);
    // With a null text the length is 0, and memcpy must not be handed a null pointer even then.
    if (length != 0) std::memcpy(out, text, length);
    out[length] = '\0';
}

// Fills a request block whose text is its own text room.
void MakeParam(SaveDataParam* param, const char* prefix, int32_t slot, const char* title,
               const char* detail) {
    *param = SaveDataParam{};
    CopyText(param->prefix, sizeof param->prefix, prefix);
    param->slot = slot;
    // The block points into itself, so it has to be used where it was filled: a plain copy would
    // still point at the first block's textRoom.
    param->text = &param->textRoom;
    CopyText(param->textRoom.title, sizeof param->textRoom.title, title);
    CopyText(param->textRoom.detail, sizeof param->textRoom.detail, detail);
}

// Sizes a flow's buffer to its image; false without an image.
bool SizeBuffer(std::vector<uint8_t>* buffer, bool system) {
    uint32_t size = 0;
    // The image is asked for its size alone; its bytes are not copied. The load then requests
    // exactly that many bytes, and a file of another length shows up as a positive result.
    const uint8_t* image = system ? SystemImage(&size) : GameImage(&size);
    if (image == nullptr || size == 0) return false;
    // May move the storage, so this has to come before the buffer's pointer is given to a load.
    buffer->assign(size, 0);
    return true;
}

// Seconds of one frame at the measured rate; 0 while there is none.
float FrameSeconds() {
    // At 50 frames a second this gives 0.02. Without a measured rate the division is avoided and
    // the timers stand still for that frame.
    const float rate = gfxGetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// ---- Messages ----------------------------------------------------------------

// A framed message window of the layer over the text.
WindowRecord* OpenMessage(const char* text) {
    // The caller keeps the returned window and hands it to wndClose or wndDestroy. The tasks store
    // it in their work block so that their kill can still reach it.
    SimpleParam param = {};
    param.frame = 1;
    param.fadeIn = kMessageFade;
    param.fadeOut = kMessageFade;
    param.closeMask = MkPadDecideMask;
    param.touchClose = 1;
    return ScrSimpleOpenWindow(text, &param);
}

bool DecideOrClick() {
    const MkPadState* pad = MkPadGetState(0);
    // The extra bit is accepted here besides the decide mask, though the message window's own
    // close mask lacks it. A missing pad still leaves the click.
    return (pad != nullptr && pad->IsTriggered(MkPadDecideMask | kDecideExtraBit) != 0) ||
           GetTouchEmulation()->pressed[0] != 0;
}

// A save that was not written says so for this long, or until decide or a click once
// its first second has passed, so that the press that started the save never closes it.
constexpr float kFailedHold = 3.0f;
// The hold counts down from 3.0, so 2.0 left means that one second has passed.
constexpr float kFailedHoldMinimum = 2.0f;  // of the hold's time left

bool FailedHoldOver(float timer) {
    // With 2.5 seconds left a press is ignored, with 1.9 left it ends the hold, and at 0 the hold
    // ends by itself.
    return timer <= 0.0f || (timer <= kFailedHoldMinimum && DecideOrClick());
}

// Whether every byte of a text belongs to a well-formed UTF-8 sequence (ASCII does).
bool ReadsAsUtf8(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        // Bytes 0x80 to 0xC1 cannot start a sequence, and those above 0xF4 would lie beyond
        // Unicode's range, so both give length 0. A code page 932 text starting with 0x83 is thus
        // turned down at its first byte.
        const uint32_t length = *p < 0x80                  ? 1
                                : *p >= 0xC2 && *p <= 0xDF ? 2
                                : *p >= 0xE0 && *p <= 0xEF ? 3
                                : *p >= 0xF0 && *p <= 0xF4 ? 4
                                                           : 0;
        if (length == 0) return false;
        // The terminator is not a continuation byte, so a sequence cut off by the end of the text
        // fails here before anything behind the terminator is read.
        for (uint32_t i = 1; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += length;
    }
    return true;
}

// What the failure of a write is called on standard error.
void ReportFailure(const char* what, int32_t code) {
    // The cast prints the negative result codes as their bit pattern, for example 0x80100643 for
    // kSaveResultWriteFailed.
    std::fprintf(stderr, "save: %s could not be written (error 0x%08X)\n", what,
                 static_cast<uint32_t>(code));
}

// ---- The list-dialog run ("smpSaveDataUtility") ------------------------------

struct SmpRun {
    bool running = false;
    IWinSaveDataUtility* utility = nullptr;
    // 0 waits for an idle utility, 1 opens the dialog, 2 waits for its end.
    int32_t step = 0;
    SaveDataParam param = {};
    int32_t mode = 0;
    // 1 selects the "SDataBP" files and a slot count of 42; other values select "SaveData" and 21.
    int32_t kind = 0;
    int32_t slotCount = 0;
    int32_t startSlot = 0;
    bool ended = true;
    // Stays -1 when the dialog is cancelled or could not be opened, so the error fields have to be
    // checked before this one.
    int32_t chosenSlot = -1;
    // The utility's own result, copied before the utility is destroyed.
    int32_t error = 0;
    // Set when the task, the utility or the dialog could not be started. There is no utility
    // result then, so error stays 0 and readers must test both.
    uint8_t errorFlag = 0;
    SaveText text = {};  // the texts a save stores
};

// There is one run at a time. Its results remain here after the task has gone, until
// smpSaveDataUtility starts the next run and resets them.
SmpRun gSmp;

// Owns the dialog's utility from create to kill. The step answers kTaskStepKill both when the
// dialog could not open and when it has ended, so the clean-up has one place.
uint32_t SmpTask(TaskManager*, uint32_t message, Task*) {
    if (message == kTaskMsgCreate) {
        gSmp.utility = SaveDataUtilityCreate();
        if (gSmp.utility == nullptr) {
            gSmp.errorFlag = 1;
            return 1;
        }
        gSmp.utility->SetParams(kRecordPrefix, gSmp.slotCount, kIconPath);
        return 0;
    }
    if (message == kTaskMsgKill) {
        if (gSmp.utility != nullptr) {
            // Finish closes the dialog and frees the slot array, but leaves a running worker
            // alone; the destroy that follows is what waits for it.
            gSmp.utility->Finish();
            SaveDataUtilityDestroy(gSmp.utility);  // waits for a worker still writing
            gSmp.utility = nullptr;
        }
        gSmp.ended = true;
        // Cleared after the utility is gone. A game task that sees the run stopped can therefore
        // read gDialogLoadBuffer without a worker still writing to it.
        gSmp.running = false;
        return 0;
    }
    if (message != kTaskMsgStep) return 0;
    IWinSaveDataUtility* utility = gSmp.utility;
    switch (gSmp.step) {
        case 0:
            if (utility->GetState() == kSaveStateIdle) gSmp.step = 1;
            return 0;
        case 1: {
            // The prefix chooses the files. GameDataSaveTask builds the same names for its error
            // report and LoadNewestGameData looks for "SaveData", so they must be changed
            // together.
            MakeParam(&gSmp.param, gSmp.kind == 1 ? "SDataBP" : "SaveData", gSmp.startSlot, "", "");
            uint32_t size = 0;
            uint8_t* image = GameImage(&size);
            // Covers the cases in which neither branch starts a dialog: no image, or a mode other
            // than these two.
            int32_t started = -1;
            if (gSmp.mode == kSmpModeDialogLoad && SizeBuffer(&gDialogLoadBuffer, false)) {
                started = utility->StartDialog(kSaveRequestDialog | kSaveRequestLoad, &gSmp.param,
                                               static_cast<int32_t>(gDialogLoadBuffer.size()),
                                               gDialogLoadBuffer.data());
            } else if (gSmp.mode == kSmpModeDialogSave && image != nullptr) {
                // Replaces the empty texts that MakeParam stored. param.text already points at
                // textRoom, so the dialog request sees the new ones.
                gSmp.param.textRoom = gSmp.text;
                started = utility->StartDialog(kSaveRequestDialog | kSaveRequestSave, &gSmp.param,
                                               static_cast<int32_t>(size), image);
            }
            if (started != 0) {
                gSmp.errorFlag = 1;
                return kTaskStepKill;
            }
            gSmp.step = 2;
            return 0;
        }
        default:
            // The request kind stays set while the dialog and its work go on, and returns to none
            // at their end.
            if (utility->GetRequestKind() != kSaveRequestNone) return 0;
            // Slot and result must be taken now, because the kill that follows destroys the
            // utility.
            gSmp.chosenSlot = utility->GetSelectedSlot();
            gSmp.error = utility->GetResult();
            return kTaskStepKill;
    }
}

// ---- Game-data tasks ---------------------------------------------------------

// States 0 (start), 1 (the dialog runs), 2 (result known), 3 (finished) and, for a
// save that was not written, 4: its failure message shows before the result does.
constexpr int32_t kGameDataSaveFailedShown = 4;

// Kept in the task's user data and freed by its kill. The load leaves the text, window and timer
// at zero.
struct GameDataWork {
    SaveText text;
    WindowRecord* window;  // the failure message
    float timer;           // seconds the failure message has left
    // 0 until known. A load gives 1 for no slot chosen, 2 for a failure and 3 for data the game
    // accepted; a save gives 1 for an end without error and 2 for a failure.
    int32_t result;
    int32_t state;
    uint8_t flag;
};

GameDataWork* GameWork(Task* task) {
    // Null for a missing task and for one whose user data is 0, so the public queries can be asked
    // about either.
    return task == nullptr ? nullptr : reinterpret_cast<GameDataWork*>(GetTaskUserData(task));
}

// Create and kill of both game-data tasks; the save's texts come in pendingText.
const SaveText* gPendingText = nullptr;

uint32_t GameDataCommon(uint32_t message, Task* task) {
    if (message == kTaskMsgCreate) {
        auto* work = static_cast<GameDataWork*>(
            MemoryAreas::AllocInterfaceLow(sizeof(GameDataWork), GetTaskName(task)));
        if (work == nullptr) return 1;
        *work = GameDataWork{};
        // Copied because the pointer leads to a local of GameDataSave. This relies on the create
        // message arriving inside the CreateTask call.
        if (gPendingText != nullptr) work->text = *gPendingText;
        SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    } else if (message == kTaskMsgKill) {
        // A task whose allocation failed has no block to release.
        if (GameDataWork* work = GameWork(task)) {
            work->window = wndClose(work->window);
            MemoryAreas::FreeInterface(work);
            SetTaskUserData(task, 0);
        }
    }
    return 0;
}

// Goes from state 1 straight to 3; the extra state 2 belongs to the save. The task does not kill
// itself, so its result can be read for as long as its owner keeps it.
uint32_t GameDataLoadTask(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return GameDataCommon(message, task);
    GameDataWork* work = GameWork(task);
    if (work->state == 0) {
        // Slot 0 and kind 0 open the list on the "SaveData" files. If no task can be made, the run
        // is already over at the next step, with errorFlag set.
        smpSaveDataUtility(kSmpModeDialogLoad, 0, 0, 0);
        work->state = 1;
    } else if (work->state == 1 && !smpSaveDataUtilityIsRunning()) {
        // Errors are tested first: a dialog that never opened also leaves chosenSlot at -1 and
        // would otherwise pass for a cancel.
        if (gSmp.error != 0 || gSmp.errorFlag != 0) {
            work->result = 2;
        } else if (gSmp.chosenSlot < 1) {
            work->result = 1;
        } else {
            // A file that was read without error still counts as failed when the game refuses its
            // contents.
            work->result = AcceptImage(false, gDialogLoadBuffer) ? 3 : 2;
        }
        work->state = 3;
    }
    return 0;
}

// A save without error goes through states 0, 1, 2 and 3. A failed one spends its message time in
// state 4 between 1 and 2, and GameDataIsBusy stays true until 3.
uint32_t GameDataSaveTask(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return GameDataCommon(message, task);
    GameDataWork* work = GameWork(task);
    if (work->state == 0) {
        // Starting a run leaves gSmp.text alone, so it can be set beforehand. The run copies it
        // into the request when it opens the dialog.
        gSmp.text = work->text;
        smpSaveDataUtility(kSmpModeDialogSave, 0, 0, 0);
        work->state = 1;
    } else if (work->state == 1 && !smpSaveDataUtilityIsRunning()) {
        if (gSmp.error == 0 && gSmp.errorFlag == 0) {
            work->result = 1;
            work->state = 2;
        } else {
            // The slot keeps its old files; the player is told so before the result
            // is given, and the dialog has closed as after any save.
            char what[kSavePrefixSize + 32];
            // With slot 7 of kind 0 in the default folder this names "SaveData/SaveData_0007.sav".
            // Without a chosen slot there is no file to name.
            if (gSmp.chosenSlot >= 1)
                std::snprintf(what, sizeof what, "%s%s_%04d.sav",
                              SaveFolderForLanguage(SlGetLanguage()),
                              gSmp.kind == 1 ? "SDataBP" : "SaveData", gSmp.chosenSlot);
            else
                std::snprintf(what, sizeof what, "the game data");
            // A run that failed through errorFlag alone has error 0, which would read as success
            // in the report, so the general write failure is given instead.
            ReportFailure(what, gSmp.error != 0 ? gSmp.error : kSaveResultWriteFailed);
            work->window = wndClose(work->window);
            work->window = OpenMessage(SlSaveFailedText());
            work->timer = kFailedHold;
            work->state = kGameDataSaveFailedShown;
        }
    } else if (work->state == kGameDataSaveFailedShown) {
        work->timer -= FrameSeconds();
        if (!FailedHoldOver(work->timer)) return 0;
        work->window = wndClose(work->window);
        work->result = 2;
        // State 2 holds the result for one more step before the task stops being busy.
        work->state = 2;
    } else if (work->state == 2) {
        work->state = 3;
    }
    return 0;
}

// The title with one blank appended, cut whole characters at a time to fit.
void SaveTitle(char (&out)[kSlotTitleSize], const char* title) {
    // Whole characters go in while they fit. With room for 4 bytes, one single-byte and two
    // double-byte characters give 1, then 3; the next would make 5, so 3 bytes are kept.
    const size_t room = sizeof out - 2;  // the blank and the terminator
    size_t length = 0;
    while (title != nullptr && title[length] != '\0') {
        // A lead byte directly before the terminator counts as one byte, so that the scan cannot
        // step over the end.
        const size_t width =
            IsCp932LeadByte(static_cast<unsigned char>(title[length])) && title[length + 1] != '\0'
                ? 2
                : 1;
        if (length + width > room) break;
        length += width;
    }
    if (length != 0) std::memcpy(out, title, length);
    out[length] = ' ';
    out[length + 1] = '\0';
}

// ---- System-data tasks -------------------------------------------------------

// Boot states that the table names.
enum : int32_t {
    // The numbers matter: SystemDataIsBusy takes any state below kBootDone as still working. A new
    // state must stay below it and must not use 5, which the save task takes for its running
    // write.
    kBootStart = 0,
    kBootChecking = 1,
    kBootCheckDone = 2,
    kBootRead = 3,
    kBootApply = 4,
    kBootFirstNotice = 6,
    kBootWrite = 7,
    kBootWritten = 8,
    kBootReady = 9,
    kBootWaitPress = 10,
    kBootSaveShown = 11,
    kBootSaveHold = 12,
    kBootKeyQuestion = 13,
    kBootKeyAnswer = 14,
    kBootMovieQuestion = 15,
    kBootMovieAnswer = 16,
    kBootAlmostDone = 17,
    kBootDone = 18,
};

// Work block of both system-data tasks, zeroed at creation. The zero timer means that the first
// waits are already over.
struct SystemDataWork {
    WindowRecord* message;
    WindowRecord* question;
    float timer;
    int32_t state;
    int32_t result;  // the save's: the utility's result of its write, once known
};

// The save's state while its write runs (a state the boot never takes).
constexpr int32_t kSaveWriting = 5;

// Counted over the retries of one boot and reset in kBootStart alone.
int32_t gFailedWrites = 0;
// Set when the read of the system data fails; it makes BootWrite turn to the questions.
bool gFirstRun = false;
// The first-run questions are asked once a boot, also when the write that follows
// them fails and the boot tries again.
bool gQuestionsAsked = false;

SystemDataWork* SystemWork(Task* task) {
    return task == nullptr ? nullptr : reinterpret_cast<SystemDataWork*>(GetTaskUserData(task));
}

IWinSaveDataUtility* Direct() {
    return SaveDataUtilityDirect();
}

// A missing utility counts as idle so that the waiting states cannot hang; LastResult then reports
// kSaveResultMissing and the boot takes its failure path.
bool UtilityIdle() {
    IWinSaveDataUtility* utility = Direct();
    return utility == nullptr || !utility->IsBusy();
}

// Meaningful once UtilityIdle is true; before that it still belongs to an earlier request.
int32_t LastResult() {
    IWinSaveDataUtility* utility = Direct();
    return utility == nullptr ? kSaveResultMissing : utility->GetResult();
}

// Starts writing the system image: true once the write runs. Otherwise *result says
// why none does: kSaveResultOk when there is no image or utility to write with, the
// failure code when the request is refused at once.
bool StartSystemWrite(int32_t* result) {
    *result = kSaveResultOk;
    IWinSaveDataUtility* utility = Direct();
    uint32_t size = 0;
    const uint8_t* image = SystemImage(&size);
    if (utility == nullptr || image == nullptr) return false;
    SaveDataParam param;
    MakeParam(&param, kSystemPrefix, 0, kSystemTitle, kSystemDetail);
    const bool started = utility->Save(&param, static_cast<int32_t>(size), image) == 0;
    // Clears the request's kind, state and step at once. The worker goes on with its own copies,
    // and IsBusy and GetResult still follow it.
    utility->Finish();
    if (!started) *result = kSaveResultWriteFailed;
    return started;
}

// Drops the reason why a write did not start. The boot judges the write afterwards by LastResult.
void SystemDataWrite() {
    int32_t result = kSaveResultOk;
    StartSystemWrite(&result);
}

void ShowMessage(SystemDataWork* work, int32_t n, float seconds) {
    // The old window is closed first, since the block has room for one message and its pointer is
    // about to be replaced.
    work->message = wndClose(work->message);
    DebugPrint("boot: message %d\n", n);
    work->message = OpenMessage(ScrStrSystemGet(n));
    work->timer = seconds;
}

void ApplyVolumes() {
    const bool images = gImages != nullptr;
    // The game's volumes are percentages: 80 becomes 0.8. Without callbacks these three channels
    // are silent.
    mmSetBGMVolume(images ? gImages->bgmVolume() * 0.01f : 0.0f);
    mmSetSEVolume(images ? gImages->seVolume() * 0.01f : 0.0f);
    mmSetMOVIEVolume(images ? gImages->movieVolume() * 0.01f : 0.0f);
    // The novel's voice channels scale every voice by the voice byte themselves.
    mmSetVOICEVolume(1.0f);
}

uint32_t SystemDataCommon(uint32_t message, Task* task) {
    if (message == kTaskMsgCreate) {
        auto* work = static_cast<SystemDataWork*>(
            MemoryAreas::AllocInterfaceLow(sizeof(SystemDataWork), GetTaskName(task)));
        if (work == nullptr) return 1;
        *work = SystemDataWork{};
        SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
    } else if (message == kTaskMsgKill) {
        if (SystemDataWork* work = SystemWork(task)) {
            // Windows still open when the task is killed are destroyed here, because the block
            // that holds their pointers is freed next.
            if (work->message != nullptr) wndDestroy(work->message);
            if (work->question != nullptr) wndDestroy(work->question);
            MemoryAreas::FreeInterface(work);
            SetTaskUserData(task, 0);
        }
    }
    return 0;
}

// The utility's check, the read of the system data and the volumes it sets; a failure
// at any of them turns to the first-run notice.
void BootCheckAndRead(SystemDataWork* work, bool timeUp) {
    switch (work->state) {
        case kBootStart:
            gFailedWrites = 0;
            gFirstRun = false;
            gQuestionsAsked = false;
            work->state = kBootChecking;
            break;
        case kBootChecking:
            ShowMessage(work, 24, 1.0f);
            work->state = kBootCheckDone;
            break;
        case kBootCheckDone:
            if (!timeUp || !UtilityIdle()) break;
            work->message = wndClose(work->message);
            if (LastResult() == kSaveResultOk) {
                work->state = kBootRead;
            } else {
                ShowMessage(work, 26, 1.0f);
                work->state = kBootFirstNotice;
            }
            break;
        case kBootRead:
            if (!timeUp || !UtilityIdle()) break;
            if (LastResult() != kSaveResultOk) {
                ShowMessage(work, 27, 1.0f);
                work->state = kBootFirstNotice;
            } else {
                // Blocks until the load has ended. Its return value is not needed, as the next
                // state asks LastResult.
                SlSystemDataRead();
                work->state = kBootApply;
            }
            break;
        case kBootApply:
            // Applied before the result is looked at, so after a failed read the volumes are set
            // from the values the game currently holds.
            ApplyVolumes();
            if (!UtilityIdle()) break;
            if (LastResult() != kSaveResultOk) {
                // Set before the notice, because BootWrite uses it to decide whether the questions
                // follow the write.
                gFirstRun = true;
                ShowMessage(work, 26, 1.0f);
                work->state = kBootFirstNotice;
            } else {
                ShowMessage(work, 25, 1.0f);
                work->state = kBootReady;
            }
            break;
        default:
            break;
    }
}

// The first-run notice and the write of the system data: shown "saved" once written,
// tried again from the check until kSlSystemWriteTries writes have failed.
void BootWrite(SystemDataWork* work, bool timeUp) {
    switch (work->state) {
        case kBootFirstNotice:
            if (!timeUp) break;
            ShowMessage(work, 35, 1.0f);
            work->state = kBootWrite;
            break;
        case kBootWrite:
            if (!timeUp) break;
            SystemDataWrite();
            // The choice has to be made before gQuestionsAsked is updated; the other way round the
            // questions would be skipped on the first run too.
            work->state = gFirstRun && !gQuestionsAsked ? kBootKeyQuestion : kBootWritten;
            gQuestionsAsked = gQuestionsAsked || gFirstRun;
            break;
        case kBootWritten:
            if (!UtilityIdle()) break;  // the write is still running
            work->message = wndClose(work->message);
            if (LastResult() == kSaveResultOk) {
                ShowMessage(work, 36, 1.0f);
                work->state = kBootReady;
            } else if (++gFailedWrites >= kSlSystemWriteTries) {
                std::fprintf(stderr, "system data could not be written\n");
                work->state = kBootReady;
            } else {
                // Returns to the check and not to kBootStart, which would clear the failure count
                // and the questions-asked mark and so repeat without end.
                work->state = kBootChecking;
            }
            break;
        default:
            break;
    }
}

// A first run's two questions, asked once the first write has started: whether to keep
// the key configuration, and the movies' resolution. A question whose window could not
// be made, or is gone, answers no, so the boot goes on.
void BootQuestions(SystemDataWork* work, bool timeUp) {
    switch (work->state) {
        case kBootKeyQuestion: {
            if (!timeUp) break;
            work->message = wndClose(work->message);
            ConfParam param;
            confInitParam(&param);
            param.word[16] = static_cast<uint32_t>(-1);
            DebugPrint("boot: message %d\n", 69);
            // The window is received through work->question, which the next state polls and the
            // kill destroys if the task ends early.
            ScrConfOpenWindowLowOnce(&work->question, ScrStrSystemGet(69), &param);
            work->state = kBootKeyAnswer;
            break;
        }
        case kBootKeyAnswer: {
            const int32_t answer = ScrConfPollAnswer(work->question);
            // 1 is yes and -1 is no; any other answer means that the question is still open.
            if (answer != 1 && answer != -1) break;
            if (answer == 1) KeyConfigSave();
            work->question = wndClose(work->question);
            work->state = kBootMovieQuestion;
            break;
        }
        case kBootMovieQuestion: {
            if (!timeUp) break;
            work->message = wndClose(work->message);
            ConfParam param;
            confInitParam(&param);
            param.word[16] = 1;
            DebugPrint("boot: message %d\n", 70);
            work->question = ScrConfOpenWindowLow(ScrStrSystemGet(70), &param, ScrStrOptionGet(186),
                                                  ScrStrOptionGet(187));
            work->state = kBootMovieAnswer;
            [[fallthrough]];  // polled at once
        }
        case kBootMovieAnswer: {
            const int32_t answer = ScrConfPollAnswer(work->question);
            if (answer != 1 && answer != -1) break;
            // Yes stores resolution 2 and no stores 1. A missing window answers no and therefore
            // also gives 1.
            UtilMovieSetResolution(answer == -1 ? 1 : 2);
            UtilMovieSaveResolution();
            work->question = wndClose(work->question);
            // Joins the path of a boot without questions; the write started before them may have
            // ended long ago or still be running.
            work->state = kBootWritten;
            break;
        }
        default:
            break;
    }
}

// The closing message, which a decide press, a click or five seconds end.
void BootFinish(SystemDataWork* work, bool timeUp) {
    switch (work->state) {
        case kBootReady:
            // Lets the "saved" or "loaded" message have its second. After given-up writes the
            // timer has already run out, so the closing message follows at once.
            if (!timeUp) break;
            ShowMessage(work, 28, 5.0f);
            work->state = kBootWaitPress;
            break;
        case kBootWaitPress:
            if (timeUp || DecideOrClick()) work->state = kBootDone;
            break;
        case kBootAlmostDone:
            work->state = kBootDone;
            break;
        default:
            break;
    }
}

void BootStep(SystemDataWork* work) {
    // Taken once before the state runs, so a message shown in this step sets the timer for the
    // following steps and does not change this one's decision.
    const bool timeUp = work->timer <= 0.0f;
    switch (work->state) {
        case kBootStart:
        case kBootChecking:
        case kBootCheckDone:
        case kBootRead:
        case kBootApply:
            BootCheckAndRead(work, timeUp);
            break;
        case kBootFirstNotice:
        case kBootWrite:
        case kBootWritten:
            BootWrite(work, timeUp);
            break;
        case kBootKeyQuestion:
        case kBootKeyAnswer:
        case kBootMovieQuestion:
        case kBootMovieAnswer:
            BootQuestions(work, timeUp);
            break;
        case kBootReady:
        case kBootWaitPress:
        case kBootAlmostDone:
            BootFinish(work, timeUp);
            break;
        default:
            break;
    }
}

// Keeps running at kBootDone without asking to be killed, so whoever created it has to end it
// after SystemDataIsBusy turns false.
uint32_t SystemDataLoadTask(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return SystemDataCommon(message, task);
    SystemDataWork* work = SystemWork(task);
    work->timer -= FrameSeconds();
    BootStep(work);
    return 0;
}

// Starts the write, waits for it and shows how it ended. Unlike the boot it kills itself: the step
// after kBootDone asks for the kill, which frees the block, so the result has to be read before
// that.
uint32_t SystemDataSaveTask(TaskManager*, uint32_t message, Task* task) {
    if (message != kTaskMsgStep) return SystemDataCommon(message, task);
    SystemDataWork* work = SystemWork(task);
    work->timer -= FrameSeconds();
    switch (work->state) {
        case 0:
            work->state = StartSystemWrite(&work->result) ? kSaveWriting : kBootSaveShown;
            break;
        case kSaveWriting:
            if (!UtilityIdle()) break;
            // Read as soon as the worker is done, because the direct utility is shared and its
            // next request would replace the result.
            work->result = LastResult();
            work->state = kBootSaveShown;
            [[fallthrough]];
        case kBootSaveShown:
            // result is filled by now on both ways in: from the finished write, or from a write
            // that did not start.
            if (work->result == kSaveResultOk) {
                ShowMessage(work, 29, 1.0f);
            } else {
                // Never "saved" for a write that failed: the old files stay as they were.
                char what[64];
                std::snprintf(what, sizeof what, "%s%s_0000.sav",
                              SaveFolderForLanguage(SlGetLanguage()), kSystemPrefix);
                ReportFailure(what, work->result);
                work->message = wndClose(work->message);
                work->message = OpenMessage(SlSaveFailedText());
                work->timer = kFailedHold;
            }
            work->state = kBootSaveHold;
            break;
        case kBootSaveHold:
            // The success message runs its full second and no press shortens it; the failure
            // message lasts longer but can be dismissed.
            if (work->result == kSaveResultOk ? work->timer <= 0.0f : FailedHoldOver(work->timer))
                work->state = kBootDone;
            break;
        default:
            return kTaskStepKill;
    }
    return 0;
}

// The caller's kind fills two of CreateTask's arguments, so the four save tasks are placed by the
// same rule.
Task* CreateSaveTask(Task* parent, const char* name, int32_t kind, TaskCallback callback) {
    return CreateTask(parent, 0, name, static_cast<uint32_t>(kind), kind, callback, 0);
}

void SetSaveImages(const SlSaveImages* images) {
    gImages = images;
}

Task* GameDataLoad(Task* parent, int32_t kind) {
    return CreateSaveTask(parent, "SlGameData-Load", kind, GameDataLoadTask);
}

// Prepares the texts, then passes them to the new task through gPendingText. Without texts the
// title is a single blank and the rest is empty.
Task* GameDataSave(Task* parent, int32_t kind, const SaveText* text) {
    SaveText stored = {};
    if (text != nullptr) {
        char title[kSlotTitleSize];
        // This bytewise copy may cut a double-byte character, but SaveTitle has room for one byte
        // less and drops such a half.
        CopyText(title, sizeof title, text->title);
        SaveTitle(stored.title, title);
        CopyText(stored.detail, sizeof stored.detail, text->detail);
        CopyText(stored.third, sizeof stored.third, text->third);
    } else {
        SaveTitle(stored.title, "");
    }
    // In language 1 the detail text carries '@' where a double quote is meant to be stored. Title
    // and third text are left as they are.
    if (SlGetLanguage() == 1)
        for (char& c : stored.detail)
            if (c == '@') c = '"';
    gPendingText = &stored;
    Task* task = CreateSaveTask(parent, "SlGameData-Save", kind, GameDataSaveTask);
    // stored ends with this call. If the pointer stayed set, the create of a later load task would
    // copy from it.
    gPendingText = nullptr;
    return task;
}

bool GameDataIsBusy(Task* task) {
    const GameDataWork* work = GameWork(task);
    // The time in which a failure message shows counts as busy. A missing task is not busy, so a
    // caller waiting on a failed creation goes on.
    return work != nullptr && work->state != 3;
}

int32_t GameDataGetResult(Task* task) {
    const GameDataWork* work = GameWork(task);
    return work == nullptr ? 1 : work->result;
}

uint8_t GameDataGetFlag(Task* task) {
    const GameDataWork* work = GameWork(task);
    return work == nullptr ? 0 : work->flag;
}

Task* SystemDataLoad(Task* parent, int32_t kind) {
    return CreateSaveTask(parent, "SlSystemData-Load", kind, SystemDataLoadTask);
}

Task* SystemDataSave(Task* parent, int32_t kind) {
    return CreateSaveTask(parent, "SlSystemData-Save", kind, SystemDataSaveTask);
}

bool SystemDataIsBusy(Task* task) {
    const SystemDataWork* work = SystemWork(task);
    // Relies on kBootDone being the highest state number.
    return work != nullptr && work->state < kBootDone;
}

int32_t SystemDataGetResult(Task* task) {
    const SystemDataWork* work = SystemWork(task);
    // Carries the outcome of a save. The boot task does not set it, so for a load it stays
    // kSaveResultOk.
    return work == nullptr ? kSaveResultOk : work->result;
}

// Finds the newest valid slot and starts loading it without waiting. True means that the load has
// started, not that it succeeded; the caller has to follow the direct utility for that.
bool LoadNewestGameData() {
    int32_t best = -1;
    uint64_t bestKey = 0;
    for (int32_t slot = 1; slot <= kGameSlotsShown; ++slot) {
        SlotRecord record;
        // Missing and damaged slots are passed over, so the choice falls on the newest slot that
        // verifies.
        if (SlotVerify("SaveData", slot, &record) != kSlotValid) continue;
        const uint64_t key = SlotSaveTimeKey(record.time);
        // The first valid slot is taken whatever its key. After that a key must be strictly
        // greater, so if slots 3 and 7 have equal times, slot 3 stays.
        if (best < 0 || key > bestKey) {
            best = slot;
            bestKey = key;
        }
    }
    IWinSaveDataUtility* utility = Direct();
    if (best < 0 || utility == nullptr || !SizeBuffer(&gNewestBuffer, false)) return false;
    SaveDataParam param;
    MakeParam(&param, "SaveData", best, kSystemTitle, kNewestDetail);
    if (utility->Load(&param, static_cast<int32_t>(gNewestBuffer.size()), gNewestBuffer.data()) !=
        0)
        return false;
    // Set after the start has succeeded, so a refused request does not change the reported slot.
    gNewestSlot = best;
    return true;
}

}  // namespace

void SlFillServices(AppServices* services) {
    services->setSaveImages = SetSaveImages;
    services->gameDataLoad = GameDataLoad;
    services->gameDataSave = GameDataSave;
    services->gameDataIsBusy = GameDataIsBusy;
    services->gameDataGetResult = GameDataGetResult;
    services->gameDataGetFlag = GameDataGetFlag;
    services->systemDataLoad = SystemDataLoad;
    services->systemDataSave = SystemDataSave;
    services->systemDataIsBusy = SystemDataIsBusy;
    services->systemDataGetResult = SystemDataGetResult;
    services->systemDataWrite = SystemDataWrite;
    services->loadNewestGameData = LoadNewestGameData;
}

void smpSaveDataUtility(int32_t mode, int32_t startSlot, int32_t kind, int32_t) {
    // A call during a run is ignored, which keeps the running dialog's parameters and results
    // intact.
    if (gSmp.running) return;
    gSmp.mode = mode;
    gSmp.kind = kind;
    gSmp.slotCount = kind == 1 ? 42 : 21;
    gSmp.startSlot = startSlot;
    gSmp.chosenSlot = -1;
    gSmp.error = 0;
    gSmp.errorFlag = 0;
    gSmp.step = 0;
    gSmp.ended = false;
    // Set before the task is created, so a game task polling from now on sees the run as under
    // way.
    gSmp.running = true;
    if (CreateTask(nullptr, 0, "smpSaveDataUtility", 0, 0, SmpTask, 0) == nullptr) {
        // Undoes the start, so the waiting game task finds the run over with an error and does not
        // wait for a task that does not exist.
        gSmp.errorFlag = 1;
        gSmp.ended = true;
        gSmp.running = false;
    }
}

bool smpSaveDataUtilityIsRunning() {
    return gSmp.running;
}

// Returns string literals, so the text stays valid for as long as a window shows it.
const char* SlSaveFailedText() {
    // String 29 is the message SystemDataSaveTask shows for a written save, so for language 0 the
    // failure text takes the encoding of the text it stands in for.
    switch (SlGetLanguage()) {
        case 0:
            // In the encoding of the game's own texts: code page 932 unless the system
            // string list reads as UTF-8.
            return ReadsAsUtf8(ScrStrSystemGet(29))
                       ? "データをセーブできませんでした。"
                       : "\x83\x66\x81\x5b\x83\x5e\x82\xf0\x83\x5a\x81\x5b\x83\x75\x82\xc5\x82\xab"
                         "\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42";
        case 4:
            return "无法保存数据。";
        default:
            return "The data could not be saved.";
    }
}

// Loads the system data and waits for it on the calling thread, then offers it to the game. The
// return value is the utility's result, or kSaveResultMissing when no load could start.
int32_t SlSystemDataRead() {
    IWinSaveDataUtility* utility = Direct();
    if (utility == nullptr || !SizeBuffer(&gSystemBuffer, true)) return kSaveResultMissing;
    SaveDataParam param;
    MakeParam(&param, kSystemPrefix, 0, kSystemTitle, kSystemDetail);
    if (utility->Load(&param, static_cast<int32_t>(gSystemBuffer.size()), gSystemBuffer.data()) !=
        0)
        return kSaveResultMissing;
    // Reached only after Load has answered 0: a refused request has no worker to raise the flag
    // for it.
    while (!IsLoadWorkerDone())
        usleep(200);
    while (utility->IsBusy())
        usleep(50);  // the worker's last words are written
    // Read after the worker has gone, since before that the result word may still be an older
    // request's.
    const int32_t result = utility->GetResult();
    if (result == kSaveResultOk) {
        // A refused image is reported, but the returned result stays kSaveResultOk because the
        // file itself was read.
        if (!AcceptImage(true, gSystemBuffer))
            std::fprintf(stderr, "save: %ssystemData_0000.sav is not system data of this game\n",
                         SaveFolderForLanguage(SlGetLanguage()));
    } else if (result == kSaveResultDamaged || result > 0) {
        std::fprintf(stderr,
                     "save: %ssystemData_0000.sav is damaged; starting with new system data\n",
                     SaveFolderForLanguage(SlGetLanguage()));
    }
    return result;
}

// Null and size 0 before the first load of this kind. The pointer leads into the static buffer and
// holds until LoadNewestGameData sizes it again.
const uint8_t* SlNewestGameData(uint32_t* size) {
    if (size != nullptr) *size = static_cast<uint32_t>(gNewestBuffer.size());
    return gNewestBuffer.empty() ? nullptr : gNewestBuffer.data();
}

// -1 while no newest slot has been loaded.
int32_t SlNewestGameDataSlot() {
    return gNewestSlot;
}
