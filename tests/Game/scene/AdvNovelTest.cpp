// The novel page: blocks placed by the page flush in both orientations with the game's
// layout, their wait timers, the block events, the page-end markers, and capture and
// restore of the page at bytes 22620 and 26972, over the headless texture pool.
#include "Game/scene/AdvNovel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBatch.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvWindow.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/FakeTexturePool.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

// Each test calls Page to turn novel mode on with a layout, then Line to flush text into blocks,
// and reads the blocks and the shared page state back. Page has to come first, because it sets the
// layout and orientation that Line's blocks are placed by.
class NovelTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        velmora::test::WindowsReset();
        // These are the font slots that the layouts of languages 1, 4 and 0 select, so a page in
        // any tested language finds its font.
        for (int32_t slot : {1, 6, 9})
            SceneHost::InstallTestFont(slot);
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        ASSERT_NE(advNovelManageGetWork(), nullptr);
        // Text speed 7 and auto speed 5 are the baseline: text still types out after a flush, and
        // the auto wait is 3 seconds.
        advConfigSetTextSpeed(7);
        advConfigSetAutoSpeed(5);
        advConfigSetSkipMode(0);
        advConfigSetSkipReadSpeed(5);
    }
    // The language is set through a free function and outlives the fixture, so it goes back to 4
    // whatever a test's Page calls chose.
    void TearDown() override {
        AdvTestSetProcess(nullptr);
        SceneHost::Frame();
        velmora::test::WindowsReset();
        advDataBatchFreeAll();
        SlSetLanguage(4);
    }
    // The game's layout for a language and novel mode in an orientation.
    void Page(int32_t language, int32_t orientation, int32_t shadow = 0) {
        // The language must be set before the hook call, which fills in the layout for the
        // language current at that moment.
        SlSetLanguage(language);
        advNovelHookDraw();
        Batch* batch = advDataBatchCreateData();
        Batch_item* item = advDataBatchCreateItemData(batch, nullptr);
        advDataBatchSetItemCode(item, kBatchWindow);
        for (int32_t p : {0, 1, 2, 3})
            advDataBatchSetItemParam(item, static_cast<uint32_t>(p),
                                     std::vector<int32_t>{4, 1, orientation, shadow}[p]);
        // A failed ASSERT leaves only this helper, so the calling test would go on with a page
        // that was not set up.
        ASSERT_TRUE(advDataBatchProcWindow(item));
    }
    // One page whose flush shows record 0's line of `lines` lines.
    Task* Line(const char* text, int32_t lines) {
        // The record is filled by hand instead of by a text command. The line count is not worked
        // out from the text here, so callers pass the number that matches their #n breaks, such as
        // 2 for "Two#nlines.".
        AdvWindowRecord* r = advWindowGetRecord(0);
        std::snprintf(r->text, sizeof r->text, "%s", text);
        r->lineCount = lines;
        r->flags |= kAdvWindowWritten;
        advDataBatchFreeAll();
        Batch* batch = advDataBatchCreateData();
        batch->pageFlags = kBatchPageMessage;
        advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
        advDataBatchFirst();
        // Blocks are numbered from 0, so the count before the flush is the index of the block it
        // adds.
        const uint32_t before = advNovelGetBlockCount();
        advDataBatchRun();
        // ASSERT cannot be used in a function that returns a value, so a failure is only recorded
        // and the lookup below still runs.
        EXPECT_EQ(advNovelGetBlockCount(), before + 1) << text;
        return advNovelFindBlock(static_cast<int32_t>(before));
    }
    // A missing block gives an empty vector. Comparing the whole vector then simply fails, but
    // callers that index the result need a block that exists.
    static std::vector<float> PosSize(Task* block) {
        const AdvNovelBlock* b = advNovelGetBlock(block);
        return b ? std::vector<float>{b->x, b->y, b->width, b->height} : std::vector<float>{};
    }

    SceneHost* host = nullptr;
    AdvProcState* state = nullptr;
    // As a member it is constructed before SetUp and destroyed after TearDown, so it is there for
    // both.
    velmora::test::RecordingGraphicsDevice device{60.0f};
};

