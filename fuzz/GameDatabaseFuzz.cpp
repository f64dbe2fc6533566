// The screens' typed layer over the game database: the input is a set of table images
// (see FuzzDatabaseParseTables), installed in the database core as finished loads. A
// damaged, short-record or refused table must read as the layer promises (no records,
// "none" values), never past a table. Every get, count and lookup runs, every field
// reader and record operation gets every record of every table (a record of another
// table and a pointer inside a record too), and the seen lists, the gauges and the
// completion tests run over the tables on a cleared system image. Names to look up
// are the tables' own texts. Seeds are the game's tables from the table writer, whole
// and one by one, in both byte orders, and a set with records shorter than read.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "FuzzDatabase.h"
#include "FuzzTarget.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataMain.h"
#include "Game/AdvEngineParams.h"
#include "Game/AdvHost.h"
#include "Game/AdvSave.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/data/GameGlobal.h"
#include "gbn/GbnWriter.h"

namespace {

// Script variables: every name is a game parameter, one of kVariables picked by the
// name's hash, so that a gauge set through one record reads back through another.
constexpr uint32_t kVariables = 64;
uint32_t gVariableIndex[kVariables];

bool FindVariable(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    const auto* name = static_cast<const char*>(request->pointers[0]);
    if (kind != kAdvDbKindFlagDefinition || name == nullptr) return false;
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    answer->pointers[0] = &gVariableIndex[hash % kVariables];
    return true;
}

bool QueryVariable(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock*,
                   AdvRequestBlock* answer) {
    if (kind != kAdvDbKindFlagDefinition || entry == nullptr) return false;
    if (field == 4) answer->words[0] = kAdvFlagGameParam;
    else if (field == 5) answer->words[0] = static_cast<int32_t>(*static_cast<const uint32_t*>(entry));
    else return false;
    return true;
}

int32_t IgnoreUnlock(int32_t) { return 0; }

bool MakeEngine() {
    static const bool made = [] {
        const AdvEngineInitParams& p = kAdvGameInitParams;
        if (!FuzzDatabaseStart() || !advDataMainCreateData(&p.pools) ||
            !advSaveCreateSystemData(p.systemExtraSize, p.systemTailSize, p.systemSwitchCount,
                                     p.systemParamCount, 0) ||
            !advDataFlagWorkInit(p.systemSwitchCount, p.systemParamCount, p.gameSwitchCount,
                                 p.gameParamCount))
            return false;
        for (uint32_t i = 0; i < kVariables; ++i) gVariableIndex[i] = i;
        AdvEngine_GlobalData* data = advDataMainGetData();
        if (data == nullptr) return false;
        data->host.findByName = FindVariable;
        data->host.query = QueryVariable;
        awardSetUnlockForTest(IgnoreUnlock);
        return true;
    }();
    return made;
}

volatile uint64_t gSink = 0;

void Take(uint64_t value) { gSink = gSink + value; }
void Take(const char* text) {
    if (text != nullptr) gSink = gSink + std::strlen(text);
}
void Take(const void* record) { gSink = gSink + (record != nullptr ? 1 : 0); }

// Every field reader and record operation on one pointer.
void ReadRecord(const void* record) {
    Take(static_cast<uint64_t>(dbGetField0(record)));
    Take(dbGetId16(record));
    Take(dbGetField4(record));
    Take(dbGetText4(record));
    Take(static_cast<uint64_t>(dbGetField4OrNone(record)));
    Take(dbGetString4(record));
    Take(dbGetString8(record));
    Take(static_cast<uint64_t>(dbGetField8(record)));
    Take(dbGetField12(record));
    Take(dbGetText12(record));
    Take(dbGetString16(record));
    Take(dbGetField24(record));
    Take(dbGetText24(record));
    Take(dbLibMusicGetId(record));
    Take(dbLibMusicGetField2(record));
    Take(dbDictionaryGetCategory(record));
    Take(dbDictionaryGetImageNo(record));
    Take(dbOptionVoiceGetName(record));
    Take(dbLibMovieGetName(record));
    Take(dbLibPictureGetName(record));
    Take(dbExRecordGetChapterId(record));
    Take(dbExRecordGetGroup(record));
    Take(dbLibPictureGetEntryId(record));
    Take(dbExRecordGetEntryId(record));
    Take(dbExRecordGetLabel(record));
    Take(dbExRecordGetSynopsis(record));
    Take(dbRecordCharaInfoBit0(record) + dbRecordCharaInfoBit1(record) +
         dbRecordCharaInfoBit2(record));

    uint16_t first = 0, second = 0;
    Take(dbLibPictureGetViewSize(record, &first, &second) + first + second);
    uint8_t character = 0, page = 0, index = 0;
    if (dbLibPictureGetKey(record, &character, &page, &index))
        Take(static_cast<uint64_t>(dbLibPictureIndexByKey(character, page, index)));
    uint32_t archive = 0;
    char path[48];
    if (dbLibPictureThumbnailPath(record, &archive, path, sizeof path)) {
        if (std::memchr(path, 0, sizeof path) == nullptr) __builtin_trap();
        Take(path);
    }
    Take(dbExRecordIsOpen(record));
    Take(static_cast<uint64_t>(dbExFeelingIsShown(record)));
    Take(dbExFeelingHasGauge1(record) + dbExFeelingHasGauge2(record));
    dbExFeelingSetGauge1(record, static_cast<int32_t>(gSink % 70000));
    dbExFeelingSetGauge2(record, static_cast<int32_t>(gSink % 5));
    const uint32_t level1 = dbExFeelingGaugeLevel1(record);
    const uint32_t level2 = dbExFeelingGaugeLevel2(record);
    if (level1 > 5 || level2 > 3) __builtin_trap();
    Take(dbLibMusicIsOpen(record));
    Take(static_cast<uint64_t>(dbReferFlagValue(record)));

    dbLibPictureRegister(record);
    Take(dbLibPictureIsSeen(record));
    dbLibMusicMarkRecord(record);
    Take(dbLibMovieIsSeen(record));
    dbDictWordRegister(record);
    if (dbDictRecordSeen(record)) {
        Take(dbDictWordIsNew(record));
        dbDictWordClearNew(dbGetId16(record));
    }
}

// Every lookup by one name, and by the numbers at the start of the name's bytes.
void LookUp(const char* name) {
    Take(dbAdvCharaBlinkFind(name));
    Take(dbAdvCharaMouthFind(name));
    Take(dbAdvLipsyncFind(name));
    Take(dbEntryMovieIndex(name));
    Take(dbEntryMovieFind(name));
    Take(dbLibMovieFind(name));
    Take(static_cast<uint64_t>(dbLibPictureFind(name)));
    Take(dbLibPictureGetByName(name));
    dbLibPictureMarkSeen(name);
    dbLibMovieMarkSeen(name);
    Take(dbAdvLipsyncHas(10007, name) + dbAdvLipsyncHas(20001, name));
}

void LookUpIds(uint32_t id) {
    int32_t index = 7;
    Take(dbEntryScriptFind(id, &index));
    Take(static_cast<uint64_t>(index));
    Take(dbEntryEffectFindById(id));
    Take(dbDictionaryFindById(id));
    Take(dbRecordCharaInfoFind(id));
    Take(dbStartScriptFind(id));
    Take(dbOptionVoiceFind(id));
    Take(dbReferFlagIndexById(id));
    Take(dbExFeelingIndexById(id));
    Take(dbExChapterIndexById(id));
    Take(dbExRecordIndexById(id));
    Take(dbReferFlagGetById(id));
    uint32_t sheet = 0;
    uint16_t first = 0, second = 0;
    Take(dbLibMusicTitlePicFind(id, &sheet, &first, &second) + sheet + first + second);
    dbLibMusicMarkHeard(id);
    Take(dbDictWordSeen(id));
    Take(dbDictionaryCountInCategory(static_cast<uint8_t>(id)));
    Take(dbLibPictureCountChara(static_cast<uint8_t>(id)));
    const uint32_t group = id & 0xFFFF;
    const uint32_t inGroup = dbExRecordCountInGroup(group);
    uint32_t next = 0, walked = 0;
    while (dbExRecordNextInGroup(group, &next) != nullptr) {
        if (++walked > inGroup) __builtin_trap();
    }
    if (walked != inGroup || dbExRecordNthInGroup(group, inGroup) != nullptr) __builtin_trap();
    if (inGroup > 0 && dbExRecordNthInGroup(group, inGroup - 1) == nullptr) __builtin_trap();
    if (dbExRecordPosInGroup(group, id) > inGroup) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!MakeEngine()) return 0;
    FuzzDatabaseInstall(FuzzDatabaseParseTables(data, size));
    std::memset(advSaveGetSystemExtra(), 0, advSaveGetSystemLayout()->extraSize);
    for (uint32_t i = 0; i < kVariables; ++i) advDataFlagSet(kAdvFlagGameParam, i, 0);
    gSink = 0;

