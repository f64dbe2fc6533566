// The glossary over a fixture table loaded by the real database core (twelve words in
// category 1, two in category 3, none met in category 2, and two words whose category
// bytes 0 and 11 are never listed), the seen list of a fresh system save image, and
// textures that stand in for the pool: the word page's picture cache and its states,
// the in-scene pop-up's list, icon and dialog wait, and the screen's list, scroll bar
// and walks; then, with pictures in the game archive, the reads both forms of the
// word page give back when the cache changes category and when the page closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../extras/ScreenFixture.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/dictionary/AdvUiDictionary.h"
#include "Game/screens/dictionary/AdvUiDictionaryDetail.h"
#include "Game/screens/dictionary/AdvUiDictionaryPopUp.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/FileServiceFixtures.h"
#include "support/ResourceBlocks.h"

namespace {

using scenetest::SceneHost;

// id, category, picture, word, explanation.
std::string Table() {
    std::string t = "record 20\nfield u16 0\nfield u8 2\nfield u16 6\nfield text 8\nfield text 16\n";
    auto row = [&](int id, int category, int picture) {
        t += "row " + std::to_string(id) + " " + std::to_string(category) + " " +
             std::to_string(picture) + " \"w" + std::to_string(id) + "\" \"about " +
             std::to_string(id) + "\"\n";
    };
    for (int id = 1; id <= 12; ++id)
        row(id, 1, id <= 2 ? id + 6 : 0);  // pictures 7 and 8
    row(20, 3, 9);
    row(21, 3, 0);
    row(25, 2, 0);
    row(30, 0, 0);
    row(31, 11, 0);
    return t;
}

std::vector<std::string> gLoads;
GptTexture* Load(int32_t, const char* path) {
    gLoads.push_back(path);
    return screentest::ScreenSuite::NewTexture(2048, 2048);
}
bool gShown = true, gComplete = true, gDialogClosed = true;
bool Shown() { return gShown; }
bool Complete() { return gComplete; }
bool DialogClosed() { return gDialogClosed; }
uint32_t NoInput(WindowRecord*) { return 0; }

class Dictionary : public screentest::ScreenSuite {
protected:
    static void SetUpTestSuite() {
        LoadTables({{"dbDictionary", Table()}});
        ASSERT_EQ(dbDictionaryCount(), 17u);
    }
    void SetUp() override {
        StartScreen(Load);
        wndSetInputHook(NoInput);
        advUiDictPopUpSetQueriesForTest(Shown, Complete, DialogClosed);
        gShown = gComplete = gDialogClosed = true;
        gLoads.clear();
    }
    void TearDown() override {
        for (Task* parent : {static_cast<Task*>(nullptr), gTaskSystem.workRoot})
            for (uint32_t n = 0; Task* t = GetChildTask(parent, n);) {
                if (std::string(GetTaskName(t)).rfind("AdvUiDictionary", 0) == 0) KillTask(t);
                else ++n;
            }
        if (dictTask) KillTask(dictTask);
        Frame();
        advUiDictPopUpSetQueriesForTest(nullptr, nullptr, nullptr);
        wndSetInputHook(nullptr);
        StopScreen();
    }
    void Frame() {
        SceneHost::Frame();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);  // the windows' open and close animations run in their draw
        pad->pressed = pad->repeat = 0;
        GetTouchEmulation()->moved = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Press(uint32_t bits) {
        pad->pressed = pad->repeat = bits;
        Frame();
    }
    void Repeat(uint32_t bits) {
        pad->repeat = bits;
        Frame();
    }
    static Task* Find(const char* name, Task* parent = gTaskSystem.workRoot) {
        for (uint32_t n = 0; Task* t = GetChildTask(parent, n); ++n)
            if (std::string(GetTaskName(t)) == name) return t;
        return nullptr;
    }
    static void Meet(uint32_t id) {
        dbDictWordRegister(dbDictionaryFindById(id));
    }
    static std::vector<uint16_t> Cached(const DictDetailWork* work) {
        std::vector<uint16_t> numbers;
        for (AdvListNode* n = work->cache.head; n; n = n->next)
            numbers.push_back(reinterpret_cast<DictPictureNode*>(n)->number);
        return numbers;
    }

