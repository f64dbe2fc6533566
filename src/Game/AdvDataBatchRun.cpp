/*
 * Plays one batch at a time by walking its item list from the cursor kept in the batch, so an item
 * whose executor returns false is tried again on the next run and finished items are not repeated.
 * advDataBatchFirst or advDataBatchNext has to make a batch current first, and both reset the
 * counters, pending result and choice list that the items then change in the global data. A flush
 * holds the list until loading and motion have ended and then moves the text gathered in the
 * window records to the talk or novel display. At the tail item, the same shared values and the
 * page flags decide the run result.
 */
#include "Game/AdvDataBatchRun.h"

#include <cstring>

#include "DeviceLayer/Achievements.h"
#include "Game/AdvConfig.h"
#include "Game/AdvCueing.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDisplayParam.h"
#include "Game/AdvProc.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvLipsync.h"
#include "Game/scene/AdvMovie.h"
#include "Game/scene/AdvNovel.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvScreenEffect.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvTalk.h"
#include "Game/scene/AdvTalkShake.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/LumenreelLoader.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr int32_t kPathKindMovie = 11;
constexpr uint32_t kWindowTalk = 0;
constexpr uint32_t kWindowNovel = 1;
constexpr int32_t kVoiceItem = 4;  // message item parameter 0 of a voice
// From this skip speed on, a wait is dropped whole instead of being shortened.
constexpr uint32_t kSkipSpeedInstant = 10;

// Frames the current flush has waited on loading, and whether it said so.
uint32_t gFlushLoadingFrames = 0;
bool gFlushStuckReported = false;

// Without process parameters the talk window is assumed, so callers need no null check of their
// own.
uint32_t WindowType() {
    const AdvProcParams* params = advProcGetParams();
    return params ? params->windowType : kWindowTalk;
}

// The page hook of the game binding, when one is installed.
void CallPageHook(Batch* batch, uint32_t stage) {
    // The end stage passes a null batch, so a hook has to look at the stage before it reads the
    // pointer.
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (data && data->pageHook) data->pageHook(batch, stage);
}

// The wait counter loses one frame, more while skipping.
void TickWaitCounter(AdvEngine_GlobalData* data) {
    if (data->waitCounter <= 0) return;
    --data->waitCounter;
    // Skipping takes the speed off on top of the normal frame: at speed 3 a counter of 10 goes to
    // 9 and then 6. The comparison below stops at 0, so the counter does not turn negative.
    if (!advProcIsSkipping()) return;
    const uint32_t speed = advConfigGetSkipSpeed();
    if (speed >= kSkipSpeedInstant) {
        data->waitCounter = 0;
        return;
    }
    data->waitCounter = data->waitCounter > static_cast<int32_t>(speed)
                            ? data->waitCounter - static_cast<int32_t>(speed)
                            : 0;
}

bool ChoiceMenuOpen() {
    const AdvInterfaceWork* ui = advInterfaceGetWork();
    return ui && advTaskFindChild(ui, kAdvUiChoiceMenu) != nullptr;
}

// What the process does once the page's tail item is reached.
int32_t EndResult(const AdvEngine_GlobalData* data, const Batch* batch) {
    // The order of these tests is the priority. Busy comes first, so a pending jump or game end
    // waits until the screen is at rest; a pending result then wins over a movie, a choice or a
    // click. A choice page whose menu is not open falls through to the click or continue result.
    if (advDataBatchIsBusy()) return kAdvRunBusy;
    if (data->pendingResult > 0) return data->pendingResult;
    if (advMovieIsPlaying()) return kAdvRunMovie;
    if ((batch->pageFlags & kBatchPageChoice) && ChoiceMenuOpen()) return kAdvRunChoice;
    return (batch->pageFlags & kBatchPageMessage) ? kAdvRunWaitClick : kAdvRunContinue;
}

// Counters, cursor and choice list for a page about to play.
void PrepareBatch(AdvEngine_GlobalData* data, Batch* batch) {
    data->batchCounter = batch->number;
    data->waitCounter = 0;
    data->pendingResult = 0;
    // On a page without items this is the tail item, so the first run goes straight to EndResult.
    batch->cursor = advDataBatchGetFirstItem(batch);
    data->select = AdvSelectList{};
    gFlushLoadingFrames = 0;
    gFlushStuckReported = false;
}

