/*
 * Checks the game and system save images from two sides: through the engine's save calls, and by
 * reading the raw bytes back at fixed offsets. The fixture remakes both images before each of its
 * tests, so marks, flags and accepted files from one test do not reach the next. WordAt reads
 * header words and EntryAt decodes read-text entries, which lets a test see where a call stored
 * its data as well as what the engine answers. The literal offsets and sizes follow from the
 * configured counts, so changing a count shifts many of them together.
 */
#include "AdvTestProcess.h"
#include "Game/AdvSave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdvSaveTestEngine.h"
#include "advsave/AdvSaveWriter.h"

namespace {

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = AdvSaveTestEngine();
        // A fatal assertion in SetUp makes gtest skip the test body, so the tests can use data and
        // the images without checking for a failed start.
        ASSERT_NE(data, nullptr);
    }
    AdvEngine_GlobalData* data = nullptr;
};

// The view is cut to end right after the requested word. The cast only satisfies AdvImage's
// constructor; the image is read, not written.
uint32_t WordAt(const uint8_t* image, uint32_t offset) {
    return AdvImage(const_cast<uint8_t*>(image), offset + 4).U32(offset);
}

TEST_F(SaveTest, ImagesHaveThisGamesLayout) {
    uint32_t gameSize = 0;
    const uint8_t* game = advSaveGetGameData(&gameSize);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(gameSize, 35620u);
    // The regions follow each other without gaps: the 40-byte header, 1536 extra bytes up to 1576,
    // then 34044 bytes of state up to the total of 35620.
    const std::pair<uint32_t, uint32_t> gameWords[] = {{0, 0},   {4, 35620}, {8, 1536}, {12, 34044},
                                                       {16, 40}, {20, 1576}, {24, 256}, {28, 400},
                                                       {32, 64}, {36, 1024}};
    for (auto [offset, value] : gameWords)
        EXPECT_EQ(WordAt(game, offset), value) << offset;
    EXPECT_EQ(advSaveGetGameExtra(), game + 40);
    EXPECT_EQ(AdvSnapBytes(advSaveGetGameState()), game + 1576);
    EXPECT_EQ(advSaveGetGameStateSize(), 34044u);
    EXPECT_EQ(advDataBackLogGetEntrySize(), 34044u);

    uint32_t systemSize = 0;
    const uint8_t* system = advSaveGetSystemData(&systemSize);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(systemSize, 797572u);
    // The same chain as in the game image: the variables start at 492 and take 4104 bytes, the
    // read-text table starts at 4596 with 10000 entries of 72 bytes, the extra block at 724596 and
    // the tail at 796548, which ends at 797572.
    const std::pair<uint32_t, uint32_t> systemWords[] = {
        {0, 0},     {4, 797572},  {8, 4104},    {12, 720000}, {16, 71952}, {20, 1024}, {24, 492},
        {28, 4596}, {32, 724596}, {36, 796548}, {40, 64},     {44, 1024},  {48, 10000}};
    for (auto [offset, value] : systemWords)
        EXPECT_EQ(WordAt(system, offset), value) << offset;
    EXPECT_EQ(advSaveGetConfig(), system + 52);
    EXPECT_EQ(advSaveGetSystemVariables(), system + 492);
    EXPECT_EQ(advSaveGetSystemExtra(), system + 724596);

    // The tool's writer, written from the same tables, agrees byte for byte.
    EXPECT_EQ(AdvSaveWriteGame(), std::vector<uint8_t>(game, game + gameSize));
    EXPECT_EQ(AdvSaveWriteSystem(), std::vector<uint8_t>(system, system + systemSize));
}

TEST(SaveLayout, SizesThatDoNotFit32BitsAreRefused) {
    AdvGameSaveLayout game{};
    EXPECT_FALSE(advSaveComputeGameLayout(UINT32_MAX - 100, 256, 400, 64, 1024, &game));
    EXPECT_FALSE(advSaveComputeGameLayout(1536, 256, UINT32_MAX, 64, 1024, &game));
    AdvSystemSaveLayout system{};
    // 100,000,000 entries of 72 bytes come to 7.2 billion, past the 32-bit limit of about 4.29
    // billion.
    EXPECT_FALSE(advSaveComputeSystemLayout(71952, 1024, 64, 1024, 100000000, &system));
    EXPECT_TRUE(advSaveComputeSystemLayout(0, 0, 0, 0, 0, &system));
    EXPECT_EQ(system.variableSize, 4u);  // one switch word even without switches
}

// 216 MB still fits 32 bits, so here the allocation fails and not the layout check. The image that
// SetUp made is gone afterwards too, and the readers have to cope with having none.
TEST_F(SaveTest, AnImageTheHeapCannotHoldLeavesNoImage) {
    // 3,000,000 read-text entries need 216 MB, more than the resource heap holds.
    EXPECT_FALSE(advSaveCreateSystemData(71952, 1024, 64, 1024, 3000000));
    // Starts at 1 so that the zero below proves the call wrote it.
    uint32_t size = 1;
    EXPECT_EQ(advSaveGetSystemData(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(advSaveGetConfig(), nullptr);
    EXPECT_EQ(advSaveGetSystemLayout(), nullptr);
    EXPECT_FALSE(advSaveCheckReadFlag(1, "a", 0, 0, 1));
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemParam, 0), 0);
    // The game image is untouched.
    EXPECT_NE(advSaveGetGameState(), nullptr);
}

