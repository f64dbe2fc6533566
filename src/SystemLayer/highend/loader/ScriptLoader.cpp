/*
 * Runs a fixed pool of script entries through four lists: free, loading, ready and release.
 * sclLoadScript takes a free entry and starts a file load, whose completion uploads the data and
 * sets a ready or failed flag. The ScriptLoader task step then moves ended loads to the ready
 * list, tears down what sclUnloadScript put on the release list and returns those entries to the
 * free list. An entry's group id ties together its memory, its uploads and its script threads.
 * sclInit must come first, as everything works on the one loader it creates.
 */
#include "SystemLayer/highend/loader/ScriptLoader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "SystemLayer/highend/loader/Cl3Upload.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "SystemLayer/highend/zel/Stcm2Vm.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr uint32_t kNamedMemoryFlags = 26;  // fixed, from the high end, zeroed
// Slot of the load's user values that carries the entry to ScriptLoaded.
enum : int32_t { kUserEntry = 0 };

// Null before sclInit and after sclTerm; most functions here test it before touching a list.
SclScriptLoader* gLoader = nullptr;

// The cast holds only while the node is the first member of SclScript.
SclScript* EntryOf(AdvListNode* node) {
    return reinterpret_cast<SclScript*>(node);
}

// The list that owns an entry's node doubles as its load state, so membership tests take the place
// of a separate field.
bool OnList(const SclScript* entry, const AdvList* list) {
    return entry->node.owner == list;
}

void MoveTo(SclScript* entry, AdvList* list) {
    LinkedListRemove(&entry->node);
    LinkedListAppend(list, &entry->node);
}

// The entry's group as the VM names thread groups; an object id is below 2^31.
int32_t ThreadGroup(const SclScript* entry) {
    return static_cast<int32_t>(entry->group);
}

void FreeLoadBuffer(SclScript* entry) {
    std::free(entry->loadBuffer);
    // With the pointer cleared, a repeated call frees nothing, which TearDown relies on.
    entry->loadBuffer = nullptr;
}

// Clears what the entry holds and gives its group id back.
void ClearEntry(SclScript* entry) {
    ObjectIdRelease(entry);
    // The node is carried across the reset because its links belong to the list functions, not to
    // the script the entry held.
    const AdvListNode node = entry->node;
    *entry = SclScript{};
    entry->node = node;
}

// Stops a pending load. The worker may still be reading into the buffer, so the
// request keeps it and the completion, which the service always makes once it has
// let go, frees it.
void StopPendingLoad(SclScript* entry) {
    // ScriptLoaded zeroes the request, so a load that has completed has nothing left to stop.
    if (entry->request == 0) return;
    auto* request = reinterpret_cast<FsoLoadRequest*>(entry->request);
    // The user value is cleared before the abort, so the completion finds no entry and frees the
    // buffer itself. Dropping the entry's pointer keeps TearDown from freeing the same memory.
    fsoSetLoadUserData(request, kUserEntry, 0);
    entry->loadBuffer = nullptr;
    fsoLoadAbort(request, 1);
    entry->request = 0;
}

// A bare STCM2 script: into named memory under the group.
int32_t UploadScript(SclScript* entry) {
    const size_t size = static_cast<size_t>(entry->fileSize);
    if (entry->scriptImage == nullptr) {
        char name[64];
        // Group 7 gives the name STCM2SCRIPT_GROUP7. The memory is registered under the group id,
        // and TearDown frees it by that id.
        std::snprintf(name, sizeof name, "STCM2SCRIPT_GROUP%d", static_cast<int32_t>(entry->group));
        entry->scriptImage = reinterpret_cast<uint8_t*>(
            gMemoryAreas.resourceRegistry.Register(name, entry->group, kNamedMemoryFlags, size));
        if (entry->scriptImage == nullptr) return kSclUploadFailed;
    }
    // The script runs from this copy, so the load buffer can go once the upload has succeeded.
    std::memcpy(entry->scriptImage, entry->loadBuffer, size);
    entry->scriptSize = size;
    return 1;
}

