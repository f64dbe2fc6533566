/*
 * Checks flags of four kinds, switches and parameters for the system and for the game, in the
 * stored blocks and in the working set. Loading copies the stored values to the working set, and a
 * commit writes the game kinds back, so a change in one is not seen in the other until then.
 * Access by name first asks the host for an entry, then for its kind and index, and ends in the
 * same access by index. The tests read the raw game block as well, which fixes the stored layout.
 */
#include "Game/AdvDataFlag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "AdvSaveTestEngine.h"

namespace {

class FlagTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
    }
    AdvEngine_GlobalData* data = nullptr;
};

AdvImage GameBlock() {
    // The block is 1632 bytes: 8 words for 256 switches and 400 parameter words, 408 * 4.
    return AdvImage(AdvSnapBytes(advSaveGetGameState()) + 28308, 1632);
}

TEST_F(FlagTest, SwitchesPackThirtyTwoAWordStoredAndFourInTheWorkingSet) {
    advDataFlagSet(kAdvFlagGameSwitch, 255, 1);
    // Switch 255 is bit 31 of word 7, since 255 = 7 * 32 + 31.
    EXPECT_EQ(GameBlock().U32(7 * 4), 0x80000000u);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, 255), 1);
    advDataFlagLoadWork();
    // The working set holds four switches in an element: 255 = 63 * 4 + 3, so bit 3 of element 63
    // is set, which is 8.
    EXPECT_EQ(advDataFlagGetWork()->switches[1][63], 0x8u);
    EXPECT_EQ(advDataFlagWorkGet(kAdvFlagGameSwitch, 255), 1);
    // The other way: a switch set in the working set reaches the stored word on commit.
    advDataFlagWorkSet(kAdvFlagGameSwitch, 0, 7);
    // Parameter 399 is the last one and lies behind the 8 switch words, in the last word of the
    // block.
    advDataFlagWorkSet(kAdvFlagGameParam, 399, -3);
    advDataFlagCommitGame();
    EXPECT_EQ(GameBlock().U32(0), 1u);
    EXPECT_EQ(GameBlock().S32((8 + 399) * 4), -3);
    // System variables stay out of the commit.
    advDataFlagWorkSet(kAdvFlagSystemParam, 0, 9);
    advDataFlagCommitGame();
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemParam, 0), 0);
}

TEST_F(FlagTest, IndicesOutsideTheCountsReadZeroAndChangeNothing) {
    // The counts stand in the order of the kind numbers, so the loop index serves as the kind.
    const uint32_t counts[] = {64, 1024, 256, 400};
    for (uint32_t kind = 0; kind < 4; ++kind) {
        advDataFlagSet(kind, counts[kind], 5);
        // The largest index would wrap if it were scaled to an offset before being checked.
        advDataFlagSet(kind, UINT32_MAX, 5);
        EXPECT_EQ(advDataFlagGet(kind, counts[kind]), 0) << kind;
        advDataFlagWorkSet(kind, counts[kind], 5);
        EXPECT_EQ(advDataFlagWorkGet(kind, counts[kind]), 0) << kind;
    }
    // Kinds run from 0 to 3; kind 4 reads 0 and its write is dropped.
    EXPECT_EQ(advDataFlagGet(4, 0), 0);
    advDataFlagSet(4, 0, 1);
    // Nothing above was written anywhere: the first parameter after each block is 0.
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 0), 0);
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemParam, 0), 0);
}

TEST_F(FlagTest, AddGrowsParametersAndSetsSwitchesByTheSignOfDelta) {
    advDataFlagSet(kAdvFlagGameSwitch, 3, 1);
    // For a switch the delta is not added to the old value: 0 clears it and a positive delta sets
    // it.
    advDataFlagAdd(kAdvFlagGameSwitch, 3, 0);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, 3), 0);
    advDataFlagAdd(kAdvFlagGameSwitch, 3, 5);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameSwitch, 3), 1);
    advDataFlagAdd(kAdvFlagSystemParam, 10, 5);
    advDataFlagAdd(kAdvFlagSystemParam, 10, -7);
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemParam, 10), -2);
    advDataFlagSet(kAdvFlagSystemParam, 11, INT32_MAX);
    // The sum wraps round to the smallest value instead of stopping at the largest.
    advDataFlagAdd(kAdvFlagSystemParam, 11, 1);
    EXPECT_EQ(advDataFlagGet(kAdvFlagSystemParam, 11), INT32_MIN);
    // The return value is the delta, not the new sum: both calls give 4 while the parameter grows
    // to 8.
    EXPECT_EQ(advDataFlagWorkAdd(kAdvFlagGameParam, 2, 4), 4);
    EXPECT_EQ(advDataFlagWorkAdd(kAdvFlagGameParam, 2, 4), 4);
    EXPECT_EQ(advDataFlagWorkGet(kAdvFlagGameParam, 2), 8);
}