class AcceptTest : public SaveTest {};

TEST_F(AcceptTest, AGoodFileIsTakenAndADamagedOneLeavesTheImage) {
    AdvSaveBytes good = AdvSaveWriteGame();
    ASSERT_TRUE(AdvSaveSetPosition(good, 77, "scene_77"));
    ASSERT_TRUE(advSaveAcceptGameData(good.data(), good.size()));
    AdvScriptPosition position{};
    advDataBackLogGetScriptPosition(advSaveGetGameState(), &position);
    EXPECT_EQ(position.scriptId, 77u);
    EXPECT_STREQ(position.label, "scene_77");

    uint32_t size = 0;
    const uint8_t* image = advSaveGetGameData(&size);
    // A copy, because image points at the live bytes that a wrongly accepted file would overwrite.
    const std::vector<uint8_t> before(image, image + size);
    std::vector<AdvSaveBytes> damaged;
    AdvSaveBytes other = AdvSaveWriteGame();
    // A position unlike the accepted one, so that taking any of the damaged files would show up in
    // the comparison.
    AdvSaveSetPosition(other, 5, "other");
    for (uint32_t offset = 0; offset < 40; offset += 4) {
        AdvSaveBytes changed = other;
        AdvSaveSetHeaderWord(changed, offset, WordAt(changed.data(), offset) + 1);
        damaged.push_back(changed);
    }
    damaged.push_back(AdvSaveBytes(other.begin(), other.begin() + 1000));  // truncated
    AdvSaveBytes longer = other;
    longer.push_back(0);
    damaged.push_back(longer);
    // This file is consistent in itself but was written for 401 game parameters instead of 400,
    // which makes it four bytes longer.
    damaged.push_back(AdvSaveWriteGame(AdvGameImageCounts{1536, 256, 401, 64, 1024}));
    for (const AdvSaveBytes& file : damaged) {
        EXPECT_FALSE(advSaveAcceptGameData(file.data(), file.size()));
        EXPECT_EQ(std::vector<uint8_t>(image, image + size), before);
    }
    EXPECT_FALSE(advSaveAcceptGameData(nullptr, size));
}

TEST_F(AcceptTest, SystemFilesAreCheckedWordByWord) {
    AdvSaveBytes good = AdvSaveWriteSystem();
    ASSERT_TRUE(AdvSaveSetConfigByte(good, 262, 7));
    ASSERT_TRUE(advSaveAcceptSystemData(good.data(), good.size()));
    EXPECT_EQ(advSaveGetConfig()[262], 7);
    for (uint32_t offset = 0; offset < 52; offset += 4) {
        AdvSaveBytes changed = AdvSaveWriteSystem();
        // 12345 differs from the correct value of all thirteen header words, so each pass damages
        // exactly one of them.
        AdvSaveSetHeaderWord(changed, offset, 12345);
        EXPECT_FALSE(advSaveAcceptSystemData(changed.data(), changed.size())) << offset;
    }
    AdvSaveBytes truncated = AdvSaveWriteSystem();
    // Leaves the complete, correct header with nothing behind it, so only the length can give the
    // file away.
    truncated.resize(52);
    EXPECT_FALSE(advSaveAcceptSystemData(truncated.data(), truncated.size()));
    EXPECT_EQ(advSaveGetConfig()[262], 7);
}

// A read-text entry's fields.
struct ReadEntry {
    uint32_t id;
    std::string label;
    uint16_t page;
    uint16_t choices;
};

// Decodes entry i straight from the table's bytes, bypassing the engine's search. It needs a live
// system image, since the layout pointer is used unchecked.
ReadEntry EntryAt(uint32_t i) {
    const AdvSystemSaveLayout* layout = advSaveGetSystemLayout();
    AdvImage table(advSaveGetSystemData(nullptr) + layout->tableOffset, layout->tableSize);
    const size_t at = static_cast<size_t>(i) * kAdvReadEntrySize;
    char label[60];
    table.GetText(at + kAdvReadLabel, 60, label, sizeof label);
    return {table.U32(at), label, table.U16(at + kAdvReadPage), table.U16(at + kAdvReadChoices)};
}

