/*
 * Checks what the host's callback table and its wrappers answer the novel engine: file paths,
 * settings, texts, names, glossary words and table rows. The suite writes three small archives to
 * a temporary folder, mounts them on a hand-driven file service and loads the tables from them
 * once; SetUp then creates the database and installs the callbacks again before each test. The
 * tests send requests through the fixture's helpers or the wrappers and compare the answers with
 * the rows written in SetUpTestSuite. Tables, callbacks and flags are shared by the whole process,
 * so a test that destroys the tables has to load them again.
 */
#include "Game/AdvGameHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "AdvTestProcess.h"
#include "DeviceLayer/XactCore.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameBinding.h"
#include "Game/AdvSave.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/screens/data/GameGlobal.h"
#include "Game/screens/data/ScreensServices.h"
#include "Game/screens/data/StringList.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "smsg/SmsgWriter.h"
#include "support/FileServiceFixtures.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"

namespace {

// Ids passed to the unlock hook, in call order. SetUp empties the list and installs RecordUnlock,
// and TearDown takes the hook out, so a test sees just the unlocks of its own run.
std::vector<int32_t> gUnlocked;
int32_t RecordUnlock(int32_t id) {
    gUnlocked.push_back(id);
    return 0;
}

// The system string list: text n reads "SYSTEM n" in every language.
std::vector<uint8_t> SystemTexts() {
    // Each entry is its number and the same quoted text three times, one per language column: 41
    // "SYSTEM 41" "SYSTEM 41" "SYSTEM 41". The number inside the text tells a test which entry a
    // lookup chose.
    std::string text;
    for (int n = 0; n < 80; ++n) {
        const std::string line = "\"SYSTEM " + std::to_string(n) + "\"";
        text += std::to_string(n) + " " + line + " " + line + " " + line + "\n";
    }
    smsg::Table table;
    std::string error;
    std::vector<uint8_t> file;
    // EXPECT stands here because a failing ASSERT returns without a value, which does not compile
    // in a function that returns one. A failed step is reported and the vector goes back as it is.
    EXPECT_TRUE(smsg::ParseTable(text, &table, &error)) << error;
    EXPECT_TRUE(smsg::BuildFile(table, smsg::Encoding::Utf8, &file, &error)) << error;
    return file;
}

// The lists load in order and stop at the first one missing, so the system list
// comes with the five before it (empty here) and the last one.
std::vector<pack::Source> StringLists() {
    std::vector<pack::Source> files;
    // The + 1 drops the first character of the list's path, since pack entries are named without a
    // leading slash, like "database/dbOptionVoice.gbin".
    for (uint32_t n = 0; n < kStrListCount; ++n)
        files.push_back({strListPath(n) + 1, n == kStrListSystem ? SystemTexts()
                                                                 : std::vector<uint8_t>(32, 0)});
    return files;
}

// The archives of a small game: the tables in the system volume, a picture and a
// script of the downloadable content, a voice and a lip file in the voice volume.
class AdvGameHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testpack::TempFolder;
        std::vector<pack::Source> system = StringLists();
        // Each table text gives the record size, then the fields with their type and byte offset,
        // then rows whose values follow the order of the fields. In the blink row the fifth
        // number, 4, belongs to the fifth u16 field, at offset 12, and 1000 and 4000 land at 38
        // and 40. The tests below rely on these offsets, so a moved field changes their expected
        // answers.
        const std::vector<pack::Source> tables = {
             {"database/dbOptionVoice.gbin",
              testgbn::Table(
                  "record 12\nfield u16 0\nfield text 4\nfield u32 8\n"
                  "row 1 \"Aoi\" 10001\nrow 2 \"Ren\" 20001\nrow 3 \"Narrator\" 30001\n")},
             {"database/dbEntryScript.gbin",
              testgbn::Table("record 12\nfield u32 0\nfield text 4\n"
                             "row 1 \"/script/prologue.scs\"\nrow 2 \"/script/extra.scs\"\n")},
             {"database/dbEntryMovie.gbin",
              testgbn::Table("record 8\nfield text 0\nfield text 4\nrow \"op\" \"/op.usm\"\n")},
             {"database/dbDictionary.gbin", testgbn::Table("record 20\nfield u16 0\nfield text 8\n"
                                                           "row 5 \"Lantern\"\nrow 6 \"Bell\"\n")},
             {"database/dbLibPicture.gbin",
              testgbn::Table("record 32\nfield u8 0\nfield text 4\nrow 1 \"ev001\"\n")},
             {"database/dbAdvCharaBlink.gbin",
              testgbn::Table("record 44\nfield text 0\nfield u16 4\nfield u16 6\nfield u16 8\n"
                             "field u16 10\nfield u16 12\nfield u16 32\nfield u16 34\n"
                             "field u16 36\nfield u16 38\nfield u16 40\n"
                             "row \"face_a\" 11 12 30 20 4 70 80 90 1000 4000\n")},
             {"database/dbAdvCharaMouth.gbin",
              testgbn::Table("record 24\nfield text 0\nfield u16 8\nfield u16 10\n"
                             "field u16 16\nfield u16 18\n"
                             "row \"face_a\" 40 16 0xFFFF 7\n")}};
        system.insert(system.end(), tables.begin(), tables.end());
        testpack::WritePack(*folder_ / "SYSTEM", system);
        // Picture 13 and the extra script are here while picture 12 and the prologue are not, so
        // the path test can see volume 7 chosen for one of each pair.
        testpack::WritePack(*folder_ / "DLC",
                            {{"ADV/BG/13.tid", testpack::Bytes("dlc picture")},
                             {"script/extra.scs", testpack::Bytes("dlc script")}});
        testpack::WritePack(*folder_ / "VOICE", {{"hca/000012.hca", testpack::Bytes("voice 12")},
                                                 {"lip/000012.lip", testpack::Bytes("lip 12")}});
        // The engine's heaps come with its records, so the service starts on them.
        ASSERT_NE(AdvSaveTestEngine(), nullptr);
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        // With the worker in manual mode the loads are carried on by the LoadFrame calls in
        // LoadTables, which keeps the test in control of when files arrive.
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        // Only volumes 0, 6 and 7 are mounted. Paths expected in volumes 2 to 5 are checked as
        // text with no file behind them, while the presence of a file in 6 or 7 decides the
        // answer.
        ASSERT_TRUE(fsoEntryArchive(0, (*folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(fsoEntryArchive(6, (*folder_ / "VOICE.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(fsoEntryArchive(7, (*folder_ / "DLC.cpk").c_str(), 0, 0, 0));
        LoadTables();
    }
    // Undoes the setup in reverse: the tables go first, then the service that read them, and the
    // folder with the mounted archives last.
    static void TearDownTestSuite() {
        dbCoreDestroy();
        fsoShutdown();
        LkFsSetManualWorker(false);
        delete folder_;
        folder_ = nullptr;
    }
    // Also called by the voice test, which destroys the tables midway and needs them back for the
    // tests after it.
    static void LoadTables() {
        screensInstallServices();
        ASSERT_TRUE(dbCoreCreate());
        // The frame limit turns a load that never ends into a failed assertion instead of a hang.
        // The row count checked afterwards shows that the option-voice table really was read.
        for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
            testfso::LoadFrame();
        ASSERT_FALSE(fsoIsAnyLoadPending());
        ASSERT_EQ(dbTableCount(kDbOptionVoice), 3u);
    }

    // Installs the callbacks before each test because one test empties the table, and clears the
    // scenario flag because the path test leaves it at 1.
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        ASSERT_TRUE(advDbCreate());
        advHostInstall();
        DlcScenarioFlag = 0;
        gUnlocked.clear();
        awardSetUnlockForTest(RecordUnlock);
    }
    void TearDown() override { awardSetUnlockForTest(nullptr); }

    // Slot 2 for a kind and an id.
    bool Path(int32_t kind, int32_t id, std::string* path, uint32_t* archive, int32_t extra = 0,
              const char* name = nullptr, size_t size = 256) {
        // Word 0 carries the id, word 2 the kind and word 3 the extra number, which for a
        // character picks the file slot; a movie is asked for by the name in pointer 0.
        AdvRequestBlock request{};
        request.words[0] = id;
        request.words[2] = kind;
        request.words[3] = extra;
        request.pointers[0] = name;
        // The text "unchanged" and archive 99 give away a call that answers true without filling
        // its outputs. The size passed on may be less than the buffer, to try the limit, but must
        // not exceed its 256 bytes.
        char buffer[256] = "unchanged";
        *archive = 99;
        const bool ok = data_->host.resourcePath(&request, archive, buffer, size);
        *path = buffer;
        return ok;
    }

    // Gives back the callback's own result; a value such as a volume comes separately through
    // answer, which may stay null when the test wants the result alone.
    uint32_t Query(uint32_t code, int32_t word0, int32_t* answer = nullptr) {
        AdvRequestBlock request{};
        request.words[0] = word0;
        return data_->host.gameQuery(code, &request, answer);
    }

    // Answers -1 for an unknown name, as the index starts there and the result of the lookup is
    // ignored.
    static int32_t PictureIndex(const char* name) {
        int32_t index = -1;
        advDbFindBg(name, &index);
        return index;
    }

    static testpack::TempFolder* folder_;
    AdvEngine_GlobalData* data_ = nullptr;
};

testpack::TempFolder* AdvGameHost::folder_ = nullptr;

TEST_F(AdvGameHost, ResourcePathsByKind) {
    // Defines each picture only if its name is not known yet. The second argument is the file
    // number that shows up in the path: 12 becomes "/ADV/BG/12.tid".
    if (PictureIndex("bg_own") < 0) advDbDefinePicture("bg_own", 12, 0, 0, 1920, 1080, 0, 0);
    if (PictureIndex("bg_dlc") < 0) advDbDefinePicture("bg_dlc", 13, 0, 0, 1920, 1080, 0, 0);
    advDbDefineChara("chara_host", 4);
    int32_t chara = -1;
    advDbFindChara("chara_host", &chara);

    struct Case {
        int32_t kind;
        int32_t id;
        int32_t extra;
        const char* name;
        bool ok;
        uint32_t archive;
        const char* path;
    };
    // For kinds 0 to 2 the id is a picture index, so the picture count is the first index out of
    // range. Id 0 is valid for effects, music and sound effects but gives no answer for voices and
    // lip files. Voice 12 is found in volume 6, whereas 13 is not there and falls back to volume 4
    // under another folder. Music numbers are padded to two digits, voices to six. Kinds 6, 13 and
    // -1 have no path.
    const Case cases[] = {
        {0, PictureIndex("bg_own"), 0, nullptr, true, 2, "/ADV/BG/12.tid"},
        {2, PictureIndex("bg_dlc"), 0, nullptr, true, 7, "/ADV/BG/13.tid"},  // 7 before its own
        {1, static_cast<int32_t>(advDbGetCounts()->pictures), 0, nullptr, false, 0, nullptr},
        {0, -1, 0, nullptr, false, 0, nullptr},
        {3, chara, 1, nullptr, true, 2, "/ADV/CHARA/4.CL3"},
        {3, chara, 4, nullptr, false, 0, nullptr},  // no such file slot
        {4, 7, 0, nullptr, true, 2, "/ADV/EFFECT/7.CL3"},
        {4, 0, 0, nullptr, true, 2, "/ADV/EFFECT/0.CL3"},
        {4, -1, 0, nullptr, false, 0, nullptr},
        {5, 0, 0, nullptr, true, 4, "/bgm/BGM00.hca"},
        {5, 3, 0, nullptr, true, 4, "/bgm/BGM03.hca"},
        {6, 1, 0, nullptr, false, 0, nullptr},
        {7, 0, 0, nullptr, true, 4, "/sse/0.hca"},
        {8, 21, 0, nullptr, true, 4, "/loopse/21.hca"},
        {9, 0, 0, nullptr, false, 0, nullptr},
        {9, 12, 0, nullptr, true, 6, "/hca/000012.hca"},
        {9, 13, 0, nullptr, true, 4, "/voice/000013.hca"},
        {10, 0, 0, nullptr, false, 0, nullptr},
        {10, 12, 0, nullptr, true, 6, "/lip/000012.lip"},
        {10, 13, 0, nullptr, true, 4, "/lipsync/000013.lip"},
        {11, 0, 0, "op", true, 3, "/op.usm"},
        {11, 0, 0, "missing", false, 0, nullptr},
        {11, 0, 0, nullptr, false, 0, nullptr},
        {12, 1, 0, nullptr, true, 5, "/script/prologue.scs"},
        {12, 2, 0, nullptr, true, 7, "/script/extra.scs"},
        {12, 3, 0, nullptr, false, 0, nullptr},
        {13, 1, 0, nullptr, false, 0, nullptr},
        {-1, 1, 0, nullptr, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::string path;
        uint32_t archive = 0;
        const bool ok = Path(c.kind, c.id, &path, &archive, c.extra, c.name);
        EXPECT_EQ(ok, c.ok) << "kind " << c.kind << " id " << c.id;
        // Rows that expect a refusal hold a null path, which must not reach the string comparison
        // below.
        if (!ok || !c.ok) continue;
        EXPECT_EQ(archive, c.archive) << "kind " << c.kind << " id " << c.id;
        EXPECT_EQ(path, c.path) << "kind " << c.kind << " id " << c.id;
    }

    // The downloadable scenarios take their own lip files.
    DlcScenarioFlag = 1;
    std::string path;
    uint32_t archive = 0;
    ASSERT_TRUE(Path(10, 13, &path, &archive));
    EXPECT_EQ(path, "/lipsyncDLC/000013.lip");
    EXPECT_TRUE(Path(10, 12, &path, &archive));
    EXPECT_EQ(archive, 6u);  // the voice volume's file still comes first

    // A path that does not fit the caller's buffer is no answer.
    EXPECT_FALSE(Path(9, 13, &path, &archive, 0, nullptr, 17));
    // "/voice/000013.hca" has 17 characters and needs 18 bytes with its terminator, so 17 is
    // refused and 18 is just enough.
    EXPECT_TRUE(Path(9, 13, &path, &archive, 0, nullptr, 18));
    // "/script/prologue.scs" has 20 characters, so the limit also holds for a path taken from a
    // table: it would need 21 bytes.
    EXPECT_FALSE(Path(12, 1, &path, &archive, 0, nullptr, 20));
}

TEST_F(AdvGameHost, VoiceOwnersAndTheGameDefaults) {
    Query(kAdvQueryResetConfig, 0);
    Query(kAdvQueryApplyConfig, 0);
    // Every option character has its entry, on at full volume, in table order.
    for (uint32_t i = 0; i < 3; ++i) {
        const uint8_t* entry = advConfigGetVoice(i);
        ASSERT_NE(entry, nullptr);
        // The owner is stored in two bytes, low byte first, and matches the ids 1 to 3 of the
        // option-voice rows.
        EXPECT_EQ(entry[kAdvVoiceOwner] | entry[kAdvVoiceOwner + 1] << 8, static_cast<int>(i + 1));
        EXPECT_EQ(entry[kAdvVoiceOn], 1);
        EXPECT_EQ(entry[kAdvVoiceVolume], 100);
    }
    EXPECT_EQ(advConfigGetBgmVolume(), 25u);
    EXPECT_EQ(advConfigGetSeVolume(), 75u);
    EXPECT_EQ(advConfigGetVoiceVolume(), 75u);
    EXPECT_EQ(advConfigGetMovieVolume(), 25u);
    EXPECT_EQ(advConfigGetWindowAlpha(), 10u);
    EXPECT_EQ(advConfigGetEffectSwitch(), 1u);

    // Gives two owners different settings, so the cases below can tell from the answer whose entry
    // was used.
    advConfigFindVoice(2)[kAdvVoiceOn] = 0;
    advConfigFindVoice(3)[kAdvVoiceVolume] = 40;
    struct Case {
        int32_t voice;
        uint32_t enabled;
        int32_t volume;
    };
    // The ten-thousands of a voice id give its group: 30025 / 10000 is 3. Voice 20001 is switched
    // off yet still reports volume 100, so the switch and the volume are independent.
    const Case cases[] = {
        {30025, 1, 40},  // group 3: the narrator
        {20001, 0, 100},
        {10001, 1, 100},
        {90001, 1, 40},  // no group 9: the table's last entry
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Query(kAdvQueryVoiceEnabled, c.voice), c.enabled) << c.voice;
        int32_t volume = -1;
        EXPECT_EQ(Query(kAdvQueryVoiceVolume, c.voice, &volume), 1u) << c.voice;
        EXPECT_EQ(volume, c.volume) << c.voice;
    }

    // Without an option-voice table no voice has an owner.
    dbCoreDestroy();
    int32_t volume = -1;
    // Both queries now answer 0, and the volume keeps its -1 because nothing is written when no
    // owner is found.
    EXPECT_EQ(Query(kAdvQueryVoiceEnabled, 30025), 0u);
    EXPECT_EQ(Query(kAdvQueryVoiceVolume, 30025, &volume), 0u);
    EXPECT_EQ(volume, -1);
    LoadTables();
}

TEST_F(AdvGameHost, OtherStateQueries) {
    advConfigSetEffectSwitch(1);
    int32_t answer = -1;
    // With word 0 at 0 the query answers 0 and writes nothing although the switch is on; with 1 it
    // answers 1 and writes the value.
    EXPECT_EQ(Query(kAdvQueryEffectSwitch, 0, &answer), 0u);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(Query(kAdvQueryEffectSwitch, 1, &answer), 1u);
    EXPECT_EQ(answer, 1);
    advConfigSetCharaDisplay(0);
    EXPECT_FALSE(advHostGetCharaDisplay());
    advConfigSetCharaDisplay(1);
    EXPECT_TRUE(advHostGetCharaDisplay());
    EXPECT_EQ(Query(0, 0), 0u);
    EXPECT_EQ(Query(8, 0), 0u);
}

TEST_F(AdvGameHost, SystemTextsById) {
    // Text ids are not list numbers: id 3 reads entry 41 and id 15 reads entry 51, while id 1
    // happens to match. Ids 0, 14 and 16 give null, so a caller has to be ready for that.
    EXPECT_STREQ(advHostGetSystemText(3), "SYSTEM 41");
    EXPECT_STREQ(advHostGetSystemText(15), "SYSTEM 51");
    EXPECT_STREQ(advHostGetSystemText(1), "SYSTEM 1");
    EXPECT_EQ(advHostGetSystemText(14), nullptr);
    EXPECT_EQ(advHostGetSystemText(0), nullptr);
    EXPECT_EQ(advHostGetSystemText(16), nullptr);

    // Text 9, the question on leaving a replay, by where the replay started.
    advDataFlagSetByName("scene_play", 0);
    EXPECT_STREQ(advHostGetSystemText(9), "SYSTEM 38");
    advDataFlagSetByName("scene_play", 1);
    EXPECT_STREQ(advHostGetSystemText(9), "SYSTEM 39");
    // While scene_play is set, this byte decides between entries 39 and 40. The check before it
    // therefore needs the byte to hold something other than 1.
    advSaveGetGameExtra()[kAdvGameExtraReplayOrigin] = 1;
    EXPECT_STREQ(advHostGetSystemText(9), "SYSTEM 40");
}

TEST_F(AdvGameHost, AnEmptySlotAnswersNothing) {
    setAdvExGameMyName(2, "Kept");
    // Empties one slot and leaves the others in place. The name set just before must survive,
    // which shows that the setter had no effect.
    data_->host.systemEvent = nullptr;
    EXPECT_EQ(advHostSendEvent(kAdvEventTextColorSlot, nullptr, nullptr), 0u);
    EXPECT_EQ(advHostGetTextColorId(2), 0u);
    EXPECT_FALSE(advHostIsDefaultName(0, ""));
    advHostSetPlayerName(2, "Changed");
    EXPECT_STREQ(getAdvExGameMyName(2), "Kept");
    char name[64] = "x";
    advHostGetPlayerName(2, name, sizeof name);
    // The wrapper empties the caller's buffer instead of leaving the old "x" in it, so the text
    // can be used without checking for a result.
    EXPECT_STREQ(name, "");

    // With the slot the same calls reach the game.
    advHostInstall();
    EXPECT_EQ(advHostGetTextColorId(2), 10u);
    EXPECT_EQ(advHostGetTextColorId(0), 7u);
    advHostSetPlayerName(2, "Changed");
    // One call changes both the game's and the system's copy of the name.
    EXPECT_STREQ(getAdvExGameMyName(2), "Changed");
    EXPECT_STREQ(getAdvExSystemMyName(2), "Changed");
    advHostGetPlayerName(2, name, sizeof name);
    EXPECT_STREQ(name, "Changed");

    // Without the table at all every wrapper answers nothing.
    data_->host = AdvHostCallbacks{};
    EXPECT_EQ(advHostGetSystemText(3), nullptr);
    EXPECT_FALSE(advHostIsVoiceEnabled(10001));
    EXPECT_EQ(advHostGetVoiceVolume(10001), 0);
    uint32_t archive = 0;
    char path[64] = "";
    EXPECT_FALSE(advHostGetPictureFile(advDbGetBg(0), &archive, path, sizeof path));
}

TEST_F(AdvGameHost, GlossaryWordsDuringAResume) {
    // Puts the id into both word 0 and word 1, so one helper serves the different events sent
    // here.
    auto send = [](uint32_t code, int32_t id, const char* text = nullptr) {
        AdvRequestBlock request{};
        request.words[0] = id;
        request.words[1] = id;
        request.pointers[0] = text;
        return advHostSendEvent(code, &request, nullptr);
    };
    EXPECT_EQ(send(kAdvEventIsWordSeen, 5), 0u);
    // The unlock hook must be called exactly once for this, with 35; a second call would lengthen
    // gUnlocked and fail the comparison.
    advHostMarkWordSeen(5);
    EXPECT_EQ(send(kAdvEventIsWordSeen, 5), 1u);
    // Word 6 is missing, which in English (the language until start-up sets one)
    // still completes the glossary.
    EXPECT_EQ(gUnlocked, std::vector<int32_t>{35});

    // While a save resumes, a word already seen is not listed again; others are.
    const AdvProcParams params{};
    ASSERT_NE(AdvTestSetProcess(&params), nullptr);
    // Counts the listed words by asking for index 0, 1, 2 and so on until one is refused; the null
    // outputs mean that only the result matters.
    auto listed = [] {
        uint32_t count = 0;
        while (advDictGetWord(count, nullptr, nullptr, nullptr))
            ++count;
        return count;
    };
    advProcSetModeBits(kAdvModeResumePending);
    send(kAdvEventGlossaryWord, 5);
    EXPECT_EQ(listed(), 0u);
    send(kAdvEventGlossaryWord, 6);
    EXPECT_EQ(listed(), 1u);
    // Outside a resume the seen word 5 is listed after all, which raises the count from 1 to 2. Id
    // 0 adds nothing.
    advProcClearModeBits(kAdvModeResumePending);
    send(kAdvEventGlossaryWord, 5, "Lamp");
    EXPECT_EQ(listed(), 2u);
    send(kAdvEventGlossaryWord, 0);
    EXPECT_EQ(listed(), 2u);

    // The seen words load into the pop-up's known and shown tables.
    EXPECT_FALSE(advDictIsWordListed(5));
    // Being listed by an event did not make word 5 known to the pop-up, as the check before this
    // shows; it takes these two loads.
    advHostLoadGlossary();
    advHostLoadSeenWords();
    EXPECT_TRUE(advDictIsWordListed(5));
    uint16_t shown[kAdvDictIdCount] = {};
    advDictGetShownIds(shown);
    EXPECT_NE(std::find(std::begin(shown), std::end(shown), 5), std::end(shown));
    AdvTestSetProcess(nullptr);
}

TEST_F(AdvGameHost, GameTableEntriesAndFields) {
    // Sends both the name and the number, as blink and mouth rows are found by name and option
    // voices by number. The answer is cleared first so that no value of an earlier call passes for
    // a new one.
    auto byName = [](uint32_t kind, const char* name, int32_t number, AdvRequestBlock* answer) {
        AdvRequestBlock request{};
        request.pointers[0] = name;
        request.words[0] = number;
        *answer = AdvRequestBlock{};
        return advHostDbFindByName(kind, &request, answer);
    };
    // Reads field f of an entry found before; entry is the pointer from that answer's pointers[0],
    // and word0 picks the frame where the field has several.
    auto field = [](uint32_t kind, const void* entry, uint32_t f, int32_t word0,
                    AdvRequestBlock* answer, const char* text = nullptr) {
        AdvRequestBlock request{};
        request.words[0] = word0;
        request.pointers[0] = text;
        *answer = AdvRequestBlock{};
        return advHostDbQuery(kind, entry, f, &request, answer);
    };
    AdvRequestBlock blink, mouth, answer;
    ASSERT_TRUE(byName(kAdvDbKindBlink, "face_a", 0, &blink));
    EXPECT_EQ(blink.words[0], 0);
    ASSERT_TRUE(field(kAdvDbKindBlink, blink.pointers[0], 1, 0, &answer));
    EXPECT_EQ(answer.words[0], 4);
    // Frame 3: source x, y at 32 and 34, the frame size, the duration at 36.
    ASSERT_TRUE(field(kAdvDbKindBlink, blink.pointers[0], 2, 3, &answer));
    EXPECT_EQ(std::vector<int32_t>(answer.words, answer.words + 5),
              (std::vector<int32_t>{70, 80, 30, 20, 90}));
    // The row has 4 frames, so 0 to 3 are valid and both 4 and -1 are refused.
    EXPECT_FALSE(field(kAdvDbKindBlink, blink.pointers[0], 2, 4, &answer));
    EXPECT_FALSE(field(kAdvDbKindBlink, blink.pointers[0], 2, -1, &answer));
    ASSERT_TRUE(field(kAdvDbKindBlink, blink.pointers[0], 4, 0, &answer));
    EXPECT_EQ(answer.words[0], 1000);
    EXPECT_EQ(answer.words[1], 4000);

    // The mouth's fourth frame is its second; frames are signed.
    ASSERT_TRUE(byName(kAdvDbKindMouth, "face_a", 0, &mouth));
    // Frame 3 reads the second frame's source at offsets 16 and 18. The stored 0xFFFF comes back
    // as -1 because it is read as a signed 16-bit number, and 40 by 16 is the size at offsets 8
    // and 10.
    ASSERT_TRUE(field(kAdvDbKindMouth, mouth.pointers[0], 2, 3, &answer));
    EXPECT_EQ(std::vector<int32_t>(answer.words, answer.words + 4),
              (std::vector<int32_t>{-1, 7, 40, 16}));
    EXPECT_FALSE(field(kAdvDbKindMouth, mouth.pointers[0], 2, 4, &answer));

    EXPECT_FALSE(byName(kAdvDbKindBlink, "face_b", 0, &answer));
    ASSERT_TRUE(byName(kAdvDbKindOptionVoice, nullptr, 3, &answer));
    // The lookup goes by the row's id and answers its index: id 3 is the third row, index 2. Id 4
    // has no row.
    EXPECT_EQ(answer.words[0], 2);
    EXPECT_FALSE(byName(kAdvDbKindOptionVoice, nullptr, 4, &answer));
    AdvRequestBlock request{};
    request.words[0] = 3;
    // This call takes an index, not an id, so 3 is one past the last of the three rows and 2 is
    // the last.
    EXPECT_FALSE(data_->host.findByIndex(kAdvDbKindOptionVoice, &request, &answer));
    request.words[0] = 2;
    EXPECT_TRUE(data_->host.findByIndex(kAdvDbKindOptionVoice, &request, &answer));
}

}  // namespace
