// The scene script of the next script position and the buffers beside it. The novel
// process drives the script operations step by step: load the script (its path asked of
// the host, the language folder put in), poll the load, start its VM thread, poll its
// end, unload it. The choice-list executor (batch code 13) fills the engine's choice
// list from the choice commands' items; the two snapshot buffers hand a state snapshot
// from a quick save, a quick load or a slot load to the resume; and a few accessors of
// the save-image layout size snapshots and variable blocks. All state lives in the
// engine's global data; every operation does nothing (or answers -1, 0 or null) before
// it exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/AdvDataMain.h"

// The archive kind of downloadable content, whose scripts have no language folder.
constexpr uint32_t kAdvArchiveDlc = 7;

// Script data. Load: 1 when requested, 0 when a load is pending or done, -1 on failure.
int32_t advDataScriptLoad();
// 1 once the load has ended (also in failure: the start reports it), 0 while it runs,
// -1 when none was requested.
int32_t advDataScriptCheckLoad();
// 1 when the thread started, -1 when the script is not loaded or would not start.
int32_t advDataScriptPlay();
// 1 once the script's threads have all ended, 0 while one lives, -1 when none started.
int32_t advDataScriptCheckPlay();
void advDataScriptUnload();
void advDataScriptSetPos(AdvScriptPosition* record, uint32_t scriptId, const char* label,
                         uint8_t textBlock, uint8_t secondKey, uint16_t page);
// The language folder put after the second "/" of a resolved path ("jp/" for language
// 0, "cn/" for 4, "en/" otherwise), or the path unchanged for downloadable content;
// false when the result does not fit size bytes.
bool advDataScriptMakeLoadPath(const char* resolved, uint32_t archive, int32_t language,
                               char* out, size_t size);
AdvEngine_GlobalData* advDataScriptGetWork();
AdvScriptPosition* advDataScriptGetCurrentPos();
AdvScriptPosition* advDataScriptGetNextPos();

// Choice-list item operations (item word 0).
enum : int32_t {
    kAdvSelectOpAdd = 0,
    kAdvSelectOpFlagName = 1,
    kAdvSelectOpTimeout = 2,
};

// The executor of batch code 13: i0 the operation, i1 the value, i2 the script id (the
// next position's when negative), i3 the time limit, t0 the text, t1 the label. True.
bool advDataSelectProc(Batch_item* item);
AdvSelectList* advDataSelectGetList();
AdvSelectItem* advDataSelectGetItem(uint32_t i);  // null outside 0..8
void advDataSelectClear(AdvSelectList* list);
void advDataSelectSetFlagName(const char* text);
// A tenth choice is dropped. A negative script id stands for the next position's.
void advDataSelectAddItem(const char* text, int32_t value, int32_t scriptId, const char* label);
void advDataSelectSetTimeout(uint32_t limit, int32_t value, int32_t scriptId, const char* label);

// Snapshot buffers, each a copy of advDataGetSnapshotSize bytes in the first resource
// heap; the old copy is freed first, so a failed allocation leaves none.
bool advDataBatchSetQuickSave(const void* snapshot);
bool advDataBatchSetLoad(const void* snapshot);  // also resets the cueing counters
void advDataBatchFreeLoad();
uint8_t* advDataBatchGetQuickSave();
uint8_t* advDataBatchGetLoad();
void advDataBatchSetLoadKind(uint32_t kind);  // kinds 0..2; others are ignored
uint32_t advDataBatchGetLoadKind();
uint32_t advDataBatchGetCueingStep();
uint32_t advDataBatchGetCueingSubStep();
void advDataBatchNextCueingStep();
void advDataBatchNextCueingSubStep();

// Save-image layout.
uint32_t advDataGetSnapshotSize();  // 0 without the game image
// The variable descriptors (two count words) in an image header; null for null.
const uint8_t* advDataGameVarDescriptor(const uint8_t* gameImage);
const uint8_t* advDataSystemVarDescriptor(const uint8_t* systemImage);
uint32_t advDataGameVarBlockSize();
uint32_t advDataSystemVarCopySize();