TEST_F(SaveTest, ReadMarksNeverGoBackAndUnseenScriptsClaimNothing) {
    EXPECT_FALSE(advSaveCheckReadFlag(12, "scene_01", 0, 0, 1));
    EXPECT_EQ(EntryAt(0).id, 0u);  // the free entry stays free
    advSaveSetReadFlag(12, "scene_01", 0, 0, 7);
    // The lower page must not replace the mark: page 7 stays, so page 7 counts as read and page 8
    // does not.
    advSaveSetReadFlag(12, "scene_01", 0, 0, 5);
    EXPECT_EQ(EntryAt(0).page, 7);
    EXPECT_TRUE(advSaveCheckReadFlag(12, "scene_01", 0, 0, 7));
    EXPECT_FALSE(advSaveCheckReadFlag(12, "scene_01", 0, 0, 8));
    // Another key byte or name is another entry.
    advSaveSetReadFlag(12, "scene_01", 1, 0, 2);
    advSaveSetReadFlag(12, "scene_02", 0, 0, 3);
    EXPECT_EQ(EntryAt(1).label, "scene_01");
    EXPECT_EQ(EntryAt(2).label, "scene_02");
    EXPECT_EQ(searchAdvDataScriptFile(0, "scene_01", 0, 0, true), nullptr);
    EXPECT_EQ(searchAdvDataScriptFile(12, nullptr, 0, 0, true), nullptr);
    // The process's text block keys the page marks.
    const AdvProcParams params{0, 0, 0x101};
    AdvTestSetProcess(&params);
    advSaveMarkPageRead(12, "scene_01", 9);
    // Block 0x101 is wider than the key byte, and the mark lands in the entry made with key byte
    // 1, raising its page from 2 to 9.
    EXPECT_EQ(EntryAt(1).page, 9);
}

TEST_F(SaveTest, LongLabelsFindTheirOwnEntry) {
    // 58 characters and a double-byte character that the 60-byte field cannot hold whole.
    const std::string label = std::string(58, 'L') + "\x82\xa0" + "tail";
    advSaveSetReadFlag(3, label.c_str(), 0, 0, 1);
    // The stored label is shorter than the one passed in. If the search compared the full text,
    // this call would miss entry 0 and claim entry 1.
    advSaveSetReadFlag(3, label.c_str(), 0, 0, 2);
    EXPECT_EQ(EntryAt(0).page, 2);
    EXPECT_EQ(EntryAt(1).id, 0u);
}

TEST_F(SaveTest, TheTableHoldsTenThousandKeys) {
    for (uint32_t id = 1; id <= 10000; ++id)
        advSaveSetReadFlag(id, "s", 0, 0, 1);
    EXPECT_EQ(EntryAt(9999).id, 10000u);
    // With every entry taken, a new key is dropped without evicting an old one: 10001 stays unread
    // and 10000 keeps its mark.
    advSaveSetReadFlag(10001, "s", 0, 0, 1);
    EXPECT_FALSE(advSaveCheckReadFlag(10001, "s", 0, 0, 1));
    EXPECT_TRUE(advSaveCheckReadFlag(10000, "s", 0, 0, 1));
}

TEST_F(SaveTest, ChoiceBitsBelongToTheCurrentPositionsEntry) {
    data->script.current.scriptId = 4;
    std::strcpy(data->script.current.label, "choice_scene");
    data->script.current.textBlock = 2;
    advSaveSetSelectFlag(1);  // no entry yet: nothing
    EXPECT_FALSE(advSaveCheckSelectFlag(1));
    advSaveSetReadFlag(4, "choice_scene", 2, 0, 1);
    // Bits accumulate across calls: 0x5 and then 0x100 give 0x105, so 0x4 is found set and 0x2 is
    // not.
    advSaveSetSelectFlag(0x5);
    advSaveSetSelectFlag(0x100);
    EXPECT_EQ(EntryAt(0).choices, 0x105);
    EXPECT_TRUE(advSaveCheckSelectFlag(0x4));
    EXPECT_FALSE(advSaveCheckSelectFlag(0x2));
}

uint32_t gEvents[32];
// Stands in for the host's event callback and counts events by code; the bound keeps larger codes
// out of the 32 counters.
uint32_t CountEvents(uint32_t code, AdvRequestBlock*, AdvRequestBlock*) {
    if (code < 32) ++gEvents[code];
    return 0;
}

TEST_F(SaveTest, GameStateIsStoredClearedAndCopiedIntoBacklogEntries) {
    // The next SetUp resets the host callbacks, so this counter does not stay installed for other
    // tests.
    data->host.systemEvent = CountEvents;
    std::memset(gEvents, 0, sizeof gEvents);
    advDataFlagSet(kAdvFlagGameParam, 0, 41);
    advDataFlagSet(kAdvFlagSystemParam, 1023, -7);
    advDataBatchCreateData();
    AdvStateSnapshot* entry = advDataBackLogGetEntry(true);
    advDataBackLogStoreVariables(entry);
    AdvImage image(AdvSnapBytes(entry), advDataBackLogGetEntrySize());
    EXPECT_EQ(image.S32(28308 + 8 * 4), 41);                  // after the 8 game switch words
    // The game block takes 8 switch words and 400 parameters, 1632 bytes. Two system switch words
    // and 1023 parameters further on is offset 34040, the last four bytes of the 34044-byte entry.
    EXPECT_EQ(image.S32(28308 + 1632 + (2 + 1023) * 4), -7);  // the system block's last word

    advSaveClearGameState();
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 0), 0);
    EXPECT_EQ(gEvents[kAdvEventInitGameVariables], 1u);
    // Storing the entry also refreshes the working variables, so the 41 that the clear wiped can
    // be read again at once.
    advSaveStoreGameState(entry);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 0), 41);
}

}  // namespace