// The read mark of the page just played (page numbers are 8-bit in the read marks).
void MarkPageRead(const AdvEngine_GlobalData* data, const Batch* batch) {
    const AdvScriptPosition& position = data->script.current;
    // A position with neither a script id nor a label names nothing to file the mark under.
    if (!batch || (position.scriptId == 0 && position.label[0] == '\0')) return;
    // The mark is the batch number plus 1, cut to its low 8 bits: number 4 gives 5, 255 gives 0,
    // and 256 gives 1, the same mark as number 0.
    advSaveMarkPageRead(position.scriptId, position.label,
                        static_cast<uint32_t>(batch->number + 1) & 0xFFu);
}

// Indexes without a record are passed over, so the visitor always receives a valid pointer.
template <typename Visit>
void ForEachWindowRecord(Visit visit) {
    for (uint32_t i = 0; i < kAdvWindowRecordCount; ++i)
        if (AdvWindowRecord* record = advWindowGetRecord(static_cast<int32_t>(i))) visit(record);
}

template <typename Visit>
void ForEachPictureLayer(Visit visit) {
    void* manage = advPictureManageGetWork();
    // The first pointer in the manager's work is read as its task, and the user data of each child
    // task as a picture record. The next child is read after the visit, so a visitor must not
    // unlink or free the task it is given.
    Task* manager = manage ? *static_cast<Task**>(manage) : nullptr;
    if (!manager) return;
    for (Task* child = manager->firstChild; child; child = child->next)
        if (AdvPictureRecord* picture = reinterpret_cast<AdvPictureRecord*>(GetTaskUserData(child)))
            visit(*picture);
}

bool PictureLayerLoading() {
    bool loading = false;
    ForEachPictureLayer([&](AdvPictureRecord& picture) {
        if (advPictureIsLoading(&picture)) loading = true;
    });
    return loading;
}

}  // namespace

// Goes by the state field alone, while PictureLayerLoading asks each picture about its loading. A
// picture in a state not listed here does not hold the page.
bool advDataBatchIsPictureChanging() {
    bool changing = false;
    ForEachPictureLayer([&](AdvPictureRecord& picture) {
        switch (picture.state) {
            case kAdvPictureRequested:
            case kAdvPictureLoading:
            case kAdvPictureFadingIn:
            case kAdvPictureFadingOut:
                changing = true;
                break;
            default:
                break;
        }
    });
    return changing;
}

