// The string lists: every text the screens and dialogs show that is not part of the
// scenario (captions, help lines, questions, system messages, format strings) comes
// from seven ".smsg" files of the system archive, one column per language. They load
// once, when the database core is created, and stay for the life of the process, so
// a returned text never goes away; screens ask for a text each time they build a
// caption instead of keeping copies.
//
// A ".smsg" file, all words unsigned 32-bit big-endian:
//   0..31   header, eight words: word 2 the entry count, word 5 the base offset of
//           the string area; the other six are kept, not used
//   32..    count entries of three words: the offsets, from the base, of the entry's
//           string in column 0 (Japanese), 1 (Chinese) and 2 (English)
//   base..  zero-terminated strings; entries may share one
#pragma once

#include <cstddef>
#include <cstdint>

struct FsoLoadRequest;

// The lists, numbered by their load order; the number is the list's identity.
enum : uint32_t {
    kStrListDebug = 0,      // "/DATABASE/strDebug.smsg", read by nothing
    kStrListGame = 1,       // "/DATABASE/strGame.smsg", strGameGet
    kStrListKeyHelp = 2,    // "/DATABASE/strKeyHelp.smsg", read by nothing
    kStrListNameEntry = 3,  // "/DATABASE/strNameEntry.smsg", strNameEntryGet
    kStrListOption = 4,     // "/DATABASE/strOption.smsg", strOptionGet
    kStrListSystem = 5,     // "/DATABASE/strSystem.smsg", strSystemGet
    kStrListTest = 6,       // "/DATABASE/strTest.smsg", read by nothing
    kStrListCount = 7,
};

constexpr uint32_t kSmsgHeaderWords = 8;
constexpr uint32_t kSmsgHeaderSize = 32;
constexpr uint32_t kSmsgEntrySize = 12;
constexpr uint32_t kSmsgCountWord = 2;
constexpr uint32_t kSmsgBaseWord = 5;
constexpr uint32_t kSmsgColumns = 3;  // 0 Japanese, 1 Chinese, 2 English
// The lists come from the system volume and load before the first screen.
constexpr int32_t kStrListVolume = 0;
constexpr int32_t kStrListLoadPriority = 1;

// One loaded list. The offsets ("StringList_PathBuf") and the string pointers
// ("StringList_StrBuf") are count x 3, in column order; the strings point into the
// file's buffer ("TextData": the file and one more zero byte, so every string ends
// inside it).
struct StringList {
    uint32_t header[kSmsgHeaderWords];
    uint32_t count;
    uint32_t* offsets;
    const char** strings;
    char* text;
    uint64_t size;        // bytes of the file
    uintptr_t request;    // the file service's request while the load runs
};

// The file's path in the system archive, or null past the last list.
const char* strListPath(uint32_t list);

// Queues the seven loads, once. An absent file, a refused allocation or a refused
// request ends the sequence where it stands: the lists before it still load, and a
// later call queues only the lists not loaded yet, so no text handed out goes away.
void strListLoad();
// The completion of one list's load (the request's parameter 1 is the list
// number): the file becomes the list when it checks out, else the list stays
// unloaded. Always 1.
uint32_t strListParse(void* buffer, FsoLoadRequest* request);
// Takes a file image of size bytes in a buffer of size + 1 from the resource heap
// (its last byte zero) as list n: true when the header, the count and every offset
// fit the file; otherwise the buffer is freed and the list stays unloaded. A list
// loaded before is replaced.
bool strListTakeFile(uint32_t list, char* buffer, uint64_t size);

// String index of list in the language (0 Japanese: column 0, 1 English: column 2,
// 4 Chinese: column 1). "" for a list above 6, another language code, an unloaded
// list or an index past its entries. The text lives as long as the process.
const char* strListGet(uint32_t list, uint32_t index, int32_t language);
// The same in the current language.
const char* strGameGet(int32_t index);
const char* strNameEntryGet(int32_t index);
const char* strOptionGet(int32_t index);
const char* strSystemGet(int32_t index);

// A text asked for that a loaded list does not hold in every language (an index past
// its entries, or an entry empty in one of the columns) is reported once per list and
// index: on the diagnostic print ("strings: strSystem 41 is missing"), and to the hook
// when one is set. The play scripts set one and fail on the first report, so a screen
// that asks the demo for a text it lacks shows up there, whatever the language played.
using StrListMissingHook = void (*)(uint32_t list, uint32_t index);
void strListSetMissingHook(StrListMissingHook hook);
// The list's name in the reports ("strSystem"), or null past the last list.
const char* strListName(uint32_t list);

// The list's record when it has loaded, else null.
const StringList* strListGetList(uint32_t list);
// Tests: aborts pending loads, frees every list and clears the loaded mark.
void strListUnloadAll();
