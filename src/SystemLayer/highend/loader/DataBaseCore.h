// The database core: the game's twenty fixed record tables, one ".gbin" file each,
// loaded once when the game system starts and read by table number. A table in the
// downloadable-content volume replaces the system volume's copy of it, so extra
// content can grow a list without touching the system archive.
//
// Records stay byte images in host order: readers take fields with unaligned-safe
// loads at the offsets of their table, check dbTableRecordSize before they read, and
// get the text of a string field through dbTableText.
#pragma once

#include <cstddef>
#include <cstdint>

// The tables, by number; the name is the file "/database/<name>.gbin" and the
// allocation name of its buffer.
enum DbTableNumber : uint32_t {
    kDbEntryScript = 0,
    kDbEntryEffect = 1,
    kDbEntryMovie = 2,
    kDbOptionVoice = 3,
    kDbReferFlag = 4,
    kDbWordInput = 5,
    kDbDictionary = 6,
    kDbLibPicture = 7,
    kDbLibMovie = 8,
    kDbLibMusic = 9,
    kDbLibMusicTitlePic = 10,
    kDbAdvCharaBlink = 11,
    kDbAdvCharaMouth = 12,
    kDbAdvLipsync = 13,
    kDbExFeeling = 14,
    kDbExRecord = 15,
    kDbExChapter = 16,
    kDbStartScript = 17,
    kDbRecordCharaInfo = 18,
    kDbDlcScript = 19,
    kDbTableCount = 20,
};

constexpr int32_t kDbSystemVolume = 0;
constexpr int32_t kDbDlcVolume = 7;  // searched first
constexpr int32_t kDbLoadPriority = 1;
constexpr size_t kDbStringListCount = 5;

// One table: its record count stays 0 until the file has loaded and opened.
struct DbTableSlot {
    uint32_t recordCount;
    void* buffer;          // the whole file, from the resource heap; null when absent or refused
    uint64_t size;         // bytes of the file
    uint32_t firstRecord;  // offset of record 0 in the buffer
    uint32_t recordSize;
    int32_t volume;     // where the file was found
    uint8_t opened;     // the file loaded and GbnOpen took it
    uintptr_t request;  // the file-service request while the load is queued or running
};

// A node of the core's list; the list owns its chain.
struct DbListNode {
    DbListNode* next;
};
struct DbListHead {
    DbListNode* first;
};

// A string list's slot: the list's text buffer (allocated through the default
// hooks, freed with the core) and its own state.
struct DbStringListSlot {
    void* buffer;
    uint8_t state[260];
};

// The game's progress, kept in the core's block beside the tables and cleared with it:
// three flag sets (flag i is bit i mod 32 of word i / 32), byte values, parameters,
// marked records, two counters and five values. The game's flag accessors own its
// meaning.
constexpr uint32_t kDbProgressFlags1Words = 64;   // 2048 flags
constexpr uint32_t kDbProgressFlags2Words = 256;  // 8192 flags
constexpr uint32_t kDbProgressByteValues = 8192;
constexpr uint32_t kDbProgressFlags3Words = 8;  // 256 flags
constexpr uint32_t kDbProgressParams = 256;
// Marking record i also sets flags i and i + 40 of the first set, so the records are
// the first 40 of that set's flags.
constexpr uint32_t kDbProgressRecords = 40;
constexpr uint32_t kDbProgressCounters = 2;
constexpr uint32_t kDbProgressValues = 5;

struct DbProgressRecord {
    uint32_t words[2];  // bit 1 of words[1] marks the record
};

struct DbProgressWork {
    uint32_t flags1[kDbProgressFlags1Words];
    uint32_t flags2[kDbProgressFlags2Words];
    uint8_t byteValues[kDbProgressByteValues];
    uint32_t flags3[kDbProgressFlags3Words];
    int32_t params[kDbProgressParams];
    DbProgressRecord records[kDbProgressRecords];
    int32_t counters[kDbProgressCounters];
    int32_t values[kDbProgressValues];
};

struct memDataBaseCore {
    DbTableSlot tables[kDbTableCount];
    DbListHead* list;
    DbStringListSlot stringLists[kDbStringListCount];
    DbProgressWork progress;
};

// The table's name ("dbEntryScript"...), or null past the last table.
const char* dbTableName(uint32_t table);

// Allocates the core, starts the table loads, allocates the list and loads the
// string lists. False when the core exists already; true otherwise, also when an
// allocation fails (the core or a table then stays absent).
bool dbCoreCreate();
// Queues the twenty loads, each from the downloadable-content volume when the file
// is there, else from the system volume; true.
bool dbCoreLoadData(memDataBaseCore* core);
memDataBaseCore* dbCoreGetWork();
// Aborts the loads still pending, then frees the string lists' buffers, the list,
// the tables and the core. False without a core.
bool dbCoreDestroy();

// Record 0 of the table, or null without a core, past the last table, or while the
// table has not loaded (absent, pending or refused). Record n lies at
// dbTable + n x dbTableRecordSize.
void* dbTable(uint32_t table);
// The record count; 0 in the same cases.
uint32_t dbTableCount(uint32_t table);
// The bytes of one record; 0 in the same cases.
uint32_t dbTableRecordSize(uint32_t table);
// The text of the string field at fieldOffset of the record, or null for a record
// past the count, a field the table does not declare as a string, a field with no
// text, or a table that did not load.
const char* dbTableText(uint32_t table, uint32_t record, uint32_t fieldOffset);