    // Gets one past the end answer null; a table whose records are shorter than the
    // layer reads has none; counts agree with the gets.
    using Get = const void* (*)(uint32_t);
    const struct {
        Get get;
        uint32_t table;
        uint32_t recordSize;
    } gets[] = {{dbAdvCharaBlinkGet, kDbAdvCharaBlink, kDbAdvCharaBlinkSize},
                {dbAdvCharaMouthGet, kDbAdvCharaMouth, kDbAdvCharaMouthSize},
                {dbAdvLipsyncGet, kDbAdvLipsync, kDbAdvLipsyncSize},
                {dbEntryEffectGet, kDbEntryEffect, kDbEntryEffectSize},
                {dbOptionVoiceGet, kDbOptionVoice, kDbOptionVoiceSize},
                {dbReferFlagGet, kDbReferFlag, kDbReferFlagSize},
                {dbDictionaryGet, kDbDictionary, kDbDictionarySize},
                {dbLibPictureGet, kDbLibPicture, kDbLibPictureSize},
                {dbLibMovieGet, kDbLibMovie, kDbLibMovieSize},
                {dbLibMusicGet, kDbLibMusic, kDbLibMusicSize},
                {dbExFeelingGet, kDbExFeeling, kDbExFeelingSize},
                {dbExRecordGet, kDbExRecord, kDbExRecordSize},
                {dbExChapterGet, kDbExChapter, kDbExChapterSize},
                {dbDlcScriptGet, kDbDlcScript, kDbDlcScriptSize}};
    for (const auto& table : gets) {
        if (dbTableRecordSize(table.table) < table.recordSize && table.get(0) != nullptr)
            __builtin_trap();
        for (uint32_t n = 0; n < 64 && table.get(n) != nullptr; ++n) ReadRecord(table.get(n));
        if (table.get(UINT32_MAX) != nullptr) __builtin_trap();
    }
    const struct {
        uint32_t count;
        Get get;
    } counted[] = {{dbOptionVoiceCount(), dbOptionVoiceGet},
                   {dbDictionaryCount(), dbDictionaryGet},
                   {dbLibMovieCount(), dbLibMovieGet},
                   {dbLibMusicCount(), dbLibMusicGet},
                   {dbExRecordCount(), dbExRecordGet}};
    for (const auto& table : counted)
        if (table.get(table.count) != nullptr || (table.count > 0 && table.get(table.count - 1) == nullptr))
            __builtin_trap();