namespace {

bool CameraMoving() {
    int32_t moving = 0;
    advCameraCountMoving(advCameraManageGetWork(), &moving, nullptr);
    return moving > 0;
}

// What a flush that cannot go on still waits for, for the stuck-page line.
void ReportStuckFlush() {
    // The first 599 waiting calls return here, the 600th prints, and after that the counter stands
    // still, so a page prints one line at most. PrepareBatch resets both values, which makes the
    // count run per page and not per flush.
    if (gFlushStuckReported || ++gFlushLoadingFrames < kAdvFlushStuckFrames) return;
    gFlushStuckReported = true;
    const bool pictures = PictureLayerLoading();
    const bool charas = (advDataCharaGetBusyBits() & kAdvCharaLoading) != 0;
    const bool effects = advEffectIsBusy(kAdvEffectLoading);
    const AdvEngine_GlobalData* data = advDataMainGetData();
    DebugPrint("advDataBatchProcFlush : page %d still waits after %u frames for%s%s%s\n",
               data ? data->batchCounter : -1, gFlushLoadingFrames,
               pictures ? " a picture texture or animation" : "", charas ? " a character" : "",
               effects ? " an effect" : "");
}

// The talk manager's page fade: one frame, or its end when finishing; meanwhile the
// name plates that are not staying on screen are sent alpha 0.
void TalkFadeStep(bool finish) {
    if (WindowType() != kWindowTalk) return;
    AdvTalkManageWork* talk = advTalkManageGetWork();
    if (!talk || !advWindowGetRecord(0)) return;
    // Finishing jumps to the end of the curve, for the moment when the flush no longer has to
    // wait.
    if (finish)
        EaseCurveFinish(&talk->fade);
    else
        EaseCurveStep(&talk->fade);
    const bool fading = talk->fade.time < talk->fade.duration;
    ForEachWindowRecord([&](AdvWindowRecord* record) {
        // A plate stays when its name was shown for this page, or when no text was added to the
        // window. This spares it only while the fade runs: after that every record gets alpha 0,
        // and ShowTalkText sets the needed plates again on a page with message text.
        const bool nameStays =
            (record->flags & kAdvWindowNameShown) || !(record->flags & kAdvWindowTextAdded);
        if (record->name[0] != '\0' && fading && nameStays) return;
        advTalkSetAlpha(record->windowId, 0.0f);
    });
}

// The page's text into the talk windows that it wrote to.
void ShowTalkText() {
    ForEachWindowRecord([](AdvWindowRecord* record) {
        if (!(record->flags & kAdvWindowWritten)) return;
        // A window is opened only for text that is not empty, while one already open takes an
        // empty text as well.
        if (!advTalkFindWindow(record->windowId)) {
            if (record->text[0] == '\0') return;
            advTalkOpenWindow(record);
        }
        advTalkSetText(record);
        // A name shown with this page gets its plate. Text added without a name hides the plate
        // and erases the stored name, so it cannot return later. With neither flag set, the stored
        // name keeps its plate.
        if (record->name[0] != '\0') {
            if (record->flags & kAdvWindowNameShown) {
                advTalkSetNamePlate(record);
            } else if (record->flags & kAdvWindowTextAdded) {
                advTalkSetAlpha(record->windowId, 0.0f);
                record->name[0] = '\0';
            } else {
                advTalkSetNamePlate(record);
            }
        } else {
            advTalkSetAlpha(record->windowId, 0.0f);
        }
        // Both flags describe one page's changes and are dropped once used, so the next flush
        // decides afresh. A record that returned early above keeps them.
        record->flags &= ~(kAdvWindowTextAdded | kAdvWindowNameShown);
    });
}

// Record 0's text as the next block of the novel page, placed at the cursor, which
// then moves past it: horizontal lines run down the page, each L line heights (and a
// paragraph gap) tall; vertical columns run from right to left, each L column widths
// (and a column gap) wide, as a negative width. The other side is the laid-out text's.
void ShowNovelText() {
    AdvNovelState* novel = advNovelManageGetWork();
    AdvWindowRecord* record = advWindowGetRecord(0);
    if (!novel || !record) return;
    if (novel->create) {
        AdvRequestBlock request{};
        // The block count before creation serves as the index of the new block.
        request.words[0] = static_cast<int32_t>(advNovelGetBlockCount());
        request.pointers[0] = record->text;
        if (Task* block = novel->create(novel->task, &request, &novel->layout)) {
            const AdvNovelLayout& layout = novel->layout;
            const bool gap = (layout.flags & kAdvNovelNoGap) == 0;
            const float lines = static_cast<float>(record->lineCount);
            float width = 0.0f, height = 0.0f;
            advNovelGetBlockSize(block, &width, &height);
            // Only the low byte holds the orientation. Three lines of height 40 with a paragraph
            // gap of 10 make a block 130 tall, so the next one starts 130 lower.
            if ((layout.orientation & 0xFFu) == kAdvNovelHorizontal) {
                height = lines * layout.lineHeight + (gap ? layout.paragraphGap : 0.0f);
                advNovelSetBlockPos(block, layout.originX, novel->cursorY + layout.originY);
            } else {
                // The negative width moves the cursor to the left: two columns of width 30 with a
                // gap of 10 give -70, and the next block is placed 70 further left.
                width = -(lines * layout.columnWidth + (gap ? layout.columnGap : 0.0f));
                advNovelSetBlockPos(block, novel->cursorX + layout.originX, layout.originY);
            }
            advNovelSetBlockSize(block, width, height);
            // Both cursors move, but horizontal blocks are placed by cursorY only and vertical
            // ones by cursorX only.
            novel->cursorX += width;
            novel->cursorY += height;
        }
    }
    record->flags &= ~(kAdvWindowTextAdded | kAdvWindowNameShown);
}

// Pictures and movies are sent by name with number 0, music by number with a null name, so a
// receiver has to choose the field by the sub-kind in word 0.
void SendSeenEvent(int32_t sub, int32_t number, const char* name) {
    AdvRequestBlock request{};
    request.words[0] = sub;
    request.words[1] = number;
    request.pointers[0] = name;
    advHostSendEvent(kAdvEventRegisterSeen, &request, nullptr);
}

// Carries kind and index but no value. It is sent after the store, so a receiver that reads the
// variable back gets the new value.
void SendVariableChanged(int32_t kind, int32_t index) {
    AdvRequestBlock request{};
    request.words[0] = kind;
    request.words[1] = index;
    advHostSendEvent(kAdvEventVariableChanged, &request, nullptr);
}

}  // namespace