    Task* dictTask = nullptr;
};

// ---- The word page ----

TEST_F(Dictionary, PicturePathsHaveThreeDigitsAndFitTheirBuffer) {
    char path[64];
    advUiDictDetailPicturePath(path, sizeof path, 7);
    EXPECT_STREQ(path, "/DICTIONARY/IMAGE/007.tid");
    char small[12];
    advUiDictDetailPicturePath(small, sizeof small, 65535);
    EXPECT_STREQ(small, "/DICTIONARY");
}

TEST_F(Dictionary, TheCacheIsRebuiltAcrossCategoriesAndKeptWithinOne) {
    Task* detail = AdvUiDictionaryDetail(nullptr, 0, 0, 2);
    DictDetailWork* work = advUiDictDetailGetWork(detail);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->wordId, 2u);
    advUiDictDetailCachePictures(detail, dbDictionaryFindById(2));
    // The record's own picture first, then the category's in table order, each once;
    // picture 0 is never cached.
    EXPECT_EQ(Cached(work), (std::vector<uint16_t>{8, 7}));
    AdvListNode* first = work->cache.head;
    advUiDictDetailCachePictures(detail, dbDictionaryFindById(5));
    EXPECT_EQ(work->cache.head, first);
    advUiDictDetailCachePictures(detail, dbDictionaryFindById(20));
    EXPECT_EQ(Cached(work), (std::vector<uint16_t>{9}));
    EXPECT_EQ(work->cacheCategory, 3u);
    // An id without a record is kept as none.
    advUiDictDetailSetWord(detail, 999);
    EXPECT_EQ(work->wordId, 0u);
}

TEST_F(Dictionary, APageWithoutPictureSettlesAtOnceAndTakesCancelOnlyWhenShown) {
    Task* detail = AdvUiDictionaryDetail(nullptr, 0, 0, 3);  // picture 0
    DictDetailWork* work = advUiDictDetailGetWork(detail);
    ASSERT_NE(work, nullptr);
    pad->pressed = MkPadCancelMask;  // while loading: not taken
    Frame();
    EXPECT_TRUE(advUiDictDetailIsBusy(detail));
    Frames(4);
    EXPECT_EQ(work->state, kDictDetailShown);
    EXPECT_FALSE(advUiDictDetailIsBusy(detail));
    EXPECT_EQ(work->picture, nullptr);
    EXPECT_STREQ(work->name.text, "w3");
    EXPECT_STREQ(work->explain.text, "about 3");
    // A picture not in the cache is asked of the pool by its path.
    advUiDictDetailSetWord(detail, 1);
    Frames(4);
    EXPECT_EQ(work->pictureShown, 7u);
    EXPECT_EQ(gLoads.back(), "/DICTIONARY/IMAGE/007.tid");
    EXPECT_EQ(work->dimValue, 0.0f);  // the task form never dims
    Press(MkPadCancelMask);
    EXPECT_EQ(sounds.back(), 2u);
    Frame();
    EXPECT_EQ(Find("AdvUiDictionaryDetail"), nullptr);
}

// ---- The in-scene pop-up ----