// A container: its first script becomes the entry's image.
int32_t UploadContainer(SclScript* entry) {
    entry->flags |= kSclFlagContainer;
    void* script = nullptr;
    if (sclUploadCl3(entry->loadBuffer, static_cast<size_t>(entry->fileSize), entry->group, &script,
                     &entry->upload) == kSclUploadFailed)
        return kSclUploadFailed;
    entry->scriptImage = static_cast<uint8_t*>(script);
    const Cl3UploadRecord* record = Cl3UploadFindRecordByType(entry->upload, kCl3TypeScript, 0);
    entry->scriptSize = record == nullptr ? 0 : record->objectSize;
    return 1;
}

// Uploads the loaded file by what it holds; 1, or -1 for anything else or a
// failed upload (the buffer then stays until tear-down).
int32_t UploadLoadedData(SclScript* entry) {
    if (entry->flags & kSclFlagUploaded) return 1;
    const uint8_t* data = entry->loadBuffer;
    const uint64_t size = entry->fileSize;
    int32_t result = kSclUploadFailed;
    // The content decides, not the file name: a script image is tried first, then the three-byte
    // container mark.
    if (IsStcm2Image(data, static_cast<size_t>(size))) {
        result = UploadScript(entry);
    } else if (size >= 3 && std::memcmp(data, "CL3", 3) == 0) {
        result = UploadContainer(entry);
    }
    if (result == kSclUploadFailed) return result;
    if (!(entry->flags & kSclFlagKeepBuffer)) FreeLoadBuffer(entry);
    // Set only after a successful upload. MoveFinishedLoads waits for the ready flag, and the
    // uploaded flag makes a repeated call return at once.
    entry->flags |= kSclFlagUploaded | kSclFlagReady;
    return 1;
}

// The completion of a script load (a null buffer: stopped or failed).
uint32_t ScriptLoaded(void* buffer, FsoLoadRequest* request) {
    auto* entry = reinterpret_cast<SclScript*>(fsoGetLoadUserData(request, kUserEntry));
    if (entry == nullptr || gLoader == nullptr || !OnList(entry, &gLoader->loading)) {
        // Unloaded while pending: the buffer was left to this request.
        void* orphan = fsoGetLoadBuffer(request);
        // An entry that still names this buffer must let go of it, or TearDown would free it a
        // second time.
        if (entry != nullptr && entry->loadBuffer == orphan) entry->loadBuffer = nullptr;
        std::free(orphan);
        return 1;
    }
    entry->request = 0;
    // The entry stays on the loading list here; MoveFinishedLoads moves it once it sees the failed
    // or ready flag. After a failure the buffer remains with the entry until TearDown.
    if (buffer == nullptr || UploadLoadedData(entry) == kSclUploadFailed) entry->flags |= kSclFlagFailed;
    return 1;
}

// One line naming a ready container's records and its main record.
void DescribeUpload(const SclScript* entry) {
    if (entry->upload == nullptr) return;
    char line[1024];
    // snprintf returns the length the whole text would need, so used can pass 1024 when the line
    // is cut. The tests against sizeof line then stop further writes before the remaining size, an
    // unsigned difference, could wrap around.
    size_t used = static_cast<size_t>(std::snprintf(
        line, sizeof line, "ScriptLoader: container ready (group %u):", entry->group));
    for (uint32_t i = 0; i < entry->upload->count && used < sizeof line; ++i) {
        const Cl3UploadRecord* record = Cl3UploadGetRecord(entry->upload, i);
        const char* what = record->row == nullptr ? "not uploaded" : record->row->what;
        used += static_cast<size_t>(
            record->name[0] == '\0'
                ? std::snprintf(line + used, sizeof line - used, "%s [%u] %s", i ? "," : "", i, what)
                : std::snprintf(line + used, sizeof line - used, "%s [%u] %s \"%s\"", i ? "," : "",
                                i, what, record->name));
    }
    const Cl3UploadRecord* main = Cl3UploadGetMainRecord(entry->upload);
    if (used < sizeof line)
        std::snprintf(line + used, sizeof line - used, "; main record %d, the %s",
                      entry->upload->main, main == nullptr ? "none" : main->row->what);
    DebugPrint("%s\n", line);
}