int32_t advDataBatchRun() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    Batch* batch = data ? data->currentBatch : nullptr;
    if (!batch) return kAdvRunNoBatch;
    // A result of 0 or more from the resume step is the answer for this frame: the wait counter
    // does not tick and no item runs.
    const int32_t resumed = cueing();
    if (resumed >= 0) return resumed;
    TickWaitCounter(data);
    Batch_item* item = batch->cursor;
    if (!item) return kAdvRunNoBatch;
    for (;;) {
        // The tail item is only an end mark, so it is caught before dispatch and the cursor stays
        // on it. Later runs come back here until the page is left.
        if (item == &batch->tailItem) return EndResult(data, batch);
        if (!advDataBatchProcStart(item, false)) return kAdvRunBusy;
        // The cursor moves only after the item has finished, which is what makes a waiting
        // executor run again next frame.
        batch->cursor = item = item->next;
        // Tested after an item and not before it, so while a wait counts down each run can still
        // finish one item. A flush or the page's end is what holds until zero, through
        // advDataBatchIsBusy.
        if (data->waitCounter > 0) return kAdvRunBusy;
        if (!item) return kAdvRunNoBatch;
    }
}

bool advDataBatchProcStart(Batch_item* item, bool replaying) {
    if (!item) return true;
    const uint32_t code = item->code;
    // Keeps the table index within 1 to 18. Other codes count as finished, so they cannot stall
    // the page.
    if (code < kBatchFlush || code > kBatchTalkShake) return true;
    const BatchProc proc = advDataBatchProcTable[code];
    if (!proc) {
        DebugPrint("advDataBatchProcStart---NonFunction[code:%d]\n", static_cast<int>(code));
        return true;
    }
    // A movie's executor returns at once, so this test is what holds the following items until the
    // movie ends. It comes before the replay filter and therefore holds a replay too.
    if (advMovieIsPlaying()) return false;
    if (replaying && code != kBatchFlush && code != kBatchSystem && code != kBatchWindow &&
        code != kBatchMessage)
        return true;
    return proc(item);
}

// Unlike advDataBatchNext, this ends no page and marks none as read.
void advDataBatchFirst() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return;
    data->currentBatch = advDataBatchGetFirst();
    if (data->currentBatch) PrepareBatch(data, data->currentBatch);
}

int32_t advDataBatchNext() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    Batch* batch = data ? data->currentBatch : nullptr;
    if (!batch || !batch->next) return kAdvRunNoBatch;
    // The old page is ended while it is still the current batch, before the counters are reset for
    // the next.
    advDataBatchEndPage(batch);
    data->currentBatch = batch->next;
    // Past the last page nothing is prepared, so the batch counter keeps the number of the last
    // real page.
    if (data->currentBatch == &data->tailBatch) return kAdvRunNoBatch;
    MarkPageRead(data, batch);
    PrepareBatch(data, data->currentBatch);
    return kAdvRunContinue;
}

void advDataBatchEndPage(Batch* batch) {
    // The lipsyncs were given the voice's handle in advDataBatchPreScanVoices, so they are ended
    // before the voice is stopped.
    advLipsyncKillAll();
    advSoundStopVoice(0.0f);
    advInterfaceClosePopUp();
    advDictClearWords();
    advTalkBroadcastEvent3();
    const uint32_t windowType = WindowType();
    if (windowType == kWindowTalk || windowType == kWindowNovel) {
        ForEachWindowRecord([](AdvWindowRecord* record) {
            advDataWindowClearText(record);
            advDataWindowClearName(record);
        });
    }
    CallPageHook(nullptr, kAdvPageHookEnd);
    if (const AdvEngine_GlobalData* data = advDataMainGetData()) MarkPageRead(data, batch);
}

bool advDataBatchIsBusy() {
    const AdvEngine_GlobalData* data = advDataMainGetData();
    // The wait counter is part of this test, so a wait item delays both a flush and the end of the
    // page. Effects count only while loading or fading, so one that merely goes on playing does
    // not block.
    return advBlackoutIsBusy(false) || advDataBatchIsPictureChanging() || advDataCharaIsBusy() ||
           advEffectIsBusy(kAdvEffectLoading | kAdvEffectFading) || CameraMoving() ||
           advScreenEffectIsFading(advScreenEffectManageGetWork()) ||
           (data && data->waitCounter > 0);
}