TEST_F(NovelTest, TheGameLayoutByLanguage) {
    // This is a copy, not a reference, because the hook calls in the loop below replace the shared
    // layout.
    const AdvNovelLayout engine = advNovelManageGetWork()->layout;
    EXPECT_EQ(engine.background[3], 127);
    EXPECT_EQ(engine.lineHeight, 30.0f);
    struct Case {
        int32_t language, fontSlot;
        float paragraphGap;
    } cases[] = {{0, 9, 163}, {1, 1, 113}, {4, 6, 163}};
    for (const Case& c : cases) {
        SlSetLanguage(c.language);
        advNovelHookDraw();
        const AdvNovelLayout& l = advNovelManageGetWork()->layout;
        // Converting the integer fields to float lets one comparison cover the layout, and a
        // failure prints the expected and actual values side by side.
        EXPECT_EQ(
            (std::vector<float>{float(l.fontSlot), float(l.glyphHeight), float(l.charsPerColumn),
                                float(l.glyphSpacing), float(l.lineSpacing), l.originX, l.originY,
                                l.columnWidth, l.lineHeight, l.columnGap, l.paragraphGap}),
            (std::vector<float>{float(c.fontSlot), 53, 16, -4, -10, 82, 62, 53, 53, 53,
                                c.paragraphGap}))
            << c.language;
        // The four background bytes are read as one word, so a single comparison checks that they
        // are all zero.
        EXPECT_EQ(std::bit_cast<uint32_t>(l.background), 0u) << "nothing behind the page";
    }
    // One draw hook however often it is installed.
    size_t hooks = 0;
    for (const scenetest::DrawRegistration& d : host->draws)
        hooks += d.name == "AdvNovel-Draw";
    // The loop above installed the hook three times, so a hook added on each call would be counted
    // more than once.
    EXPECT_LE(hooks, 1u);
}

TEST_F(NovelTest, TheFlushPlacesLinesDownAndColumnsRightToLeft) {
    // Horizontal (English): each block L x 53 high plus the 113 paragraph gap.
    Page(1, kAdvNovelHorizontal);
    AdvNovelState* novel = advNovelManageGetWork();
    EXPECT_EQ(novel->flags, kAdvNovelActive | kAdvNovelVisible);
    Task* first = Line("One line.", 1);
    Task* second = Line("Two#nlines.", 2);
    float w1 = 0, h1 = 0;
    advNovelGetBlockSize(first, &w1, &h1);
    EXPECT_GT(w1, 0.0f);
    // The height is one line of 53 plus the paragraph gap of 113, which makes 166.
    EXPECT_EQ(PosSize(first), (std::vector<float>{82, 62, w1, 166}));
    EXPECT_EQ(PosSize(second)[1], 62 + 166);
    EXPECT_EQ(PosSize(second)[3], 2 * 53 + 113);
    // The cursor counts from the layout's origin, not from the screen's top: after heights 166 and
    // 219 it is 385, so the next block would start at 62 + 385 = 447.
    EXPECT_EQ(novel->cursorY, 166 + 219);
    EXPECT_STREQ(GetTaskName(second), "1");
    // Without the gap flag's gap.
    novel->layout.flags |= kAdvNovelNoGap;
    EXPECT_EQ(PosSize(Line("Tight.", 1))[3], 53);

    // A window clear empties the page; vertical (language 4) columns run leftwards.
    advWindowClear(-1);
    EXPECT_EQ(advNovelGetBlockCount(), 0u);
    EXPECT_EQ(novel->flags, 0u);
    Page(4, kAdvNovelVertical, 1);
    EXPECT_EQ(novel->layout.flags & kAdvNovelShadow, kAdvNovelShadow);
    EXPECT_EQ(novel->cursorX, 0.0f);
    novel->layout.flags &= ~kAdvNovelNoGap;
    Task* column = Line("Down the page.", 1);
    Task* next = Line("Then#nleft.", 2);
    EXPECT_EQ(PosSize(column)[0], 82);
    EXPECT_EQ(PosSize(column)[1], 62);
    // A vertical block's x is its right edge and its width is negative. One column of 53 plus the
    // column gap of 53 gives -106; the paragraph gap, 163 in this language, plays no part.
    EXPECT_EQ(PosSize(column)[2], -(53 + 53));
    EXPECT_EQ(PosSize(next)[0], 82 - 106);
    EXPECT_EQ(PosSize(next)[2], -(2 * 53 + 53));
    // The cursor moves left by each block's width: -106, then two columns and a gap, 159 more, to
    // -265.
    EXPECT_EQ(novel->cursorX, -106 - 159);
    EXPECT_EQ(advNovelGetBlock(next)->shadow, 1);
}

