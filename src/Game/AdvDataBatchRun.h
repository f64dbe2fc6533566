// Plays the compiled pages. Each frame the novel process calls the runner, which lets a
// pending resume replay the saved state, ticks the page's wait counter and sends the
// current page's items one after another through the dispatch table until an executor
// asks to wait, a wait count is set or the page's last item has run; its answer tells the
// process what the page is doing. Here too are the executors the engine keeps for itself
// (flush, wait, end result, system operations, movie and message-window shake), how a
// page is prepared, how play moves to the next page and what happens at a page's end.
#pragma once

#include <cstdint>

#include "Game/AdvDataBatch.h"

// Run results.
enum : int32_t {
    kAdvRunBusy = 0,       // still being set up or animated: call again next frame
    kAdvRunMovie = 1,      // a movie plays
    kAdvRunWaitClick = 2,  // the page is complete and waits for a click
    kAdvRunChoice = 3,     // the page's choice menu is open
    kAdvRunContinue = 4,   // the page is complete and play goes on by itself
    kAdvRunGameEnd = 5,    // pending results set by an end-result item
    kAdvRunJump = 6,
    kAdvRunScriptEnd = 7,
    kAdvRunNoBatch = 8,  // no current batch or item, or the last batch has ended
};

// Page-hook stages.
enum : uint32_t {
    kAdvPageHookFlush = 1,
    kAdvPageHookEnd = 2,
};

// System sub-operations (item code 4, parameter 0).
enum : int32_t {
    kAdvSysSaveName = 1,
    kAdvSysSaveIcon = 2,
    kAdvSysSetVariable = 3,
    kAdvSysAddVariable = 4,
    kAdvSysRestriction = 5,
    kAdvSysScreenFade = 6,
    kAdvSysAchievement = 7,
    kAdvSysMarkSeen = 8,
    kAdvSysGlossaryWord = 9,
};

// Frames a flush may wait on loading before it says what it waits for (ten seconds).
constexpr uint32_t kAdvFlushStuckFrames = 600;

// One frame of play: a run result.
int32_t advDataBatchRun();
// Sends one item to its executor; true when the item is finished. While replaying a
// saved state only flushes, system operations, windows and messages run.
bool advDataBatchProcStart(Batch_item* item, bool replaying);
// End the current page and make the next batch current: 8 when there is none, else 4.
int32_t advDataBatchNext();
// Make the first real batch current and prepare it.
void advDataBatchFirst();
// The end-of-page step of a batch.
void advDataBatchEndPage(Batch* batch);
// Something on screen is still moving, or a wait counts down.
bool advDataBatchIsBusy();
// Pictures, characters or effects are still loading or starting.
bool advDataBatchIsLoading();
// A picture layer or a character picture is still loading (the engine task holds the
// blackout layers and the characters' motion meanwhile).
bool advDataBatchIsPictureLoading();
// A picture task is requested, loading, fading in or fading out.
bool advDataBatchIsPictureChanging();
// Plays the batch's voice items not played yet (run by the game's page hook).
void advDataBatchPreScanVoices(Batch* batch);

// The engine's executors.
bool advDataBatchProcFlush(Batch_item* item);
bool advDataBatchProcWait(Batch_item* item);
bool advDataBatchProcEndResult(Batch_item* item);
bool advDataBatchProcSystem(Batch_item* item);
bool advDataBatchProcMovie(Batch_item* item);
bool advDataBatchProcTalkShake(Batch_item* item);
