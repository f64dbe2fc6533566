// The glossary screen on screen in the vertical layout (language 4) and the English one
// (language 1): the cursor word's highlight, the new badges of a word and of its
// category, and the category tabs, drawn by the table's draw task into the offscreen
// target and read back at probes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../extras/ExtrasGlFixture.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/dictionary/AdvUiDictionary.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/PrimFrame.h"
#include "tid/TidWriter.h"

namespace {

using scenetest::SceneHost;
using testprim::ExpectNear;
using testprim::Rgb;

// Each colour marks one kind of source region, so a probe tells which part was drawn there. Dark
// fills the rest of the parts sheet, so a wrong source rectangle reads as neither the grey
// background nor an expected part.
constexpr Rgb kGrey = {90, 90, 90}, kDark = {30, 30, 30}, kGreen = {40, 200, 60},
              kRed = {220, 40, 40}, kYellow = {230, 200, 60};

struct Fill {
    uint32_t x, y, w, h;
    Rgb colour;
};

// Paints the ground, then the fills in order, so a later fill covers an earlier one. Nothing is
// clipped: every fill must lie inside width by height, or the write runs past the buffer.
GptTexture* Painted(uint32_t width, uint32_t height, Rgb ground, const std::vector<Fill>& fills) {
    // Alpha starts at 255 and put() writes only the three colour bytes, so the whole picture stays
    // opaque.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
    auto put = [&](uint32_t x, uint32_t y, const Rgb& c) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<uint8_t>(c[k]);
    };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            put(x, y, ground);
    for (const Fill& f : fills)
        for (uint32_t y = f.y; y < f.y + f.h; ++y)
            for (uint32_t x = f.x; x < f.x + f.w; ++x)
                put(x, y, f.colour);
    tid::Image image;
    image.name = "painted";
    image.picture = {width, height, rgba};
    const std::vector<uint8_t> data = tid::Build({image}, tid::Options{});
    GptTexture* texture = gptCreateTextureDataTid(nullptr, data.data(), data.size());
    gptUpdateTexturePool();
    // A fatal assertion cannot be used in a function that returns a value, so the texture is
    // returned even when this check fails.
    EXPECT_TRUE(gptIsTextureReady(texture));
    return texture;
}

// Row values are id, category, picture, word and explanation. Words 1 and 2 share category 1; word
// 3 is alone in category 2.
const char* const kTable =
    "record 20\nfield u16 0\nfield u8 2\nfield u16 6\nfield text 8\nfield text 16\n"
    "row 1 1 0 \"Lantern\" \"A light.\"\nrow 2 1 0 \"Rain\" \"Rain.\"\nrow 3 2 0 \"Aoi\" \"A girl.\"\n";

using extrasgl::gTextures;

class DictionaryGl : public extrasgl::ScreenGl {
protected:
    static void SetUpTestSuite() {
        StartSuite();
        // A fatal failure inside StartSuite returns only from StartSuite, so it has to be checked
        // before folder_ is used.
        if (HasFatalFailure()) return;
        gallerytest::LoadTables(*folder_, {{"dbDictionary", kTable}});
        gTextures["/DICTIONARY/DICTIONARY_LIST_BG.tid"] = Painted(1920, 1080, kGrey, {});
        gTextures["/DICTIONARY/DICTIONARY_LIST_PARTS.tid"] = Painted(
            2048, 2080, kDark,
            {{0, 0, 64, 640, kGreen},         // the ten category tabs
             {64, 0, 160, 704, kYellow},      // the vertical highlight's cap and body
             {224, 320, 64, 64, kRed},        // the new badge
             {1314, 834, 704, 160, kYellow}}); // the English highlight's cap and body
    }
    // Word 3 is left unmet, so category 2 has nothing new and must show no badge.
    void SetUp() override {
        ScreenGl::SetUp();
        dbDictWordRegister(dbDictionaryFindById(1));  // met and new
        dbDictWordRegister(dbDictionaryFindById(2));
        dbDictWordClearNew(2);                        // met and read
    }
    void TearDown() override {
        // The index moves on only past a task that is kept: after a kill the next child stands at
        // the same index. The prefix match also takes tasks whose names extend it, such as the
        // table's.
        for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n);) {
            if (std::string(GetTaskName(t)).rfind("AdvUiDictionary", 0) == 0) KillTask(t);
            else ++n;
        }
        ScreenGl::TearDown();
        SlSetLanguage(1);
    }
    // The language is set before the table is created. All 60 frames run with no early stop, so
    // the caller must check that state 3 was reached.
    DictTableWork* Open(int32_t language) {
        SlSetLanguage(language);
        AdvUiDictionaryTable(nullptr, 0, 0);
        for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n); ++n)
            if (std::string(GetTaskName(t)) == "AdvUiDictionaryTable") table_ = t;
        DictTableWork* work = advUiDictTableGetWork(table_);
        for (int i = 0; i < 60 && work; ++i)
            SceneHost::Frame();
        return work;
    }

    Task* table_ = nullptr;
};

TEST_F(DictionaryGl, TheVerticalLayoutRunsFromTheRightWithItsTabsInAColumn) {
    DictTableWork* work = Open(4);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->state, 3u);
    const testprim::Frame frame = Shot(work->draw);
    // Word 0 under the cursor at X 1260: its cap ends at y 372, its badge at (1228, 148).
    ExpectNear(frame.At(1190, 360), kYellow, 12, "the cursor word's highlight");
    // The centre of the 64-pixel badge: 1228 + 32 and 148 + 32.
    ExpectNear(frame.At(1260, 180), kRed, 12, "the new badge of word 0");
    // Word columns are 92 apart, so word 1 is probed at 1260 - 92 = 1168.
    ExpectNear(frame.At(1168, 180), kGrey, 12, "no badge on the read word 1");
    // Tabs are 80 apart, so index 3 is at y 168 + 240 = 408. All ten tabs share one green: this
    // proves that a tab is drawn, not which one.
    ExpectNear(frame.At(1516, 168 + 80 * 3), kGreen, 12, "the fourth category's tab");
    ExpectNear(frame.At(1580, 168), kRed, 12, "the new badge of category 1");
    ExpectNear(frame.At(1580, 248), kGrey, 12, "no badge on category 2");
}

TEST_F(DictionaryGl, TheEnglishLayoutListsRowsUnderATabRow) {
    DictTableWork* work = Open(1);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->state, 3u);
    const testprim::Frame frame = Shot(work->draw);
    ExpectNear(frame.At(300, 250), kYellow, 12, "the cursor row's highlight cap");
    ExpectNear(frame.At(200, 260), kRed, 12, "the new badge of row 0");
    // Rows start at y 228 and are 64 apart, so 260 lies in row 0 and 260 + 64 = 324 in row 1.
    ExpectNear(frame.At(200, 324), kGrey, 12, "no badge on the read row 1");
    ExpectNear(frame.At(624 + 80 * 3, 136), kGreen, 12, "the fourth category's tab");
    // Here the badge is probed 64 above its tab's y of 136, where the vertical layout has it 64 to
    // the right.
    ExpectNear(frame.At(624, 72), kRed, 12, "the new badge of category 1");
}

}  // namespace
