/*
 * Answers the game's questions about its static data tables and about what the player has already
 * seen or unlocked. Lookups wrap a table in a bounds-checked view and hand out raw record
 * pointers; the readers later work out which table such a pointer belongs to before they touch its
 * bytes, so a null or foreign pointer gives a default value. Progress lives outside the tables: in
 * script flags reached by name, and in seen lists of pictures, music, movies and glossary words
 * inside the system save's extra area. Marking something seen changes that area in memory, and
 * some marks then ask for an achievement check.
 */
#include "Game/screens/data/GameDatabase.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvSave.h"
#include "Game/screens/data/GameGlobal.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"

namespace {

// ---- Tables ----

// One table as this layer reads it: its records, their count and stride, or all zero
// when the table did not load or its records are shorter than recordSize.
struct TableView {
    // Kept beside the base because texts are fetched by table number and index, not through the
    // record bytes.
    uint32_t table;
    const uint8_t* base;
    uint32_t count;
    uint32_t stride;

    // An index at or past the count gives null. The searches below return the count when nothing
    // matches, so their result can be passed straight in and a failed search comes out as a null
    // record.
    const void* record(uint32_t n) const {
        return n < count ? base + static_cast<size_t>(n) * stride : nullptr;
    }
};

// recordSize is the length this layer relies on, while the table's own stride does the stepping,
// so longer records still work: with a recordSize of 20, a stride of 24 is accepted and one of 16
// gives an empty view. This check is what lets U8, U16 and U32 read without one of their own. A
// zero stride is refused because IndexIn divides by it.
TableView View(uint32_t table, uint32_t recordSize) {
    const auto* base = static_cast<const uint8_t*>(dbTable(table));
    const uint32_t stride = dbTableRecordSize(table);
    if (base == nullptr || stride == 0 || stride < recordSize) return TableView{table, nullptr, 0, 0};
    return TableView{table, base, dbTableCount(table), stride};
}

// Where a record lies: its table, its index and the table's stride.
struct RecordPlace {
    uint32_t table;
    uint32_t index;
    // Field reads are held to this length, so that none runs into the next record.
    uint32_t stride;
};

// The index of a record of the view; false for a pointer that is not the start of
// one of its records.
bool IndexIn(const TableView& view, const void* record, uint32_t* index) {
    if (record == nullptr || view.base == nullptr) return false;
    const auto* bytes = static_cast<const uint8_t*>(record);
    // Tested before the subtraction, since a negative distance would turn into a huge unsigned
    // one.
    if (bytes < view.base) return false;
    const uint64_t distance = static_cast<uint64_t>(bytes - view.base);
    // With a stride of 24 and 10 records, a pointer 48 bytes past the base is record 2; one at 50
    // bytes fails on the remainder, and one at 240 would be record 10, just past the end.
    if (distance % view.stride != 0 || distance / view.stride >= view.count) return false;
    *index = static_cast<uint32_t>(distance / view.stride);
    return true;
}

// The place of a record of any loaded table; false for a pointer that is not the
// start of a record.
bool Locate(const void* record, RecordPlace* place) {
    if (record == nullptr) return false;
    for (uint32_t table = 0; table < kDbTableCount; ++table) {
        // The table is not known yet, so a record size of 1 lets every loaded table take part.
        // Whether a field fits is left to the caller, who gets the stride for it.
        const TableView view = View(table, 1);
        uint32_t index;
        if (!IndexIn(view, record, &index)) continue;
        *place = RecordPlace{table, index, view.stride};
        return true;
    }
    return false;
}

// An unsigned integer field of width bytes at offset, in host order; false when the
// record is not one of a loaded table or its table's records end before the field.
bool ReadField(const void* record, uint32_t offset, uint32_t width, uint32_t* value) {
    RecordPlace place;
    // The sum is made in 64 bits so that a large offset cannot wrap past the test. In a record of
    // 24 bytes, a two-byte field at 22 ends at 24 and passes; one at 24 is refused.
    if (!Locate(record, &place) || uint64_t{offset} + width > place.stride) return false;
    const auto* at = static_cast<const uint8_t*>(record) + offset;
    switch (width) {
        case 1: *value = at[0]; return true;
        case 2: {
            uint16_t v;
            // Copied instead of read through a uint16_t pointer, so the field may lie at any
            // alignment.
            std::memcpy(&v, at, sizeof v);
            *value = v;
            return true;
        }
        // Four bytes are copied for any width other than 1 or 2, so callers must pass 1, 2 or 4; a
        // width of 3 would be bounds-checked as three bytes and read as four.
        default: std::memcpy(value, at, sizeof *value); return true;
    }
}

// A stored value equal to `none` cannot be told from a failed read, so each reader picks the
// default that suits its field: 0, or UINT32_MAX, which becomes -1 once cast to a signed result.
uint32_t FieldOr(const void* record, uint32_t offset, uint32_t width, uint32_t none) {
    uint32_t value;
    return ReadField(record, offset, width, &value) ? value : none;
}

// Fields of records the caller took from a checked view: no locating needed.
uint16_t U16(const void* record, uint32_t offset) {
    uint16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}
uint32_t U32(const void* record, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}
uint8_t U8(const void* record, uint32_t offset) {
    return static_cast<const uint8_t*>(record)[offset];
}

// The text of a string field of any loaded table's record, or null.
const char* TextOf(const void* record, uint32_t offset) {
    // Texts are asked for by table and index, so the pointer has to be turned back into a place
    // first.
    RecordPlace place;
    if (!Locate(record, &place)) return nullptr;
    return dbTableText(place.table, place.index, offset);
}
// Turns a missing record or text into an empty string, so the result can be printed or compared
// directly. TextOf keeps the difference visible as null.
const char* StringOf(const void* record, uint32_t offset) {
    const char* text = TextOf(record, offset);
    return text != nullptr ? text : "";
}

// Stands before most flag accesses: a null or empty flag name means the record has no flag, and
// the caller then uses its own fallback.
bool HasName(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// A null text counts as an empty one and so equals an empty name, while a null name equals
// nothing.
bool SameText(const char* text, const char* name) {
    return name != nullptr && std::strcmp(text != nullptr ? text : "", name) == 0;
}

// The index of the first record whose text at offset equals name, or the count.
uint32_t IndexByText(const TableView& view, uint32_t offset, const char* name) {
    // A null name ends the loop before its first pass and gives the count, the same answer as a
    // name that is not there.
    for (uint32_t i = 0; name != nullptr && i < view.count; ++i)
        if (SameText(dbTableText(view.table, i, offset), name)) return i;
    return view.count;
}

// The index of the first record whose u16 (width 2) or u32 at 0 equals id, or the count.
uint32_t IndexById(const TableView& view, uint32_t width, uint32_t id) {
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        // The id is compared in full even against a two-byte field, so 65537 does not match a
        // record whose id is 1.
        if ((width == 2 ? U16(record, 0) : U32(record, 0)) == id) return i;
    }
    return view.count;
}

// These views are built anew at each call and hold no state, so a table that is loaded or dropped
// between two calls is noticed. A function that searches and then fetches should keep one view for
// both steps, because an index has meaning only with the view it came from.
TableView EntryScripts() { return View(kDbEntryScript, kDbEntryScriptSize); }
TableView EntryEffects() { return View(kDbEntryEffect, kDbEntryEffectSize); }
TableView EntryMovies() { return View(kDbEntryMovie, kDbEntryMovieSize); }
TableView OptionVoices() { return View(kDbOptionVoice, kDbOptionVoiceSize); }
TableView ReferFlags() { return View(kDbReferFlag, kDbReferFlagSize); }
TableView Dictionary() { return View(kDbDictionary, kDbDictionarySize); }
TableView LibPictures() { return View(kDbLibPicture, kDbLibPictureSize); }
TableView LibMovies() { return View(kDbLibMovie, kDbLibMovieSize); }
TableView LibMusic() { return View(kDbLibMusic, kDbLibMusicSize); }
TableView MusicTitlePics() { return View(kDbLibMusicTitlePic, kDbLibMusicTitlePicSize); }
TableView CharaBlinks() { return View(kDbAdvCharaBlink, kDbAdvCharaBlinkSize); }
TableView CharaMouths() { return View(kDbAdvCharaMouth, kDbAdvCharaMouthSize); }
TableView Lipsyncs() { return View(kDbAdvLipsync, kDbAdvLipsyncSize); }
TableView Feelings() { return View(kDbExFeeling, kDbExFeelingSize); }
TableView Records() { return View(kDbExRecord, kDbExRecordSize); }
TableView Chapters() { return View(kDbExChapter, kDbExChapterSize); }
TableView StartScripts() { return View(kDbStartScript, kDbStartScriptSize); }
TableView RecordCharas() { return View(kDbRecordCharaInfo, kDbRecordCharaInfoSize); }
TableView DlcScripts() { return View(kDbDlcScript, kDbDlcScriptSize); }

// A record's text when it belongs to the table of the view, else null.
const char* TextIn(const TableView& view, const void* record, uint32_t offset) {
    uint32_t index;
    return IndexIn(view, record, &index) ? dbTableText(view.table, index, offset) : nullptr;
}

// ---- Seen lists ----

// One seen list of the system extra area: entries of `width` bytes whose first
// `valueWidth` bytes hold the value (little-endian, as the image stores it).
struct SeenList {
    uint8_t* area;    // the extra area, null without the system save
    uint32_t usable;  // entries that lie wholly inside the area
    uint32_t offset;
    uint32_t width;
    uint32_t valueWidth;

