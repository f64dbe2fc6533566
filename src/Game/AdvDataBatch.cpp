/*
 * Builds, edits and frees the chain of batches, each of which holds a list of command items whose
 * codes index advDataBatchProcTable. Batches are linked between two sentinels in the engine's
 * global data and items between two sentinels inside their batch, so linking and unlinking need no
 * case for an empty list. advDataBatchResetChain has to run before the first
 * advDataBatchCreateData, which appends a batch and makes it current. Items are then added and
 * given code, parameters and texts, and advDataBatchClose ends the batch with a flush and opens
 * the next. Texts are copied into blocks that belong to the item and are freed with it.
 */
#include "Game/AdvDataBatch.h"

#include <cstdio>
#include <cstring>

#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvDataScript.h"
#include "Game/scene/AdvBlackout.h"
#include "Game/scene/AdvCamera.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvEffect.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvPicture.h"
#include "Game/scene/AdvSound.h"
#include "Game/scene/AdvWindow.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr size_t kNameSize = 64;

// Slot 0: the list items; the runner never dispatches code 0.
bool ProcNone(Batch_item*) {
    return true;
}

// Slot 14 until the game binding installs its UI-request executor.
bool ProcUiRequestDefault(Batch_item*) {
    advInterfaceGetWork();
    return true;
}

// Links the batch's two list items to each other and empties it.
void InitItemList(Batch* batch) {
    // The links point into the batch itself, so a batch must not be copied or moved afterwards.
    // The head's previous and the tail's next are left alone; their being null is what marks the
    // two as sentinels.
    batch->headItem.next = &batch->tailItem;
    batch->tailItem.previous = &batch->headItem;
    batch->cursor = nullptr;
    batch->itemCount = 0;
}

// A sentinel batch: cleared, numbered, and (with the other one) the empty chain.
void InitSentinel(Batch* batch, int32_t number) {
    *batch = Batch{};
    batch->number = number;
    // -1 marks a free entry. The cleared value 0 would look like an entry belonging to window 0.
    for (BatchWindowEntry& entry : batch->windows)
        entry.windowId = -1;
    // Must follow the assignment above, which wipes the item links.
    InitItemList(batch);
}

// A real batch has both chain links; the sentinels lack one of them.
bool IsRealBatch(const Batch* batch) {
    return batch && batch->previous && batch->next;
}

// A real item has both list links; the list items lack one of them.
bool IsRealItem(const Batch_item* item) {
    return item && item->previous && item->next;
}

void FreeBlock(void* block) {
    if (block) MemoryAreas::FreeInterface(block);
}

// Frees every item of a batch in one walk, without relinking them one by one.
void FreeItemsOf(Batch* batch) {
    Batch_item* item = batch->headItem.next;
    while (item && item != &batch->tailItem) {
        // Read before the item is freed, since the link lies in the freed block.
        Batch_item* next = item->next;
        for (char* text : item->texts)
            FreeBlock(text);
        FreeBlock(item);
        item = next;
    }
    // Leaves an empty list in place of links to freed items.
    InitItemList(batch);
}

}  // namespace

BatchProc advDataBatchProcTable[kBatchCodeCount] = {
    ProcNone,                  // 0
    advDataBatchProcFlush,     // 1
    advDataBatchProcWait,      // 2
    advDataBatchProcEndResult, // 3
    advDataBatchProcSystem,    // 4
    advDataBatchProcWindow,    // 5
    advDataBatchProcMessage,   // 6
    advPictureCommand,         // 7
    CharaEntry,                // 8
    advDataCharaBatchEmotion,  // 9
    CharaBatchMove,            // 10
    advBlackoutCommand,        // 11
    advDataBatchProcSound,     // 12
    advDataSelectProc,         // 13
    ProcUiRequestDefault,      // 14
    advCameraCommand,          // 15
    advEffectCommand,          // 16
    advDataBatchProcMovie,     // 17
    advDataBatchProcTalkShake, // 18
};

void advDataBatchSetProc(uint32_t code, BatchProc proc) {
    // Codes beyond the table are ignored; a valid code replaces the handler already installed.
    if (code < kBatchCodeCount) advDataBatchProcTable[code] = proc;
}

