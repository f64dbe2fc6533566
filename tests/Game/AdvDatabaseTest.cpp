/*
 * Fills the database of variables, characters, poses, faces, pictures, colours and names, by
 * direct calls and by a script source run in the VM, and reads it back. Most tables are filled
 * from the front and have a count, and a lookup by name gives either an entry or a value that
 * stands for not found. Creation puts in the built-in variables, so later definitions get the
 * indices behind them. The start-up test dumps the whole database as text, which shows side
 * effects of a command as well as its result. The player names and the seen list lie in the save
 * data, outside the database.
 */
#include "Game/AdvDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "Game/AdvDataFlag.h"
#include "advscene/AdvSceneRuntime.h"
#include "support/ScriptVmHarness.h"

namespace {

class AdvDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine data comes first; the database is created on top of it and destroyed after
        // the test.
        ASSERT_NE(AdvSaveTestEngine(), nullptr);
        ASSERT_TRUE(advDbCreate());
    }
    // Every test starts from the five built-in definitions alone.
    void TearDown() override { advDbDestroy(); }
};

TEST_F(AdvDatabase, BuiltInVariablesComeFirstInTheirKinds) {
    struct Case {
        const char* name;
        uint32_t kind;
        int32_t index;
        uint32_t defaultValue;
    };
    // Indices count within a kind: "switch" and "play_chara" hold 0 and 1 among the game
    // parameters, so this one gets 2.
    advDbDefineFlag(kAdvFlagGameParam, "route", 7);
    const Case cases[] = {
        {"switch", kAdvFlagGameParam, 0, 0},     {"def_name", kAdvFlagGameSwitch, 0, 1},
        {"scene_play", kAdvFlagGameSwitch, 1, 0}, {"play_extras", kAdvFlagGameSwitch, 2, 0},
        {"play_chara", kAdvFlagGameParam, 1, 1},  {"route", kAdvFlagGameParam, 2, 7},
    };
    for (const Case& c : cases) {
        const AdvDbFlagDef* entry = searchAdvDbFlagDef(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(advDbGetFlagDefKind(entry), c.kind) << c.name;
        EXPECT_EQ(advDbGetFlagDefIndex(entry), c.index) << c.name;
        EXPECT_EQ(advDbGetFlagDefault(entry), c.defaultValue) << c.name;
    }
    EXPECT_EQ(advDbFlagDefCount(), 6u);
    // Neither an unknown nor an empty name finds an entry, although unused entries have
    // empty names.
    EXPECT_EQ(advDbFindFlagDefIndex("missing"), kAdvDbFlagDefCount);
    EXPECT_EQ(advDbFindFlagDefIndex(""), kAdvDbFlagDefCount);
    // A failed lookup can be passed straight on: its kind reads 4, one past the real kinds 0 to 3,
    // and a null entry gives index -1.
    EXPECT_EQ(advDbGetFlagDefKind(searchAdvDbFlagDef("")), 4u);
    EXPECT_EQ(advDbGetFlagDefIndex(nullptr), -1);
}

TEST_F(AdvDatabase, PicturePathsByFileId) {
    struct Case {
        uint32_t id;
        uint16_t kind;
        const char* path;
    };
    // The range of the id selects folder and extension, and the file number is what remains: 50012
    // - 50000 = 12 is a background, 100012 - 100000 = 12 an effect.
    const Case cases[] = {
        {12, kAdvDbPictureBackground, "/ADV/BG/12.tid"},
        {50012, kAdvDbPictureBackground, "/ADV/BG/12.tid"},
        {100012, kAdvDbPictureEffect, "/ADV/EFFECT/12.CL3"},
    };
    for (const Case& c : cases) {
        // Values that no case expects show that both outputs are written.
        uint16_t kind = 9;
        uint16_t archive = 9;
        char path[kAdvDbTextSize];
        advDbMakePicturePath(c.id, &kind, &archive, path, sizeof path);
        EXPECT_EQ(kind, c.kind) << c.id;
        EXPECT_EQ(archive, kAdvDbPictureArchive) << c.id;
        EXPECT_STREQ(path, c.path) << c.id;
    }
}

TEST_F(AdvDatabase, PicturePartsArePlacedByLayoutAndKeptOnce) {
    struct Case {
        int32_t layout;
        int32_t part;
        int16_t x;
        int16_t y;
    };
    // Offsets from the centre, for parts of 1920 by 1080. Layout 0 stacks two parts at -540 and
    // 540, layout 1 sets two side by side at -960 and 960, layout 2 makes a grid of four, and
    // layout 3 stacks three that lie 1080 apart. An unknown layout or part gives 0, 0.
    const Case cases[] = {
        {0, 0, 0, -540},    {0, 1, 0, 540},    {0, 2, 0, 0},     {1, 0, -960, 0},
        {1, 1, 960, 0},     {2, 0, -960, -540}, {2, 1, 960, -540}, {2, 2, -960, 540},
        {2, 3, 960, 540},   {3, 0, 0, -1080},   {3, 1, 0, 0},      {3, 2, 0, 1080},
        {3, 3, 0, 0},       {4, 0, 0, 0},       {-1, 0, 0, 0},     {2, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at 1, so that an offset of 0 has to be written by the call.
        int16_t x = 1;
        int16_t y = 1;
        advDbPicturePartOffset(c.layout, c.part, &x, &y);
        EXPECT_EQ(x, c.x) << c.layout << "/" << c.part;
        EXPECT_EQ(y, c.y) << c.layout << "/" << c.part;
    }

    // The arguments are name, file, layout and part: part 3 of layout 2 is the lower right
    // quarter, at 960, 540.
    advDbDefinePicturePart("sky", 30, 2, 3);
    advDbDefinePicturePart("sky", 30, 0, 0);  // the same name and file: kept once
    advDbDefinePicturePart("sky", 31, 0, 1);
    EXPECT_EQ(advDbGetCounts()->pictures, 2u);
    // The number picks among the pictures of one name in the order of definition: 0 is file 30, 1
    // is file 31, and 2 finds nothing.
    const AdvDbPicture* first = advDbGetBg(searchAdvDbBgIndex("sky", 0));
    ASSERT_NE(first, nullptr);
    int16_t x = 0;
    int16_t y = 0;
    EXPECT_TRUE(advDbGetBgOffset(first, &x, &y));
    // The first definition stays: the repeated one, with layout 0 and part 0, would have given 0,
    // -540.
    EXPECT_EQ(x, 960);
    EXPECT_EQ(y, 540);
    EXPECT_EQ(advDbGetBgWidth(first), 1920);
    EXPECT_EQ(advDbGetBgHeight(first), 1080);
    EXPECT_STREQ(advDbGetBgPath(advDbGetBg(searchAdvDbBgIndex("sky", 1))), "/ADV/BG/31.tid");
    EXPECT_EQ(searchAdvDbBgIndex("sky", 2), kAdvDbPictureCount);
}

TEST_F(AdvDatabase, CharacterDefinedTwiceKeepsOneEntryWithTheSecondFiles) {
    advDbDefineChara("hana", 3);
    // Unlike a picture, a character defined again takes the new files but keeps its place in the
    // table.
    advDbDefineChara("hana", 14);
    advDbDefineChara("", 5);  // an empty name is appended, never matched
    EXPECT_EQ(advDbGetCounts()->charas, 2u);
    // Neither a found index nor the -1 for not found, so a call that leaves it alone would show.
    int32_t index = -5;
    const AdvDbChara* hana = advDbFindChara("hana", &index);
    ASSERT_NE(hana, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(advDbGetCharaPath(hana, 0), "/ADV/CHARA/14.tid");
    EXPECT_STREQ(advDbGetCharaPath(hana, 1), "/ADV/CHARA/14.CL3");
    // A slot without a file gives an empty path, while slot 4, past the last, gives null.
    EXPECT_STREQ(advDbGetCharaPath(hana, 2), "");
    EXPECT_EQ(advDbGetCharaPath(hana, 4), nullptr);
    EXPECT_EQ(advDbGetCharaWord(hana), 0);
    // An entry with an empty name does exist, yet the search must not return it.
    EXPECT_EQ(advDbFindChara("", &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(AdvDatabase, FaceInGroupCountsTheGroupsFacesBeforeIt) {
    const uint16_t words[4] = {1, 2, 3, 4};
    advDbDefineFace("x", "g", words);
    advDbDefineFace("y", "h", words);
    advDbDefineFace("z", "g", words);
    int32_t n = -5;
    EXPECT_EQ(advDbFindFaceInGroup("z", "g", &n), advDbGetFaceEntry(2));
    // Face "z" is entry 2 of the table, but one face of group "g" comes before it, so its number
    // in the group is 1.
    EXPECT_EQ(n, 1);
    // The name exists in group "h", which is not enough: name and group must both match.
    EXPECT_EQ(advDbFindFaceInGroup("y", "g", &n), nullptr);
    EXPECT_EQ(n, -1);
    // Without a group: the face by name and its index.
    EXPECT_EQ(advDbFindFaceInGroup("y", "", &n), advDbGetFaceEntry(1));
    EXPECT_EQ(n, 1);
}

TEST_F(AdvDatabase, ColoursAndDefaultNames) {
    // No entry has this id yet, and the table size again stands for not found.
    EXPECT_EQ(advDbFindColor(5), kAdvDbColorCount);
    EXPECT_EQ(advDbFindColor(0), 0u);  // unset entries hold id 0
    advDbSetColor(5, 10, 20, 30);
    advDbSetColor(30, 1, 1, 1);  // beyond the table
    // The colour was stored in the entry with the number of its id.
    EXPECT_EQ(advDbFindColor(5), 5u);
    uint8_t rgb[3] = {};
    EXPECT_TRUE(advDbReadColor(advDbGetColor(5), &rgb[0], &rgb[1], &rgb[2]));
    EXPECT_EQ(rgb[2], 30);
    // An id beyond the table has no entry, and reading it reports false.
    EXPECT_FALSE(advDbReadColor(advDbGetColor(30), &rgb[0], &rgb[1], &rgb[2]));

    advDbSetDefName(9, "Mio");
    // The word "none" stands for no default name and reads back as an empty text.
    advDbSetDefName(10, "none");
    EXPECT_STREQ(advDbGetDefName(9), "Mio");
    EXPECT_STREQ(advDbGetDefName(10), "");
    EXPECT_TRUE(advDbCompareDefName(9, "Mio"));
    // Without a default name nothing matches, not even an empty text that equals what the getter
    // returns.
    EXPECT_FALSE(advDbCompareDefName(10, ""));
}

// One line per entry of the database, as a reader of the start-up source would write them.
std::vector<std::string> DumpDatabase() {
    const ADV_DATABASE* db = advDbGet();
    const AdvDbCounts* counts = advDbGetCounts();
    std::vector<std::string> lines;
    // Longer lines would be cut by snprintf, not written past the end.
    char line[512];
    for (uint32_t i = 0; i < counts->flagDefs; ++i) {
        const AdvDbFlagDef& e = db->flagDefs[i];
        std::snprintf(line, sizeof line, "variable %s kind %u index %u default %u", e.name, e.kind,
                      e.index, e.defaultValue);
        lines.push_back(line);
    }
    for (uint32_t i = 0; i < counts->values; ++i) {
        std::snprintf(line, sizeof line, "value %s = %u", db->values[i].name, db->values[i].value);
        lines.push_back(line);
    }
    for (uint32_t i = 0; i < counts->charas; ++i) {
        const AdvDbChara& e = db->charas[i];
        std::snprintf(line, sizeof line, "chara %s %s %s", e.name, e.slots[0].path, e.slots[1].path);
        lines.push_back(line);
    }
    for (uint32_t i = 0; i < counts->poses; ++i) {
        const AdvDbPose& e = db->poses[i];
        std::snprintf(line, sizeof line, "pose %s alias %s text %s words %u %u %u %u %u %u %u %u scale %.2f %.2f",
                      e.name, e.alias, e.text, e.words[0], e.words[1], e.words[2], e.words[3],
                      e.words[4], e.words[5], e.words[6], e.words[7], e.scale[0], e.scale[1]);
        lines.push_back(line);
    }
    for (uint32_t i = 0; i < counts->faces; ++i) {
        const AdvDbFace& e = db->faces[i];
        std::snprintf(line, sizeof line, "face %s group %s words %u %u %u %u", e.name, e.group,
                      e.words[0], e.words[1], e.words[2], e.words[3]);
        lines.push_back(line);
    }
    for (uint32_t i = 0; i < counts->pictures; ++i) {
        const AdvDbPicture& e = db->pictures[i];
        std::snprintf(line, sizeof line, "picture %s %s kind %u at %u,%u size %ux%u offset %d,%d",
                      e.name, e.path, e.kind, e.x, e.y, e.width, e.height, e.offsetX, e.offsetY);
        lines.push_back(line);
    }
    // The colours have no count, so the whole table is scanned and entries with nothing but zeros
    // are left out. Black with id 0 would therefore not appear in the dump.
    for (uint32_t i = 0; i < kAdvDbColorCount; ++i) {
        const AdvDbColor& e = db->colors[i];
        if (e.id == 0 && e.red == 0 && e.green == 0 && e.blue == 0) continue;
        std::snprintf(line, sizeof line, "colour %u = %u,%u,%u", e.id, e.red, e.green, e.blue);
        lines.push_back(line);
    }
    for (const AdvDbExtraName& e : db->extraNames) {
        // These names have no count either; an empty text marks an unused slot.
        if (e.text[0] == '\0') continue;
        std::snprintf(line, sizeof line, "extra name %s = %u", e.text, e.value);
        lines.push_back(line);
    }
    if (db->nameRecord.text[0] != '\0') {
        std::snprintf(line, sizeof line, "name record %u %s", db->nameRecord.number, db->nameRecord.text);
        lines.push_back(line);
    }
    // The tint belongs to the main data, not to the database. It is printed without a condition,
    // so the dump ends with this line even when nothing was defined.
    const uint32_t* tint = advDataMainGetData()->tint;
    std::snprintf(line, sizeof line, "tint %u,%u,%u", tint[0], tint[1], tint[2]);
    lines.push_back(line);
    return lines;
}

// Host event 8 as the game sees it.
struct NameEvent {
    uint32_t code = 0;
    int32_t number = 0;
    std::string text;
} gNameEvent;

uint32_t RecordEvent(uint32_t code, AdvRequestBlock* request, AdvRequestBlock*) {
    // Keeps the last event alone, and copies the text so that it outlives the request. The text
    // pointer must not be null.
    gNameEvent = {code, request->words[0], static_cast<const char*>(request->pointers[0])};
    return 1;
}

TEST_F(AdvDatabase, StartUpSourceLeavesItsDefinitions) {
    // Set before the script runs, because one of its commands reports a name to the host.
    advDataMainGetData()->host.systemEvent = RecordEvent;
    ScriptVmHarness harness;
    ASSERT_EQ(RegisterScriptCommand(harness.vm(), kAdvDbCommand, advDbCommand), 0u);
    // The first argument picks the operation. Some arguments change on the way: the scales 150 and
    // 50 become 1.50 and 0.50, 511 becomes 255 and 259 becomes 3. Operation 225 finds the pose by
    // its alias "st" and replaces words 5 and 6 with 40 and 41. The text "unused" and the
    // operation 777 leave no trace.
    std::string source =
        "export main\n"
        "  820 111, \"route\", 3\n"
        "  820 101, \"volume_step\", 5\n"
        "  820 202, \"hana\", 21\n"
        "  820 203, \"stand\", \"st\", \"Standing\", 1, 2, 3, 4, 5, 6, 7, 8, 150, 50\n"
        "  820 225, \"st\", 40, 41\n"
        "  820 221, \"smile\", \"hana\", 9, 8, 7, 6\n"
        "  820 204, \"angry\", \"unused\", \"hana\", 1, 1, 2, 2\n"
        "  820 301, \"school\", 50012, 10, 20, 1280, 720, -4, 6, 99\n"
        "  820 302, \"flash\", 100003, 1, 1, 0\n"
        "  820 205, \"chapter_count\", 12\n"
        "  820 601, 5, 511, 128, 64\n"
        "  820 901, 1, 2, 259\n"
        "  820 1, 3, \"Narrator\"\n"
        "  820 2, 4, \"Kaito\"\n"
        "  820 777, 1, 2\n";
    // Eight extra names fill the slots; the ninth changes nothing.
    for (int i = 0; i < 9; ++i)
        source += "  820 211, \"extra" + std::to_string(i) + "\", " + std::to_string(i * 10) + "\n";
    source += "  return\n";
    harness.Spawn(harness.Load(source), "main");
    // The script needs few passes; the limit of ten ends the loop if it does not return.
    for (int pass = 0; pass < 10 && harness.Pass() > 0; ++pass) {
    }

    const std::vector<std::string> lines = DumpDatabase();
    for (const std::string& line : lines)
        std::cout << line << "\n";
    // Grouped by table as DumpDatabase writes them, not in the order of the source. "flash" is
    // part 1 of layout 1, hence the offset 960, 0.
    const std::vector<std::string> expected = {
        "variable switch kind 3 index 0 default 0",
        "variable def_name kind 2 index 0 default 1",
        "variable scene_play kind 2 index 1 default 0",
        "variable play_extras kind 2 index 2 default 0",
        "variable play_chara kind 3 index 1 default 1",
        "variable route kind 3 index 2 default 3",
        "variable volume_step kind 1 index 0 default 5",
        "value chapter_count = 12",
        "chara hana /ADV/CHARA/21.tid /ADV/CHARA/21.CL3",
        "pose stand alias st text Standing words 1 2 3 4 40 41 7 8 scale 1.50 0.50",
        "face smile group hana words 9 8 7 6",
        "face angry group hana words 1 1 2 2",
        "picture school /ADV/BG/12.tid kind 0 at 10,20 size 1280x720 offset -4,6",
        "picture flash /ADV/EFFECT/3.CL3 kind 1 at 0,0 size 1920x1080 offset 960,0",
        "colour 5 = 255,128,64",
        "extra name extra0 = 0",
        "extra name extra1 = 10",
        "extra name extra2 = 20",
        "extra name extra3 = 30",
        "extra name extra4 = 40",
        "extra name extra5 = 50",
        "extra name extra6 = 60",
        "extra name extra7 = 70",
        "name record 3 Narrator",
        "tint 1,2,3",
    };
    // Comparing complete vectors also catches an entry that nobody asked for, such as a ninth
    // extra name.
    EXPECT_EQ(lines, expected);
    // Operation 2 puts nothing into the dump; its number and name arrive as host event 8.
    EXPECT_EQ(gNameEvent.code, 8u);
    EXPECT_EQ(gNameEvent.number, 4);
    EXPECT_EQ(gNameEvent.text, "Kaito");
}

TEST_F(AdvDatabase, PlayerNamesAndTheirFlags) {
    // Flags are found by name through the host, so the database has to be installed there before
    // the flags are updated.
    advscene::InstallDatabaseHost();
    advDbSetDefName(1, "Mio");

    setAdvExSystemMyName(1, "Mio");
    // Compares the player's name with the default: "Mio" matches and sets the switch, while "Ren"
    // below clears it. Afterwards the game's own copy holds the same name.
    advUpdateDefNameFlag();
    EXPECT_STREQ(getAdvExGameMyName(1), "Mio");
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, 0), 1);  // "def_name"
    setAdvExSystemMyName(1, "Ren");
    advUpdateDefNameFlag();
    EXPECT_STREQ(getAdvExGameMyName(1), "Ren");
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, 0), 0);
    advSetScenePlay();
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, 1), 1);  // "scene_play"

    const std::string longName(80, 'k');
    setAdvExGameMyName(7, longName.c_str());
    // A name keeps 63 characters and a final zero, so 80 are cut to 63.
    EXPECT_EQ(std::string(getAdvExGameMyName(7)), longName.substr(0, 63));
    EXPECT_EQ(getAdvExGameMyName(0)[63], '\0');  // the next name is untouched
    // Names run from 0 to 7; number 8 has no storage and reads as null.
    EXPECT_EQ(getAdvExSystemMyName(8), nullptr);
    setAdvExSystemMyName(8, "over");  // a debug line and nothing else
}

