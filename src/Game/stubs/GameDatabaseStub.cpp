/*
 * Reads database records in place from the loaded tables and keeps the glossary's seen words in
 * the system save's extra area. Indexed getters and lookups go through View, which turns a missing
 * or too narrow table into an empty one, so their loops and bounds checks need no special case.
 * The record pointers they return go to the field readers, which answer a default for null.
 * Reading text from a bare record pointer first means finding its table again by address. Marks
 * for pictures, music and movies, and the awards, are only recorded.
 */
#include "Game/stubs/GameDatabaseStub.h"

#include <cstdio>
#include <cstring>

#include "ApplicationLayer/Win32/stubs/StubLog.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvSave.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"

namespace {

// One table as this layer reads it: its records, their count and stride, or all zero
// when the table did not load or its records are shorter than the fields read here.
struct TableView {
    const uint8_t* base;
    uint32_t count;
    uint32_t stride;
};

// The record size is a minimum, not an exact match: a table with a stride of 24 passes a request
// for 20. Callers must therefore step by the returned stride and not by the size they asked for.
TableView View(uint32_t table, uint32_t recordSize) {
    const auto* base = static_cast<const uint8_t*>(dbTable(table));
    const uint32_t stride = dbTableRecordSize(table);
    if (!base || stride < recordSize) return TableView{nullptr, 0, 0};
    return TableView{base, dbTableCount(table), stride};
}

// An empty view has a count of 0, so every index gives null and the null base is never used in
// arithmetic.
const void* Get(uint32_t table, uint32_t recordSize, uint32_t n) {
    const TableView view = View(table, recordSize);
    return n < view.count ? view.base + static_cast<size_t>(n) * view.stride : nullptr;
}

// The bytes are copied because a record field need not be aligned for its type. The caller must
// pass a non-null record and an offset that lies within it.
uint16_t U16At(const void* record, uint32_t offset) {
    uint16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

uint32_t U32At(const void* record, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// The text of a string field of a record of any loaded table: the table is the one
// whose records hold the pointer.
const char* TextAt(const void* record, uint32_t offset) {
    // A record carries no table number, so its address is tested against each loaded table. With a
    // stride of 20 and a count of 3, a pointer 40 bytes past the base lies within the 60 bytes and
    // gives index 2.
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (uint32_t table = 0; record && table < kDbTableCount; ++table) {
        // A minimum size of 0 admits tables of any width, since the owner is not known yet.
        const TableView view = View(table, 0);
        if (!view.base || view.stride == 0 || bytes < view.base) continue;
        const uint64_t distance = static_cast<uint64_t>(bytes - view.base);
        if (distance >= static_cast<uint64_t>(view.count) * view.stride) continue;
        // An address inside a table but not at the start of a record, such as 45 bytes in with a
        // stride of 20, is not a record, and no other table is tried.
        if (distance % view.stride != 0) return nullptr;
        return dbTableText(table, static_cast<uint32_t>(distance / view.stride), offset);
    }
    return nullptr;
}

// Missing table text counts as empty and so matches an empty name, while a null name matches
// nothing.
bool SameText(const char* text, const char* name) {
    return name && std::strcmp(text ? text : "", name) == 0;
}

// The index of the first record whose text at 0 equals the name, or the count.
uint32_t FindByName(uint32_t table, uint32_t recordSize, const char* name) {
    const TableView view = View(table, recordSize);
    for (uint32_t i = 0; i < view.count; ++i)
        if (SameText(dbTableText(table, i, 0), name)) return i;
    return view.count;
}

void RecordText(const char* call, const char* text) {
    char line[128];
    // Text that does not fit is cut at 127 characters, and null is recorded as an empty name.
    std::snprintf(line, sizeof line, "%s %s", call, text ? text : "");
    StubCall(line);
}

void RecordNumber(const char* call, int64_t number) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %lld", call, static_cast<long long>(number));
    StubCall(line);
}

// The glossary seen list of the system extra area: {u16 word id, u16 flags} entries,
// little-endian; null when the area is missing or too small to hold it.
constexpr uint32_t kGlossaryNewMark = 1;
uint8_t* GlossaryList() {
    uint8_t* area = advSaveGetSystemExtra();
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    // The count is widened to 64 bits before the multiplication, so the required size cannot wrap
    // to a small number and let a short area pass.
    if (!area || !layout ||
        layout->extraSize < kAdvSeenListOffset + static_cast<uint64_t>(kAdvSeenListCount) * 4)
        return nullptr;
    return area + kAdvSeenListOffset;
}

// Builds the id from bytes, low byte first, so the stored form does not depend on the machine:
// 0x34 followed by 0x12 reads as 0x1234.
uint16_t EntryId(const uint8_t* entry) {
    return static_cast<uint16_t>(entry[0] | entry[1] << 8);
}

}  // namespace

const void* dbAdvCharaBlinkGet(uint32_t n) {
    return Get(kDbAdvCharaBlink, kDbAdvCharaBlinkSize, n);
}
const void* dbAdvCharaMouthGet(uint32_t n) {
    return Get(kDbAdvCharaMouth, kDbAdvCharaMouthSize, n);
}
const void* dbAdvLipsyncGet(uint32_t n) {
    return Get(kDbAdvLipsync, kDbAdvLipsyncSize, n);
}
const void* dbEntryEffectGet(uint32_t n) {
    return Get(kDbEntryEffect, kDbEntryEffectSize, n);
}
const void* dbOptionVoiceGet(uint32_t n) {
    return Get(kDbOptionVoice, kDbOptionVoiceSize, n);
}

uint32_t dbAdvCharaBlinkFind(const char* name) {
    return FindByName(kDbAdvCharaBlink, kDbAdvCharaBlinkSize, name);
}
uint32_t dbAdvCharaMouthFind(const char* name) {
    return FindByName(kDbAdvCharaMouth, kDbAdvCharaMouthSize, name);
}
uint32_t dbAdvLipsyncFind(const char* name) {
    return FindByName(kDbAdvLipsync, kDbAdvLipsyncSize, name);
}

bool dbAdvLipsyncHas(int32_t voiceId, const char* name) {
    // Ids below 1 are refused before the cast, which would turn a negative one into a large
    // unsigned number.
    if (voiceId < 1) return false;
    const uint32_t voice = static_cast<uint32_t>(voiceId);
    const TableView view = View(kDbAdvLipsync, kDbAdvLipsyncSize);
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.base + static_cast<size_t>(i) * view.stride;
        const uint32_t first = U32At(record, 8);
        const uint32_t last = U32At(record, 12);
        // If either end of the range is 0, the group decides: voice 120034 divided by 10000 is 12,
        // so the record applies when its field at 4 holds 12.
        const bool applies = first != 0 && last != 0 ? first <= voice && voice <= last
                                                     : U16At(record, 4) == voice / 10000;
        // A record that covers the voice but names someone else does not end the scan, because a
        // later one may cover the same voice for this name.
        if (applies && SameText(dbTableText(kDbAdvLipsync, i, 0), name)) return true;
    }
    return false;
}