// Stops the entry's play, frees what it holds and clears it.
void TearDown(SclScript* entry) {
    entry->flags &= ~kSclFlagKeep;
    if (entry->scriptImage == nullptr) {
        entry->releaseStep = kSclReleaseDone;
    } else if (entry->releaseStep == kSclReleaseDone) {
        entry->flags |= kSclFlagStopAtRelease;
        entry->playState = kSclTearingDown;
        entry->releaseStep = kSclReleaseStop;
    }
    while (entry->releaseStep != kSclReleaseDone) {
        if (entry->releaseStep == kSclReleaseStop) {
            // A group that is still alive without a stop request is stopped too, so
            // the tear-down always ends.
            if ((entry->flags & kSclFlagStopAtRelease) ||
                !IsScriptGroupIdle(GetScriptVm(), ThreadGroup(entry)))
                KillScriptGroup(GetScriptVm(), ThreadGroup(entry));
            entry->releaseStep = kSclReleaseFree;
            continue;
        }
        // Threads running this image must be gone before its memory is freed below. The release
        // callbacks come in between, so they can still use the image and the upload.
        KillScriptFileThreads(GetScriptVm(), entry->scriptImage);
        // A buffer marked to be kept is still there for the callbacks; the call after the loop
        // frees it.
        if (!(entry->flags & kSclFlagKeepBuffer)) FreeLoadBuffer(entry);
        if (entry->releaseCallback != nullptr) entry->releaseCallback(entry);
        for (uint32_t i = 0; i < gLoader->callbackCount; ++i)
            if (gLoader->callbacks[i] != nullptr) gLoader->callbacks[i](entry);
        Cl3UploadRelease(entry->upload);
        entry->upload = nullptr;
        gMemoryAreas.resourceRegistry.FreeById(entry->group);
        entry->releaseStep = kSclReleaseDone;
    }
    // Also the buffer of a failed upload, which no step above reaches.
    FreeLoadBuffer(entry);
    ClearEntry(entry);
}

// Every released entry is torn down and goes back to the free list.
void RecycleReleased() {
    // The head is read afresh each round, so an entry that a release callback unloads meanwhile is
    // torn down in the same call.
    while (gLoader->release.head != nullptr) {
        SclScript* entry = EntryOf(gLoader->release.head);
        LinkedListRemove(&entry->node);
        TearDown(entry);
        LinkedListAppend(&gLoader->free, &entry->node);
    }
}

// Loads that have ended, uploaded or failed, go to the ready list.
void MoveFinishedLoads() {
    for (AdvListNode* node = gLoader->loading.head; node != nullptr;) {
        // Read before MoveTo, which relinks the node into another list.
        AdvListNode* next = node->next;
        SclScript* entry = EntryOf(node);
        if (entry->flags & (kSclFlagFailed | kSclFlagReady)) {
            MoveTo(entry, &gLoader->ready);
            DescribeUpload(entry);
        }
        node = next;
    }
}

}  // namespace

// Creates the loader with its entry pool and a table of release callbacks. Fails when a loader
// already exists or memory runs out; in the latter case nothing stays allocated.
bool sclInit(uint32_t entryCount, uint32_t callbackCount) {
    if (gLoader != nullptr) return false;
    auto* loader = static_cast<SclScriptLoader*>(std::calloc(1, sizeof(SclScriptLoader)));
    // A count of 0 still asks for one element, since calloc may return null for an empty request
    // and that would look like a failure.
    auto* entries = static_cast<SclScript*>(std::calloc(entryCount == 0 ? 1 : entryCount, sizeof(SclScript)));
    auto* callbacks = static_cast<SclReleaseCallback*>(
        std::calloc(callbackCount == 0 ? 1 : callbackCount, sizeof(SclReleaseCallback)));
    if (loader == nullptr || entries == nullptr || callbacks == nullptr) {
        std::free(loader);
        std::free(entries);
        std::free(callbacks);
        return false;
    }
    loader->entries = entries;
    loader->entryCount = entryCount;
    loader->callbacks = callbacks;
    loader->callbackCount = callbackCount;
    for (uint32_t i = 0; i < entryCount; ++i)
        LinkedListAppend(&loader->free, &entries[i].node);
    gLoader = loader;
    return true;
}