    // Does no checking: the area must be there and the index must be below `usable`.
    uint8_t* entry(uint32_t i) const { return area + offset + static_cast<size_t>(i) * width; }
    uint32_t value(uint32_t i) const {
        const uint8_t* at = entry(i);
        uint32_t v = 0;
        // Goes from the highest byte down, so that the first byte ends up lowest: the bytes 0x34,
        // 0x12 give 0x1234.
        for (uint32_t b = valueWidth; b-- > 0;)
            v = v << 8 | at[b];
        return v;
    }
    // Writes the value bytes and leaves the rest of the entry alone, which keeps a glossary
    // entry's mark byte out of its reach.
    void store(uint32_t i, uint32_t v) const {
        uint8_t* at = entry(i);
        for (uint32_t b = 0; b < valueWidth; ++b)
            at[b] = static_cast<uint8_t>(v >> (8 * b));
    }
};

SeenList OpenSeen(uint32_t offset, uint32_t count, uint32_t width, uint32_t valueWidth) {
    SeenList list{nullptr, 0, offset, width, valueWidth};
    uint8_t* area = advSaveGetSystemExtra();
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    // An area that ends before the list gives a list without entries; without this test the
    // subtraction below would wrap to a huge room.
    if (area == nullptr || layout == nullptr || layout->extraSize < offset) return list;
    // The list is cut to what the save really holds: with an extra area of 1000 bytes, an offset
    // of 900 and a width of 4, 25 entries fit, so a list of 50 is used up to entry 24.
    const uint64_t fit = (uint64_t{layout->extraSize} - offset) / width;
    list.area = area;
    list.usable = fit < count ? static_cast<uint32_t>(fit) : count;
    return list;
}

// Entries are four bytes wide because a picture key fills three.
SeenList Pictures() { return OpenSeen(kDbSeenPictureOffset, kDbSeenPictureCount, 4, 4); }
SeenList Music() { return OpenSeen(kDbSeenMusicOffset, kDbSeenMusicCount, 2, 2); }
SeenList Movies() { return OpenSeen(kDbSeenMovieOffset, kDbSeenMovieCount, 2, 2); }
// The id takes the first two bytes of the four; byte 2 carries the mark of a new word, which is
// why value and entry widths differ here.
SeenList Glossary() { return OpenSeen(kDbSeenGlossaryOffset, kDbSeenGlossaryCount, 4, 2); }

// The entry holding the value, or -1 (also without the system save).
int32_t FindSeen(const SeenList& list, uint32_t value) {
    // A free entry holds 0, so searching for 0 finds the first free entry. Values kept in these
    // lists have to be nonzero to mean anything.
    for (uint32_t i = 0; list.area != nullptr && i < list.usable; ++i)
        if (list.value(i) == value) return static_cast<int32_t>(i);
    return -1;
}

// Stores the value in the lowest free entry unless an entry holds it already; the
// entry it stands in, or -1 when nothing was stored (there, full, no save).
int32_t Register(const SeenList& list, uint32_t value) {
    // The list is scanned to its end before anything is stored, because the value may stand behind
    // a free entry. In 5, 0, 7 the value 7 is found and gives -1, while 9 goes into entry 1 and
    // gives 1. With a full list `free` stays -1 and the value is dropped.
    int32_t free = -1;
    for (uint32_t i = 0; list.area != nullptr && i < list.usable; ++i) {
        const uint32_t held = list.value(i);
        if (held == value) return -1;
        if (held == 0 && free < 0) free = static_cast<int32_t>(i);
    }
    if (free >= 0) list.store(static_cast<uint32_t>(free), value);
    return free;
}

// A gallery picture's key: character + 256 x page + 65536 x index.
uint32_t PictureKey(const void* record) {
    // Character 2, page 1, index 3 gives 2 + 256 + 196608 = 196866.
    return U8(record, 0) | uint32_t{U8(record, 1)} << 8 | uint32_t{U8(record, 2)} << 16;
}

// The record is one of the view's records.
bool IsRecordOf(const TableView& view, const void* record) {
    uint32_t index;
    return IndexIn(view, record, &index);
}

// The gauge level: the position of the highest threshold (from the last down) that
// the value, cut to 16 bits, reaches; 0 for a value below 1.
uint32_t GaugeLevel(const void* record, uint32_t nameOffset, uint32_t first, uint32_t levels) {
    // This also proves that the record is a feeling record; a foreign one has no name here and
    // leaves before the unchecked threshold reads below.
    const char* name = TextIn(Feelings(), record, nameOffset);
    if (!HasName(name)) return 0;
    const int32_t value = advDataFlagGetByName(name);
    // Has to come before the cut: -1 cut to 16 bits would be 65535 and reach the highest level.
    if (value < 1) return 0;
    const auto cut = static_cast<uint16_t>(value);
    // Goes from the top because a value that reaches a high threshold reaches the lower ones too.
    // With thresholds 0, 10, 20, 30 a value of 25 misses 30, reaches 20 and gives level 2.
    for (uint32_t level = levels; level-- > 0;)
        if (U16(record, first + 2 * level) <= cut) return level;
    return 0;
}

// A record has a gauge when at least one of the thresholds looked at is not 0.
bool AnyThreshold(const void* record, uint32_t first, uint32_t count) {
    if (!IsRecordOf(Feelings(), record)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (U16(record, first + 2 * i) != 0) return true;
    return false;
}

}  // namespace

// ---- Gets by index ----

const void* dbAdvCharaBlinkGet(uint32_t n) { return CharaBlinks().record(n); }
// Null comes back for an index past the end and for a table that did not load. The pointers lead
// into the table's own memory, so callers do not free them and must not keep them beyond the
// table's life.
const void* dbAdvCharaMouthGet(uint32_t n) { return CharaMouths().record(n); }
const void* dbAdvLipsyncGet(uint32_t n) { return Lipsyncs().record(n); }
const void* dbEntryEffectGet(uint32_t n) { return EntryEffects().record(n); }
const void* dbOptionVoiceGet(uint32_t n) { return OptionVoices().record(n); }
const void* dbReferFlagGet(uint32_t n) { return ReferFlags().record(n); }
const void* dbDictionaryGet(uint32_t n) { return Dictionary().record(n); }
const void* dbLibPictureGet(uint32_t n) { return LibPictures().record(n); }
const void* dbLibMovieGet(uint32_t n) { return LibMovies().record(n); }
const void* dbLibMusicGet(uint32_t n) { return LibMusic().record(n); }
const void* dbExFeelingGet(uint32_t n) { return Feelings().record(n); }
const void* dbExRecordGet(uint32_t n) { return Records().record(n); }
const void* dbExChapterGet(uint32_t n) { return Chapters().record(n); }
const void* dbDlcScriptGet(uint32_t n) { return DlcScripts().record(n); }

// ---- Counts ----

uint32_t dbOptionVoiceCount() { return OptionVoices().count; }
// A table that did not load counts 0, so a loop over a count simply does not run.
uint32_t dbDictionaryCount() { return Dictionary().count; }
uint32_t dbLibMovieCount() { return LibMovies().count; }
uint32_t dbLibMusicCount() { return LibMusic().count; }
uint32_t dbExRecordCount() { return Records().count; }

uint32_t dbDictionaryCountInCategory(uint8_t category) {
    const TableView view = Dictionary();
    uint32_t found = 0;
    for (uint32_t i = 0; i < view.count; ++i)
        found += U8(view.record(i), 2) == category ? 1 : 0;
    return found;
}

uint32_t dbLibPictureCountChara(uint8_t character) {
    const TableView view = LibPictures();
    uint32_t found = 0;
    for (uint32_t i = 0; i < view.count; ++i)
        found += U8(view.record(i), 0) == character ? 1 : 0;
    return found;
}

// The group is the two-byte field at 16, the same one the group walks further down compare, so
// this count is also the number of records they can deliver.
uint32_t dbExRecordCountInGroup(uint32_t group) {
    const TableView view = Records();
    uint32_t found = 0;
    for (uint32_t i = 0; i < view.count; ++i)
        found += U16(view.record(i), 16) == group ? 1 : 0;
    return found;
}

// ---- Lookups ----

uint32_t dbAdvCharaBlinkFind(const char* name) { return IndexByText(CharaBlinks(), 0, name); }
// The searches that return an unsigned index report a miss as the table's count, not as -1;
// compare with the count or pass the result to the matching get, which then gives null.
uint32_t dbAdvCharaMouthFind(const char* name) { return IndexByText(CharaMouths(), 0, name); }
uint32_t dbAdvLipsyncFind(const char* name) { return IndexByText(Lipsyncs(), 0, name); }
uint32_t dbEntryMovieIndex(const char* name) { return IndexByText(EntryMovies(), 0, name); }

const void* dbEntryMovieFind(const char* name) {
    const TableView view = EntryMovies();
    return view.record(IndexByText(view, 0, name));
}

const void* dbLibMovieFind(const char* name) {
    const TableView view = LibMovies();
    return view.record(IndexByText(view, 4, name));
}

// Signed, with -1 for a miss, unlike the unsigned searches above.
int32_t dbLibPictureFind(const char* name) {
    const TableView view = LibPictures();
    const uint32_t i = IndexByText(view, 4, name);
    return i < view.count ? static_cast<int32_t>(i) : -1;
}

const void* dbLibPictureGetByName(const char* name) {
    const TableView view = LibPictures();
    return view.record(IndexByText(view, 4, name));
}

int32_t dbLibPictureIndexByKey(uint8_t character, uint8_t page, uint8_t index) {
    const TableView view = LibPictures();
    // Packed exactly as PictureKey packs a record, so that one comparison covers all three parts.
    // The two layouts must change together.
    const uint32_t key = character | uint32_t{page} << 8 | uint32_t{index} << 16;
    for (uint32_t i = 0; i < view.count; ++i)
        if (PictureKey(view.record(i)) == key) return static_cast<int32_t>(i);
    return -1;
}

const void* dbEntryScriptFind(uint32_t id, int32_t* index) {
    // Set before the search, so the caller's index is defined even when the id or the whole table
    // is missing.
    if (index != nullptr) *index = -1;
    const TableView view = EntryScripts();
    const uint32_t i = IndexById(view, 4, id);
    if (i < view.count && index != nullptr) *index = static_cast<int32_t>(i);
    return view.record(i);
}

const void* dbEntryEffectFindById(uint32_t id) {
    const TableView view = EntryEffects();
    return view.record(IndexById(view, 4, id));
}
const void* dbDictionaryFindById(uint32_t id) {
    const TableView view = Dictionary();
    return view.record(IndexById(view, 2, id));
}
const void* dbRecordCharaInfoFind(uint32_t id) {
    const TableView view = RecordCharas();
    return view.record(IndexById(view, 4, id));
}
const void* dbStartScriptFind(uint32_t character) {
    const TableView view = StartScripts();
    return view.record(IndexById(view, 4, character));
}

// These give the table's count when no record has the id.
uint32_t dbOptionVoiceFind(uint32_t id) { return IndexById(OptionVoices(), 2, id); }
uint32_t dbReferFlagIndexById(uint32_t id) { return IndexById(ReferFlags(), 2, id); }
uint32_t dbExFeelingIndexById(uint32_t id) { return IndexById(Feelings(), 2, id); }
uint32_t dbExChapterIndexById(uint32_t id) { return IndexById(Chapters(), 2, id); }
uint32_t dbExRecordIndexById(uint32_t id) { return IndexById(Records(), 4, id); }

const void* dbReferFlagGetById(uint32_t id) {
    // A missing id arrives here as the count, which the get answers with null.
    return dbReferFlagGet(dbReferFlagIndexById(id));
}

bool dbLibMusicTitlePicFind(uint32_t music, uint32_t* sheet, uint16_t* first, uint16_t* second) {
    const TableView view = MusicTitlePics();
    const void* record = view.record(IndexById(view, 4, music));
    // On a miss the outputs keep what the caller had in them. Each output may be null when it is
    // not wanted.
    if (record == nullptr) return false;
    if (sheet != nullptr) *sheet = U32(record, 4);
    if (first != nullptr) *first = U16(record, 8);
    if (second != nullptr) *second = U16(record, 10);
    return true;
}

// ---- Field readers ----

int32_t dbGetField0(const void* record) {
    // The readers named by an offset serve records of any table, so the caller must know that the
    // field at that offset has this type. Here -1 stands for an unreadable field.
    return static_cast<int32_t>(FieldOr(record, 0, 4, UINT32_MAX));
}
uint16_t dbGetId16(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 0, 2, 0));
}
uint32_t dbGetField4(const void* record) {
    return FieldOr(record, 4, 4, 0);
}
// Null tells a missing text from an empty one; dbGetString4 reads the same field and gives an
// empty string instead.
const char* dbGetText4(const void* record) {
    return TextOf(record, 4);
}
// The same field as dbGetField4, but a failed read gives -1, so that a stored 0 stays
// distinguishable.
int32_t dbGetField4OrNone(const void* record) {
    return static_cast<int32_t>(FieldOr(record, 4, 4, UINT32_MAX));
}
const char* dbGetString4(const void* record) {
    return StringOf(record, 4);
}
const char* dbGetString8(const void* record) {
    return StringOf(record, 8);
}
int32_t dbGetField8(const void* record) {
    return static_cast<int32_t>(FieldOr(record, 8, 4, UINT32_MAX));
}
uint32_t dbGetField12(const void* record) {
    return FieldOr(record, 12, 4, 0);
}
const char* dbGetText12(const void* record) {
    return TextOf(record, 12);
}
const char* dbGetString16(const void* record) {
    return StringOf(record, 16);
}
uint32_t dbGetField24(const void* record) {
    return FieldOr(record, 24, 4, 0);
}
const char* dbGetText24(const void* record) {
    return TextOf(record, 24);
}
// The readers named after a table do not check that the record comes from it. A record of another
// loaded table that is long enough is read at the same offset.
uint16_t dbLibMusicGetId(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 0, 2, 0));
}
uint16_t dbLibMusicGetField2(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 2, 2, 0));
}
uint8_t dbDictionaryGetCategory(const void* record) {
    return static_cast<uint8_t>(FieldOr(record, 2, 1, 0));
}
uint16_t dbDictionaryGetImageNo(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 6, 2, 0));
}
const char* dbOptionVoiceGetName(const void* record) {
    return StringOf(record, 4);
}
const char* dbLibMovieGetName(const void* record) {
    return StringOf(record, 4);
}
const char* dbLibPictureGetName(const void* record) {
    return StringOf(record, 4);
}
uint16_t dbExRecordGetChapterId(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 4, 2, 0));
}
uint16_t dbExRecordGetGroup(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 16, 2, 0));
}
uint16_t dbLibPictureGetEntryId(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 20, 2, 0));
}
uint16_t dbExRecordGetEntryId(const void* record) {
    return static_cast<uint16_t>(FieldOr(record, 24, 2, 0));
}
const char* dbExRecordGetLabel(const void* record) {
    return TextOf(record, 28);
}
const char* dbExRecordGetSynopsis(const void* record) {
    return TextOf(record, 32);
}
// The three bit readers share the byte at 4; when it cannot be read they answer false.
bool dbRecordCharaInfoBit0(const void* record) {
    return (FieldOr(record, 4, 1, 0) & 1) != 0;
}
bool dbRecordCharaInfoBit1(const void* record) {
    return (FieldOr(record, 4, 1, 0) & 2) != 0;
}
bool dbRecordCharaInfoBit2(const void* record) {
    return (FieldOr(record, 4, 1, 0) & 4) != 0;
}