TEST_F(Dictionary, ThePopUpListsRepeatsOnceAndShowsItsIconOnlyOnceTheTextIsComplete) {
    Task* words = advDictionaryPopUpCreate(nullptr, 14);
    dictTask = words;
    advDictAddWord(20, "w20", 0);
    advDictAddWord(2, "w2", 0);
    advDictAddWord(20, "w20", 5);  // the same record under another number
    Task* popUp = AdvUiDictionaryPopUp(nullptr);
    DictPopUpWork* work = advUiDictPopUpGetWork(popUp);
    ASSERT_NE(work, nullptr);
    gComplete = false;
    advUiDictPopUpRefill(popUp);
    ASSERT_EQ(work->items.count, 2u);
    EXPECT_EQ(dbGetId16(reinterpret_cast<DictPopUpItem*>(work->items.head)->record), 20u);
    Frames(3);
    EXPECT_EQ(work->iconShown, 0u);
    gComplete = true;
    Frame();
    EXPECT_EQ(work->iconShown, 1u);
    // The next page's refill hides it until that page's text is complete.
    gComplete = false;
    advUiDictPopUpRefill(popUp);
    Frames(8);  // once its fade-in has run its time
    EXPECT_EQ(work->iconShown, 0u);
    gComplete = true;
    Frame();
    EXPECT_EQ(work->iconShown, 1u);
    // An open dialog of the process holds the pop-up: down does nothing.
    gDialogClosed = false;
    Press(0x2);
    EXPECT_EQ(work->window, nullptr);
    gDialogClosed = true;
    Press(0x2);
    ASSERT_NE(work->window, nullptr);
    EXPECT_EQ(sounds.back(), 0u);
    EXPECT_TRUE(advUiDictPopUpIsBusy(popUp));
    Frames(40);
    EXPECT_EQ(work->state, 5u);
    EXPECT_EQ(work->arrows, kDictPopUpNext);
    Press(0x100);
    EXPECT_EQ(work->current, reinterpret_cast<DictPopUpItem*>(work->items.tail));
    EXPECT_EQ(work->arrows, kDictPopUpPrevious);
    Press(0x100);  // no word past the end
    EXPECT_EQ(work->current, reinterpret_cast<DictPopUpItem*>(work->items.tail));
    advUiDictPopUpClose(popUp);
    Frames(10);
    EXPECT_EQ(Find("AdvUiDictionaryPopUp"), nullptr);
}

TEST_F(Dictionary, ASingleWordShowsNoArrows) {
    Task* words = advDictionaryPopUpCreate(nullptr, 14);
    dictTask = words;
    advDictAddWord(3, "w3", 0);
    Task* popUp = AdvUiDictionaryPopUp(nullptr);
    DictPopUpWork* work = advUiDictPopUpGetWork(popUp);
    advUiDictPopUpRefill(popUp);
    Frames(2);
    Press(0x2);
    Frames(40);
    ASSERT_EQ(work->state, 5u);
    EXPECT_EQ(work->arrows, 0u);
    Press(0x100);
    Press(0x200);
    EXPECT_EQ(work->current, reinterpret_cast<DictPopUpItem*>(work->items.head));
}

// ---- The screen ----

class DictionaryTable : public Dictionary {
protected:
    DictTableWork* Open() {
        AdvUiDictionaryTable(nullptr, 0, 0);
        Task* table = Find("AdvUiDictionaryTable");
        DictTableWork* work = advUiDictTableGetWork(table);
        if (!work) return nullptr;
        for (int i = 0; i < 60 && work->state != 3; ++i)
            Frame();
        return work;
    }
};

TEST_F(DictionaryTable, ABarFromTwelveWordsAndOnlyTheListedCategoryBytes) {
    for (uint32_t id : {1u, 20u, 30u, 31u})
        Meet(id);
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->state, 3u);
    EXPECT_EQ(pad->GetStickDirectionMode(), 2);
    EXPECT_EQ(work->wordCount, 12u);
    EXPECT_EQ(work->bar.count, 1);
    EXPECT_EQ(work->words[0].flags, kDictWordMet | kDictWordNew);
    EXPECT_EQ(work->words[1].flags, 0u);
    EXPECT_EQ(work->categories[0].flags, kDictCategoryNew);
    EXPECT_EQ(work->categories[2].flags, kDictCategoryNew);
    advUiDictTableSelect(work, 3);
    EXPECT_EQ(work->wordCount, 2u);
    EXPECT_EQ(work->bar.count, 0);
    // Bytes 0 and 11 are never listed, even when met.
    advUiDictTableSelect(work, 0);
    EXPECT_EQ(work->wordCount, 0u);
    advUiDictTableSelect(work, 11);
    EXPECT_EQ(work->wordCount, 0u);
}