TEST_F(AdvDatabase, SeenListSkipsEmptyEntries) {
    uint8_t* extra = advSaveGetSystemExtra();
    ASSERT_NE(extra, nullptr);
    // The low half of a word is the entry and the high half is not copied: 0x00010005 gives 5. A
    // low half of 0 counts as empty, so 0xFFFF0000 is skipped although the word is not 0.
    const uint32_t words[] = {0x00010005, 0, 0x00000007, 0xFFFF0000, 0x0000FFFF};
    for (uint32_t i = 0; i < 5; ++i)
        std::memcpy(extra + kAdvSeenListOffset + i * 4, &words[i], 4);
    uint16_t out[kAdvSeenListCount];
    // The fill pattern shows whether the copy also clears the places behind the last entry it
    // found.
    std::fill(std::begin(out), std::end(out), 0xAAAA);
    ASSERT_TRUE(advExCopySeenList(out));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 0xFFFF);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[kAdvSeenListCount - 1], 0);
}

TEST_F(AdvDatabase, DefinitionsCutLongTextsToTheirFields) {
    const std::string longName(100, 'n');
    advDbSetValue(longName.c_str(), 4);
    const AdvDbValue* entry = advDbGetValueEntry(0);
    ASSERT_NE(entry, nullptr);
    // The name field has 64 bytes, so 63 of the 100 characters remain.
    EXPECT_EQ(std::string(entry->name), longName.substr(0, 63));
    // Looking it up by the cut name finds the same entry.
    advDbSetValue(longName.substr(0, 63).c_str(), 5);
    EXPECT_EQ(advDbGetCounts()->values, 1u);
    // The second call changed the value in place, so the pointer taken before it sees the 5.
    EXPECT_EQ(entry->value, 5u);
}

}  // namespace