// ---- Other record operations ----

bool dbLibPictureGetViewSize(const void* record, uint16_t* first, uint16_t* second) {
    // Membership in the picture table is what makes the direct reads below valid, since its view
    // guarantees the record length. On false the outputs are left untouched.
    if (!IsRecordOf(LibPictures(), record)) return false;
    if (first != nullptr) *first = U16(record, 16);
    if (second != nullptr) *second = U16(record, 18);
    return true;
}

bool dbLibPictureGetKey(const void* record, uint8_t* character, uint8_t* page, uint8_t* index) {
    if (!IsRecordOf(LibPictures(), record)) return false;
    if (character != nullptr) *character = U8(record, 0);
    if (page != nullptr) *page = U8(record, 1);
    if (index != nullptr) *index = U8(record, 2);
    return true;
}

bool dbLibPictureThumbnailPath(const void* record, uint32_t* archive, char* buffer, size_t size) {
    if (!IsRecordOf(LibPictures(), record)) return false;
    if (archive != nullptr) *archive = kDbGameArchive;
    // A null buffer or a size of 0 skips the path, so the archive can be asked for alone. A path
    // too long for the buffer is cut and still terminated.
    if (buffer != nullptr && size != 0)
        std::snprintf(buffer, size, "/EXTRA/GALLERY/THUMBNAIL/%s.tid", dbLibPictureGetName(record));
    return true;
}

