#include "Game/screens/data/StringList.h"

#include <bitset>
#include <cstring>

#include "DeviceLayer/SaveLanguage.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "platform/base/ByteReader.h"
#include "platform/base/DebugPrint.h"

namespace {

constexpr const char* kListPaths[kStrListCount] = {
    "/DATABASE/strDebug.smsg",  "/DATABASE/strGame.smsg",   "/DATABASE/strKeyHelp.smsg",
    "/DATABASE/strNameEntry.smsg", "/DATABASE/strOption.smsg", "/DATABASE/strSystem.smsg",
    "/DATABASE/strTest.smsg",
};

// Load parameters and the user word of a list's load.
enum : int32_t {
    kParamSize = 0,
    kParamList = 1,
    kUserList = 0,  // the list's record; 0 once the list let go of the load
};

constexpr const char* kListNames[kStrListCount] = {
    "strDebug", "strGame", "strKeyHelp", "strNameEntry", "strOption", "strSystem", "strTest",
};

StringList gLists[kStrListCount];
StrListMissingHook gMissingHook = nullptr;
// The texts reported missing, one bit an index of each list, so each is told once
// (an index past the bits is told each time it is asked for).
constexpr uint32_t kReportedIndexes = 4096;
std::bitset<kReportedIndexes> gReported[kStrListCount];
// Set once the load sequence has run to its end.
bool gLoaded = false;

// The column of a language code, or -1 for a code with no column.
int32_t ColumnOf(int32_t language) {
    switch (language) {
        case 0: return 0;
        case 1: return 2;
        case 4: return 1;
        default: return -1;
    }
}

void FreeResource(void* block) {
    if (block != nullptr) MemoryAreas::FreeResource(block);
}

// Frees what the list holds once loaded, leaving a pending load alone.
void FreeTables(StringList* list) {
    FreeResource(list->offsets);
    FreeResource(list->strings);
    FreeResource(list->text);
    list->offsets = nullptr;
    list->strings = nullptr;
    list->text = nullptr;
    list->count = 0;
    list->size = 0;
}

// The header's eight words, big-endian; false when the file is shorter.
bool ReadHeader(ByteReader* file, uint32_t header[kSmsgHeaderWords]) {
    for (uint32_t i = 0; i < kSmsgHeaderWords; ++i)
        header[i] = file->u32be();
    return file->ok();
}

// Every column offset of every entry, after checking that the entry table fits the
// file and that each string starts inside it (the final zero ends it).
bool ReadOffsets(ByteReader* file, uint32_t count, uint32_t base, uint32_t* offsets) {
    ByteReader entries = file->table(kSmsgHeaderSize, count, kSmsgEntrySize);
    for (uint64_t i = 0; i < uint64_t{count} * kSmsgColumns; ++i) {
        offsets[i] = entries.u32be();
        if (uint64_t{base} + offsets[i] >= file->size()) return false;
    }
    return entries.ok();
}

// True when every column of the entry holds a text.
bool EntryComplete(const StringList& list, uint32_t index) {
    if (index >= list.count) return false;
    for (uint32_t column = 0; column < kSmsgColumns; ++column)
        if (list.strings[size_t{index} * kSmsgColumns + column][0] == '\0') return false;
    return true;
}

// Tells once that the loaded list n lacks the text index in some language.
void ReportMissing(uint32_t n, uint32_t index) {
    if (index < kReportedIndexes) {
        if (gReported[n][index]) return;
        gReported[n][index] = true;
    }
    DebugPrint("strings: %s %u is missing\n", kListNames[n], index);
    if (gMissingHook != nullptr) gMissingHook(n, index);
}

// Starts one list's load; false when the sequence has to end here.
bool QueueList(uint32_t n) {
    StringList* list = &gLists[n];
    // A list loaded or on its way is kept: the texts it handed out stay valid.
    if (list->text != nullptr || list->request != 0) return true;
    const uint64_t size = fsoGetFileSize(kStrListVolume, kListPaths[n], 0);
    if (size == 0 || size >= UINT32_MAX) return false;
    auto* buffer = static_cast<char*>(
        MemoryAreas::AllocResourceHigh(static_cast<size_t>(size) + 1, "TextData"));
    if (buffer == nullptr) return false;
    FsoCallbackBlock block = {};
    block.param[kParamSize] = static_cast<int32_t>(size);
    block.param[kParamList] = static_cast<int32_t>(n);
    block.user[kUserList] = reinterpret_cast<uintptr_t>(list);
    block.completion = strListParse;
    if (!fsoLoadFileHandleSafe(&list->request, kStrListVolume, kListPaths[n], buffer, &block,
                               kStrListLoadPriority)) {
        FreeResource(buffer);
        return false;
    }
    return true;
}

}  // namespace

