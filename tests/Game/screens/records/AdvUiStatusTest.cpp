// The status screen over the record fixtures: the character picture's name from the
// played character, the shown value and the second gauge's level (level 1 without a
// second gauge, none for a negative character), and cancel counting only once the
// screen has faded in.
#include "Game/screens/records/AdvUiStatus.h"

#include <gtest/gtest.h>

#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/records/RecordFixture.h"

namespace {

using recordtest::RecordWorld;

// The tables are loaded once for the whole suite, while RecordWorld::SetUp zeroes the script
// variables before each test, so a trust or play_chara set here does not reach the next test.
class Status : public RecordWorld {
protected:
    static void SetUpTestSuite() { StartWorld(); }
    static void TearDownTestSuite() { StopWorld(); }
};

TEST_F(Status, TheCharacterPictureFollowsTheSecondGaugeLevel) {
    // The last two digits of the name are the level. Trust 0 is below the first threshold but
    // still gives 01, the lowest picture; 2 reaches the thresholds 1 and 2 and gives 02; 9 is past
    // the last one and stays at 04.
    struct Case {
        uint32_t character;
        int32_t trust;
        const char* path;
    } const cases[] = {
        {1, 0, "/FEELING/FEELING_CHARA/010101.tid"},
        {1, 2, "/FEELING/FEELING_CHARA/010102.tid"},  // thresholds 1 2 3 4
        {1, 9, "/FEELING/FEELING_CHARA/010104.tid"},
        {2, 9, "/FEELING/FEELING_CHARA/020101.tid"},  // no second gauge: level 1
    };
    for (const Case& c : cases) {
        SetVar("aoi_trust", c.trust);
        const void* feeling = dbExFeelingGet(dbExFeelingIndexById(c.character));
        char path[64];
        ASSERT_TRUE(advUiStatusCharaPath(path, sizeof path, feeling,
                                         static_cast<int32_t>(c.character)));
        EXPECT_STREQ(path, c.path);
    }
    char path[64];
    // The buffer is not initialised here, so the empty string checked next has to be written by
    // the refusing call itself.
    EXPECT_FALSE(advUiStatusCharaPath(path, sizeof path, dbExFeelingGet(0), -1));
    EXPECT_STREQ(path, "") << "a negative character: no picture";
    EXPECT_FALSE(advUiStatusCharaPath(path, sizeof path, nullptr, 1));
    // Eight bytes hold seven characters and the terminator; a cut path still counts as success.
    char small[8];
    ASSERT_TRUE(advUiStatusCharaPath(small, sizeof small, dbExFeelingGet(0), 1));
    EXPECT_STREQ(small, "/FEELIN") << "cut to the buffer";
}

TEST_F(Status, CancelCountsOnlyOnceTheScreenHasFadedIn) {
    SetVar("play_chara", 1);
    Task* status = AdvUiStatus(gTaskSystem.workRoot, 4, 0);
    ASSERT_NE(status, nullptr);
    AdvUiStatusWork* work = advUiStatusGetWork(status);
    for (int i = 0; i < 20; ++i) {
        Press(MkPadCancelMask);
        EXPECT_LT(work->step, 3u) << "frame " << i;
    }
    for (int i = 0; i < 30 && work->step < 2; ++i)
        Frame();
    ASSERT_EQ(work->step, 2u);
    // Step 2 alone is not enough for cancel to count: the fade must have ended too, which the
    // twenty frames after this press allow for.
    Press(MkPadCancelMask);
    EXPECT_EQ(work->step, 2u) << "the fade from black has not ended yet";
    for (int i = 0; i < 20; ++i)
        Frame();
    Press(MkPadCancelMask);
    EXPECT_EQ(work->step, 3u);
    // The task is looked up by name because it ends itself, after which neither status nor work
    // may be read.
    for (int i = 0; i < 40 && Find("AdvUiStatus") != nullptr; ++i)
        Frame();
    EXPECT_EQ(Find("AdvUiStatus"), nullptr) << "the screen ends after fading out";
}

TEST_F(Status, WithoutAFeelingRecordTheScreenEndsAfterItsFade) {
    // The feeling table has the ids 1 to 13 only, so 42 finds no record. The task is still created
    // and must end by itself.
    SetVar("play_chara", 42);
    ASSERT_NE(AdvUiStatus(gTaskSystem.workRoot, 4, 0), nullptr);
    for (int i = 0; i < 30 && Find("AdvUiStatus") != nullptr; ++i)
        Frame();
    EXPECT_EQ(Find("AdvUiStatus"), nullptr);
}

}  // namespace