TEST_F(DictionaryTable, RepeatStopsAtTheEndAndAFreshPressWraps) {
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    // Vertical layout: left is the next word.
    for (int i = 0; i < 11; ++i)
        Repeat(0x4);
    EXPECT_EQ(work->top + work->row, 11u);
    EXPECT_EQ(work->top, 1u);
    EXPECT_EQ(work->bar.position, 1);
    Repeat(0x4);
    EXPECT_EQ(work->top + work->row, 11u);
    Press(0x4);
    EXPECT_EQ(work->top, 0u);
    EXPECT_EQ(work->row, 0u);
    Press(0x8);  // right: the previous word, wrapping to the last
    EXPECT_EQ(work->top + work->row, 11u);
}

// The glyphs of every visible word, drawn where the table draws them, stand inside the
// band of their own column (1260 - 92k, 92 wide) in both vertical styles: Chinese's
// column spacing of -40 exceeds the test font's widest glyph (24), so its columns open
// right of their draw point, Japanese's spacing of 0 opens them left of it, and those are
// drawn at 42 left of the column plus the text's width.
TEST_F(DictionaryTable, EachWordsGlyphsStandInItsOwnColumnInBothVerticalStyles) {
    for (const int32_t language : {4, 0}) {
        SCOPED_TRACE(language);
        SlSetLanguage(language);
        SceneHost::InstallTestFont(language == 4 ? 7 : 10);
        for (uint32_t id = 1; id <= kDictVisibleWords; ++id)
            Meet(id);
        DictTableWork* work = Open();
        ASSERT_NE(work, nullptr);
        for (uint32_t k = 0; k < kDictVisibleWords; ++k) {
            const TextObject* text = work->words[k].text.object;
            ASSERT_NE(text, nullptr);
            ASSERT_GT(text->glyphCount, 0);
            const float drawX = advUiDictTableWordX(work, k);
            const float column = 1260.0f - 92.0f * static_cast<float>(k);
            if (language == 0) {
                EXPECT_FLOAT_EQ(drawX, column - 42.0f + work->words[k].text.width) << k;
            }
            const auto* records = static_cast<const TextGlyphRecord*>(text->buffer);
            for (int32_t g = 0; g < text->glyphCount; ++g) {
                const TextGlyphRecord& r = records[g];
                const float left = drawX + r.centreX + r.left * r.scaleX;
                const float right = drawX + r.centreX + r.right * r.scaleX;
                EXPECT_GE(left, column - 46.0f) << "word " << k;
                EXPECT_LE(right, column + 46.0f) << "word " << k;
            }
        }
        for (Task* t = Find("AdvUiDictionaryTable"); t; t = Find("AdvUiDictionaryTable"))
            KillTask(t);
        Frame();
    }
}

