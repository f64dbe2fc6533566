/*
 * Loads the pictures the record pages share in one task and hands them out by index or scene id.
 * Creating the task queues the textures and starts one read per plate, per numbered scene picture
 * and per feeling piece; the accessors reach the same work block through gWork. A read's request
 * word doubles as its state, non-zero while pending and zero once ended, so a null block means
 * absent or failed only after the read is no longer pending. Killing the task stops the reads and
 * frees their blocks, so no block may be used beyond that point.
 */
#include "Game/screens/records/UiRecordResource.h"

#include <cstring>

#include "DeviceLayer/Format.h"
#include "Game/scene/AdvResource.h"
#include "Game/screens/data/GameDatabase.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"

namespace {

// StartLoads stores the texture of path i in slot i, so this order must match the kUiRecordTex
// constants.
const char* const kTexturePaths[kUiRecordTextures] = {
    "/MARCHING/MARCHING_PARTS.tid",
    "/MARCHING/MARCHING_BG.tid",
    "/MARCHING/MARCHING_BG_SELECT.tid",
    "/MARCHING/MARCHING_FILTER.tid",
};
// The first set is the affection gauge's, the second the trust gauge's.
const char* const kFeelPaths[kUiRecordFeelSets][kUiRecordFeelPieces] = {
    {"/MARCHING/MARCHING_SELECT_FEEL_BG.tid", "/MARCHING/MARCHING_SELECT_FEEL_LOW.tid",
     "/MARCHING/MARCHING_SELECT_FEEL_HIGH.tid"},
    {"/MARCHING/MARCHING_SELECT_TRUST_BG.tid", "/MARCHING/MARCHING_SELECT_TRUST_LOW.tid",
     "/MARCHING/MARCHING_SELECT_TRUST_HIGH.tid"},
};

// The running instance's work.
UiRecordResourceWork* gWork = nullptr;

// Starts the read of one file as data.
void StartRead(UiRecordResRead* read, const char* path) {
    read->archive = kUiRecordArchive;
    read->priority = kUiRecordReadPriority;
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand; a path keeps at most 63 characters.
    std::strncpy(read->path, path, sizeof read->path - 1);
    read->path[sizeof read->path - 1] = '\0';
    // A read that cannot start counts as ended at once, so the pending checks do not wait for it.
    if (!readAdvResourceEx(&read->request, &read->data, read->archive, read->path,
                           read->priority))
        read->request = 0;
}

// Stops a read in flight (its completion then finds no record) and frees its block.
void FreeRead(UiRecordResRead* read) {
    freeAdvResource(&read->request, &read->data);
}

// A pending read and a failed one both come out as null here; only the request word tells them
// apart.
const AdvResourceRecord* Loaded(const UiRecordResRead* read) {
    if (read->request != 0 || read->data.buffer == nullptr || read->data.size == 0)
        return nullptr;
    return &read->data;
}

// Also clears up a work whose loads were only partly started. It relies on the zeroed allocation:
// a list that was never reached is still null and plotCount is still 0.
void FreeWork(UiRecordResourceWork* work) {
    if (work == nullptr) return;
    for (GptTexture*& texture : work->textures) {
        if (texture != nullptr) gptReleaseTexture(texture);
        texture = nullptr;
    }
    // Each load was given the addresses of the request and data inside this array, so the reads
    // must be stopped before the array is freed.
    if (work->plates != nullptr) {
        for (uint32_t i = 0; i < kUiRecordPlates; ++i)
            FreeRead(&work->plates[i]);
        MemoryAreas::FreeInterface(work->plates);
    }
    if (work->plots != nullptr) {
        for (uint32_t i = 0; i < work->plotCount; ++i)
            FreeRead(&work->plots[i].read);
        MemoryAreas::FreeInterface(work->plots);
    }
    // These reads lie inside the work block itself and must therefore end before the block goes.
    for (auto& set : work->feel)
        for (UiRecordResRead& read : set)
            FreeRead(&read);
    MemoryAreas::FreeInterface(work);
}

// The zero fill matters: null pointers, request 0 and empty data blocks are the starting state
// that Loaded and FreeWork count on.
void* AllocZeroed(size_t size, const char* name) {
    void* block = MemoryAreas::AllocInterfaceLow(size, name);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

// Queues the textures and starts every read.
bool StartLoads(UiRecordResourceWork* work) {
    for (uint32_t i = 0; i < kUiRecordTextures; ++i)
        work->textures[i] =
            gptCreateTextureLoadTid(kUiRecordArchive, kTexturePaths[i], nullptr, 2, 0, 1);
    work->plates = static_cast<UiRecordResRead*>(
        AllocZeroed(sizeof(UiRecordResRead) * kUiRecordPlates, "UI_RECORD_RESOURCE_CHARA_PLATE_LIST"));
    if (work->plates == nullptr) return false;
    char path[kUiRecordPathSize];
    for (uint32_t i = 0; i < kUiRecordPlates; ++i) {
        // The file numbers start at 1: index 0 reads SELECT_CHARA_01 and index 12 reads
        // SELECT_CHARA_13.
        FormatText(path, sizeof path, "/CHARA_SELECT/SELECT_CHARA_%02u.tid", i + 1);
        StartRead(&work->plates[i], path);
    }
    const uint32_t count = dbExRecordCount();
    if (count > 0) {
        work->plots = static_cast<UiRecordPlotImage*>(
            AllocZeroed(sizeof(UiRecordPlotImage) * count, "UI_RECORD_RESOURCE_PLOT_IMAGE_LIST"));
        if (work->plots == nullptr) return false;
        // Set only after the list exists, so the loops over plotCount do not run on a null list.
        work->plotCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            const void* record = dbExRecordGet(i);
            UiRecordPlotImage& plot = work->plots[i];
            plot.sceneId = static_cast<uint32_t>(dbGetField0(record));
            plot.imageNo = dbGetField12(record);
            // The entry stays in the list with an unstarted read, so uiRecordResHasPlotEntry still
            // answers true for the scene while uiRecordResPlotImage answers null.
            if (plot.imageNo == 0) continue;
            FormatText(path, sizeof path, "/MARCHING/IMAGE/%02u.tid", plot.imageNo);
            StartRead(&plot.read, path);
        }
    }
    for (uint32_t s = 0; s < kUiRecordFeelSets; ++s)
        for (uint32_t p = 0; p < kUiRecordFeelPieces; ++p)
            StartRead(&work->feel[s][p], kFeelPaths[s][p]);
    return true;
}

uint32_t ResourceProc(TaskManager*, uint32_t message, Task* task) {
    auto* work = reinterpret_cast<UiRecordResourceWork*>(GetTaskUserData(task));
    switch (message) {
        case kTaskMsgCreate:
            if (gWork != nullptr) return 1;  // a single instance
            work = static_cast<UiRecordResourceWork*>(
                AllocZeroed(sizeof(UiRecordResourceWork), "UiRecordResource"));
            if (work == nullptr) return 1;
            SetTaskUserData(task, reinterpret_cast<uintptr_t>(work));
            gWork = work;
            if (!StartLoads(work)) {
                // Both pointers to the work are cleared before it is freed, so neither the
                // accessors nor a later message can reach the freed block.
                gWork = nullptr;
                SetTaskUserData(task, 0);
                FreeWork(work);
                return 1;
            }
            return 0;
        case kTaskMsgKill:
            // Only the task that owns the global clears it; another one leaves the running
            // instance reachable.
            if (work == gWork) gWork = nullptr;
            SetTaskUserData(task, 0);
            FreeWork(work);
            return 0;
        case kTaskMsgStep:
            return work != nullptr ? kTaskStepWalkChildren : kTaskStepKill;
        default:
            return 0;
    }
}

}  // namespace

