// What the record screen puts on screen, read back from the real renderer: the
// character plates (the cursor's plate lit, the others plain, the key picture by
// layout), the scene list (band and cursor) and the synopsis page (scene picture, name band by layout, panel, page
// tabs with the current one), in the vertical layout (language 4) and in English.
// The status screen: rank background, character, both gauges, the name plate, the
// back icon inside the screen in both icon sizes, and a character without a trust
// gauge or a picture file. Every picture is a flat colour written by the texture writer, so each probe tells
// which picture, and which part of the parts sheet, lies where.
#include <gtest/gtest.h>

#include <vector>

#include "Game/screens/records/AdvUiStatus.h"
#include "Game/screens/records/RecordFixture.h"
#include "Game/screens/records/UiRecordPages.h"
#include "Game/screens/records/UiRecordResource.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/GlTestEnvironment.h"
#include "support/PrimFrame.h"
#include "tid/TidWriter.h"

namespace {

using recordtest::RecordWorld;
using testprim::ExpectNear;
using testprim::Rgb;

// Any two of these colours differ by at least 20 in some channel, well beyond the tolerance of 4
// that the probes use, so one part cannot pass for another. A new colour has to keep that
// distance.
constexpr Rgb kBg = {0, 0, 96}, kBgSelect = {90, 90, 90}, kPanel = {40, 80, 40},
              kBandTall = {0, 255, 0}, kBandRow = {0, 0, 255}, kKeyTall = {0, 255, 255},
              kKeyRow = {255, 0, 255}, kTabCurrent = {255, 128, 0}, kTabOther = {128, 64, 0},
              kLit = {255, 0, 0}, kPlain = {128, 0, 0}, kPicture = {255, 255, 0},
              kHighlight = {255, 192, 200}, kRank = {60, 20, 90}, kChara = {200, 90, 120},
              kLevel2 = {110, 110, 140}, kTrust0 = {60, 80, 60}, kPlate = {230, 230, 40},
              kBackIcon = {250, 250, 250};

// A rectangle in pixels whose x1 and y1 are exclusive: {0, 0, 256, 864} covers the columns 0 to
// 255.
struct Fill {
    int x0, y0, x1, y1;
    Rgb colour;
};

// Builds a file with a single picture from the fills. They are painted in order, so a later one
// covers an earlier one where they overlap. Nothing clips them: each must lie inside width and
// height, or the writes leave the pixel buffer.
std::vector<uint8_t> Tid(const char* name, int width, int height, const std::vector<Fill>& fills,
                         uint8_t alpha = 255) {
    tid::Image image;
    image.name = name;
    image.format = tid::Format::Rgba32;
    image.picture.width = static_cast<uint32_t>(width);
    image.picture.height = static_cast<uint32_t>(height);
    std::vector<uint8_t>& rgba = image.picture.rgba;
    // Pixels that no fill covers keep alpha 0.
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (const Fill& f : fills)
        for (int y = f.y0; y < f.y1; ++y)
            for (int x = f.x0; x < f.x1; ++x) {
                // Four bytes a pixel, row by row: in a plate 512 wide, the pixel (256, 0), the
                // first plain one, starts at byte 1024.
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(f.colour[0]);
                p[1] = static_cast<uint8_t>(f.colour[1]);
                p[2] = static_cast<uint8_t>(f.colour[2]);
                p[3] = alpha;
            }
    return tid::Build({image}, tid::Options{});
}

class RecordGl : public RecordWorld {
protected:
    static void SetUpTestSuite() {
        // Has to be set before the first SetUp, which would otherwise create a recording device
        // although this suite draws with the real one.
        recordingDevice_ = false;
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        // Creates folder_ and starts the file service; the GAME pack and its fsoEntryArchive call
        // further down need both.
        StartWorld();
        // The left half is lit and the right half plain. All thirteen characters share this
        // picture, so a probe tells a lit plate from a plain one but not whose plate it is.
        const std::vector<uint8_t> plate =
            Tid("PLATE", 512, 864, {{0, 0, 256, 864, kLit}, {256, 0, 512, 864, kPlain}});
        std::vector<pack::Source> files = {
            {"MARCHING/MARCHING_BG.tid", Tid("BG", 1920, 1080, {{0, 0, 1920, 1080, kBg}})},
            {"MARCHING/MARCHING_BG_SELECT.tid",
             Tid("BGS", 1920, 1088, {{0, 0, 1920, 1088, kBgSelect}})},
            {"MARCHING/MARCHING_FILTER.tid", Tid("FILTER", 16, 16, {{0, 0, 16, 16, kBg}}, 0)},
            {"MARCHING/MARCHING_PARTS.tid",
             Tid("PARTS", 2048, 2048,
                 {{0, 1024, 1600, 2048, kPanel},
                  {1152, 0, 1248, 384, kBandTall},
                  {0, 0, 1000, 80, kBandRow},
                  {0, 384, 160, 1024, kHighlight},
                  {160, 384, 256, 672, kKeyTall},
                  {1000, 557, 1400, 642, kKeyRow},
                  {1120, 398, 1504, 474, kTabCurrent},
                  {352, 460, 1120, 536, kTabOther}})},
            {"MARCHING/IMAGE/01.tid", Tid("IMG", 392, 772, {{0, 0, 392, 772, kPicture}})},
        };
        // The status screen: rank 3 (affection level 2), Aoi at trust level 0.
        files.push_back({"FEELING/FEELING_BG_RANK03.tid",
                         Tid("RANK", 1920, 1088, {{0, 0, 1920, 1088, kRank}})});
        // The only character picture in the archive: character 1 at level 1, which is what trust 0
        // selects. Character 2 has none on purpose.
        files.push_back({"FEELING/FEELING_CHARA/010101.tid",
                         Tid("CHARA", 1120, 1088, {{0, 0, 1120, 1088, kChara}})});
        files.push_back({"FEELING/FEELING_PARTS.tid",
                         Tid("FPARTS", 1920, 2144,
                             {{0, 0, 160, 384, kPlate},
                              {0, 384, 480, 608, kBg},
                              {480, 384, 720, 608, kLevel2},
                              {0, 608, 416, 1056, kTrust0}})});
        // The shared parts with the back icon: the narrow one, and language 1's wide one.
        files.push_back({"COMMON.tid", Tid("COMMON", 512, 512,
                                           {{160, 192, 256, 384, kBackIcon},
                                            {64, 192, 320, 288, kBackIcon}})});
        for (int n = 1; n <= 13; ++n) {
            char path[64];
            std::snprintf(path, sizeof path, "CHARA_SELECT/SELECT_CHARA_%02d.tid", n);
            files.push_back({path, plate});
        }
        testpack::WritePack(*folder_ / "GAME", files);
        ASSERT_TRUE(fsoEntryArchive(2, (*folder_ / "GAME.cpk").c_str(), 0, 0, 0));
        scenetest::SceneHost::InstallTestFont(7);
        scenetest::SceneHost::InstallTestFont(10);
    }
    static void TearDownTestSuite() {
        StopWorld();
        // The flag is a static of RecordWorld, shared with every suite in the same program, so
        // leaving it false would deny later suites their recording device.
        recordingDevice_ = true;
    }
    void SetUp() override {
        RecordWorld::SetUp();
        confTestSetAnswer(0);
    }
    void TearDown() override {
        RecordWorld::TearDown();
        // The base class has ended the screens by now; these frames run the texture pool's upkeep
        // and the file service once more before the next test starts.
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    // A frame drawn afresh; the fades are put at their ends, so the shots do not
    // depend on the measured frame rate.
    static void Advance(Task* root) {
        testprim::BeginRecording();
        Frame();
        // The fades are put at their ends after the frame was drawn, so only the following frame
        // shows them finished. A shot therefore needs at least one Advance before it, which Settle
        // provides.
        if (UiRecordWork* work = uiRecordGetWork(root)) {
            EaseCurveFinish(&work->overlayEase);
            EaseCurveFinish(&work->panelEase);
        }
    }
    static testprim::Frame Shot(Task* root) {
        Advance(root);
        return testprim::ReplayFrame();
    }
    // Frames until every picture read has ended and the plates take input.
    static void Settle(Task* root) {
        for (int i = 0; i < 100 && (uiRecordResPlatesPending() || fsoIsAnyLoadPending()); ++i)
            Advance(root);
        // The loop above ends at once when nothing is pending, so these ten frames are what
        // guarantees that the page was drawn with its fades finished.
        for (int i = 0; i < 10; ++i)
            Advance(root);
    }
    // Compares the state once before each frame, so it suits states the root rests in; one that is
    // entered and left within a frame would be missed. Gives false when the work is gone or after
    // 200 frames.
    bool RunTo(Task* root, uint32_t state) {
        for (int i = 0; i < 200; ++i) {
            UiRecordWork* work = uiRecordGetWork(root);
            if (work == nullptr) return false;
            if (work->state == state) return true;
            Advance(root);
        }
        return false;
    }

    // Walks one screen from the plates (state 5) through the scene list (7) to the synopsis (9),
    // pressing decide between them and probing a shot of each page.
    void PlatesAndSynopsis(int32_t language) {
        SlSetLanguage(language);
        const bool english = language == 1;
        // A closed scene ignores decide, so without this the walk would stop at the list. Scene
        // 100 has picture number 1, the one scene picture packed, and its group enables all pages,
        // hence the feeling tabs.
        SetVar("open_100", 1);
        ASSERT_TRUE(UiRecord(gTaskSystem.workRoot, 0, 0));
        Task* root = Find("UiRecord");
        // Written before the root's first frame, so the plates open with their cursor on character
        // 1.
        uiRecordGetWork(root)->choice.character = 1;
        ASSERT_TRUE(RunTo(root, 5));
        // The plates take no input until their reads and their fade have ended; a decide pressed
        // without this wait would be lost.
        Settle(root);
        testprim::Frame frame = Shot(root);
        // The slots run from right to left: slot 0 is probed at x 1500 and slot 2 at x 1080.
        ExpectNear(frame.At(1500, 500), kLit, 4, "the cursor's plate, slot 0");
        ExpectNear(frame.At(1080, 500), kPlain, 4, "a plain plate, slot 2");
        ExpectNear(frame.At(300, 1050), kBgSelect, 4, "the plates' background");
        if (english) ExpectNear(frame.At(1100, 1020), kKeyRow, 4, "the English key picture");
        else ExpectNear(frame.At(1750, 800), kKeyTall, 4, "the vertical key picture");

        Press(MkPadDecideMask);
        ASSERT_TRUE(RunTo(root, 7));
        Settle(root);
        frame = Shot(root);
        // The list uses the tall band in both layouts, only at another place; the synopsis page
        // below switches to the flat one in English.
        ExpectNear(frame.At(english ? 200 : 1468, 400), kBandTall, 4, "the list's name band");
        // The cursor starts on item 1, the first scene, since item 0 is the band. English rows are
        // 80 high from about y 180, so row 1 spans 260 to 340 and y 300 hits it. The vertical
        // columns step 119 to the left from about x 1470, which puts column 1 around x 1351.
        if (english) ExpectNear(frame.At(1000, 300), kHighlight, 4, "the cursor row, English");
        else ExpectNear(frame.At(1346, 950), kHighlight, 4, "the cursor column");
        ExpectNear(frame.At(700, 1050), kBg, 4, "no plates behind the list");

        Press(MkPadDecideMask);
        ASSERT_TRUE(RunTo(root, 9));
        Settle(root);
        frame = Shot(root);
        ExpectNear(frame.At(1560, 540), kPicture, 4, "the scene picture");
        ExpectNear(frame.At(1300, 850), kPanel, 4, "the panel");
        if (english) {
            ExpectNear(frame.At(600, 200), kBandRow, 4, "the English name band");
            // The point that shows the tall band in the vertical layout; finding the panel there
            // proves that the band is absent, not merely drawn elsewhere as well.
            ExpectNear(frame.At(1296, 300), kPanel, 4, "no tall band in English");
        } else {
            ExpectNear(frame.At(1296, 300), kBandTall, 4, "the tall name band");
        }
        ExpectNear(frame.At(1690, 1040), kTabCurrent, 4, "the synopsis tab, current");
        ExpectNear(frame.At(1300, 1040), kTabOther, 4, "the first feeling tab");
        ExpectNear(frame.At(60, 60), kBg, 4, "the background");
        KillTask(root);
    }
};

TEST_F(RecordGl, TheStatusScreenShowsTheRankTheCharacterTheGaugesAndThePlate) {
    GptTexture* common = gptCreateTextureLoadTid(2, "/COMMON.tid", nullptr, 2, 0, 1);
    ASSERT_NE(common, nullptr);
    // The read only advances with Frame, which runs the file service, so the texture has to be
    // waited for before it is handed to the screen.
    for (int i = 0; i < 200 && !gptIsTextureReady(common); ++i)
        Frame();
    ASSERT_TRUE(gptIsTextureReady(common));
    uiSetSharedTexturesForTest(common, nullptr);
    SlSetLanguage(4);
    // 25 reaches 20 but not 30, so the level is 2 counted from 0, and the background is the
    // picture of rank 3.
    SetVar("aoi_love", 25);  // thresholds 0 10 20 30 40 50: level 2
    // Character 2 has the same thresholds, so 25 selects RANK03 again, the only rank picture in
    // the archive.
    SetVar("ren_love", 25);
    SetVar("aoi_trust", 0);
    // Opens the status screen for one character, returns a shot of it with the fade finished and
    // ends it again. The checks inside are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto show = [&](int32_t character) {
        SetVar("play_chara", character);
        Task* status = AdvUiStatus(gTaskSystem.workRoot, 4, 0);
        EXPECT_NE(status, nullptr);
        AdvUiStatusWork* work = advUiStatusGetWork(status);
        for (int i = 0; i < 100 && work->step < 2; ++i) {
            testprim::BeginRecording();
            Frame();
            EaseCurveFinish(&work->fade);
        }
        EXPECT_EQ(work->step, 2u);
        testprim::BeginRecording();
        Frame();
        // Finished between the two frames, so the second is drawn without the fade's black over
        // it.
        EaseCurveFinish(&work->fade);
        Frame();
        testprim::Frame frame = testprim::ReplayFrame();
        KillTask(status);
        Frame();
        return frame;
    };
    testprim::Frame frame = show(1);
    ExpectNear(frame.At(400, 40), kRank, 4, "the rank background");
    ExpectNear(frame.At(1300, 300), kChara, 4, "the character");
    ExpectNear(frame.At(120, 176), kLevel2, 4, "the affection gauge at level 2");
    ExpectNear(frame.At(272, 832), kTrust0, 4, "the trust gauge at level 0");
    ExpectNear(frame.At(1520, 864), kPlate, 4, "the name plate over the character");
    // Ren has no trust gauge and no picture file: neither is drawn.
    frame = show(2);
    ExpectNear(frame.At(120, 176), kLevel2, 4, "the affection gauge at level 2");
    // This point and the one at (1300, 300) showed the gauge and the character for character 1, so
    // the rank colour here means that nothing was drawn, not that the probe missed.
    ExpectNear(frame.At(272, 832), kRank, 4, "no trust gauge");
    ExpectNear(frame.At(1300, 300), kRank, 4, "no character picture");
    // The back icon: the narrow one from (1796, 872); in language 1 the wide one ends
    // where it ends, inside the screen.
    ExpectNear(frame.At(1840, 1000), kBackIcon, 4, "the back icon");
    // x 1700 is left of the narrow icon but inside the wide one, so this also fails if language 4
    // gets the wrong icon.
    ExpectNear(frame.At(1700, 900), kRank, 4, "nothing left of the narrow icon");
    SlSetLanguage(1);
    frame = show(2);
    // The narrow icon is 96 wide from x 1796 and ends at 1892. The wide one is 256 wide with the
    // same right end, so it starts at 1636: 1640 and 1888 lie just inside it and 1900 just
    // outside.
    ExpectNear(frame.At(1640, 900), kBackIcon, 4, "the wide back icon's left end");
    ExpectNear(frame.At(1888, 960), kBackIcon, 4, "the wide back icon's right end");
    ExpectNear(frame.At(1900, 900), kRank, 4, "nothing right of x 1892");
    // The shared pointer is cleared before the release, so the drawing code is not left holding a
    // released texture.
    uiSetSharedTexturesForTest(nullptr, nullptr);
    gptReleaseTexture(common);
    SlSetLanguage(4);
}

TEST_F(RecordGl, PlatesAndSynopsisInTheVerticalLayout) {
    PlatesAndSynopsis(4);
}

TEST_F(RecordGl, PlatesAndSynopsisInEnglish) {
    PlatesAndSynopsis(1);
}

}  // namespace
