// The record screen's logic over fixture tables: the pages a scene's record info
// enables, the dialog's lines, the choice applied to the gauges, the chapter start's
// refusals, the root's paths through its pages (straight to the dialog, cancels,
// "no" going back, missing dialog), the character plates' keys and the synopsis
// steps over closed scenes. The scene list and the feeling pages are stand-ins here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/screens/records/RecordFixture.h"
#include "Game/screens/records/UiRecordBand.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/stubs/ConfTaskStub.h"
#include "Game/screens/stubs/UiRecordFeelingStub.h"

namespace {

using recordtest::RecordWorld;

class Record : public RecordWorld {
protected:
    static void SetUpTestSuite() { StartWorld(); }
    static void TearDownTestSuite() { StopWorld(); }
    void SetUp() override {
        RecordWorld::SetUp();
        StubConfTaskSetAnswer(0);
        StubConfTaskRefuse(false);
        StubRecordFeelingSetAnswer(1, 0);
    }
    void TearDown() override {
        StubConfTaskSetAnswer(0);
        StubConfTaskRefuse(false);
        StubRecordFeelingSetAnswer(1, 0);
        RecordWorld::TearDown();
    }

    // Opens the screen with the plates' cursor on the character.
    Task* Open(uint32_t character) {
        EXPECT_TRUE(UiRecord(gTaskSystem.workRoot, 0, 0));
        Task* root = Find("UiRecord");
        if (root != nullptr) uiRecordGetWork(root)->choice.character = character;
        return root;
    }
    // Frames until the root is in the state (true) or the frames run out.
    bool RunTo(Task* root, uint32_t state, int frames = 120) {
        for (int i = 0; i < frames; ++i) {
            UiRecordWork* work = uiRecordGetWork(Find("UiRecord") == root ? root : nullptr);
            if (work == nullptr) return false;
            visited.insert(work->state);
            if (work->state == state) return true;
            Frame();
        }
        if (UiRecordWork* work = uiRecordGetWork(Find("UiRecord") == root ? root : nullptr))
            ADD_FAILURE() << "still in state " << work->state << ", waiting for " << state;
        return false;
    }
    // Frames until the root reports a result; the screen then ends by itself.
    int32_t RunToResult(Task* root, UiRecordChoice* choice, int frames = 120) {
        for (int i = 0; i < frames && Find("UiRecord") == root; ++i) {
            const int32_t result = uiRecordGetResult(root, choice);
            if (result != 0) return result;
            Frame();
        }
        return 0;
    }
    // Plates: decide on the cursor's plate once they take input.
    void ChoosePlate(Task* root) {
        ASSERT_TRUE(RunTo(root, 5));
        for (int i = 0; i < 30 && uiRecordGetWork(root)->overlayEase.time <
                                      uiRecordGetWork(root)->overlayEase.duration;
             ++i)
            Frame();
        Press(MkPadDecideMask);
    }