TEST_F(NovelTest, WaitTimersAndTheBlockEvents) {
    // The expected waits fit 4 seconds less 0.2 for each step of auto speed: 0 gives 4, 5 gives 3
    // and 10 gives 2. At text speed 10 the text is complete at once, and the wait grows by 0.1 for
    // each of the six characters of "Hello.".
    for (auto [autoSpeed, textSpeed, expected] :
         {std::tuple{5, 7, 3.0f}, {10, 7, 2.0f}, {0, 9, 4.0f}, {10, 10, 2.0f + 0.1f * 6}}) {
        advConfigSetAutoSpeed(autoSpeed);
        advConfigSetTextSpeed(textSpeed);
        Page(1, kAdvNovelHorizontal);
        Task* block = Line("Hello.", 1);
        EXPECT_FLOAT_EQ(advNovelGetBlock(block)->autoWait.duration, expected) << autoSpeed;
        EXPECT_FLOAT_EQ(advNovelGetBlock(block)->skipWait.duration, 0.15f);
        EXPECT_EQ(advNovelIsTextComplete(), textSpeed == 10) << textSpeed;
        // Emptying the page makes the line typed after the loop block 0, which the later checks
        // look up.
        advNovelDeleteBlock(-1);
    }
    // The last case left text speed 10, at which nothing would be left to type. Auto speed stays
    // at 10, a 2 second wait.
    advConfigSetTextSpeed(7);
    Line("A line typing out.", 1);
    EXPECT_FALSE(advNovelIsTextComplete());
    EXPECT_TRUE(advNovelIsAutoWaiting());
    EXPECT_TRUE(advNovelIsSkipWaiting());
    // Ten ticks at 60 frames a second are about 0.167 seconds: past the skip wait of 0.15, well
    // short of the auto wait of 2.
    for (int i = 0; i < 10; ++i)
        advNovelTickTimers();
    EXPECT_FALSE(advNovelIsSkipWaiting());
    EXPECT_TRUE(advNovelIsAutoWaiting());
    // Hiding the page reveals it whole; a shown block is opaque again.
    advNovelSetVisible(false);
    EXPECT_TRUE(advNovelIsTextComplete());
    EXPECT_EQ(advNovelManageGetWork()->flags & kAdvNovelVisible, 0u);
    EXPECT_EQ(advNovelGetBlock(advNovelFindBlock(0))->alpha, 0.0f);
    advNovelSetVisible(true);
    EXPECT_EQ(advNovelGetBlock(advNovelFindBlock(0))->alpha, 1.0f);
    // Without blocks: complete, no waits.
    advNovelDeleteBlock(0);
    EXPECT_EQ(advNovelGetBlockCount(), 0u);
    EXPECT_TRUE(advNovelIsTextComplete());
    EXPECT_FALSE(advNovelIsAutoWaiting());
}