bool sclTerm() {
    if (gLoader == nullptr) return false;
    // Unloading moves the head to the release list, so each loop ends once its list is empty. It
    // also detaches pending loads, whose completions then find no entry and leave the freed pool
    // alone.
    for (AdvList* list : {&gLoader->loading, &gLoader->ready})
        while (list->head != nullptr) sclUnloadScript(EntryOf(list->head), 0);
    // Tears down at once instead of waiting for a step. gLoader must still be set, as TearDown
    // reads its callbacks.
    RecycleReleased();
    std::free(gLoader->entries);
    std::free(gLoader->callbacks);
    std::free(gLoader);
    gLoader = nullptr;
    return true;
}

SclScriptLoader* sclGetLoader() {
    return gLoader;
}

// Starts an asynchronous load and returns its entry, or null when the file size is 0 or above 32
// bits, no entry is free, or the load cannot start. Poll sclCheckLoad before playing the script.
SclScript* sclLoadScript(int32_t volumeId, const char* path, int32_t priority, uint32_t loadFlags) {
    if (gLoader == nullptr) return nullptr;
    // A request for a thread upload is turned into an inline one; the entry is marked for inline
    // upload whatever the caller passed.
    if (loadFlags & kSclLoadThreadUpload) loadFlags = (loadFlags & ~kSclLoadThreadUpload) | kSclLoadInlineUpload;
    const uint64_t size = fsoGetFileSize(volumeId, path, 0);
    if (size == 0 || size > UINT32_MAX) return nullptr;
    if (gLoader->free.head == nullptr) return nullptr;
    SclScript* entry = EntryOf(gLoader->free.head);
    LinkedListRemove(&entry->node);
    ClearEntry(entry);
    entry->group = ObjectIdFor(entry, kObjectScriptEntry);
    if (loadFlags & kSclLoadKeep) entry->flags |= kSclFlagKeep;
    entry->flags |= kSclFlagInlineUpload;

    entry->loadBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    // The entry goes to the release list rather than straight back to the free list, so that
    // TearDown gives back whichever of the buffer and the id it did get.
    if (entry->loadBuffer == nullptr || entry->group == kObjectNoId) {
        LinkedListAppend(&gLoader->release, &entry->node);
        return nullptr;
    }
    entry->fileSize = size;
    FsoCallbackBlock block = {};
    block.user[kUserEntry] = reinterpret_cast<uintptr_t>(entry);
    block.completion = ScriptLoaded;
    block.flags = 2;
    if (!fsoLoadFileHandleSafe(&entry->request, volumeId, path, entry->loadBuffer, &block, priority)) {
        DebugPrint("sclLoadScript() fsoLoadFileHandleSafe Failed!! : arcID=%d filename=%s filesize=%d\n",
                   volumeId, path, static_cast<int32_t>(size));
        // The buffer is still the entry's own here, and TearDown frees it at the next recycling.
        LinkedListAppend(&gLoader->release, &entry->node);
        return nullptr;
    }
    LinkedListAppend(&gLoader->loading, &entry->node);
    return entry;
}

// True means the load has ended, not that it succeeded: a null or failed entry also answers true.
// A good load counts only once the task step has moved it to the ready list.
bool sclCheckLoad(const SclScript* entry) {
    if (entry == nullptr || (entry->flags & kSclFlagFailed)) return true;
    return gLoader != nullptr && OnList(entry, &gLoader->ready);
}

// Returns the new thread, 0 for a null entry, or -1 when there is no script image or the thread
// cannot be started. A failure is recorded in playState, so sclCheckPlayEnd then reports the end.
int32_t sclPlayScript(SclScript* entry, const char* label, int32_t priority) {
    if (entry == nullptr) return 0;
    if ((entry->flags & kSclFlagFailed) || entry->scriptImage == nullptr) {
        entry->playState = kSclPlayFailed;
        entry->releaseStep = kSclReleaseDone;
        return -1;
    }
    // The thread joins the entry's group, through which the idle checks and TearDown find it.
    const int32_t thread =
        SpawnScriptThread(GetScriptVm(), Stcm2Image{entry->scriptImage, entry->scriptSize}, label,
                          ThreadGroup(entry), priority);
    if (thread == -1) {
        entry->playState = kSclPlayFailed;
        return -1;
    }
    entry->playState = kSclPlaying;
    entry->releaseStep = kSclReleaseDone;
    // The two flags hide and freeze the thread's joint; its script keeps running.
    if (entry->jointFlags[0] != 0 || entry->jointFlags[1] != 0)
        SetJointActiveFlags(thread, entry->jointFlags[0] != 0, entry->jointFlags[1] != 0, false);
    return thread;
}

