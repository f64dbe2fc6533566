// The typed database layer over fixture tables written by the table writer and
// loaded by the real database core, and the seen lists in a fresh system save image
// for every test. Script variables come from a small host of named definitions;
// awards are caught at the unlock service.
#include "Game/screens/data/GameDatabase.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvSave.h"
#include "Game/screens/data/GameGlobal.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "support/FileServiceFixtures.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"

namespace {

std::vector<int32_t> gUnlocked;
int32_t RecordUnlock(int32_t id) {
    gUnlocked.push_back(id);
    return 0;
}

// Script variables by name: all are game parameters, numbered in order of naming.
std::map<std::string, uint32_t> gVariables;
bool FindVariable(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    if (kind != kAdvDbKindFlagDefinition) return false;
    auto found = gVariables.find(static_cast<const char*>(request->pointers[0]));
    if (found == gVariables.end()) return false;
    answer->pointers[0] = &found->second;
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

const char* const kPictures =
    "record 32\nfield u8 0\nfield u8 1\nfield u8 2\nfield text 4\nfield u16 16\nfield u16 18\n"
    "field u16 20\nfield text 24\n"
    "row 1 0 0 \"ev100000\" 640 360 10 \"replay_a\"\n"
    "row 1 0 1 \"ev100001\" 0 0 0 -\n"
    "row 2 1 3 \"\" 0 0 0 -\n"           // no key name: not needed for the completion
    "row 100 0 0 \"ev_extra\" 0 0 0 -\n"  // outside the sets
    "row 3 0 0 \"ev213300\" 0 0 0 -\n";   // the bonus picture

class GameDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testpack::TempFolder;
        testpack::WritePack(
            *folder_ / "SYSTEM",
            {{"database/dbLibPicture.gbin", testgbn::Table(kPictures)},
             {"database/dbLibMovie.gbin",
              testgbn::Table("record 8\nfield u16 0\nfield u8 2\nfield text 4\n"
                             "row 0 2 \"op\"\nrow 1 1 \"trailer\"\nrow 4 2 \"ed\"\n")},
             {"database/dbLibMusic.gbin",
              testgbn::Table("record 12\nfield u16 0\nfield u16 2\nfield text 4\nfield text 8\n"
                             "row 1 1 \"\" \"Ashen\"\nrow 2 2 \"music_two\" \"Rain\"\n"
                             "row 3 3 - \"Bells\"\n")},
             {"database/dbLibMusicTitlePic.gbin",
              testgbn::Table("record 12\nfield u32 0\nfield u32 4\nfield u16 8\nfield u16 10\n"
                             "row 2 1 120 48\n")},
             {"database/dbDictionary.gbin",
              testgbn::Table("record 20\nfield u16 0\nfield u8 2\nfield u16 6\nfield text 8\n"
                             "field text 12\nfield text 16\n"
                             "row 5 1 3 \"Lantern\" - \"A light.\"\n"
                             "row 6 2 0 \"Bell\" \"bell\" -\nrow 7 1 0 \"Gate\" - -\n")},
             {"database/dbExFeeling.gbin",
              testgbn::Table("record 40\nfield u16 0\nfield text 4\nfield text 8\nfield text 12\n"
                             "field text 16\nfield u16 20\nfield u16 22\nfield u16 24\n"
                             "field u16 26\nfield u16 28\nfield u16 30\nfield u16 32\n"
                             "field u16 34\nfield u16 36\nfield u16 38\n"
                             "row 11 \"Aoi\" \"gauge_a\" \"trust_a\" - 0 10 20 30 40 50 0 0 0 0\n"
                             "row 3 \"Ren\" \"gauge_r\" \"trust_r\" \"show_r\" 5 6 7 8 9 60000 "
                             "1 2 4 8\n")},
             {"database/dbExRecord.gbin",
              testgbn::Table("record 36\nfield u32 0\nfield u16 4\nfield text 8\nfield u32 12\n"
                             "field u16 16\nfield text 20\nfield u16 24\nfield text 28\n"
                             "field text 32\n"
                             "row 100 1 \"One\" 7 1 \"open_100\" 10 \"lbl_a\" \"Syn a\"\n"
                             "row 200 1 \"Two\" 8 2 - 11 - -\n"
                             "row 101 2 \"Three\" 9 1 \"open_101\" 12 \"lbl_c\" -\n"
                             "row 102 2 \"Four\" 9 1 \"\" 12 - -\n")},
             {"database/dbReferFlag.gbin",
              testgbn::Table("record 8\nfield u16 0\nfield text 4\n"
                             "row 1 \"flag_title\"\nrow 2 \"play_chara\"\nrow 3 -\n")},
             {"database/dbAdvLipsync.gbin",
              testgbn::Table("record 16\nfield text 0\nfield u16 4\nfield u32 8\nfield u32 12\n"
                             "row \"Aoi\" 0 10005 10009\nrow \"Ren\" 2 0 0\n")},
             {"database/dbEntryMovie.gbin",
              testgbn::Table("record 8\nfield text 0\nfield text 4\n"
                             "row \"op\" \"/op.usm\"\nrow \"bare\" -\nrow \"\" \"/empty.usm\"\n")},
             {"database/dbEntryScript.gbin",
              testgbn::Table("record 12\nfield u32 0\nfield text 4\nfield text 8\n"
                             "row 1 \"/system/startup.cl3\" \"main\"\n")},
             {"database/dbStartScript.gbin",
              testgbn::Table("record 12\nfield u32 0\nfield u32 4\nfield text 8\n"
                             "row 0 10 \"start_aoi\"\nrow 1 10 \"start_ren\"\n")},
             {"database/dbRecordCharaInfo.gbin",
              testgbn::Table("record 8\nfield u32 0\nfield u8 4\nrow 0 5\nrow 1 2\n")},
             {"database/dbDlcScript.gbin",
              testgbn::Table("record 16\nfield u32 4\nfield u32 8\nfield text 12\n"
                             "row 0 30 \"dlc_start\"\nrow 1 0 \"ev100000\"\n")},
             {"database/dbExChapter.gbin",
              testgbn::Table("record 8\nfield u16 0\nfield text 4\nrow 1 \"Spring\"\nrow 2 -\n")},
             // Records shorter than the getters read: the table counts as empty.
             {"database/dbOptionVoice.gbin",
              testgbn::Table("record 8\nfield u16 0\nfield text 4\nrow 1 \"Aoi\"\n")},
             // A table with no records.
             {"database/dbEntryEffect.gbin",
              testgbn::Table("record 8\nfield u32 0\nfield u32 4\n")}});
        // The engine's heaps come with its records, so the service starts on them.
        ASSERT_NE(AdvSaveTestEngine(), nullptr);
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        ASSERT_TRUE(fsoEntryArchive(0, (*folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(dbCoreCreate());
        for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
            testfso::LoadFrame();
        ASSERT_EQ(dbTableCount(kDbLibPicture), 5u);
    }
    static void TearDownTestSuite() {
        dbCoreDestroy();
        testfso::StopFileService();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        data_->host.findByName = FindVariable;
        data_->host.query = QueryVariable;
        gVariables.clear();
        for (const char* name : {"open_100", "open_101", "gauge_a", "gauge_r", "trust_a",
                                 "trust_r", "show_r", "music_two", "flag_title", "play_chara"})
            gVariables.emplace(name, static_cast<uint32_t>(gVariables.size()));
        gUnlocked.clear();
        awardSetUnlockForTest(RecordUnlock);
        SlSetLanguage(0);
    }
    void TearDown() override {
        awardSetUnlockForTest(nullptr);
        SlSetLanguage(1);
    }
    static void Set(const char* name, int32_t value) { advDataFlagSetByName(name, value); }
    static uint8_t* Extra() { return advSaveGetSystemExtra(); }
    static uint16_t U16At(uint32_t offset) {
        uint16_t value;
        std::memcpy(&value, Extra() + offset, sizeof value);
        return value;
    }

    AdvEngine_GlobalData* data_ = nullptr;
    static testpack::TempFolder* folder_;
};
testpack::TempFolder* GameDatabase::folder_ = nullptr;

TEST_F(GameDatabase, LookupsFindTheFirstMatchAndAnswerTheirNoneValues) {
    struct Case {
        const char* what;
        int64_t got;
        int64_t want;
    };
    const Case cases[] = {
        {"picture by name", dbLibPictureFind("ev100001"), 1},
        {"picture not there", dbLibPictureFind("ev999"), -1},
        {"picture null name", dbLibPictureFind(nullptr), -1},
        {"picture empty name matches the empty key", dbLibPictureFind(""), 2},
        {"picture by key", dbLibPictureIndexByKey(2, 1, 3), 2},
        {"picture key not there", dbLibPictureIndexByKey(2, 1, 4), -1},
        {"pictures of a character", dbLibPictureCountChara(1), 2},
        {"entry movie index", dbEntryMovieIndex("bare"), 1},
        {"entry movie empty name", dbEntryMovieIndex(""), 2},
        {"entry movie null name gives the count", dbEntryMovieIndex(nullptr), 3},
        {"lip-sync by name", dbAdvLipsyncFind("Ren"), 1},
        {"lip-sync not there", dbAdvLipsyncFind("Kai"), 2},
        {"refer flag by id", dbReferFlagIndexById(2), 1},
        {"refer flag not there", dbReferFlagIndexById(9), 3},
        {"feeling by id", dbExFeelingIndexById(3), 1},
        {"chapter by id", dbExChapterIndexById(2), 1},
        {"scene by id", dbExRecordIndexById(101), 2},
        {"scene not there", dbExRecordIndexById(999), 4},
        {"words of a category", dbDictionaryCountInCategory(1), 2},
        {"scenes of a group", dbExRecordCountInGroup(1), 3},
        {"short records: no voices", dbOptionVoiceCount(), 0},
        {"short records: find gives the count", dbOptionVoiceFind(1), 0},
        {"dictionary count", dbDictionaryCount(), 3},
        {"music count", dbLibMusicCount(), 3},
        {"movie count", dbLibMovieCount(), 3},
        {"scene count", dbExRecordCount(), 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Gets by index stop at the count; -1 is past the end.
    EXPECT_NE(dbLibPictureGet(4), nullptr);
    EXPECT_EQ(dbLibPictureGet(5), nullptr);
    EXPECT_EQ(dbLibPictureGet(static_cast<uint32_t>(-1)), nullptr);
    EXPECT_EQ(dbOptionVoiceGet(0), nullptr);  // short records
    EXPECT_EQ(dbEntryEffectGet(0), nullptr);  // empty table
    EXPECT_EQ(dbEntryEffectFindById(0), nullptr);
    EXPECT_EQ(dbAdvCharaBlinkGet(0), nullptr);  // table absent
    EXPECT_EQ(dbAdvCharaBlinkFind("Aoi"), 0u);

    // The index out is set before the scan, also for an empty search.
    int32_t index = 7;
    EXPECT_EQ(dbEntryScriptFind(9, &index), nullptr);
    EXPECT_EQ(index, -1);
    ASSERT_NE(dbEntryScriptFind(1, &index), nullptr);
    EXPECT_EQ(index, 0);

    EXPECT_EQ(dbLibMovieFind("ed"), dbLibMovieGet(2));
    EXPECT_EQ(dbLibMovieFind("nothing"), nullptr);
    EXPECT_EQ(dbLibPictureGetByName("ev100000"), dbLibPictureGet(0));
    EXPECT_EQ(dbDictionaryFindById(6), dbDictionaryGet(1));
    EXPECT_STREQ(dbGetString8(dbStartScriptFind(1)), "start_ren");
    EXPECT_EQ(dbRecordCharaInfoFind(3), nullptr);
    EXPECT_EQ(dbReferFlagGetById(2), dbReferFlagGet(1));
    EXPECT_EQ(dbReferFlagGetById(9), nullptr);

    uint32_t sheet = 9;
    uint16_t first = 9, second = 9;
    EXPECT_FALSE(dbLibMusicTitlePicFind(1, &sheet, &first, &second));
    EXPECT_EQ(sheet, 9u);
    EXPECT_TRUE(dbLibMusicTitlePicFind(2, &sheet, &first, &second));
    EXPECT_EQ(sheet, 1u);
    EXPECT_EQ(first, 120);
    EXPECT_EQ(second, 48);
}

TEST_F(GameDatabase, FieldReadersResolveTextsAndGiveNoneForNullRecords) {
    // A text field without text reads "" from the String getters, null from the Text ones.
    EXPECT_STREQ(dbGetString4(dbEntryMovieFind("op")), "/op.usm");
    EXPECT_STREQ(dbGetString4(dbEntryMovieFind("bare")), "");
    EXPECT_EQ(dbGetText4(dbEntryMovieFind("bare")), nullptr);
    EXPECT_STREQ(dbGetString4(nullptr), "");
    EXPECT_STREQ(dbGetString8(dbDictionaryGet(0)), "Lantern");
    EXPECT_STREQ(dbGetString16(dbDictionaryGet(0)), "A light.");
    EXPECT_STREQ(dbGetString16(dbDictionaryGet(1)), "");
    EXPECT_STREQ(dbGetText12(dbDictionaryGet(1)), "bell");
    EXPECT_EQ(dbGetText12(dbDictionaryGet(0)), nullptr);
    EXPECT_STREQ(dbGetText12(dbDlcScriptGet(0)), "dlc_start");
    EXPECT_STREQ(dbGetText24(dbLibPictureGet(0)), "replay_a");
    EXPECT_STREQ(dbGetText4(dbExChapterGet(0)), "Spring");
    EXPECT_EQ(dbGetText4(dbExChapterGet(1)), nullptr);
    EXPECT_STREQ(dbLibPictureGetName(dbLibPictureGet(2)), "");
    EXPECT_STREQ(dbLibMovieGetName(dbLibMovieGet(1)), "trailer");
    EXPECT_STREQ(dbExRecordGetLabel(dbExRecordGet(0)), "lbl_a");
    EXPECT_EQ(dbExRecordGetLabel(dbExRecordGet(1)), nullptr);
    EXPECT_STREQ(dbExRecordGetSynopsis(dbExRecordGet(0)), "Syn a");
    // An integer field is never a text: no pointer comes out of a 4-byte word.
    EXPECT_EQ(dbGetText4(dbStartScriptFind(0)), nullptr);

    const void* scene = dbExRecordGet(2);
    EXPECT_EQ(dbExRecordGetChapterId(scene), 2);
    EXPECT_EQ(dbGetField12(scene), 9u);
    EXPECT_EQ(dbExRecordGetGroup(scene), 1);
    EXPECT_EQ(dbExRecordGetEntryId(scene), 12);
    EXPECT_EQ(dbGetField4OrNone(dbDlcScriptGet(1)), 1);
    EXPECT_EQ(dbGetField8(dbDlcScriptGet(0)), 30);
    EXPECT_EQ(dbGetField0(dbStartScriptFind(1)), 1);
    EXPECT_EQ(dbGetField4(dbStartScriptFind(1)), 10u);
    EXPECT_EQ(dbLibMusicGetField2(dbLibMusicGet(1)), 2);
    EXPECT_EQ(dbDictionaryGetCategory(dbDictionaryGet(1)), 2);
    EXPECT_EQ(dbDictionaryGetImageNo(dbDictionaryGet(0)), 3);
    EXPECT_EQ(dbLibPictureGetEntryId(dbLibPictureGet(0)), 10);
    EXPECT_TRUE(dbRecordCharaInfoBit0(dbRecordCharaInfoFind(0)));
    EXPECT_FALSE(dbRecordCharaInfoBit1(dbRecordCharaInfoFind(0)));
    EXPECT_TRUE(dbRecordCharaInfoBit2(dbRecordCharaInfoFind(0)));
    EXPECT_TRUE(dbRecordCharaInfoBit1(dbRecordCharaInfoFind(1)));

    // Null records: each reader's own none value.
    EXPECT_EQ(dbGetField0(nullptr), -1);
    EXPECT_EQ(dbGetField4OrNone(nullptr), -1);
    EXPECT_EQ(dbGetField8(nullptr), -1);
    EXPECT_EQ(dbGetField4(nullptr), 0u);
    EXPECT_EQ(dbGetField12(nullptr), 0u);
    EXPECT_EQ(dbGetId16(nullptr), 0);
    EXPECT_EQ(dbGetText24(nullptr), nullptr);
    EXPECT_FALSE(dbRecordCharaInfoBit0(nullptr));
    // A field past its table's records (a chapter record read at 24) is none too.
    EXPECT_EQ(dbGetField24(dbExChapterGet(0)), 0u);
    EXPECT_EQ(dbGetField8(dbExChapterGet(0)), -1);
    // A pointer that is no table's record.
    const uint8_t outside[40] = {1, 2, 3, 4};
    EXPECT_EQ(dbGetField0(outside), -1);

    uint16_t width = 0, height = 0;
    EXPECT_FALSE(dbLibPictureGetViewSize(nullptr, &width, &height));
    EXPECT_TRUE(dbLibPictureGetViewSize(dbLibPictureGet(0), &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    char path[32];
    uint32_t archive = 0;
    EXPECT_TRUE(dbLibPictureThumbnailPath(dbLibPictureGet(0), &archive, path, sizeof path));
    EXPECT_EQ(archive, 2u);
    EXPECT_STREQ(path, "/EXTRA/GALLERY/THUMBNAIL/ev1000");  // cut to the buffer
    EXPECT_FALSE(dbLibPictureThumbnailPath(nullptr, &archive, path, sizeof path));
}

TEST_F(GameDatabase, GroupsGaugesVariablesAndLipSync) {
    int32_t low = 0, high = 0;
    dbLibPictureCharaRange(&low, &high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);

    uint32_t at = 0;
    EXPECT_EQ(dbExRecordNextInGroup(1, &at), dbExRecordGet(0));
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(dbExRecordNextInGroup(1, &at), dbExRecordGet(2));
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(dbExRecordNextInGroup(1, &at), dbExRecordGet(3));
    EXPECT_EQ(dbExRecordNextInGroup(1, &at), nullptr);
    EXPECT_EQ(at, 4u);
    EXPECT_EQ(dbExRecordNthInGroup(1, 1), dbExRecordGet(2));
    EXPECT_EQ(dbExRecordNthInGroup(1, 3), nullptr);
    EXPECT_EQ(dbExRecordPosInGroup(1, 102), 2u);
    EXPECT_EQ(dbExRecordPosInGroup(1, 200), 3u);  // another group's scene: the count

    EXPECT_FALSE(dbExRecordIsOpen(dbExRecordGet(0)));
    Set("open_100", 1);
    EXPECT_TRUE(dbExRecordIsOpen(dbExRecordGet(0)));
    EXPECT_FALSE(dbExRecordIsOpen(dbExRecordGet(1)));  // no variable
    EXPECT_FALSE(dbExRecordIsOpen(dbExRecordGet(3)));  // empty name

    const void* aoi = dbExFeelingGet(0);
    const void* ren = dbExFeelingGet(1);
    EXPECT_EQ(dbExFeelingIsShown(aoi), 1);  // always shown
    EXPECT_EQ(dbExFeelingIsShown(ren), 0);
    Set("show_r", 3);
    EXPECT_EQ(dbExFeelingIsShown(ren), 3);
    EXPECT_EQ(dbExFeelingIsShown(nullptr), 0);
    EXPECT_TRUE(dbExFeelingHasGauge1(aoi));
    EXPECT_FALSE(dbExFeelingHasGauge2(aoi));
    EXPECT_TRUE(dbExFeelingHasGauge2(ren));
    // A value of 0 is level 0 even with a first threshold of 0.
    struct Level {
        int32_t value;
        uint32_t level;
    };
    for (const Level& c : {Level{0, 0}, Level{1, 0}, Level{10, 1}, Level{29, 2}, Level{50, 5},
                           Level{65536 + 20, 2}})
    {
        dbExFeelingSetGauge1(aoi, c.value);
        EXPECT_EQ(advDataFlagGetByName("gauge_a"), c.value);
        EXPECT_EQ(dbExFeelingGaugeLevel1(aoi), c.level) << c.value;
    }
    // Thresholds and values compare as unsigned 16 bits.
    dbExFeelingSetGauge1(ren, 40000);
    EXPECT_EQ(dbExFeelingGaugeLevel1(ren), 4u);
    dbExFeelingSetGauge2(aoi, 9);
    EXPECT_EQ(dbExFeelingGaugeLevel2(aoi), 0u);  // no second gauge
    dbExFeelingSetGauge2(ren, 4);
    EXPECT_EQ(dbExFeelingGaugeLevel2(ren), 2u);
    EXPECT_EQ(dbExFeelingGaugeLevel1(nullptr), 0u);

    EXPECT_EQ(dbReferFlagValue(dbReferFlagGetById(1)), 0);
    Set("flag_title", 4);
    EXPECT_EQ(dbReferFlagValue(dbReferFlagGetById(1)), 4);
    EXPECT_EQ(dbReferFlagValue(dbReferFlagGetById(3)), 0);  // no name
    dbReferFlagSetId2(2);
    EXPECT_EQ(advDataFlagGetByName("play_chara"), 2);

    // Range records cover first..last; others cover their voice group.
    EXPECT_TRUE(dbAdvLipsyncHas(10007, "Aoi"));
    EXPECT_FALSE(dbAdvLipsyncHas(10010, "Aoi"));
    EXPECT_TRUE(dbAdvLipsyncHas(20001, "Ren"));
    EXPECT_FALSE(dbAdvLipsyncHas(20001, "Aoi"));
    EXPECT_FALSE(dbAdvLipsyncHas(0, "Ren"));
}

TEST_F(GameDatabase, RegistrationKeepsOneCopyInTheLowestFreeEntry) {
    const void* first = dbLibPictureGet(0);
    const void* second = dbLibPictureGet(1);
    // A value already listed after a free entry is not stored again.
    const uint32_t firstKey = 1;
    std::memcpy(Extra() + kDbSeenPictureOffset + 4, &firstKey, 4);
    dbLibPictureRegister(first);
    uint32_t entry0 = 0;
    std::memcpy(&entry0, Extra() + kDbSeenPictureOffset, 4);
    EXPECT_EQ(entry0, 0u);
    EXPECT_TRUE(dbLibPictureIsSeen(first));
    // A new one fills the lowest free entry.
    dbLibPictureMarkSeen("ev100001");
    std::memcpy(&entry0, Extra() + kDbSeenPictureOffset, 4);
    EXPECT_EQ(entry0, 1u + (1u << 16));
    EXPECT_TRUE(dbLibPictureIsSeen(second));
    dbLibPictureMarkSeen("nowhere");
    EXPECT_TRUE(gUnlocked.empty());  // registering pictures asks for nothing

    // Music: by record and by number; a track with a variable opens by it.
    EXPECT_FALSE(dbLibMusicIsOpen(dbLibMusicGet(0)));
    dbLibMusicMarkHeard(1);
    dbLibMusicMarkHeard(1);
    dbLibMusicMarkHeard(9);  // no such track
    EXPECT_TRUE(dbLibMusicIsOpen(dbLibMusicGet(0)));
    EXPECT_EQ(U16At(kDbSeenMusicOffset), 1);
    EXPECT_EQ(U16At(kDbSeenMusicOffset + 2), 0);
    dbLibMusicMarkRecord(dbLibMusicGet(2));  // no variable text at all
    EXPECT_TRUE(dbLibMusicIsOpen(dbLibMusicGet(2)));
    EXPECT_FALSE(dbLibMusicIsOpen(dbLibMusicGet(1)));
    Set("music_two", 1);
    EXPECT_TRUE(dbLibMusicIsOpen(dbLibMusicGet(1)));

    // A full list takes no more.
    for (uint32_t i = 0; i < kDbSeenMusicCount; ++i) {
        const uint16_t value = static_cast<uint16_t>(100 + i);
        std::memcpy(Extra() + kDbSeenMusicOffset + 2 * i, &value, 2);
    }
    dbLibMusicMarkHeard(1);
    EXPECT_FALSE(dbLibMusicIsOpen(dbLibMusicGet(0)));

    // Glossary words carry their new mark until read.
    const void* lantern = dbDictionaryFindById(5);
    dbDictWordRegister(lantern);
    EXPECT_TRUE(dbDictWordSeen(5));
    EXPECT_TRUE(dbDictRecordSeen(lantern));
    EXPECT_TRUE(dbDictWordIsNew(lantern));
    EXPECT_EQ(U16At(kDbSeenGlossaryOffset + 2), kDbGlossaryNewMark);
    dbDictWordClearNew(5);
    EXPECT_FALSE(dbDictWordIsNew(lantern));
    EXPECT_TRUE(dbDictWordSeen(5));
    dbDictWordRegister(lantern);
    EXPECT_FALSE(dbDictWordIsNew(lantern));  // already there: unchanged
    dbDictWordRegister(nullptr);
    // Award 35 was asked for twice and refused: two words are still missing.
    EXPECT_TRUE(gUnlocked.empty());
}

// An extra area one byte short of the glossary list: its last entry is not used, so
// nothing is read or written past the area.
TEST_F(GameDatabase, AShortExtraAreaHoldsFewerEntries) {
    const AdvEngineInitParams& p = kAdvGameInitParams;
    const uint32_t shortSize = kDbSeenGlossaryOffset + kDbSeenGlossaryCount * 4 - 1;
    ASSERT_TRUE(advSaveCreateSystemData(shortSize, p.systemTailSize, p.systemSwitchCount,
                                        p.systemParamCount, p.readEntryCount));
    ASSERT_EQ(advSaveGetSystemLayout()->extraSize, shortSize);
    for (uint32_t i = 0; i < kDbSeenGlossaryCount - 1; ++i) {
        const uint16_t id = static_cast<uint16_t>(1000 + i);
        std::memcpy(Extra() + kDbSeenGlossaryOffset + 4 * i, &id, 2);
    }
    dbDictWordRegister(dbDictionaryFindById(6));
    EXPECT_FALSE(dbDictWordSeen(6));
    EXPECT_FALSE(dbDictWordSeen(0));  // the last, unusable entry is not a free 0
}

TEST_F(GameDatabase, CompletionTestsAndAwards) {
    // Movies: only type 2 counts, and each mark of one asks for award 33.
    dbLibMovieMarkSeen("trailer");
    EXPECT_TRUE(gUnlocked.empty());
    EXPECT_TRUE(dbLibMovieIsSeen(dbLibMovieFind("trailer")));
    dbLibMovieMarkSeen("op");
    EXPECT_TRUE(gUnlocked.empty());  // "ed" is missing
    EXPECT_FALSE(dbLibMovieAllSeen());
    dbLibMovieMarkSeen("ed");
    dbLibMovieMarkSeen("ed");
    EXPECT_EQ(gUnlocked, (std::vector<int32_t>{33, 33}));
    EXPECT_EQ(U16At(kDbSeenMovieOffset), 2);  // id + 1
    gUnlocked.clear();

    // Pictures: not the ones outside the sets nor those without a key name.
    EXPECT_FALSE(dbLibPictureAllSeen());
    for (const char* name : {"ev100000", "ev100001"})
        dbLibPictureMarkSeen(name);
    EXPECT_FALSE(dbLibPictureAllSeen());  // the bonus picture has a key
    // The bonus needs every other picture of the sets, the one without key included.
    EXPECT_EQ(dbLibPictureUnlockBonus(), nullptr);
    EXPECT_TRUE(gUnlocked.empty());
    dbLibPictureRegister(dbLibPictureGet(2));
    const void* bonus = dbLibPictureUnlockBonus();
    EXPECT_EQ(bonus, dbLibPictureGetByName(kDbBonusPictureName));
    EXPECT_TRUE(dbLibPictureAllSeen());
    EXPECT_EQ(gUnlocked, (std::vector<int32_t>{34}));
    // Once unlocked, asking again awards again and answers null.
    EXPECT_EQ(dbLibPictureUnlockBonus(), nullptr);
    EXPECT_EQ(gUnlocked, (std::vector<int32_t>{34, 34}));
    gUnlocked.clear();

    // Glossary: all words, or one fewer in English.
    dbDictWordRegister(dbDictionaryFindById(5));
    dbDictWordRegister(dbDictionaryFindById(6));
    EXPECT_TRUE(gUnlocked.empty());
    awardAchievementIf(35);
    EXPECT_TRUE(gUnlocked.empty());  // one word missing
    SlSetLanguage(4);
    awardAchievementIf(35);
    EXPECT_TRUE(gUnlocked.empty());
    SlSetLanguage(1);
    awardAchievementIf(35);
    EXPECT_EQ(gUnlocked, (std::vector<int32_t>{35}));
    SlSetLanguage(0);
    dbDictWordRegister(dbDictionaryFindById(7));
    EXPECT_EQ(gUnlocked, (std::vector<int32_t>{35, 35}));

    // The awards granted at once, and the ids with no award.
    gUnlocked.clear();
    for (const int32_t id : {14, 15, 16, 20, 13, 17, 0, -1})
        awardAchievementIf(id);
    EXPECT_EQ(gUnlocked, (std::vector<int32_t>{14, 15, 16}));
}

}  // namespace