    std::set<uint32_t> visited;
};

TEST_F(Record, TheRecordInfoOfTheScenesGroupEnablesThePages) {
    struct Case {
        uint32_t scene;
        uint8_t flags;
    } const cases[] = {
        {100, kUiRecordFlagSynopsis | kUiRecordFlagFeeling1 | kUiRecordFlagFeeling2},
        {200, 0},                      // record info with every bit clear
        {300, kUiRecordFlagSynopsis},  // bit 0 only
        {999, 0},                      // no such scene
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiRecordPageFlags(c.scene), c.flags) << c.scene;
}

TEST_F(Record, TheDialogSumsUpTheEnabledPagesOnly) {
    char message[kUiRecordMessageSize];
    UiRecordChoice choice{200, 2, 0, 0};
    uiRecordBuildMessage(message, sizeof message, &choice, 0);
    EXPECT_STREQ(message, "Start here?#nCharacter: Ren#n");

    choice = UiRecordChoice{101, 1, 1, 0};
    uiRecordBuildMessage(message, sizeof message, &choice, uiRecordPageFlags(101));
    EXPECT_STREQ(message,
                 "Start here?#nCharacter: Aoi#nChapter: Summer#nFeeling: high#nTrust: weak");

    // A character without a feeling record; the chapter only with the synopsis page.
    choice = UiRecordChoice{300, 42, 0, 0};
    uiRecordBuildMessage(message, sizeof message, &choice, kUiRecordFlagSynopsis);
    EXPECT_STREQ(message, "Start here?#nChapter: Spring#n");
    uiRecordBuildMessage(message, sizeof message, &choice, 0);
    EXPECT_STREQ(message, "Start here?#n");
    // The message stays within its buffer.
    char small[12];
    choice = UiRecordChoice{101, 1, 1, 1};
    uiRecordBuildMessage(small, sizeof small, &choice, uiRecordPageFlags(101));
    EXPECT_STREQ(small, "Start here?");
}

TEST_F(Record, TheChoiceSetsTheGaugesAndThePlayedCharacter) {
    UiRecordChoice choice{100, 1, 1, 0};
    uiRecordApplyChoice(&choice);
    EXPECT_EQ(Var("aoi_love"), 100);
    EXPECT_EQ(Var("aoi_trust"), 1);
    EXPECT_EQ(Var("play_chara"), 1);
    EXPECT_EQ(Var("played"), 1);
    choice = UiRecordChoice{100, 1, 0, 1};
    uiRecordApplyChoice(&choice);
    EXPECT_EQ(Var("aoi_love"), 0);
    EXPECT_EQ(Var("aoi_trust"), 3);
    // Another value leaves a gauge as it stands.
    choice = UiRecordChoice{100, 1, 7, 7};
    uiRecordApplyChoice(&choice);
    EXPECT_EQ(Var("aoi_love"), 0);
    EXPECT_EQ(Var("aoi_trust"), 3);
    // A character without a feeling record sets no gauge, but is the played one.
    choice = UiRecordChoice{200, 42, 1, 1};
    uiRecordApplyChoice(&choice);
    EXPECT_EQ(Var("aoi_love"), 0);
    EXPECT_EQ(Var("play_chara"), 42);
}

TEST_F(Record, AChapterWithoutAScriptEntryOrSceneDoesNotStart) {
    const UiRecordChoice noScript{300, 3, 0, 0};
    EXPECT_FALSE(uiRecordStartChapter(&noScript));
    const UiRecordChoice noScene{999, 1, 0, 0};
    EXPECT_FALSE(uiRecordStartChapter(&noScene));
    EXPECT_FALSE(uiRecordStartChapter(nullptr));
    EXPECT_EQ(Var("play_chara"), 0) << "nothing applied";
}

TEST_F(Record, WithoutPagesTheListGoesStraightToTheDialogAndYesStartsThere) {
    SetVar("open_200", 1);
    Task* root = Open(2);
    ASSERT_NE(root, nullptr);
    ChoosePlate(root);
    ASSERT_TRUE(RunTo(root, 17));
    EXPECT_EQ(visited.count(8) + visited.count(10) + visited.count(13), 0u);
    EXPECT_STREQ(StubConfTaskLastMessage(), "Start here?#nCharacter: Ren#n");
    const ConfParam& param = StubConfTaskLastParam();
    EXPECT_EQ(param.word[9], 0u);
    EXPECT_EQ(static_cast<int32_t>(param.word[15]), -1);
    EXPECT_EQ(static_cast<int32_t>(param.word[16]), -1);
    StubConfTaskSetAnswer(1);
    UiRecordChoice choice{};
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordStart);
    EXPECT_EQ(choice.sceneId, 200u);
    EXPECT_EQ(choice.character, 2u);
    EXPECT_EQ(Var("played"), 2);
    for (int i = 0; i < 40 && Find("UiRecord") != nullptr; ++i)
        Frame();
    EXPECT_EQ(Find("UiRecord"), nullptr) << "the screen ends after its fade-out";
}