// Frees nothing. Batches still in the chain become unreachable, so they have to be freed first, as
// advDataBatchFreeAll does.
void advDataBatchResetChain() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return;
    data->currentBatch = nullptr;
    data->batchCounter = 0;
    data->waitCounter = 0;
    data->pendingResult = 0;
    InitSentinel(&data->headBatch, kBatchHeadNumber);
    InitSentinel(&data->tailBatch, kBatchTailNumber);
    // Joined only after both sentinels are initialised, because InitSentinel clears their links.
    data->headBatch.next = &data->tailBatch;
    data->tailBatch.previous = &data->headBatch;
}

Batch* advDataBatchCreateData() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return nullptr;
    char name[kNameSize];
    // The counter is raised only at the end, so the block's name carries the same number the batch
    // gets, and a failed allocation uses up no number.
    std::snprintf(name, sizeof name, "Batch(%d)", data->batchCounter);
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(Batch), name);
    if (!block) {
        DebugPrint("advDataBatchCreateData : Memory Alloc Error !\n");
        return nullptr;
    }
    Batch* batch = new (block) Batch{};
    for (BatchWindowEntry& entry : batch->windows)
        entry.windowId = -1;
    InitItemList(batch);
    // Just before the tail sentinel.
    Batch* tail = &data->tailBatch;
    // The old last batch is reached through tail->previous, so that link is overwritten last. In
    // an empty chain it is the head sentinel, and the same four steps work.
    batch->previous = tail->previous;
    batch->next = tail;
    tail->previous->next = batch;
    tail->previous = batch;
    batch->number = data->batchCounter++;
    data->currentBatch = batch;
    return batch;
}

Batch* advDataBatchGetCurrent() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    return data ? data->currentBatch : nullptr;
}

// The tag only names the memory block. The item's code has to be set separately with
// advDataBatchSetItemCode.
Batch_item* advDataBatchCreateItemData(Batch* batch, const char* tag) {
    if (!batch) return nullptr;
    char name[kNameSize];
    if (tag)
        std::snprintf(name, sizeof name, "Batch_item_%s", tag);
    else
        std::snprintf(name, sizeof name, "Batch_item");
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(Batch_item), name);
    if (!block) {
        DebugPrint("advDataBatchCreateItemData : Memory Alloc Error !\n");
        return nullptr;
    }
    Batch_item* item = new (block) Batch_item{};
    Batch_item* tail = &batch->tailItem;
    item->previous = tail->previous;
    item->next = tail;
    tail->previous->next = item;
    tail->previous = item;
    ++batch->itemCount;
    return item;
}

void advDataBatchSetItemCode(Batch_item* item, uint32_t code) {
    if (item) item->code = code;
}

void advDataBatchSetItemParam(Batch_item* item, uint32_t index, int32_t value) {
    if (item && index < kBatchParamCount) item->params[index] = value;
}

void advDataBatchSetItemText(Batch_item* item, uint32_t slot, const char* text, uint32_t reserve) {
    if (!item || !text || slot >= kBatchTextCount) return;
    // A slot takes one text for the life of its item; a second call leaves the first text in
    // place.
    if (item->texts[slot]) {
        DebugPrint("advDataBatchSetItemText : Error ! already allocate !\n");
        return;
    }
    const size_t length = std::strlen(text);
    // The reserve is a minimum size, not an addition. "abc" needs 3 + 2 = 5 bytes with reserve 0
    // and gets 64 with reserve 64; the unused bytes are zero.
    const size_t size = reserve > length + 2 ? reserve : length + 2;
    char* copy = static_cast<char*>(MemoryAreas::AllocInterfaceLow(size, "Batch_text"));
    if (!copy) {
        DebugPrint("advDataBatchSetItemText : Memory Alloc Error !\n");
        return;
    }
    std::memset(copy, 0, size);
    std::memcpy(copy, text, length + 1);
    item->texts[slot] = copy;
}

bool advDataBatchClose() {
    Batch* batch = advDataBatchGetCurrent();
    if (!batch) return false;
    // A batch that already ends with its flush, or holds nothing yet (the "batch()"
    // just before opened it), needs no other.
    const Batch_item* last = advDataBatchGetLastItem(batch);
    if (!last || last->code == kBatchFlush) return true;
    Batch_item* flush = advDataBatchCreateItemData(batch, "batch()");
    if (!flush) return false;
    advDataBatchSetItemCode(flush, kBatchFlush);
    // False here means that the flush is in place but no following batch could be opened.
    return advDataBatchCreateData() != nullptr;
}

BatchWindowEntry* advDataBatchFindWindowEntry(Batch* batch, int32_t windowId) {
    if (!batch) return nullptr;
    for (BatchWindowEntry& entry : batch->windows)
        if (entry.windowId == windowId) return &entry;
    return nullptr;
}