void dbLibPictureCharaRange(int32_t* smallest, int32_t* largest) {
    // When no picture qualifies, the results stay INT32_MAX and 0; a smallest above the largest
    // therefore means an empty range.
    int32_t low = INT32_MAX;
    int32_t high = 0;
    const TableView view = LibPictures();
    for (uint32_t i = 0; i < view.count; ++i) {
        const int32_t character = U8(view.record(i), 0);
        if (character == kDbPictureOutsideSets) continue;
        if (character < low) low = character;
        if (character > high) high = character;
    }
    if (smallest != nullptr) *smallest = low;
    if (largest != nullptr) *largest = high;
}

// The index is a cursor: start it at 0 and call until null comes back. For records of groups 7, 4,
// 7 and a search for 7, the first call gives record 0 and leaves 1, the second gives record 2 and
// leaves 3, and the third gives null and leaves the cursor as it is.
const void* dbExRecordNextInGroup(uint32_t group, uint32_t* index) {
    if (index == nullptr) return nullptr;
    const TableView view = Records();
    for (uint32_t i = *index; i < view.count; ++i) {
        const void* record = view.record(i);
        if (U16(record, 16) != group) continue;
        *index = i + 1;
        return record;
    }
    return nullptr;
}

const void* dbExRecordNthInGroup(uint32_t group, uint32_t n) {
    const TableView view = Records();
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        if (U16(record, 16) != group) continue;
        // n goes down on matching records alone, so 0 asks for the group's first record wherever
        // it lies in the table.
        if (n-- == 0) return record;
    }
    return nullptr;
}