TEST_F(Record, NoGoesBackToTheLastEnabledPageAndCancelsStepBackAPage) {
    SetVar("open_100", 1);
    Task* root = Open(1);
    ASSERT_NE(root, nullptr);
    ChoosePlate(root);
    ASSERT_TRUE(RunTo(root, 9));
    // Cancelling the synopsis returns to the scene list, which is kept.
    Press(MkPadCancelMask);
    ASSERT_TRUE(RunTo(root, 7));
    EXPECT_NE(ChildOf(root, kUiRecordKindTable), nullptr);
    ASSERT_TRUE(RunTo(root, 9));
    // Cancelling the first feeling page returns to the synopsis.
    StubRecordFeelingSetAnswer(-1, 0);
    Press(MkPadDecideMask);
    visited.clear();
    Frame();
    ASSERT_TRUE(RunTo(root, 9));
    EXPECT_EQ(visited.count(12), 1u);
    EXPECT_EQ(ChildOf(root, kUiRecordKindFeeling1), nullptr);
    // Through both feeling pages to the dialog; no returns to the second page.
    StubRecordFeelingSetAnswer(1, 1);
    StubConfTaskSetAnswer(-1);
    Press(MkPadDecideMask);
    ASSERT_TRUE(RunTo(root, 17));
    visited.clear();
    Frame();
    ASSERT_TRUE(RunTo(root, 15));
    EXPECT_EQ(visited.count(13), 1u);
    EXPECT_EQ(uiRecordGetWork(root)->page, kUiRecordPageFeeling2);
    EXPECT_EQ(visited.count(7) + visited.count(9), 0u);
    StubConfTaskSetAnswer(1);
    UiRecordChoice choice{};
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordStart);
    EXPECT_EQ(choice.sceneId, 100u);
    EXPECT_EQ(choice.feeling1, 1);
    EXPECT_EQ(choice.feeling2, 1);
    EXPECT_EQ(Var("aoi_love"), 100);
    EXPECT_EQ(Var("aoi_trust"), 3);
}

TEST_F(Record, AMissingDialogDoesNotWait) {
    StubConfTaskRefuse(true);
    // Without a page to go back to the screen closes.
    SetVar("open_200", 1);
    Task* root = Open(2);
    ChoosePlate(root);
    UiRecordChoice choice{};
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordClosed);
    for (int i = 0; i < 40 && Find("UiRecord") != nullptr; ++i)
        Frame();
    ASSERT_EQ(Find("UiRecord"), nullptr);
    // With the synopsis enabled it counts as "no": back to the synopsis.
    SetVar("open_300", 1);
    root = Open(3);
    ChoosePlate(root);
    ASSERT_TRUE(RunTo(root, 9));
    Press(MkPadDecideMask);
    visited.clear();
    Frame();
    ASSERT_TRUE(RunTo(root, 9));
    EXPECT_EQ(visited.count(17), 1u);
    EXPECT_EQ(uiRecordGetResult(root, nullptr), kUiRecordOpen);
}

TEST_F(Record, CancellingThePlatesClosesAndACancelledListRestoresThePlateCursor) {
    // Character 2 has no open scene: the stand-in list cancels at once.
    Task* root = Open(2);
    ChoosePlate(root);
    visited.clear();
    ASSERT_TRUE(RunTo(root, 7));
    ASSERT_TRUE(RunTo(root, 5));
    UiRecordChoice choice{};
    choice.character = 0;
    EXPECT_EQ(uiRecordCharaTableGetResult(ChildOf(root, kUiRecordKindChara), &choice), 0);
    EXPECT_EQ(choice.character, 2u) << "the cursor is back on the character chosen before";
    for (int i = 0; i < 30; ++i)
        Frame();
    Press(MkPadCancelMask);
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordClosed);
    EXPECT_EQ(choice.character, 0u);
    EXPECT_EQ(choice.sceneId, 0u);
}