BatchWindowEntry* advDataBatchFreeWindowEntry(Batch* batch) {
    // Free entries carry the id -1, so the ordinary search finds the first of them.
    return advDataBatchFindWindowEntry(batch, -1);
}

bool advDataBatchCountWindowText(Batch* batch, int32_t windowId, const char* text) {
    // -1 has to be refused, because the search would take a free entry for that window's own.
    if (!batch || windowId == -1) return false;
    BatchWindowEntry* entry = advDataBatchFindWindowEntry(batch, windowId);
    if (!entry) {
        entry = advDataBatchFreeWindowEntry(batch);
        // Every entry already belongs to another window, so the message is not counted.
        if (!entry) return false;
        entry->windowId = windowId;
    }
    ++entry->messageCount;
    // The two extra bytes match the smallest block advDataBatchSetItemText allocates. "abc" and
    // then "de" bring the total to 5 + 4 = 9; a null text adds 2.
    entry->textBytes += static_cast<uint32_t>((text ? std::strlen(text) : 0) + 2);
    return true;
}

uint32_t advDataBatchGetKeyValue(Batch* batch, int32_t windowId) {
    const BatchWindowEntry* entry = advDataBatchFindWindowEntry(batch, windowId);
    // Gives the number of messages counted for the window, or 0 if it has no entry.
    return entry && windowId != -1 ? entry->messageCount : 0;
}

int32_t advDataBatchGetItemParam(const Batch_item* item, uint32_t index) {
    // A stored parameter may also be -1, so the result alone does not show a bad index.
    return item && index < kBatchParamCount ? item->params[index] : -1;
}

const char* advDataBatchGetItemText(const Batch_item* item, uint32_t slot) {
    return item && slot < kBatchTextCount ? item->texts[slot] : nullptr;
}

uint32_t advDataBatchGetItemCode(const Batch_item* item) {
    return item ? item->code : kBatchNone;
}

Batch_item* advDataBatchGetNextItem(const Batch_item* item) {
    // After the last real item this gives the tail list item, whose own next is null; a walk has
    // to stop there.
    return item ? item->next : nullptr;
}

Batch_item* advDataBatchGetFirstItem(Batch* batch) {
    // For an empty batch this is the tail list item, not null, unlike advDataBatchGetLastItem.
    return batch ? batch->headItem.next : nullptr;
}

Batch_item* advDataBatchGetLastItem(Batch* batch) {
    if (!batch) return nullptr;
    Batch_item* last = batch->tailItem.previous;
    return last == &batch->headItem ? nullptr : last;
}

bool advDataBatchIsLast(const Batch* batch) {
    // True for the tail sentinel, not for the last real batch, whose next is that sentinel.
    return batch && batch->next == nullptr;
}

Batch* advDataBatchGetFirst() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    // In an empty chain this is the tail sentinel, which advDataBatchIsLast recognises.
    return data ? data->headBatch.next : nullptr;
}

void advDataBatchFreeItem(Batch_item* item) {
    // The list items are part of the batch's own block, so they must never be unlinked or freed by
    // themselves.
    if (!IsRealItem(item)) return;
    for (char*& text : item->texts) {
        FreeBlock(text);
        text = nullptr;
    }
    item->previous->next = item->next;
    item->next->previous = item->previous;
    FreeBlock(item);
}

void advDataBatchFree(Batch* batch) {
    if (!IsRealBatch(batch)) return;
    FreeItemsOf(batch);
    batch->previous->next = batch->next;
    batch->next->previous = batch->previous;
    AdvEngine_GlobalData* data = advDataMainGetData();
    // Prevents the current pointer from referring to freed memory. No other batch takes its place
    // until one is created.
    if (data && data->currentBatch == batch) data->currentBatch = nullptr;
    FreeBlock(batch);
}

void advDataBatchFreeAll() {
    AdvEngine_GlobalData* data = advDataMainGetData();
    if (!data) return;
    Batch* batch = data->headBatch.next;
    // Ends at the tail sentinel, which has no next.
    while (IsRealBatch(batch)) {
        Batch* next = batch->next;
        FreeItemsOf(batch);
        FreeBlock(batch);
        batch = next;
    }
    // The batches were freed without unlinking, so the sentinels still point at freed blocks until
    // this rebuilds the empty chain. It also restarts the numbering at 0.
    advDataBatchResetChain();
}