bool UiRecordResource(Task* parent, uint32_t kind) {
    return CreateTask(parent, 0, "UiRecordResource", kind, 0, ResourceProc, 0) != nullptr;
}

GptTexture* uiRecordResTexture(uint32_t n) {
    return gWork != nullptr && n < kUiRecordTextures ? gWork->textures[n] : nullptr;
}

const AdvResourceRecord* uiRecordResCharaPlate(uint32_t i) {
    if (gWork == nullptr || gWork->plates == nullptr || i >= kUiRecordPlates) return nullptr;
    return Loaded(&gWork->plates[i]);
}

// The first entry with the id decides, even when its picture is pending or failed; a later
// duplicate is not tried.
const AdvResourceRecord* uiRecordResPlotImage(uint32_t sceneId) {
    if (gWork == nullptr) return nullptr;
    for (uint32_t i = 0; i < gWork->plotCount; ++i)
        if (gWork->plots[i].sceneId == sceneId) return Loaded(&gWork->plots[i].read);
    return nullptr;
}

bool uiRecordResHasPlotEntry(uint32_t sceneId) {
    if (gWork == nullptr) return false;
    for (uint32_t i = 0; i < gWork->plotCount; ++i)
        if (gWork->plots[i].sceneId == sceneId) return true;
    return false;
}

const AdvResourceRecord* uiRecordResFeelPiece(uint32_t set, uint32_t piece) {
    if (gWork == nullptr || set >= kUiRecordFeelSets || piece >= kUiRecordFeelPieces)
        return nullptr;
    return Loaded(&gWork->feel[set][piece]);
}

// A failed read has ended too, so false means that waiting is over, not that all thirteen plates
// arrived.
bool uiRecordResPlatesPending() {
    if (gWork == nullptr || gWork->plates == nullptr) return false;
    for (uint32_t i = 0; i < kUiRecordPlates; ++i)
        if (gWork->plates[i].request != 0) return true;
    return false;
}

// A set number out of range answers false, just like a set whose reads have ended.
bool uiRecordResFeelSetPending(uint32_t set) {
    if (gWork == nullptr || set >= kUiRecordFeelSets) return false;
    for (const UiRecordResRead& read : gWork->feel[set])
        if (read.request != 0) return true;
    return false;
}

// The texture belongs to the caller, who releases it, as the synopsis page does with its picture.
GptTexture* uiRecordResMakeTexture(const AdvResourceRecord* data) {
    if (data == nullptr || data->buffer == nullptr || data->size == 0) return nullptr;
    return gptCreateTextureDataTid(nullptr, data->buffer, static_cast<size_t>(data->size));
}