TEST_F(Record, PlateKeysWrapOnlyOnAFreshPress) {
    Task* table = UiRecordCharaTable(gTaskSystem.workRoot, 4, 0);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(uiRecordCharaTableIsBusy(table)) << "no plate data: nothing to wait for";
    const auto cursor = [&] {
        UiRecordChoice choice{};
        uiRecordCharaTableGetResult(table, &choice);
        return choice.character;
    };
    uiRecordCharaTableSetCursor(table, 8);  // page 1, slot 0
    EXPECT_EQ(cursor(), 8u);
    Press(0x8, false);
    EXPECT_EQ(cursor(), 8u) << "held right stops at slot 0";
    Press(0x8);
    EXPECT_EQ(cursor(), 13u) << "a fresh press wraps to slot 5, the last of page 1";
    Press(0x4, false);
    EXPECT_EQ(cursor(), 13u) << "held left stops at the last slot";
    Press(0x100, false);
    EXPECT_EQ(cursor(), 13u) << "held next page stays on page 1";
    Press(0x100);
    EXPECT_EQ(cursor(), 1u) << "a fresh press turns to page 0, slot 0";
    Press(0x4, false);
    EXPECT_EQ(cursor(), 2u);
    uiRecordCharaTableSetCursor(table, 0);
    EXPECT_EQ(cursor(), 2u) << "character 0 changes nothing";
    KillTask(table);
}

TEST_F(Record, TheSynopsisStepsOverClosedScenesAndOneSceneHasNoSteps) {
    SetVar("open_100", 1);
    SetVar("open_102", 1);
    UiRecordSynopsisTable(gTaskSystem.workRoot, 3, 0, 100);
    Task* page = Find("UiRecordSynopsisTable");
    ASSERT_NE(page, nullptr);
    Frame();
    UiRecordChoice choice{};
    EXPECT_EQ(uiRecordSynopsisGetResult(page, &choice), 0);
    EXPECT_EQ(choice.sceneId, 100u);
    Press(0x100);
    uiRecordSynopsisGetResult(page, &choice);
    EXPECT_EQ(choice.sceneId, 102u) << "scene 101 is closed";
    Press(0x100);
    uiRecordSynopsisGetResult(page, &choice);
    EXPECT_EQ(choice.sceneId, 102u) << "no open scene after it";
    Press(0x200);
    uiRecordSynopsisGetResult(page, &choice);
    EXPECT_EQ(choice.sceneId, 100u);
    Press(MkPadDecideMask);
    EXPECT_EQ(uiRecordSynopsisGetResult(page, &choice), 1);
    EXPECT_EQ(choice.character, 1u);
    KillTask(page);

    SetVar("open_200", 1);
    UiRecordSynopsisTable(gTaskSystem.workRoot, 3, 0, 200);
    page = Find("UiRecordSynopsisTable");
    Frame();
    Press(0x100);
    Press(0x200);
    uiRecordSynopsisGetResult(page, &choice);
    EXPECT_EQ(choice.sceneId, 200u);
    KillTask(page);
}

TEST_F(Record, BandRectanglesByLayoutWithTheGroupClamped) {
    struct Case {
        int32_t group;
        bool english;
        UiRecordBandRect rect;
    } const cases[] = {
        {1, false, {1152, 0, 96, 384}},  {13, false, {0, 0, 96, 384}},
        {12, true, {0, 880, 1000, 80}},  {13, true, {1000, 0, 1000, 80}},
        {0, false, {1152, 0, 96, 384}},  {200, false, {0, 0, 96, 384}},
        {-5, true, {0, 0, 1000, 80}},    {200, true, {1000, 0, 1000, 80}},
    };
    for (const Case& c : cases) {
        const UiRecordBandRect r = uiRecordBandRect(c.group, c.english);
        EXPECT_EQ(r.x, c.rect.x) << c.group << " " << c.english;
        EXPECT_EQ(r.y, c.rect.y) << c.group << " " << c.english;
        EXPECT_EQ(r.width, c.rect.width);
        EXPECT_EQ(r.height, c.rect.height);
    }
}

}  // namespace
