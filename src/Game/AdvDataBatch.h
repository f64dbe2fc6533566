// Pages of queued commands. While the script VM runs a scene, every game command
// appends items (a code, sixteen integers, up to four texts) to the current batch,
// and "batch()" closes it and opens the next, so a scene becomes a chain of batches,
// one per page, before play starts; play sends each item by its code through the
// dispatch table to its executor. The records live in memory only.
#pragma once

#include <cstdint>

// Batch codes.
enum : uint32_t {
    kBatchNone = 0,  // the two list items
    kBatchFlush = 1,
    kBatchWait = 2,
    kBatchEndResult = 3,
    kBatchSystem = 4,
    kBatchWindow = 5,
    kBatchMessage = 6,
    kBatchPicture = 7,
    kBatchCharaEntry = 8,
    kBatchCharaEmotion = 9,
    kBatchCharaMove = 10,
    kBatchBlackout = 11,
    kBatchSound = 12,
    kBatchChoiceList = 13,
    kBatchUiRequest = 14,
    kBatchCamera = 15,
    kBatchEffect = 16,
    kBatchMovie = 17,
    kBatchTalkShake = 18,
    kBatchCodeCount = 19,
};

// Page flags: what the page holds.
enum : uint32_t {
    kBatchPageMessage = 1,  // message text: the page waits for a click at its end
    kBatchPageChoice = 2,   // a choice list
    kBatchPagePicture = 8,
    kBatchPageBlackout = 16,
    kBatchPageCharaMoveText = 32,
    kBatchPageSound = 64,
    kBatchPageMessageSub4 = 128,
};

// UI request flags.
enum : uint32_t {
    kBatchUiSimpleOrNameEntry = 1,  // a code-14 request
    kBatchUiChoiceList = 2,         // a code-13 choice list
};

constexpr int32_t kBatchHeadNumber = -1;
constexpr int32_t kBatchTailNumber = 999999;
constexpr uint32_t kBatchParamCount = 16;
constexpr uint32_t kBatchTextCount = 4;
constexpr uint32_t kBatchWindowEntryCount = 16;

struct Batch_item {
    uint32_t code;
    int32_t params[kBatchParamCount];
    uint8_t done;  // set by an executor that acts once although visited several times
    char* texts[kBatchTextCount];  // each null or a "Batch_text" block
    Batch_item* previous;
    Batch_item* next;
};

// The messages a page writes to one window.
struct BatchWindowEntry {
    int32_t windowId;  // -1 = free
    uint32_t messageCount;
    uint32_t textBytes;  // each text counts its length plus 2
};

struct Batch {
    int32_t number;  // the batch counter at creation; -1 and 999999 for the sentinels
    uint32_t pageFlags;
    uint32_t uiRequestFlags;
    BatchWindowEntry windows[kBatchWindowEntryCount];
    Batch_item headItem;  // code 0; list head only
    Batch_item tailItem;  // code 0; list tail only, its next is null
    Batch_item* cursor;   // the next item to run during play
    uint32_t itemCount;
    Batch* previous;
    Batch* next;
};

// An executor: true when the item is finished, false to run it again next frame.
using BatchProc = bool (*)(Batch_item* item);

// Building.
Batch* advDataBatchCreateData();
Batch* advDataBatchGetCurrent();
Batch_item* advDataBatchCreateItemData(Batch* batch, const char* tag);
void advDataBatchSetItemCode(Batch_item* item, uint32_t code);
void advDataBatchSetItemParam(Batch_item* item, uint32_t index, int32_t value);
void advDataBatchSetItemText(Batch_item* item, uint32_t slot, const char* text, uint32_t reserve);
// The "batch()" rule: unless the current batch already ends with a flush or is still
// empty, append one (tag "batch()") and open a new batch. False when an allocation
// failed or there is no current batch.
bool advDataBatchClose();

// Window text entries.
BatchWindowEntry* advDataBatchFindWindowEntry(Batch* batch, int32_t windowId);
// The first free entry (window id -1), or null when all 16 are taken.
BatchWindowEntry* advDataBatchFreeWindowEntry(Batch* batch);
// Counts one message text for a window: its entry, claimed when the window has none,
// gains one message and the text's length plus 2. False when no entry is left.
bool advDataBatchCountWindowText(Batch* batch, int32_t windowId, const char* text);
// The message count of a window id, 0 when absent.
uint32_t advDataBatchGetKeyValue(Batch* batch, int32_t windowId);

// Reading.
int32_t advDataBatchGetItemParam(const Batch_item* item, uint32_t index);
const char* advDataBatchGetItemText(const Batch_item* item, uint32_t slot);
uint32_t advDataBatchGetItemCode(const Batch_item* item);
Batch_item* advDataBatchGetNextItem(const Batch_item* item);
// The batch's first real item (its tail item when it has none).
Batch_item* advDataBatchGetFirstItem(Batch* batch);
// The batch's last real item, or null.
Batch_item* advDataBatchGetLastItem(Batch* batch);
bool advDataBatchIsLast(const Batch* batch);
// The first real batch (the tail sentinel when there is none), null without global data.
Batch* advDataBatchGetFirst();

// Freeing.
void advDataBatchFreeItem(Batch_item* item);
void advDataBatchFree(Batch* batch);
void advDataBatchFreeAll();
// Empties the chain and the counters (also used when the global data are made).
void advDataBatchResetChain();

// The dispatch table.
extern BatchProc advDataBatchProcTable[kBatchCodeCount];
void advDataBatchSetProc(uint32_t code, BatchProc proc);