bool sclIsThreadAlive(const SclScript* entry) {
    return entry == nullptr || !IsScriptGroupIdle(GetScriptVm(), ThreadGroup(entry));
}

// Null counts as ended here, although sclIsThreadAlive also answers true for null, hence the
// separate test.
bool sclCheckThreadEnd(const SclScript* entry) {
    return entry == nullptr || !sclIsThreadAlive(entry);
}

// Answers true for an entry that is not on the ready list, which includes one still loading, so
// wait for sclCheckLoad first. A ready entry that was never played answers false.
bool sclCheckPlayEnd(SclScript* entry) {
    if (entry == nullptr || gLoader == nullptr || !OnList(entry, &gLoader->ready) ||
        (entry->flags & kSclFlagFailed) || entry->playState == kSclPlayFailed)
        return true;
    if (entry->playState != kSclPlaying || !IsScriptGroupIdle(GetScriptVm(), ThreadGroup(entry)))
        return false;
    // The end of play also unloads an entry without the keep flag. The caller should drop its
    // pointer then, as the entry is cleared and reused after the next recycling.
    if (!(entry->flags & kSclFlagKeep)) sclUnloadScript(entry, 0);
    return true;
}

// Only queues the entry: threads, image and id last until the next task step or sclTerm. Returns
// false for a null entry or one already free.
bool sclUnloadScript(SclScript* entry, uint32_t) {
    if (entry == nullptr || gLoader == nullptr || OnList(entry, &gLoader->free)) return false;
    StopPendingLoad(entry);
    MoveTo(entry, &gLoader->release);
    return true;
}

int32_t sclUploadCl3(const void* image, size_t size, uint32_t group, void** firstScript,
                     Cl3Upload** upload) {
    Cl3Upload* made = CreateCl3Upload(image, size, group, firstScript);
    // Written on failure too, so the caller then reads null.
    if (upload != nullptr) *upload = made;
    return made == nullptr ? kSclUploadFailed : 1;
}

uint32_t ScriptLoader(TaskManager*, uint32_t message, Task*) {
    // Besides sclTerm, this step is the only place where released entries are torn down, so
    // without it the pool runs dry.
    if (message != kTaskMsgStep || gLoader == nullptr) return 0;
    MoveFinishedLoads();
    RecycleReleased();
    return 0;
}

void sclCopyWithoutExt(const char* source, char* destination, size_t n) {
    if (destination == nullptr || n == 0) return;
    std::snprintf(destination, n, "%s", source == nullptr ? "" : source);
    // The last dot is sought in the copy, after any truncation: "title.cl3" becomes "title", and
    // with n = 6 the copy is already "title".
    if (char* dot = std::strrchr(destination, '.')) *dot = '\0';
}

void sclCopyBaseName(const char* source, char* destination, size_t n) {
    if (destination == nullptr || n == 0) return;
    const char* base = source == nullptr ? "" : source;
    // Both kinds of slash separate, so "a/b\c.cl3" gives "c.cl3", and a name ending in a slash
    // gives an empty string.
    for (const char* p = base; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    std::strncpy(destination, base, n);
    // strncpy writes no terminator when the name fills all n bytes.
    destination[n - 1] = '\0';
}

// A null name gives the bare prefix, and a long result is cut to fit, terminator included.
void sclMakeAcbWorkName(char* destination, size_t size, const char* name) {
    if (destination == nullptr || size == 0) return;
    std::snprintf(destination, size, "mmMemAcbPlayWork_%s", name == nullptr ? "" : name);
}

// Returns a pointer into name, valid as long as name is. "a.cl3" gives "cl3" and "readme", having
// no dot, comes back whole; a name under two characters or ending in a dot gives null.
const char* sclGetExtension(const char* name) {
    if (name == nullptr) return nullptr;
    const size_t length = std::strlen(name);
    if (length < 2 || name[length - 1] == '.') return nullptr;
    const char* dot = std::strrchr(name, '.');
    return dot == nullptr ? name : dot + 1;
}

// Changes a to z in place without toupper, so the locale has no influence.
void sclToUpper(char* text) {
    if (text == nullptr) return;
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}
