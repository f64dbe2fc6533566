#include "SystemLayer/highend/loader/DataBaseCore.h"

#include <cstdio>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/ScreenServices.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/loader/GbnTable.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr const char* kTableNames[kDbTableCount] = {
    "dbEntryScript",     "dbEntryEffect",   "dbEntryMovie",       "dbOptionVoice",
    "dbReferFlag",       "dbWordInput",     "dbDictionary",       "dbLibPicture",
    "dbLibMovie",        "dbLibMusic",      "dbLibMusicTitlePic", "dbAdvCharaBlink",
    "dbAdvCharaMouth",   "dbAdvLipsync",    "dbExFeeling",        "dbExRecord",
    "dbExChapter",       "dbStartScript",   "dbRecordCharaInfo",  "dbDlcScript",
};

// User word of a table load: the table's slot; 0 once the core is gone.
enum : int32_t { kUserSlot = 0 };
// Load parameters.
enum : int32_t {
    kParamSize = 0,
    kParamVolume = 1,
};

memDataBaseCore* gCore = nullptr;

const DbTableSlot* LoadedSlot(uint32_t table) {
    if (gCore == nullptr || table >= kDbTableCount) return nullptr;
    const DbTableSlot& slot = gCore->tables[table];
    return slot.opened ? &slot : nullptr;
}

void FreeTableBuffer(DbTableSlot* slot) {
    if (slot->buffer != nullptr) MemoryAreas::FreeResource(slot->buffer);
    slot->buffer = nullptr;
}

// The completion of a table load: opens the file in place, or lets a refused or
// stopped one go as if it had never loaded.
uint32_t TableLoaded(void* buffer, FsoLoadRequest* request) {
    auto* slot = reinterpret_cast<DbTableSlot*>(fsoGetLoadUserData(request, kUserSlot));
    if (slot == nullptr) {
        // The core was destroyed while this load was in flight; its buffer is ours.
        MemoryAreas::FreeResource(fsoGetLoadBuffer(request));
        return 1;
    }
    const uint32_t table = static_cast<uint32_t>(slot - gCore->tables);
    const int32_t volume = fsoGetLoadParam(request, kParamVolume);
    GbnFooter footer = {};
    if (buffer == nullptr || GbnOpen(buffer, slot->size, &footer) != kGbnOk) {
        DebugPrint("database: %s: %s (volume %d)\n", kTableNames[table],
                   buffer == nullptr ? "load stopped" : "damaged table refused", volume);
        FreeTableBuffer(slot);
        return 1;
    }
    slot->recordCount = GbnGetRecordCount(&footer);
    slot->firstRecord = footer.firstRecord;
    slot->recordSize = footer.recordSize;
    slot->opened = 1;
    DebugPrint("database: %s: %u records from volume %d\n", kTableNames[table],
               slot->recordCount, volume);
    return 1;
}

// Queues one table from the volume that has it; a table in neither stays absent.
void LoadTable(DbTableSlot* slot, uint32_t table) {
    char path[64];
    std::snprintf(path, sizeof path, "/database/%s.gbin", kTableNames[table]);
    int32_t volume = kDbDlcVolume;
    uint64_t size = fsoGetFileSize(volume, path, 0);
    if (size == 0) {
        volume = kDbSystemVolume;
        size = fsoGetFileSize(volume, path, 0);
    }
    if (size == 0 || size > UINT32_MAX) {
        DebugPrint("database: %s: not found in volume 7 or 0\n", kTableNames[table]);
        return;
    }
    slot->buffer = MemoryAreas::AllocResourceHigh(static_cast<size_t>(size), kTableNames[table]);
    if (slot->buffer == nullptr) return;
    slot->size = size;
    slot->volume = volume;
    FsoCallbackBlock block = {};
    block.param[kParamSize] = static_cast<int32_t>(size);
    block.param[kParamVolume] = volume;
    block.user[kUserSlot] = reinterpret_cast<uintptr_t>(slot);
    block.completion = TableLoaded;
    block.flags = 2;
    if (!fsoLoadFileHandleSafe(&slot->request, volume, path, slot->buffer, &block,
                               kDbLoadPriority))
        FreeTableBuffer(slot);
}

// Stops a load that is still queued or running. The worker may still be reading
// into a running load's buffer, so the buffer goes with the request and is freed
// by its completion, which the service always makes once the worker has let go.
void AbortPendingLoad(DbTableSlot* slot) {
    if (slot->request == 0) return;
    auto* request = reinterpret_cast<FsoLoadRequest*>(slot->request);
    fsoSetLoadUserData(request, kUserSlot, 0);
    slot->buffer = nullptr;
    fsoLoadAbort(request, 1);
    slot->request = 0;
}

}  // namespace

const char* dbTableName(uint32_t table) {
    return table < kDbTableCount ? kTableNames[table] : nullptr;
}

bool dbCoreCreate() {
    if (gCore != nullptr) return false;
    gCore = static_cast<memDataBaseCore*>(
        MemoryAreas::AllocResourceLow(sizeof(memDataBaseCore), "memDataBaseCore"));
    if (gCore == nullptr) return true;
    dbCoreLoadData(gCore);
    gCore->list =
        static_cast<DbListHead*>(MemoryAreas::AllocResourceLow(sizeof(DbListHead), "dbCoreList"));
    // The string-list slots start zeroed with the core; the lists fill them.
    ScrStrListLoad();
    return true;
}

bool dbCoreLoadData(memDataBaseCore* core) {
    for (uint32_t table = 0; table < kDbTableCount; ++table)
        LoadTable(&core->tables[table], table);
    return true;
}

memDataBaseCore* dbCoreGetWork() {
    return gCore;
}

bool dbCoreDestroy() {
    if (gCore == nullptr) return false;
    for (DbTableSlot& slot : gCore->tables)
        AbortPendingLoad(&slot);
    for (DbStringListSlot& list : gCore->stringLists)
        if (list.buffer != nullptr) gDefaultAllocHooks.free(list.buffer);
    if (gCore->list != nullptr) {
        for (DbListNode* node = gCore->list->first; node != nullptr;) {
            DbListNode* next = node->next;
            MemoryAreas::FreeResource(node);
            node = next;
        }
        MemoryAreas::FreeResource(gCore->list);
    }
    for (DbTableSlot& slot : gCore->tables)
        FreeTableBuffer(&slot);
    MemoryAreas::FreeResource(gCore);
    gCore = nullptr;
    return true;
}

void* dbTable(uint32_t table) {
    const DbTableSlot* slot = LoadedSlot(table);
    return slot == nullptr ? nullptr : static_cast<uint8_t*>(slot->buffer) + slot->firstRecord;
}

uint32_t dbTableCount(uint32_t table) {
    const DbTableSlot* slot = LoadedSlot(table);
    return slot == nullptr ? 0 : slot->recordCount;
}

uint32_t dbTableRecordSize(uint32_t table) {
    const DbTableSlot* slot = LoadedSlot(table);
    return slot == nullptr ? 0 : slot->recordSize;
}

const char* dbTableText(uint32_t table, uint32_t record, uint32_t fieldOffset) {
    const DbTableSlot* slot = LoadedSlot(table);
    if (slot == nullptr) return nullptr;
    return GbnFieldText(slot->buffer, static_cast<size_t>(slot->size), record, fieldOffset);
}