// Counts the group's records ahead of the scene. A scene that is not in the group gives the
// group's full size, one past the last valid position.
uint32_t dbExRecordPosInGroup(uint32_t group, uint32_t sceneId) {
    const TableView view = Records();
    uint32_t before = 0;
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        if (U16(record, 16) != group) continue;
        if (U32(record, 0) == sceneId) return before;
        ++before;
    }
    return before;
}

// A record without a flag name stays closed, unlike a music track, which falls back on its seen
// list.
bool dbExRecordIsOpen(const void* record) {
    const char* name = TextIn(Records(), record, 20);
    return HasName(name) && advDataFlagGetByName(name) > 0;
}

int32_t dbExFeelingIsShown(const void* record) {
    if (!IsRecordOf(Feelings(), record)) return 0;
    // This id answers 1 before any flag is read. For other records the flag's own value is
    // returned, so a shown record need not answer exactly 1.
    if (U16(record, 0) == kDbFeelingAlwaysShown) return 1;
    return advDataFlagGetByName(TextIn(Feelings(), record, 16));
}

bool dbExFeelingHasGauge1(const void* record) {
    return AnyThreshold(record, 20, 4);
}
bool dbExFeelingHasGauge2(const void* record) {
    return AnyThreshold(record, 32, 4);
}