TEST_F(NovelTest, ABlockTextIsMarkedExpandedAndCutOnACharacter) {
    Page(1, kAdvNovelHorizontal);
    // The host's colour slots of text kinds 1 (the normal text) and 2 (glossary words).
    host->eventAnswers[kAdvEventTextColorSlot] = [](uint32_t, AdvRequestBlock* request,
                                                    AdvRequestBlock*) {
        // The glossary word is opened with slot 12, and slot 3 after it returns the rest of the
        // line to the normal colour.
        return request->words[0] == 1 ? 3u : 12u;
    };
    advDictAddWord(1, "Lamp", 0);
    EXPECT_STREQ(advNovelGetBlock(Line("A Lamp.", 1))->text, "A #Color[12]Lamp#Color[3].");
    // TearDown does not empty the dictionary, so the test does it itself.
    advDictClearWords();
    // 254 bytes and a three-byte character: the character does not fit and goes whole.
    const std::string text = std::string(254, 'a') + "\xE3\x81\x82";
    // The text is 257 bytes and a block holds 255 and a terminator. One more byte would fit, but
    // it would be only a third of the character.
    const AdvNovelBlock* block = advNovelGetBlock(Line(text.c_str(), 1));
    EXPECT_EQ(std::string(block->text), std::string(254, 'a'));
}

TEST_F(NovelTest, ThePageEndMarkerWaitsForTheWholeBlock) {
    Page(1, kAdvNovelHorizontal);
    ASSERT_TRUE(advResourceLoadParts());
    GptTexture* talk = advResourceGetTexture(kAdvTextureTalk);
    // The size is given by hand because the headless pool makes the texture ready without an
    // image.
    talk->descriptor.width = 1920;
    talk->descriptor.height = 2048;
    FakeSetTextureReady(talk, true);
    Task* block = Line("The end.", 1);
    wndExecAll(60.0f);  // the window system's cursor blink starts
    ASSERT_GT(wndCursorAlpha(), 0.0f);
    // Draws are kept only around this one call and copied before keeping is switched off. One
    // corner per talk texture draw is returned, so the vector's size is the number of markers.
    auto markers = [&] {
        FakePrimKeepDraws(true);
        advNovelDraw();
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        std::vector<PrimVertex> corners;
        for (const FakePrimDraw& d : draws)
            if (d.texture == talk && !d.vertices.empty()) corners.push_back(d.vertices[0]);
        return corners;
    };
    EXPECT_TRUE(markers().empty()) << "still typing";
    advNovelShowAllText();
    const std::vector<PrimVertex> shown = markers();
    ASSERT_EQ(shown.size(), 1u);
    float w = 0, h = 0;
    advNovelGetBlockSize(block, &w, &h);
    // Starting far off the screen and taking the minimum over all vertices finds the top left
    // corner whatever the vertex order.
    float left = 1e9f, top = 1e9f;
    FakePrimKeepDraws(true);
    advNovelDraw();
    for (const FakePrimDraw& d : FakePrimDraws())
        if (d.texture == talk)
            for (const PrimVertex& p : d.vertices) {
                left = std::min(left, p.x);
                top = std::min(top, p.y);
            }
    FakePrimKeepDraws(false);
    EXPECT_FLOAT_EQ(left, 82 + w) << "after the line's end";
    EXPECT_FLOAT_EQ(top, 62 + h - 88);
    // Vertical: at the foot of the column, 16 glyphs of 53 below the block's top.
    advWindowClear(-1);
    Page(4, kAdvNovelVertical);
    Task* column = Line("Down.", 1);
    advNovelShowAllText();
    advNovelGetBlockSize(column, &w, &h);
    // Without this reset the horizontal marker's smaller coordinates could survive as the minimum.
    left = top = 1e9f;
    FakePrimKeepDraws(true);
    advNovelDraw();
    for (const FakePrimDraw& d : FakePrimDraws())
        if (d.texture == talk)
            for (const PrimVertex& p : d.vertices) {
                left = std::min(left, p.x);
                top = std::min(top, p.y);
            }
    FakePrimKeepDraws(false);
    EXPECT_FLOAT_EQ(left, 82 - w);
    // The foot is that of a full column, not of the text: 62 + 848 - 88 = 822, although "Down."
    // has only five characters.
    EXPECT_FLOAT_EQ(top, 62 + 16 * 53 - 88);
    // Not drawn at all while the page is hidden or novel mode is off.
    advNovelManageGetWork()->flags &= ~kAdvNovelVisible;
    EXPECT_TRUE(markers().empty());
}