const void* dbEntryEffectFindById(uint32_t id) {
    const TableView view = View(kDbEntryEffect, kDbEntryEffectSize);
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.base + static_cast<size_t>(i) * view.stride;
        if (U32At(record, 0) == id) return record;
    }
    return nullptr;
}

const void* dbEntryScriptFind(uint32_t id, int32_t* index) {
    if (index) *index = -1;
    const TableView view = View(kDbEntryScript, kDbEntryScriptSize);
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.base + static_cast<size_t>(i) * view.stride;
        if (U32At(record, 0) != id) continue;
        if (index) *index = static_cast<int32_t>(i);
        return record;
    }
    return nullptr;
}

const void* dbEntryMovieFind(const char* name) {
    if (!name) return nullptr;
    // A name that is not found comes back as the record count, which Get rejects as out of range
    // and turns into null.
    return Get(kDbEntryMovie, kDbEntryMovieSize,
               FindByName(kDbEntryMovie, kDbEntryMovieSize, name));
}

uint32_t dbOptionVoiceCount() {
    return View(kDbOptionVoice, kDbOptionVoiceSize).count;
}

// The stored id has 16 bits but the argument has 32, so an id above 65535 matches no record and
// gives the count.
uint32_t dbOptionVoiceFind(uint32_t id) {
    const TableView view = View(kDbOptionVoice, kDbOptionVoiceSize);
    for (uint32_t i = 0; i < view.count; ++i)
        if (U16At(view.base + static_cast<size_t>(i) * view.stride, 0) == id) return i;
    return view.count;
}