// The flag name is at 8, and the six thresholds fill bytes 20 to 31, right up to where the second
// gauge's begin.
uint32_t dbExFeelingGaugeLevel1(const void* record) {
    return GaugeLevel(record, 8, 20, 6);
}
uint32_t dbExFeelingGaugeLevel2(const void* record) {
    // Needed because a threshold of 0 is reached by every positive value: four zeros would
    // otherwise report level 3 for a record that has no second gauge.
    if (!dbExFeelingHasGauge2(record)) return 0;
    return GaugeLevel(record, 12, 32, 4);
}

// Stores the value as given, without clamping it to the thresholds; a record without a flag name
// is left alone.
void dbExFeelingSetGauge1(const void* record, int32_t value) {
    const char* name = TextIn(Feelings(), record, 8);
    if (HasName(name)) advDataFlagSetByName(name, value);
}
void dbExFeelingSetGauge2(const void* record, int32_t value) {
    const char* name = TextIn(Feelings(), record, 12);
    if (HasName(name)) advDataFlagSetByName(name, value);
}

bool dbLibMusicIsOpen(const void* record) {
    if (!IsRecordOf(LibMusic(), record)) return false;
    const char* name = TextIn(LibMusic(), record, 4);
    // A track without a flag opens once it has been marked heard. For a track that names a flag,
    // the flag alone decides and the list is not asked.
    if (!HasName(name)) return FindSeen(Music(), U16(record, 0)) >= 0;
    return advDataFlagGetByName(name) > 0;
}