bool advDataBatchIsLoading() {
    return advDataBatchIsPictureLoading() || advEffectIsBusy(kAdvEffectLoading);
}

bool advDataBatchIsPictureLoading() {
    return PictureLayerLoading() || (advDataCharaGetBusyBits() & kAdvCharaLoading) != 0;
}

void advDataBatchPreScanVoices(Batch* batch) {
    if (!batch) return;
    bool stopped = false;
    for (Batch_item* item = batch->headItem.next; item && item != &batch->tailItem;
         item = item->next) {
        // An item marked done is passed over, so scanning a batch again does not restart its
        // voices.
        if (item->code != kBatchMessage || item->done || item->params[0] != kVoiceItem) continue;
        // The old voice is stopped once, and only if the batch has a new one to play; stopping
        // before each item would cut off voices started earlier in this loop.
        if (!stopped) {
            advSoundStopVoice(0.0f);
            stopped = true;
        }
        mmHandle* voice = advSoundPlayVoice(item->params[1], true, 0.0f, 0);
        // A lipsync needs a voice that really started and a nonzero parameter 2.
        if (voice && item->params[2] != 0)
            advLipsyncSetVoice(advLipsyncCreate(item->params[1], advDataBatchGetItemText(item, 0)),
                               voice);
        // There is one option for all characters, so the last voice item of the batch decides it.
        if (AdvCharaRoot* root = advDataCharaGetRoot())
            root->mouthOption = static_cast<uint8_t>(item->params[3]);
        // Set even when no voice could be started, so a failed one is not tried again.
        item->done = 1;
    }
}

// Called every frame until it returns true, so the steps before the two early returns repeat while
// the page waits, and those after them run once.
bool advDataBatchProcFlush(Batch_item*) {
    AdvEngine_GlobalData* data = advDataMainGetData();
    Batch* batch = data ? data->currentBatch : nullptr;
    if (batch) {
        advTalkClear(-1);
        TalkFadeStep(false);
        // Loading is tested apart from the wider busy test so that only waits on loading count
        // towards the stuck-page line, not long camera moves or fades.
        if (advDataBatchIsLoading()) {
            ReportStuckFlush();
            return false;
        }
        // Cameras are evaluated before the busy test, which counts those still moving.
        advCameraEvaluateAll(advCameraManageGetWork());
        if (advDataBatchIsBusy()) return false;
        TalkFadeStep(true);
        advTalkShakeStartAll();
        CallPageHook(batch, kAdvPageHookFlush);
        advDataBackLogClose();
        if (batch->pageFlags & kBatchPageMessage) {
            const uint32_t windowType = WindowType();
            if (windowType == kWindowTalk)
                ShowTalkText();
            else if (windowType == kWindowNovel)
                ShowNovelText();
        }
    }
    advDictShowPending();
    return true;
}

bool advDataBatchProcWait(Batch_item* item) {
    // The new count replaces what was left of an earlier wait and is not added to it. The item
    // itself finishes at once.
    if (AdvEngine_GlobalData* data = advDataMainGetData())
        data->waitCounter = advDataBatchGetItemParam(item, 0);
    return true;
}

bool advDataBatchProcEndResult(Batch_item* item) {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return true;
    // Only stored here: the remaining items still run, and EndResult hands the value out at the
    // tail item once nothing is busy.
    data->pendingResult = advDataBatchGetItemParam(item, 0);
    if (data->pendingResult == kAdvRunJump) {
        // The target goes to the next position and leaves the current one alone, because the read
        // mark at the page's end is still filed under the script being played.
        AdvScriptPosition& next = data->script.next;
        next = AdvScriptPosition{};
        next.scriptId = static_cast<uint32_t>(advDataBatchGetItemParam(item, 1));
        if (const char* label = advDataBatchGetItemText(item, 0)) {
            // An overlong label is cut to fit with its terminator; without a text the label stays
            // empty.
            std::strncpy(next.label, label, sizeof next.label - 1);
            next.label[sizeof next.label - 1] = '\0';
        }
    }
    return true;
}