    // Every record of every table, with its texts as names, and a pointer inside it.
    for (uint32_t table = 0; table < kDbTableCount; ++table) {
        const auto* base = static_cast<const uint8_t*>(dbTable(table));
        const uint32_t stride = dbTableRecordSize(table);
        const uint32_t count = dbTableCount(table);
        for (uint32_t n = 0; base != nullptr && n < count && n < 64; ++n) {
            const uint8_t* record = base + static_cast<size_t>(n) * stride;
            ReadRecord(record);
            if (stride > 1) ReadRecord(record + 1);
            for (uint32_t offset = 0; offset + 4 <= stride && offset < 48; offset += 4)
                if (const char* text = dbTableText(table, n, offset)) LookUp(text);
            uint32_t id = 0;
            std::memcpy(&id, record, stride < 4 ? stride : 4);
            LookUpIds(id);
            if (id > 0xFFFF) LookUpIds(id & 0xFFFF);
        }
    }
    const uint32_t outside = 0;
    ReadRecord(&outside);
    ReadRecord(nullptr);
    LookUp(nullptr);
    LookUp("");
    LookUp(kDbBonusPictureName);

    int32_t smallest = 0, largest = 0;
    dbLibPictureCharaRange(&smallest, &largest);
    Take(static_cast<uint64_t>(smallest) + static_cast<uint64_t>(largest));
    dbReferFlagSetId2(3);
    for (int32_t language : {0, 1}) {
        SlSetLanguage(language);
        Take(dbLibMovieAllSeen() + dbLibPictureAllSeen() + dbDictAllWordsSeen());
    }
    Take(dbLibPictureUnlockBonus());
    Take(dbLibPictureUnlockBonus());
    FuzzDatabaseClear();
    return 0;
}

namespace {

std::vector<uint8_t> Table(const char* description) {
    gbn::Table table;
    std::vector<uint8_t> file;
    if (!gbn::ParseDescription(description, &table, nullptr) ||
        !gbn::BuildTable(table, &file, nullptr))
        std::abort();
    return file;
}

}  // namespace

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    // Records shorter than the fields read: these tables must count as empty.
    FuzzTableImages shortRecords = FuzzDatabaseGameTables(false);
    shortRecords[kDbOptionVoice] = Table("record 8\nfield u16 0\nfield text 4\nrow 1 \"Aoi\"\n");
    shortRecords[kDbExFeeling] =
        Table("record 24\nfield u16 0\nfield text 4\nfield text 8\nfield u16 20\n"
              "row 11 \"Aoi\" \"gauge_a\" 10\n");
    shortRecords[kDbLibPicture] = Table("record 4\nfield u8 0\nrow 1\nrow 100\n");
    seeds->push_back(FuzzDatabaseJoinTables(shortRecords));
    for (bool big : {false, true}) {
        const FuzzTableImages tables = FuzzDatabaseGameTables(big);
        seeds->push_back(FuzzDatabaseJoinTables(tables));
        // Each table alone, so that mutations of one table keep the rest absent.
        if (big) continue;
        for (uint32_t table = 0; table < kDbTableCount; ++table) {
            if (tables[table].empty()) continue;
            FuzzTableImages one(kDbTableCount);
            one[table] = tables[table];
            seeds->push_back(FuzzDatabaseJoinTables(one));
        }
    }
}