const void* dbDictionaryFindById(uint32_t id) {
    const TableView view = View(kDbDictionary, kDbDictionarySize);
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.base + static_cast<size_t>(i) * view.stride;
        if (U16At(record, 0) == id) return record;
    }
    return nullptr;
}

void dbDictWordRegister(const void* record) {
    if (!record) return;
    const uint16_t id = U16At(record, 0);
    // Id 0 marks a free entry, so a record with that id is never stored.
    if (uint8_t* list = GlossaryList(); list && id != 0) {
        uint8_t* free = nullptr;
        bool listed = false;
        // The scan goes on past the first free entry, because the word may be listed further along
        // and must not be added twice.
        for (uint32_t i = 0; i < kAdvSeenListCount && !listed; ++i) {
            uint8_t* entry = list + i * 4;
            listed = EntryId(entry) == id;
            if (!free && EntryId(entry) == 0) free = entry;
        }
        if (!listed && free) {
            free[0] = static_cast<uint8_t>(id);
            free[1] = static_cast<uint8_t>(id >> 8);
            // Setting the mark with OR keeps the other flag bits already in the entry.
            free[2] |= kGlossaryNewMark;
        }
    }
    // The award is requested for each non-null record, even when the word was already listed or
    // could not be stored.
    awardAchievementIf(35);
}

bool dbDictWordSeen(uint32_t id) {
    const uint8_t* list = GlossaryList();
    // Without a list the loop never starts, and the word counts as unseen.
    for (uint32_t i = 0; list && i < kAdvSeenListCount; ++i)
        if (EntryId(list + i * 4) == id) return true;
    return false;
}

const void* dbLibPictureGetByName(const char* name) {
    const TableView view = View(kDbLibPicture, kDbLibPictureSize);
    // The name of these records is the text at offset 4, so FindByName, which compares the text at
    // 0, cannot serve here. A null name skips the scan.
    for (uint32_t i = 0; name && i < view.count; ++i)
        if (SameText(dbTableText(kDbLibPicture, i, 4), name))
            return view.base + static_cast<size_t>(i) * view.stride;
    return nullptr;
}

void dbLibPictureMarkSeen(const char* name) {
    RecordText("dbLibPictureMarkSeen", name);
}

void dbLibMusicMarkHeard(uint32_t number) {
    RecordNumber("dbLibMusicMarkHeard", number);
}

void dbLibMovieMarkSeen(const char* name) {
    RecordText("dbLibMovieMarkSeen", name);
}

void awardAchievementIf(int32_t id) {
    RecordNumber("awardAchievementIf", id);
}

void advUiDictPopUpRefill() {
    StubCall("advUiDictPopUpRefill");
}

// A stored 0xFFFFFFFF also reads as -1, so the result alone does not tell a null record from that
// value.
int32_t dbGetField0(const void* record) {
    return record ? static_cast<int32_t>(U32At(record, 0)) : -1;
}

uint32_t dbGetField4(const void* record) {
    return record ? U32At(record, 4) : 0;
}

uint16_t dbGetId16(const void* record) {
    return record ? U16At(record, 0) : 0;
}

// A null record, a pointer outside the loaded tables and a missing text all end as an empty
// string, so callers never receive null.
const char* dbGetString4(const void* record) {
    const char* text = TextAt(record, 4);
    return text ? text : "";
}

const char* dbGetString8(const void* record) {
    const char* text = TextAt(record, 8);
    return text ? text : "";
}