int32_t dbReferFlagValue(const void* record) {
    const char* name = TextIn(ReferFlags(), record, 4);
    return HasName(name) ? advDataFlagGetByName(name) : 0;
}

void dbReferFlagSetId2(int32_t value) {
    // When the table has no record with this id, the null record leads to a null name and nothing
    // is set.
    const char* name = TextIn(ReferFlags(), dbReferFlagGetById(kDbReferFlagPlayedChara), 4);
    if (HasName(name)) advDataFlagSetByName(name, value);
}

bool dbAdvLipsyncHas(int32_t voiceId, const char* name) {
    if (voiceId < 1) return false;
    const auto voice = static_cast<uint32_t>(voiceId);
    const TableView view = Lipsyncs();
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        const uint32_t first = U32(record, 8);
        const uint32_t last = U32(record, 12);
        // With both ends set, the record covers the voices from first to last inclusive; otherwise
        // it covers a block of ten thousand. Voice 120345 lies in the range 120000 to 120400, and
        // without a range it matches a record whose field at 4 is 12.
        const bool applies = first != 0 && last != 0 ? first <= voice && voice <= last
                                                     : U16(record, 4) == voice / 10000;
        // Several records may cover one voice, so a record that applies but has another name does
        // not end the search.
        if (applies && SameText(dbTableText(view.table, i, 0), name)) return true;
    }
    return false;
}

// ---- Seen lists ----

void dbLibPictureRegister(const void* record) {
    // Registering a picture again changes nothing, so the result is not needed.
    if (IsRecordOf(LibPictures(), record)) Register(Pictures(), PictureKey(record));
}

void dbLibPictureMarkSeen(const char* name) {
    // An unknown name gives a null record, which the registration ignores.
    dbLibPictureRegister(dbLibPictureGetByName(name));
}

bool dbLibPictureIsSeen(const void* record) {
    return IsRecordOf(LibPictures(), record) && FindSeen(Pictures(), PictureKey(record)) >= 0;
}

void dbLibMusicMarkRecord(const void* record) {
    if (IsRecordOf(LibMusic(), record)) Register(Music(), U16(record, 0));
}

void dbLibMusicMarkHeard(uint32_t number) {
    const TableView view = LibMusic();
    dbLibMusicMarkRecord(view.record(IndexById(view, 2, number)));
}