// In the English layout the pointer lights the word whose drawn row (from y 228, 64
// apart) it is on, at the row's top and bottom alike, and a press there opens that word.
TEST_F(DictionaryTable, TheEnglishPointerLightsTheRowItIsOn) {
    SlSetLanguage(1);
    for (uint32_t id = 2; id <= 4; ++id)
        Meet(id);
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    ASSERT_TRUE(work->english);
    TouchEmulation* mouse = GetTouchEmulation();
    for (uint32_t k : {2u, 0u, 3u, 1u})
        for (const float dy : {2.0f, 32.0f, 61.0f}) {
            mouse->x = 600.0f;
            mouse->y = 228.0f + 64.0f * static_cast<float>(k) + dy;
            mouse->moved = 1;
            Frame();
            EXPECT_EQ(work->row, k) << "y " << mouse->y;
        }
    // Still on row 1 (word 2, met): a press without movement opens it.
    mouse->pressed[kMouseLeft] = 1;
    Frame();
    mouse->pressed[kMouseLeft] = 0;
    EXPECT_EQ(work->state, 4u);
    Task* detail = Find("AdvUiDictionaryDetail", Find("AdvUiDictionaryTable"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(advUiDictDetailGetWork(detail)->wordId, 2u);
}

TEST_F(DictionaryTable, OpeningAWordClearsItsNewFlagAndTheBadgesGoWhenThePageCloses) {
    Meet(1);
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    Press(MkPadDecideMask);
    EXPECT_EQ(work->state, 4u);
    EXPECT_FALSE(dbDictWordIsNew(dbDictionaryFindById(1)));
    EXPECT_EQ(work->words[0].flags & kDictWordNew, kDictWordNew);  // until it closes
    Frames(6);
    Press(MkPadCancelMask);
    Frames(12);
    EXPECT_EQ(work->words[0].flags, kDictWordMet);
    EXPECT_EQ(work->categories[0].flags, 0u);
    // A word not met ignores decide, silently.
    Press(0x4);
    sounds.clear();
    Press(MkPadDecideMask);
    EXPECT_EQ(work->state, 3u);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(DictionaryTable, TheSkippingWalkPassesUnmetWordsAndCategoriesAndEndsWhereItBegan) {
    for (uint32_t id : {1u, 3u, 21u})
        Meet(id);
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    EXPECT_TRUE(advUiDictTableMoveWord(work, +1, false, true));
    EXPECT_EQ(work->top + work->row, 2u);  // word 3
    // No further met word in category 1: category 2 holds none, so category 3's.
    EXPECT_TRUE(advUiDictTableMoveWord(work, +1, false, true));
    EXPECT_EQ(work->category, 2u);
    EXPECT_EQ(work->top + work->row, 1u);  // word 21
    EXPECT_TRUE(advUiDictTableMoveCategory(work, -1, true, true));
    EXPECT_EQ(work->category, 0u);
    EXPECT_EQ(work->top + work->row, 0u);
    EXPECT_TRUE(advUiDictTableMoveCategory(work, +1, true, true));
    EXPECT_EQ(work->category, 2u);
}

TEST_F(DictionaryTable, WithOneCategoryOfMetWordsOnlyAFreshPressTurnsRoundInIt) {
    for (uint32_t id : {1u, 3u})
        Meet(id);
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    work->row = 2;  // word 3, the last met one
    EXPECT_FALSE(advUiDictTableMoveWord(work, +1, false, true));
    EXPECT_EQ(work->row, 2u);
    EXPECT_TRUE(advUiDictTableMoveWord(work, +1, true, true));
    EXPECT_EQ(work->row, 0u);
    EXPECT_EQ(work->category, 0u);
}

TEST_F(DictionaryTable, EveryCategoryEmptyEndsTheWalksAtTheirStart) {
    DictTableWork* work = Open();
    ASSERT_NE(work, nullptr);
    work->row = 3;
    EXPECT_FALSE(advUiDictTableMoveWord(work, +1, true, true));
    EXPECT_FALSE(advUiDictTableMoveWord(work, -1, true, true));
    EXPECT_FALSE(advUiDictTableMoveCategory(work, +1, true, true));
    EXPECT_EQ(work->category, 0u);
    EXPECT_EQ(work->row, 3u);
    // Without skipping every category is entered.
    EXPECT_TRUE(advUiDictTableMoveCategory(work, -1, true, false));
    EXPECT_EQ(work->category, 9u);
    EXPECT_EQ(work->wordCount, 0u);
    EXPECT_FALSE(advUiDictTableMoveWord(work, +1, true, false));
}

TEST_F(DictionaryTable, TheRootAwardsAndEndsWithItsTable) {
    AdvUiDictionary(nullptr, 5, 3);
    Task* root = Find("AdvUiDictionary");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetTaskKind(root), 5u);
    Frames(2);
    Task* table = Find("AdvUiDictionaryTable", root);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 60 && advUiDictTableGetWork(table)->state != 3; ++i)
        Frame();
    Press(MkPadCancelMask);
    for (int i = 0; i < 60 && Find("AdvUiDictionary"); ++i)
        Frame();
    EXPECT_EQ(Find("AdvUiDictionary"), nullptr);
    EXPECT_EQ(pad->GetStickDirectionMode(), 0);
}

// The glossary with the pictures of words 1, 2 and 20 (numbers 7, 8 and 9) in the game
// archive, read through the file service.
class DictionaryPictures : public DictionaryTable {
protected:
    static void SetUpTestSuite() {
        Dictionary::SetUpTestSuite();
        testpack::WritePack(*folder_ / "GAME", {{"DICTIONARY/IMAGE/007.tid", testpack::Noise(2000)},
                                                {"DICTIONARY/IMAGE/008.tid", testpack::Noise(2500, 3)},
                                                {"DICTIONARY/IMAGE/009.tid", testpack::Noise(3000, 5)}});
        ASSERT_TRUE(fsoEntryArchive(2, (*folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
    // Frames, the file service serving its reads in each, until done() holds.
    template <class Done>
    void LoadUntil(Done done) {
        for (int i = 0; i < 60 && !done(); ++i) {
            testfso::LoadFrame();
            Frame();
        }
        EXPECT_TRUE(done());
    }
    // The read copies of picture `number` ("007") in the resource heap.
    static int Blocks(const char* number) {
        return testheap::ResourceBlocksNamed(std::string("DICTIONARY/IMAGE/") + number);
    }
};

TEST_F(DictionaryPictures, TheWordPageGivesItsReadPicturesBackOnAnotherCategoryAndOnClosing) {
    Meet(1);
    Meet(20);
    DictTableWork* table = Open();
    ASSERT_NE(table, nullptr);
    Press(MkPadDecideMask);  // word 1: the cache reads pictures 7 and 8
    Task* detail = Find("AdvUiDictionaryDetail", Find("AdvUiDictionaryTable"));
    DictDetailWork* work = advUiDictDetailGetWork(detail);
    ASSERT_NE(work, nullptr);
    LoadUntil([&] { return work->state == kDictDetailShown; });
    ASSERT_EQ(Cached(work), (std::vector<uint16_t>{7, 8}));
    const auto* first = reinterpret_cast<DictPictureNode*>(work->cache.head);
    EXPECT_EQ(first->request, 0u);
    EXPECT_EQ(first->file.size, 2000u);
    EXPECT_EQ(Blocks("007"), 1);
    EXPECT_EQ(Blocks("008"), 1);
    // Down walks to category 3 (word 20): the cache is emptied and reads picture 9.
    Press(0x2);
    EXPECT_EQ(work->wordId, 20u);
    EXPECT_EQ(Blocks("007") + Blocks("008"), 0);
    LoadUntil([&] { return work->state == kDictDetailShown; });
    EXPECT_EQ(Blocks("009"), 1);
    Press(MkPadCancelMask);
    Frames(3);
    EXPECT_EQ(Find("AdvUiDictionaryDetail", Find("AdvUiDictionaryTable")), nullptr);
    EXPECT_EQ(Blocks("009"), 0);
}

TEST_F(DictionaryPictures, TheInScenePageGivesItsReadPicturesBackWhenItsWindowCloses) {
    dictTask = advDictionaryPopUpCreate(nullptr, 14);
    advDictAddWord(20, "w20", 0);
    advDictAddWord(2, "w2", 0);
    Task* popUp = AdvUiDictionaryPopUp(nullptr);
    DictPopUpWork* work = advUiDictPopUpGetWork(popUp);
    ASSERT_NE(work, nullptr);
    advUiDictPopUpRefill(popUp);
    Frames(2);
    Press(0x2);  // the window opens with the pictures of both words
    ASSERT_NE(work->window, nullptr);
    LoadUntil([&] { return work->state == 5u; });
    EXPECT_EQ(Blocks("009"), 1);
    EXPECT_EQ(Blocks("008"), 1);
    advUiDictPopUpClose(popUp);
    Frames(10);
    EXPECT_EQ(Find("AdvUiDictionaryPopUp"), nullptr);
    EXPECT_EQ(Blocks("009") + Blocks("008"), 0);
}

}  // namespace