const char* strListPath(uint32_t list) {
    return list < kStrListCount ? kListPaths[list] : nullptr;
}

void strListLoad() {
    if (gLoaded) return;
    for (uint32_t n = 0; n < kStrListCount; ++n)
        if (!QueueList(n)) return;
    gLoaded = true;
}

uint32_t strListParse(void* buffer, FsoLoadRequest* request) {
    auto* list = reinterpret_cast<StringList*>(fsoGetLoadUserData(request, kUserList));
    auto* data = static_cast<char*>(fsoGetLoadBuffer(request));
    if (list == nullptr) {
        // The list let go of this load (the lists were unloaded); the buffer is ours.
        FreeResource(data);
        return 1;
    }
    list->request = 0;
    const auto n = static_cast<uint32_t>(list - gLists);
    if (buffer == nullptr) {
        FreeResource(data);
        return 1;
    }
    strListTakeFile(n, data, fsoGetLoadSize(request));
    return 1;
}

bool strListTakeFile(uint32_t n, char* buffer, uint64_t size) {
    if (n >= kStrListCount || buffer == nullptr) {
        FreeResource(buffer);
        return false;
    }
    StringList* list = &gLists[n];
    FreeTables(list);
    buffer[size] = '\0';
    ByteReader file(buffer, static_cast<size_t>(size));
    uint32_t header[kSmsgHeaderWords];
    if (!ReadHeader(&file, header) ||
        !RangeFits(kSmsgHeaderSize, uint64_t{header[kSmsgCountWord]} * kSmsgEntrySize, size)) {
        FreeResource(buffer);
        return false;
    }
    const uint32_t count = header[kSmsgCountWord];
    const uint32_t base = header[kSmsgBaseWord];
    const size_t cells = size_t{count} * kSmsgColumns;
    // One block each even for an empty list, so a loaded list always has its tables.
    auto* offsets = static_cast<uint32_t*>(MemoryAreas::AllocResourceLow(
        cells * sizeof(uint32_t) + sizeof(uint32_t), "StringList_PathBuf"));
    auto* strings = static_cast<const char**>(MemoryAreas::AllocResourceLow(
        cells * sizeof(const char*) + sizeof(const char*), "StringList_StrBuf"));
    if (offsets == nullptr || strings == nullptr || !ReadOffsets(&file, count, base, offsets)) {
        FreeResource(offsets);
        FreeResource(strings);
        FreeResource(buffer);
        return false;
    }
    for (size_t i = 0; i < cells; ++i)
        strings[i] = buffer + base + offsets[i];
    std::memcpy(list->header, header, sizeof header);
    list->count = count;
    list->offsets = offsets;
    list->strings = strings;
    list->text = buffer;
    list->size = size;
    return true;
}

const char* strListGet(uint32_t n, uint32_t index, int32_t language) {
    const int32_t column = ColumnOf(language);
    if (n >= kStrListCount || column < 0) return "";
    const StringList& list = gLists[n];
    if (list.text == nullptr) return "";
    if (!EntryComplete(list, index)) ReportMissing(n, index);
    if (index >= list.count) return "";
    return list.strings[size_t{index} * kSmsgColumns + static_cast<size_t>(column)];
}

const char* strGameGet(int32_t index) {
    return strListGet(kStrListGame, static_cast<uint32_t>(index), SlGetLanguage());
}
const char* strNameEntryGet(int32_t index) {
    return strListGet(kStrListNameEntry, static_cast<uint32_t>(index), SlGetLanguage());
}
const char* strOptionGet(int32_t index) {
    return strListGet(kStrListOption, static_cast<uint32_t>(index), SlGetLanguage());
}
const char* strSystemGet(int32_t index) {
    return strListGet(kStrListSystem, static_cast<uint32_t>(index), SlGetLanguage());
}

void strListSetMissingHook(StrListMissingHook hook) {
    gMissingHook = hook;
}

const char* strListName(uint32_t list) {
    return list < kStrListCount ? kListNames[list] : nullptr;
}

const StringList* strListGetList(uint32_t n) {
    return n < kStrListCount && gLists[n].text != nullptr ? &gLists[n] : nullptr;
}

void strListUnloadAll() {
    for (StringList& list : gLists) {
        if (list.request != 0) {
            // The worker may still fill the buffer: the request keeps it, and its
            // completion frees it.
            auto* request = reinterpret_cast<FsoLoadRequest*>(list.request);
            fsoSetLoadUserData(request, kUserList, 0);
            fsoLoadAbort(request, 1);
        }
        list.request = 0;
        FreeTables(&list);
        list = StringList{};
    }
    for (auto& reported : gReported)
        reported.reset();
    gLoaded = false;
}