TEST_F(NovelTest, CaptureKeepsSixteenBlocksAndRestoreRevealsThemWithTheCursorAfter) {
    Page(1, kAdvNovelHorizontal);
    // Seventeen is one more than the image has entries for.
    for (int i = 0; i < 17; ++i)
        Line(("Line " + std::to_string(i)).c_str(), 1);
    ASSERT_EQ(advNovelGetBlockCount(), 17u);
    // The 0xEE filling shows which bytes the capture left alone.
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    AdvStateSnapshot* image = AdvSnapOf(snapshot.data());
    advNovelCaptureState(image);
    // An entry is 272 bytes: a text field of 256, then the position and size as floats, with y at
    // 260 and height at 268. Sixteen entries take 4352 bytes and end at 26972, where the layout
    // begins.
    auto text = [&](uint32_t entry) {
        return std::string(reinterpret_cast<const char*>(snapshot.data() + 22620 + 272 * entry));
    };
    EXPECT_EQ(text(0), "Line 0");
    EXPECT_EQ(text(15), "Line 15") << "the seventeenth block is not captured";
    EXPECT_EQ(snapshot[22620 + 272 * 15 + 7], 0) << "the entry cleared past its text";
    const AdvImage view(snapshot.data(), snapshot.size());
    EXPECT_EQ(std::bit_cast<float>(view.U32(22620 + 272 * 1 + 260)), 62.0f + 166.0f);
    EXPECT_EQ(std::bit_cast<float>(view.U32(22620 + 272 * 1 + 268)), 166.0f);
    EXPECT_EQ(view.U32(26972 + 8), 53u) << "the layout's glyph height";
    EXPECT_EQ(std::bit_cast<float>(view.U32(26972 + 48)), 113.0f);
    EXPECT_EQ(snapshot[27028], 0xEE) << "nothing past the region";

    // Restore into an emptied page: sixteen blocks, whole, in place, cursor after them.
    advWindowClear(-1);
    // The layout goes back to the default so that the gap of 113 checked below can only have come
    // from the image.
    advNovelManageGetWork()->layout = advNovelDefaultLayout();
    advNovelRestoreState(image);
    const AdvNovelState* novel = advNovelManageGetWork();
    ASSERT_EQ(advNovelGetBlockCount(), 16u);
    EXPECT_EQ(novel->flags, kAdvNovelActive | kAdvNovelVisible);
    EXPECT_EQ(novel->layout.paragraphGap, 113.0f);
    EXPECT_TRUE(advNovelIsTextComplete());
    EXPECT_EQ(PosSize(advNovelFindBlock(15))[1], 62.0f + 15 * 166.0f);
    // Sixteen blocks of 166 put the cursor at 2656 from the origin, so the next line starts at
    // 2718 on the page.
    EXPECT_EQ(novel->cursorY, 16 * 166.0f);
    EXPECT_EQ(PosSize(Line("Next.", 1))[1], 62.0f + 16 * 166.0f) << "the next line follows";
    // A damaged entry without a terminator still ends inside its field.
    std::memset(snapshot.data() + 22620, 'x', 256);
    advWindowClear(-1);
    advNovelRestoreState(image);
    ASSERT_EQ(advNovelGetBlockCount(), 16u);
    // All 256 bytes of the field were overwritten, so the last one gives way to the terminator and
    // 255 characters remain.
    EXPECT_EQ(std::strlen(advNovelGetBlock(advNovelFindBlock(0))->text), 255u);
}

}  // namespace