// A small host: the definitions of the database by name, with fields 4 (kind) and 5
// (index).
std::map<std::string, std::pair<uint32_t, uint32_t>> gDefinitions;

// Answers with a pointer to the value inside the map. Map nodes do not move, so the pointer holds
// until the map is assigned again or the entry is erased.
bool FindDefinition(uint32_t kind, AdvRequestBlock* request, AdvRequestBlock* answer) {
    if (kind != kAdvDbKindFlagDefinition) return false;
    // The name becomes a std::string here, so the request must not carry a null pointer.
    auto found = gDefinitions.find(static_cast<const char*>(request->pointers[0]));
    if (found == gDefinitions.end()) return false;
    answer->pointers[0] = &found->second;
    return true;
}

// Second half of the lookup: takes the pointer that FindDefinition gave out and returns one field
// of it in the first answer word.
bool QueryDefinition(uint32_t kind, const void* entry, uint32_t field, AdvRequestBlock*,
                     AdvRequestBlock* answer) {
    if (kind != kAdvDbKindFlagDefinition || !entry) return false;
    // The cast is right just for pointers from FindDefinition; the kind test and the null test
    // above cannot tell others apart.
    const auto* definition = static_cast<const std::pair<uint32_t, uint32_t>*>(entry);
    if (field == 4)
        answer->words[0] = static_cast<int32_t>(definition->first);
    else if (field == 5)
        answer->words[0] = static_cast<int32_t>(definition->second);
    else
        return false;
    return true;
}

TEST_F(FlagTest, NamesResolveThroughTheHost) {
    EXPECT_EQ(advDataFlagGetByName("switch"), 0);  // no host yet
    data->host.findByName = FindDefinition;
    data->host.query = QueryDefinition;
    gDefinitions = {{"switch", {kAdvFlagGameParam, 0}},
                    {"def_name", {kAdvFlagSystemSwitch, 63}},
                    {"huge", {kAdvFlagGameParam, 999}}};
    advDataFlagSetByName("switch", 3);
    // This name leads to a switch, the last of the 64, so the 2 reads back as 1.
    advDataFlagSetByName("def_name", 2);
    EXPECT_EQ(advDataFlagGet(kAdvFlagGameParam, 0), 3);
    EXPECT_EQ(advDataFlagGetByName("def_name"), 1);
    // The working set does not follow stored writes, so it has to be loaded before the name is
    // read from it.
    advDataFlagLoadWork();
    EXPECT_EQ(advDataFlagWorkGetByName("switch"), 3);
    // An index past the stored count (a definition of 1000 against 400 parameters).
    advDataFlagSetByName("huge", 8);
    EXPECT_EQ(advDataFlagGetByName("huge"), 0);
    // An empty or unknown name reads 0 and writes nothing.
    const std::vector<uint8_t> before(
        AdvSnapBytes(advSaveGetGameState()),
        AdvSnapBytes(advSaveGetGameState()) + advSaveGetGameStateSize());
    for (const char* name : {"", "nobody"}) {
        advDataFlagSetByName(name, 1);
        EXPECT_EQ(advDataFlagGetByName(name), 0);
        EXPECT_EQ(advDataFlagWorkGetByName(name), 0);
    }
    // FindDefinition could not take a null name, so the call has to stop before the host is asked.
    advDataFlagSetByName(nullptr, 1);
    // Comparing the whole game state shows a stray write at any offset, not just in the flag
    // block.
    EXPECT_EQ(std::vector<uint8_t>(AdvSnapBytes(advSaveGetGameState()),
                                   AdvSnapBytes(advSaveGetGameState()) + advSaveGetGameStateSize()),
              before);
}

}  // namespace