void dbLibMovieMarkSeen(const char* name) {
    const void* record = dbLibMovieFind(name);
    if (record == nullptr) return;
    // Movies are stored as id + 1, because 0 marks a free entry and id 0 would otherwise not be
    // recordable. dbLibMovieIsSeen and dbLibMovieAllSeen add the same 1 and must stay in step.
    Register(Movies(), uint32_t{U16(record, 0)} + 1);
    // Movies of other types are skipped by dbLibMovieAllSeen, so seeing one cannot complete it.
    // The check is asked for even when the movie was already in the list.
    if (U8(record, 2) == kDbLibMovieCountedType) awardAchievementIf(kAwardAllMovies);
}

bool dbLibMovieIsSeen(const void* record) {
    return IsRecordOf(LibMovies(), record) &&
           FindSeen(Movies(), uint32_t{U16(record, 0)} + 1) >= 0;
}

void dbDictWordRegister(const void* record) {
    if (!IsRecordOf(Dictionary(), record)) return;
    const SeenList list = Glossary();
    const int32_t stored = Register(list, U16(record, 0));
    // The mark is set on the first registration alone. A word met again gives -1 here, so one
    // whose mark was cleared does not turn new a second time.
    if (stored >= 0) list.entry(static_cast<uint32_t>(stored))[2] |= kDbGlossaryNewMark;
    awardAchievementIf(kAwardAllWords);
}

// Takes a bare id and looks in the seen list alone, without checking that the dictionary has such
// a word.
bool dbDictWordSeen(uint32_t id) {
    return FindSeen(Glossary(), id) >= 0;
}

bool dbDictRecordSeen(const void* record) {
    return IsRecordOf(Dictionary(), record) && dbDictWordSeen(U16(record, 0));
}

bool dbDictWordIsNew(const void* record) {
    if (!IsRecordOf(Dictionary(), record)) return false;
    const SeenList list = Glossary();
    const int32_t i = FindSeen(list, U16(record, 0));
    return i >= 0 && (list.entry(static_cast<uint32_t>(i))[2] & kDbGlossaryNewMark) != 0;
}

void dbDictWordClearNew(uint32_t id) {
    const SeenList list = Glossary();
    const int32_t i = FindSeen(list, id);
    // Clears the mark bit and keeps the id, so the word still counts as seen.
    if (i >= 0) list.entry(static_cast<uint32_t>(i))[2] &= static_cast<uint8_t>(~kDbGlossaryNewMark);
}

// ---- Completion tests ----

bool dbLibMovieAllSeen() {
    const TableView view = LibMovies();
    const SeenList list = Movies();
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        if (U8(record, 2) != kDbLibMovieCountedType) continue;
        if (FindSeen(list, uint32_t{U16(record, 0)} + 1) < 0) return false;
    }
    return true;
}

bool dbLibPictureAllSeen() {
    const TableView view = LibPictures();
    // A table that did not load must not pass for a complete gallery, which the empty loop below
    // would report.
    if (view.base == nullptr) return false;
    const SeenList list = Pictures();
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        // Pictures outside the sets and records without a name do not hold back completion.
        if (U8(record, 0) == kDbPictureOutsideSets) continue;
        if (!HasName(dbTableText(view.table, i, 4))) continue;
        if (FindSeen(list, PictureKey(record)) < 0) return false;
    }
    return true;
}

bool dbDictAllWordsSeen() {
    // Counts occupied entries instead of looking up each word of the table. That works because
    // Register stores a value once, so no word is counted twice.
    const SeenList list = Glossary();
    if (list.area == nullptr) return false;
    uint32_t words = 0;
    for (uint32_t i = 0; i < list.usable; ++i)
        words += list.value(i) != 0 ? 1 : 0;
    // For a table of 120 words, 119 entries are enough in English and 120 are needed otherwise.
    const uint32_t needed = dbDictionaryCount();
    // In English one word fewer than the table holds completes the glossary.
    if (SlGetLanguage() == 1) return uint64_t{words} + 1 >= needed;
    return words >= needed;
}

// Gives the bonus record on the one call that unlocks it, so the caller can announce it then. Null
// covers the other cases: no such picture, already unlocked, or pictures still missing.
const void* dbLibPictureUnlockBonus() {
    const TableView view = LibPictures();
    const void* bonus = dbLibPictureGetByName(kDbBonusPictureName);
    if (bonus == nullptr) return nullptr;
    // The achievement is asked for again on later calls, although the unlocking itself is over.
    if (dbLibPictureIsSeen(bonus)) {
        awardAchievementIf(kAwardAllPictures);
        return nullptr;
    }
    for (uint32_t i = 0; i < view.count; ++i) {
        const void* record = view.record(i);
        // The bonus is still unseen at this point and would block its own unlocking if it were
        // counted.
        if (record == bonus || U8(record, 0) == kDbPictureOutsideSets) continue;
        if (!dbLibPictureIsSeen(record)) return nullptr;
    }
    // Registered before the achievement check, so that the seen list already holds the bonus when
    // the check runs.
    dbLibPictureRegister(bonus);
    awardAchievementIf(kAwardAllPictures);
    return bonus;
}
