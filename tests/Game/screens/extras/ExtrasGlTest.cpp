// The extras on screen: the menu with its selected column, the movie room with a
// watched and a locked tile, and the downloadable scenarios' plates with the one under
// the cursor, a locked bonus plate at half brightness and a cleared mark, each drawn
// by its own draw task into the offscreen target and read back at probes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ExtrasGlFixture.h"
#include "Game/AdvDatabase.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraMovie.h"
#include "Game/screens/extras/UiExtraTop.h"
#include "Game/screens/parts/PartDlcScript.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/PrimFrame.h"

namespace {

using testprim::ExpectNear;
using testprim::Rgb;

// Any two of these differ by more than 10, the tolerance of the probes, in at least one channel,
// so a probe can match only one of them.
constexpr Rgb kGrey = {90, 90, 90}, kRed = {220, 40, 40}, kGreen = {40, 200, 60},
              kBlue = {40, 60, 220}, kWhite = {240, 240, 240}, kPlate = {200, 160, 80},
              kOther = {120, 80, 40}, kMark = {250, 220, 40};

// Row 0 becomes tile 1 and row 1 tile 2, so marking "SCENE" as seen opens the second tile and
// leaves the first locked.
const char* const kMovies =
    "record 8\nfield u16 0\nfield u8 2\nfield text 4\nrow 0 2 \"OP\"\nrow 1 2 \"SCENE\"\n";
// Six ordinary rows, then the bonus one, whose first field is 1, as plate 7. A row added here
// needs its own plate picture in SetUpTestSuite.
const char* const kScenarios =
    "record 16\nfield u32 4\nfield u32 8\nfield text 12\n"
    "row 0 100 \"a\"\nrow 0 100 \"b\"\nrow 0 100 \"c\"\nrow 0 100 \"d\"\nrow 0 100 \"e\"\n"
    "row 0 100 \"f\"\nrow 1 0 \"bonus\"\n";

using extrasgl::Bands;
using extrasgl::gTextures;

class ExtrasGl : public extrasgl::ScreenGl {
protected:
    static void SetUpTestSuite() {
        StartSuite();
        // A failed ASSERT in StartSuite returns only from StartSuite, and folder_ may still be
        // null when it is dereferenced below.
        if (HasFatalFailure()) return;
        gallerytest::LoadTables(*folder_, {{"dbLibMovie", kMovies}, {"dbDlcScript", kScenarios}});
        GptTexture* grey = Bands(1920, 1088, {kGrey});
        gTextures["/EXTRA/EXTRA_TOP_BG.tid"] = grey;
        // Each band is 640 wide: red 0..639, green 640..1279, blue 1280..1919. The colour at a
        // probe therefore tells which column's highlight was drawn.
        gTextures["/EXTRA/EXTRA_TOP_PARTS_01.tid"] = Bands(1920, 1088, {kRed, kGreen, kBlue});
        gTextures["/EXTRA/MOVIE/MOVIE_BG.tid"] = grey;
        // A tile picture holds two looks side by side, each 352 wide: the selected one on the
        // left, the normal one on the right.
        gTextures["/EXTRA/MOVIE/MOVIE_NONE_01.tid"] = Bands(704, 448, {kWhite, kGrey});
        gTextures["/EXTRA/MOVIE/MOVIE_NONE_02.tid"] = Bands(704, 448, {kWhite, kGrey});
        gTextures["/EXTRA/MOVIE/MOVIE_SELECT_01.tid"] = Bands(704, 448, {kRed, kBlue});
        gTextures["/EXTRA/MOVIE/MOVIE_SELECT_02.tid"] = Bands(704, 448, {kRed, kBlue});
        gTextures["/DLC/bg.tid"] = grey;
        gTextures["/DLC/icon.tid"] = Bands(64, 64, {kMark});
        // Plates are split the same way, 256 for each look: kPlate under the cursor, kOther
        // elsewhere.
        for (int n = 1; n <= 7; ++n) {
            char path[32];
            std::snprintf(path, sizeof path, "/DLC/plate_%02d.tid", n);
            gTextures[path] = Bands(512, 864, {kPlate, kOther});
        }
    }
    // The screens must go before the base TearDown, which runs one more frame and then takes the
    // texture hooks away.
    void TearDown() override {
        // The index moves on only past a task that stays; after a kill the same index is read
        // again, so that the task which moved up into it is not skipped.
        for (uint32_t n = 0; Task* t = GetChildTask(nullptr, n);) {
            const std::string name = GetTaskName(t);
            if (name.rfind("UiExtra", 0) == 0) KillTask(t);
            else ++n;
        }
        // The scenario part hangs under workRoot, not the root, so the sweep above does not reach
        // it.
        for (uint32_t n = 0; Task* t = GetChildTask(gTaskSystem.workRoot, n);) {
            const std::string name = GetTaskName(t);
            if (name == "PartDlcScript") KillTask(t);
            else ++n;
        }
        ScreenGl::TearDown();
    }
};

TEST_F(ExtrasGl, TheMenuHighlightsTheColumnOfTheCursor) {
    ASSERT_TRUE(UiExtraTopCreate(nullptr, 0));
    ExtraTopWork* work = UiExtraTopGetWork(Find(nullptr, "UiExtraTop"));
    Frames(30);
    const testprim::Frame gallery = Shot(work->draw);
    ExpectNear(gallery.At(1600, 540), kBlue, 10, "the gallery column selected");
    ExpectNear(gallery.At(960, 540), kGrey, 10, "the movie column");
    ExpectNear(gallery.At(320, 540), kGrey, 10, "the music column");
    // One step from the gallery to the movie column; Frames clears the press after its frame, so
    // the cursor moves only once.
    pad_->pressed = pad_->repeat = 0x4;
    Frames(1);
    const testprim::Frame movie = Shot(work->draw);
    ExpectNear(movie.At(960, 540), kGreen, 10, "the movie column selected");
    ExpectNear(movie.At(1600, 540), kGrey, 10, "the gallery column again");
}

TEST_F(ExtrasGl, AWatchedMovieShowsItsPictureAndAnUnwatchedOneTheLockedPlate) {
    dbLibMovieMarkSeen("SCENE");
    ASSERT_TRUE(UiExtraMovieCreate(nullptr, 0));
    ExtraMovieWork* work = UiExtraMovieGetWork(Find(nullptr, "UiExtraMovie"));
    Frames(40);
    const testprim::Frame frame = Shot(work->draw);
    // Tile 1 (selected, locked) over x 1168..1520, tile 2 (normal, watched) 822..1174.
    ExpectNear(frame.At(1340, 360), kWhite, 10, "the locked tile in its selected look");
    ExpectNear(frame.At(1000, 360), kBlue, 10, "the watched tile in its normal look");
    // A third tile would cover x 476..828; with two rows in the table the background shows there.
    ExpectNear(frame.At(600, 360), kGrey, 10, "no third tile");
}

TEST_F(ExtrasGl, ThePlatesShowTheCursorTheLockedBonusAndAClearedMark) {
    std::strcpy(getAdvExSystemMyName(1), "Mio");
    advSaveGetSystemExtra()[kDlcClearedByte] = 1;  // scenario 1 cleared
    ASSERT_TRUE(partDlcScriptStart());
    DlcScriptWork* work = partDlcScriptGetWork(Find(gTaskSystem.workRoot, "PartDlcScript"));
    ASSERT_NE(work, nullptr);
    Frames(40);
    // The colours below are probed only once the part has reached this step within the 40 frames.
    ASSERT_EQ(work->step, 11u);
    const testprim::Frame frame = Shot(work->draw);
    // Plate 1 (cursor) at x 1388..1644, plate 2 at 1162..1418, plate 7 at 32..288.
    ExpectNear(frame.At(1500, 400), kPlate, 10, "the plate under the cursor");
    ExpectNear(frame.At(1250, 400), kOther, 10, "another plate");
    // Half of kOther: {120, 80, 40} becomes {60, 40, 20}.
    ExpectNear(frame.At(150, 400), Rgb{60, 40, 20}, 10, "the locked bonus plate at half");
    // Both mark probes use the same offset within their plate, giving (1468, 972) and (1242, 972).
    // Without a mark the first would read kPlate.
    ExpectNear(frame.At(1388 + 80, 154 + 818), kMark, 10, "the cleared mark on plate 1");
    ExpectNear(frame.At(1162 + 80, 154 + 818), kOther, 10, "no mark on plate 2");
}

}  // namespace
