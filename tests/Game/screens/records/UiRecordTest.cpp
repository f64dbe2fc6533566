// The record screen's logic over fixture tables: the pages a scene's record info
// enables, the dialog's lines, the choice applied to the gauges, the chapter start's
// refusals, the root's paths through its pages (straight to the dialog, cancels,
// "no" going back, missing dialog), the character plates' keys and the synopsis
// steps over closed scenes; with pictures in the game archive, the reads the screen's
// resources give back when it closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Game/screens/records/RecordFixture.h"
#include "Game/screens/records/UiRecordBand.h"
#include "Game/screens/records/UiRecordFeeling.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/records/UiRecordTableList.h"
#include "Game/screens/ui/UiConf.h"
#include "support/ResourceBlocks.h"

namespace {

using recordtest::RecordWorld;

class Record : public RecordWorld {
protected:
    static void SetUpTestSuite() { StartWorld(); }
    static void TearDownTestSuite() { StopWorld(); }
    void SetUp() override {
        RecordWorld::SetUp();
        confTestSetAnswer(0);
        confTestRefuseTask(false);
    }
    void TearDown() override {
        confTestSetAnswer(0);
        confTestRefuseTask(false);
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

    // Frames until the feeling page of the kind takes input.
    void FeelingReady(Task* root, uint32_t kind) {
        for (int i = 0; i < 20; ++i) {
            const UiRecordFeelingWork* page = uiRecordFeelingGetWork(ChildOf(root, kind));
            if (page != nullptr && page->step == 3) return;
            Frame();
        }
        ADD_FAILURE() << "the feeling page never took input";
    }
    // Decide on the page the root waits for in the state, once it is there.
    void DecideIn(Task* root, uint32_t state) {
        ASSERT_TRUE(RunTo(root, state));
        Frame();
        Press(MkPadDecideMask);
        Frame();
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
    DecideIn(root, 7);
    ASSERT_TRUE(RunTo(root, 17));
    EXPECT_EQ(visited.count(8) + visited.count(10) + visited.count(13), 0u);
    EXPECT_STREQ(confTestLastMessage(), "Start here?#nCharacter: Ren#n");
    const ConfParam& param = confTestLastParam();
    EXPECT_EQ(param.word[9], 0u);
    EXPECT_EQ(static_cast<int32_t>(param.word[15]), -1);
    EXPECT_EQ(static_cast<int32_t>(param.word[16]), -1);
    confTestSetAnswer(1);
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
    DecideIn(root, 7);
    ASSERT_TRUE(RunTo(root, 9));
    // Cancelling the synopsis returns to the scene list, which is kept.
    Frame();
    Press(MkPadCancelMask);
    ASSERT_TRUE(RunTo(root, 7));
    EXPECT_NE(ChildOf(root, kUiRecordKindTable), nullptr);
    DecideIn(root, 7);
    // Cancelling the first feeling page returns to the synopsis.
    DecideIn(root, 9);
    ASSERT_TRUE(RunTo(root, 12));
    FeelingReady(root, kUiRecordKindFeeling1);
    Press(MkPadCancelMask);
    Frame();
    ASSERT_TRUE(RunTo(root, 9));
    EXPECT_EQ(ChildOf(root, kUiRecordKindFeeling1), nullptr);
    // The upper option on the first page, the lower on the second; the dialog says no.
    DecideIn(root, 9);
    ASSERT_TRUE(RunTo(root, 12));
    FeelingReady(root, kUiRecordKindFeeling1);
    Press(0x9);
    Press(MkPadDecideMask);
    confTestSetAnswer(-1);
    ASSERT_TRUE(RunTo(root, 15));
    FeelingReady(root, kUiRecordKindFeeling2);
    Press(MkPadDecideMask);
    visited.clear();
    ASSERT_TRUE(RunTo(root, 17));
    Frame();
    ASSERT_TRUE(RunTo(root, 15));
    EXPECT_EQ(visited.count(13) + visited.count(14), 1u);
    EXPECT_EQ(uiRecordGetWork(root)->page, kUiRecordPageFeeling2);
    EXPECT_EQ(visited.count(7) + visited.count(9) + visited.count(12), 0u);
    confTestSetAnswer(1);
    FeelingReady(root, kUiRecordKindFeeling2);
    Press(MkPadDecideMask);
    UiRecordChoice choice{};
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordStart);
    EXPECT_EQ(choice.sceneId, 100u);
    EXPECT_EQ(choice.feeling1, 1);
    EXPECT_EQ(choice.feeling2, 0);
    EXPECT_EQ(Var("aoi_love"), 100);
    EXPECT_EQ(Var("aoi_trust"), 1);
}

TEST_F(Record, AMissingDialogDoesNotWait) {
    confTestRefuseTask(true);
    // Without a page to go back to the screen closes.
    SetVar("open_200", 1);
    Task* root = Open(2);
    ChoosePlate(root);
    DecideIn(root, 7);
    UiRecordChoice choice{};
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordClosed);
    for (int i = 0; i < 40 && Find("UiRecord") != nullptr; ++i)
        Frame();
    ASSERT_EQ(Find("UiRecord"), nullptr);
    // With the synopsis enabled it counts as "no": back to the synopsis.
    SetVar("open_300", 1);
    root = Open(3);
    ChoosePlate(root);
    DecideIn(root, 7);
    DecideIn(root, 9);
    visited.clear();
    ASSERT_TRUE(RunTo(root, 9));
    EXPECT_EQ(visited.count(17), 1u);
    EXPECT_EQ(uiRecordGetResult(root, nullptr), kUiRecordOpen);
}

TEST_F(Record, CancellingThePlatesClosesAndACancelledListRestoresThePlateCursor) {
    Task* root = Open(2);
    ChoosePlate(root);
    ASSERT_TRUE(RunTo(root, 7));
    Frame();
    Press(MkPadCancelMask);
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

// The screen with the thirteen plates, the pictures of scenes 100 and 101 and both
// feeling sets in the game archive, read through the file service.
class RecordPictures : public Record {
protected:
    static void SetUpTestSuite() {
        StartWorld();
        std::vector<pack::Source> files;
        char path[64];
        for (int n = 1; n <= 13; ++n) {
            std::snprintf(path, sizeof path, "CHARA_SELECT/SELECT_CHARA_%02d.tid", n);
            files.push_back({path, testpack::Noise(1000 + n, n)});
        }
        files.push_back({"MARCHING/IMAGE/01.tid", testpack::Noise(2000)});
        files.push_back({"MARCHING/IMAGE/02.tid", testpack::Noise(2100)});
        for (const char* piece : {"FEEL_BG", "FEEL_LOW", "FEEL_HIGH", "TRUST_BG", "TRUST_LOW", "TRUST_HIGH"})
            files.push_back({std::string("MARCHING/MARCHING_SELECT_") + piece + ".tid", testpack::Noise(500)});
        testpack::WritePack(*folder_ / "GAME", files);
        ASSERT_TRUE(fsoEntryArchive(kUiRecordArchive, (*folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
};

TEST_F(RecordPictures, ClosingTheScreenGivesItsReadPicturesBack) {
    Task* root = Open(1);
    ASSERT_TRUE(RunTo(root, 5));  // the plates take input once their reads have ended
    for (int i = 0; i < 30 && fsoIsAnyLoadPending(); ++i)
        Frame();
    ASSERT_NE(uiRecordResCharaPlate(12), nullptr);
    EXPECT_EQ(uiRecordResCharaPlate(12)->size, 1013u);
    ASSERT_NE(uiRecordResPlotImage(101), nullptr);
    EXPECT_EQ(uiRecordResPlotImage(101)->size, 2100u);
    EXPECT_NE(uiRecordResFeelPiece(1, 2), nullptr);
    EXPECT_EQ(testheap::ResourceBlocksNamed("CHARA_SELECT/"), 13);
    EXPECT_EQ(testheap::ResourceBlocksNamed("MARCHING/"), 8);
    for (int i = 0; i < 30; ++i)
        Frame();
    Press(MkPadCancelMask);
    UiRecordChoice choice{};
    EXPECT_EQ(RunToResult(root, &choice), kUiRecordClosed);
    for (int i = 0; i < 60 && Find("UiRecord") != nullptr; ++i)
        Frame();
    EXPECT_EQ(Find("UiRecord"), nullptr);
    EXPECT_EQ(testheap::ResourceBlocksNamed("CHARA_SELECT/") + testheap::ResourceBlocksNamed("MARCHING/"), 0);
}

}  // namespace

namespace {

using recordtest::RecordWorld;

// The scene list alone, for one character.
class RecordList : public RecordWorld {
protected:
    static void SetUpTestSuite() { StartWorld(); }
    static void TearDownTestSuite() { StopWorld(); }
    UiRecordTableWork* Open(uint32_t character) {
        EXPECT_TRUE(UiRecordTable(gTaskSystem.workRoot, 2, 0, character));
        task_ = Find("UiRecordTable");
        for (int i = 0; i < 3; ++i)
            Frame();
        return uiRecordTableGetWork(task_);
    }
    int32_t Result() { return uiRecordTableGetResult(task_, nullptr); }
    Task* task_ = nullptr;
};

TEST_F(RecordList, CharactersWrapOnlyOnAFreshPress) {
    UiRecordTableWork* list = Open(13);
    ASSERT_NE(list, nullptr);
    Press(0x100, false);
    EXPECT_EQ(list->character, 13u) << "held, 13 stays";
    Press(0x100);
    EXPECT_EQ(list->character, 1u);
    EXPECT_EQ(list->count, 4u) << "character 1's band and three scenes";
    Press(0x200, false);
    EXPECT_EQ(list->character, 1u);
    Press(0x200);
    EXPECT_EQ(list->character, 13u);
    // The arrow areas wrap on every click.
    Point(80, 570, true);
    EXPECT_EQ(list->character, 1u);
    Point(1600, 570, true);
    EXPECT_EQ(list->character, 13u);
}

TEST_F(RecordList, SteppingBackOntoTheFirstSceneBringsTheBandBackIntoTheWindow) {
    SetVar("open_4", 1);
    UiRecordTableWork* list = Open(4);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 12u);
    EXPECT_EQ(list->top, 0);
    EXPECT_EQ(list->row, 1) << "the cursor starts on the first scene";
    for (int i = 0; i < 10; ++i)
        Press(0x4);  // left: the next scene in the vertical layout
    EXPECT_EQ(list->top, 1);
    EXPECT_EQ(list->row, 10);
    EXPECT_EQ(list->bar.position, 1);
    for (int i = 0; i < 9; ++i)
        Press(0x8, false);
    EXPECT_EQ(list->top, 1);
    EXPECT_EQ(list->row, 1);
    Press(0x8, false);
    EXPECT_EQ(list->top, 0) << "the band shows at row 0";
    EXPECT_EQ(list->row, 1) << "the first scene, with the cursor, at row 1";
    Press(0x8, false);
    EXPECT_EQ(list->row, 1) << "held, the cursor stays at the start";
    Press(0x8);
    EXPECT_EQ(list->top, 1) << "a fresh press wraps to the last window";
    EXPECT_EQ(list->row, 10);
}

TEST_F(RecordList, TwelveItemsGetAScrollBarAndElevenNone) {
    struct Case {
        int32_t language;
        uint32_t character;
        int32_t positions;  // the bar's last position, 0 for no bar
    } const cases[] = {{4, 4, 1}, {4, 5, 0}, {1, 4, 2}, {1, 5, 1}};
    for (const Case& c : cases) {
        SlSetLanguage(c.language);
        UiRecordTableWork* list = Open(c.character);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->bar.count, c.positions) << c.language << " " << c.character;
        KillTask(task_);
        Frame();
    }
}

TEST_F(RecordList, HoveringTheBandOrAnEmptySlotLeavesTheCursor) {
    SetVar("open_100", 1);
    UiRecordTableWork* list = Open(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->row, 1);
    Point(1470, 500, false);  // slot 0: the band
    EXPECT_EQ(list->row, 1);
    Point(1470 - 119 * 6, 500, false);  // slot 6: past the list's end
    EXPECT_EQ(list->row, 1);
    Point(1470 - 119 * 3, 500, false);  // slot 3: the third scene
    EXPECT_EQ(list->row, 3);
    EXPECT_EQ(Result(), 0) << "hovering does not decide";
}

TEST_F(RecordList, ClosedScenesAndAListWithoutScenesIgnoreDecide) {
    UiRecordTableWork* list = Open(1);  // every scene closed
    ASSERT_NE(list, nullptr);
    Press(MkPadDecideMask);
    EXPECT_EQ(Result(), 0);
    KillTask(task_);
    Frame();

    list = Open(7);  // no scenes: only the band
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1u);
    Press(0x4);
    Press(0x8);
    uiRecordTableSelectScene(task_, 100);
    EXPECT_EQ(list->top + list->row, 0);
    Press(MkPadDecideMask);
    EXPECT_EQ(Result(), 0);
    Press(0x100);
    EXPECT_EQ(list->character, 8u) << "switching still works";
    Press(MkPadCancelMask);
    EXPECT_EQ(Result(), -1);
}

TEST_F(RecordList, EnglishClicksTheRowsAndPutsTheBarOnScreen) {
    SlSetLanguage(1);
    SetVar("open_4", 1);
    UiRecordTableWork* list = Open(4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->bar.kind, kScrollBarVertical);
    EXPECT_EQ(list->bar.originX, 1344.0f);
    EXPECT_EQ(list->bar.originY, 236.0f);
    Press(0x2);  // down: the next scene in English
    EXPECT_EQ(list->row, 2);
    Point(600, 180 + 80 * 3 + 25, false);  // hovering row 3
    EXPECT_EQ(list->row, 3);
    Point(1470, 500, true);  // the vertical layout's column: not a row
    EXPECT_EQ(Result(), 0);
    Point(600, 180 + 80 * 3 + 25, true);
    UiRecordChoice choice{};
    EXPECT_EQ(uiRecordTableGetResult(task_, &choice), 1);
    EXPECT_EQ(choice.sceneId, 403u);
}

// The keys on the first scene, the mouse resting on the third: its first click lights
// the third scene and decides nothing, the next decides it.
TEST_F(RecordList, AClickWithAStillMouseOnAnUnlitSceneLightsItAndTheNextDecidesIt) {
    SetVar("open_4", 1);
    UiRecordTableWork* list = Open(4);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->row, 1);
    Point(1470 - 119 * 3, 500, true, false);
    EXPECT_EQ(list->row, 3);
    EXPECT_EQ(Result(), 0);
    Point(1470 - 119 * 3, 500, true, false);
    UiRecordChoice choice{};
    EXPECT_EQ(uiRecordTableGetResult(task_, &choice), 1);
    EXPECT_EQ(choice.sceneId, 403u);
}

TEST_F(RecordList, SelectSceneWalksToTheSceneAndSetsTheBarAtTop) {
    SetVar("open_4", 1);
    UiRecordTableWork* list = Open(4);
    ASSERT_NE(list, nullptr);
    uiRecordTableSelectScene(task_, 411);
    EXPECT_EQ(list->items[list->top + list->row].sceneId, 411u);
    EXPECT_EQ(list->bar.position, list->top);
    uiRecordTableSelectScene(task_, 999);  // not in the list: back where the walk began
    EXPECT_EQ(list->items[list->top + list->row].sceneId, 401u);
}

}  // namespace

namespace {

using recordtest::RecordWorld;

class RecordFeeling : public RecordWorld {
protected:
    static void SetUpTestSuite() { StartWorld(); }
    static void TearDownTestSuite() { StopWorld(); }
};

TEST_F(RecordFeeling, TheDiagonalOfTheRectangleSplitsTheOptions) {
    struct Case {
        float x, y;
        int32_t option;
    } const cases[] = {
        {170, 155, 0},    // on the diagonal: not above it
        {1755, 160, 1},   // top right
        {200, 900, 0},    // bottom left
        {962, 540, 1},    // just above the middle of the diagonal (y 542.5)
        {962, 545, 0},    // just below it
        {100, 100, -1},   // outside
        {1756, 500, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiRecordFeelingOptionAt(c.x, c.y), c.option) << c.x << ", " << c.y;
}

TEST_F(RecordFeeling, AHeldDirectionDoesNotRepeatAndTheCursorStopsAtItsEnds) {
    Task* page = uiRecordFeelingCreateGauge2(gTaskSystem.workRoot, 6, 0);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_FALSE(uiRecordFeelingIsLoading(page)) << "no pictures to wait for";
    UiRecordFeelingWork* work = uiRecordFeelingGetWork(page);
    Press(0x9);
    EXPECT_EQ(work->cursor, 1);
    Press(0x9);
    EXPECT_EQ(work->cursor, 1);
    Press(0x6, false);
    EXPECT_EQ(work->cursor, 1) << "held, not a fresh press";
    Press(0x6);
    EXPECT_EQ(work->cursor, 0);
    Point(1700, 200, false);
    EXPECT_EQ(work->cursor, 1) << "the pointer above the diagonal";
    Press(MkPadDecideMask);
    UiRecordChoice choice{};
    EXPECT_EQ(uiRecordFeelingGetResult(page, &choice), 1);
    EXPECT_EQ(choice.feeling2, 1);
    EXPECT_EQ(choice.feeling1, 0);
    KillTask(page);
}

// The keys on the lower option, the mouse resting on the upper one: its first click
// lights the upper option and decides nothing, the next decides it.
TEST_F(RecordFeeling, AClickWithAStillMouseOnTheUnlitOptionLightsItAndTheNextDecidesIt) {
    Task* page = uiRecordFeelingCreateGauge2(gTaskSystem.workRoot, 6, 0);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 4; ++i)
        Frame();
    UiRecordFeelingWork* work = uiRecordFeelingGetWork(page);
    ASSERT_EQ(work->cursor, 0);
    UiRecordChoice choice{};
    Point(1700, 200, true, false);
    EXPECT_EQ(work->cursor, 1);
    EXPECT_EQ(uiRecordFeelingGetResult(page, &choice), 0);
    Point(1700, 200, true, false);
    EXPECT_EQ(uiRecordFeelingGetResult(page, &choice), 1);
    EXPECT_EQ(choice.feeling2, 1);
    KillTask(page);
}

}  // namespace