bool advDataBatchProcSystem(Batch_item* item) {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return true;
    const int32_t p1 = advDataBatchGetItemParam(item, 1);
    const int32_t p2 = advDataBatchGetItemParam(item, 2);
    const int32_t p3 = advDataBatchGetItemParam(item, 3);
    const char* text = advDataBatchGetItemText(item, 0);
    switch (advDataBatchGetItemParam(item, 0)) {
        case kAdvSysSaveName:
            // A null text leaves the earlier save name in place.
            if (text) {
                std::strncpy(data->saveName, text, sizeof data->saveName - 1);
                data->saveName[sizeof data->saveName - 1] = '\0';
            }
            break;
        case kAdvSysSaveIcon:
            data->saveIcon = static_cast<uint32_t>(p1);
            break;
        case kAdvSysSetVariable:
            advDataFlagSet(static_cast<uint32_t>(p1), static_cast<uint32_t>(p2), p3);
            SendVariableChanged(p1, p2);
            break;
        case kAdvSysAddVariable:
            advDataFlagAdd(static_cast<uint32_t>(p1), static_cast<uint32_t>(p2), p3);
            SendVariableChanged(p1, p2);
            break;
        case kAdvSysRestriction:
            // Parameter 1 is a bit mask: a value of 5 with a nonzero parameter 2 sets bits 0 and
            // 2, and with zero clears just those two.
            if (AdvProcParams* params = advProcGetParams()) {
                if (p2 != 0)
                    params->restriction |= static_cast<uint32_t>(p1);
                else
                    params->restriction &= ~static_cast<uint32_t>(p1);
            }
            break;
        case kAdvSysScreenFade:
            // Times and levels must not be mixed up here: parameters 3 and 4 are integers in
            // thousandths, so 1500 becomes 1.5.
            advScreenEffectSetFade(static_cast<uint32_t>(p1), static_cast<uint32_t>(p2),
                                   static_cast<float>(p3) / 1000.0f,
                                   static_cast<float>(advDataBatchGetItemParam(item, 4)) / 1000.0f);
            break;
        case kAdvSysAchievement:
            if (p1 >= 0) TrophyUnlock(p1);
            break;
        case kAdvSysMarkSeen:
            if (p1 == kAdvSeenPicture || p1 == kAdvSeenMovie)
                SendSeenEvent(p1, 0, text);
            else if (p1 == kAdvSeenMusic)
                SendSeenEvent(p1, p2, nullptr);
            break;
        case kAdvSysGlossaryWord: {
            AdvRequestBlock request{};
            request.words[0] = request.words[1] = p1;
            request.pointers[0] = text;
            advHostSendEvent(kAdvEventGlossaryWord, &request, nullptr);
            break;
        }
        default:
            break;
    }
    return true;
}

bool advDataBatchProcMovie(Batch_item* item) {
    // Any other operation value counts as finished without starting a movie.
    if (advDataBatchGetItemParam(item, 0) != 1) return true;
    AdvHostCallbacks* host = advHostGetCallbacks();
    const char* name = advDataBatchGetItemText(item, 0);
    if (!host || !host->resourcePath) return true;
    AdvRequestBlock request{};
    request.words[2] = kPathKindMovie;
    request.pointers[0] = name;
    uint32_t archive = 0;
    char path[kAdvScriptPathSize] = {};
    // When no path is found the item still finishes, but no seen event is sent and auto and skip
    // go on.
    if (!host->resourcePath(&request, &archive, path, sizeof path)) return true;
    advMoviePlay(archive, path);
    SendSeenEvent(kAdvSeenMovie, 0, name);
    advProcStopAutoSkip();
    return true;
}

bool advDataBatchProcTalkShake(Batch_item* item) {
    // The meaning of the other parameters depends on the first one. These calls only set values;
    // the flush later starts the shakes together through advTalkShakeStartAll.
    int32_t p[6];
    for (uint32_t i = 0; i < 6; ++i)
        p[i] = advDataBatchGetItemParam(item, i);
    switch (p[0]) {
        case 1:
            advTalkShakeSetX(p[1], p[2], p[3], p[4], p[5]);
            break;
        case 2:
            advTalkShakeSetY(p[1], p[2], p[3], p[4], p[5]);
            break;
        case 4:
            advTalkShakeSetTime(p[1], p[2]);
            break;
        default:
            break;
    }
    return true;
}
