// The gallery on screen: the two character cards, a character's thumbnails with one
// locked and one open cell, and the viewer zoomed and panned over a two-coloured
// picture, drawn by their own draw tasks (the viewer by its owner's call) into the
// offscreen target and read back at probes.
#include <gtest/gtest.h>

#include <vector>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "ExtrasGlFixture.h"
#include "Game/AdvDatabase.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraGalleryView.h"
#include "Game/screens/extras/UiGalleryChara.h"
#include "Game/screens/extras/UiGalleryThumbnail.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/PrimFrame.h"

namespace {

using testprim::ExpectNear;
using testprim::Rgb;

constexpr Rgb kRed = {220, 40, 40}, kBlue = {40, 60, 220}, kGrey = {90, 90, 90},
              kGreen = {40, 200, 60}, kPlate = {150, 150, 150}, kYellow = {230, 210, 40},
              kCyan = {40, 210, 220};

// Rows of the picture table: two characters, the first with two cells.
constexpr const char* kRows =
    "row 1 0 0 \"ev1a\" 0 0 0 -\n"
    "row 1 1 0 \"ev1b\" 0 0 0 -\n"
    "row 2 0 0 \"ev2a\" 0 0 0 -\n";

using extrasgl::Bands;
using extrasgl::gTextures;

class GalleryGl : public extrasgl::ScreenGl {
protected:
    static void SetUpTestSuite() {
        StartSuite();
        if (HasFatalFailure()) return;
        gallerytest::LoadPictureTable(*folder_, kRows);
        // Cards: the selected look (left half) red, the normal look blue.
        for (const char* path : {"/EXTRA/GALLERY/GALLERY_SELECT_CHARA_01.tid",
                                 "/EXTRA/GALLERY/GALLERY_SELECT_CHARA_02.tid"})
            gTextures[path] = Bands(400, 864, {kRed, kBlue});
        gTextures["/CHARA_SELECT/SELECT_CHARA_BG.tid"] = Bands(1920, 1080, {kGrey});
        gTextures["/EXTRA/GALLERY/GALLERY_THUMB_BG.tid"] = Bands(1920, 1080, {kGrey});
        gTextures["/EXTRA/GALLERY/GALLERY_THUMB_CLOSED.tid"] = Bands(322, 184, {kPlate});
        gTextures["/EXTRA/GALLERY/THUMBNAIL/ev1a.tid"] = Bands(322, 184, {kGreen});
        gTextures["/EXTRA/GALLERY/THUMBNAIL/ev1b.tid"] = Bands(322, 184, {kGreen});
        // The picture: yellow left half, cyan right half, 1920 x 1080 (960 x 540 in
        // half pixels).
        picture_ = Bands(1920, 1080, {kYellow, kCyan});
    }
    void SetUp() override {
        ScreenGl::SetUp();
        ASSERT_TRUE(advDbCreate());
        advDbDefinePicture("ev1a", 10, 0, 0, 960, 540, 0, 0);
        const AdvDbPicture* entry = advDbGetBg(searchAdvDbBgIndex("ev1a", 0));
        ASSERT_NE(entry, nullptr);
        gTextures[advDbGetBgPath(entry)] = picture_;
    }
    void TearDown() override {
        for (Task* task : tasks_)
            if (GetTaskState(task) >= 2) KillTask(task);
        ScreenGl::TearDown();
    }
    static Task* Child(const char* name) {
        return Find(nullptr, name);
    }

    std::vector<Task*> tasks_;
    static inline GptTexture* picture_ = nullptr;
};

TEST_F(GalleryGl, TwoCardsStandRightToLeftTheSelectedOneInItsOwnLook) {
    Task* cards = UiGalleryCharaCreate(nullptr, 0, 0, 0);
    ASSERT_NE(cards, nullptr);
    tasks_.push_back(cards);
    Frames(30);
    Task* draw = UiGalleryCharaGetWork(cards)->draw;
    const testprim::Frame frame = Shot(draw);
    // Card 1 (selected) covers x 1457..1657, card 2 x 1287..1487, y 108..972.
    ExpectNear(frame.At(1560, 540), kRed, 10, "the selected card");
    ExpectNear(frame.At(1380, 540), kBlue, 10, "the other card");
    ExpectNear(frame.At(1380, 100), kGrey, 10, "the background above the cards");
    ExpectNear(frame.At(700, 540), kGrey, 10, "the background beside them");
    // Turning to the second card swaps the looks.
    pad_->pressed = pad_->repeat = 0x4;
    UiGalleryCharaPoll(cards);
    Frames(1);
    const testprim::Frame moved = Shot(draw);
    ExpectNear(moved.At(1560, 540), kBlue, 10, "the first card, now normal");
    ExpectNear(moved.At(1380, 540), kRed, 10, "the second card, now selected");
}

TEST_F(GalleryGl, ASeenCellShowsItsThumbnailAndAnUnseenOneTheClosedPlate) {
    dbLibPictureMarkSeen("ev1a");
    ASSERT_TRUE(UiGalleryThumbnailCreate(nullptr, 0, 0, 1));
    Task* thumbs = Child("UiGalleryThumbnail");
    ASSERT_NE(thumbs, nullptr);
    tasks_.push_back(thumbs);
    Frames(60);
    const testprim::Frame frame = Shot(UiGalleryThumbnailGetWork(thumbs)->draw);
    // Cells of 322 x 184 at x 1185 and 847, y 140.
    ExpectNear(frame.At(1346, 232), kGreen, 10, "the seen cell's thumbnail");
    ExpectNear(frame.At(1008, 232), kPlate, 10, "the unseen cell's closed plate");
    ExpectNear(frame.At(670, 232), kGrey, 10, "no third cell");
}

TEST_F(GalleryGl, TheViewerZoomedByTheWheelAndPannedByTheStick) {
    dbLibPictureMarkSeen("ev1a");
    Task* viewer = UiExtraGalleryViewCreate(nullptr, 0);
    ASSERT_NE(viewer, nullptr);
    tasks_.push_back(viewer);
    UiExtraGalleryViewSetPicture(viewer, dbLibPictureGetByName("ev1a"));
    UiExtraGalleryViewSetGuide(viewer, false);
    Frames(40);
    auto draw = [viewer] {
        testprim::BeginRecording();
        UiExtraGalleryViewDraw(viewer, 1.0f);
        return testprim::ReplayFrame();
    };
    const testprim::Frame opened = draw();
    ExpectNear(opened.At(900, 540), kYellow, 10, "left of the middle at zoom 2");
    ExpectNear(opened.At(1020, 540), kCyan, 10, "right of the middle at zoom 2");
    ExpectNear(opened.At(20, 20), kYellow, 10, "the picture fills the screen");
    // Ten wheel steps: zoom 3, 2880 x 1620 centred; the halves still meet at x 960.
    GetTouchEmulation()->wheel = 10;
    UiExtraGalleryViewInput(viewer);
    GetTouchEmulation()->wheel = 0;
    // Twenty frames of the right stick fully to the left: the picture moves right by
    // 5 a frame, 100 in all, and the halves meet at x 1060.
    for (int i = 0; i < 20; ++i) {
        pad_->stick[1].x = -1.0f;
        UiExtraGalleryViewInput(viewer);
    }
    pad_->stick[1].x = 0.0f;
    const GalleryViewWork* work = UiExtraGalleryViewGetWork(viewer);
    ASSERT_NE(work, nullptr);
    EXPECT_FLOAT_EQ(work->pictures[0].zoom, 3.0f);
    EXPECT_FLOAT_EQ(work->pictures[0].left, -380.0f);
    const testprim::Frame zoomed = draw();
    ExpectNear(zoomed.At(1040, 540), kYellow, 10, "left of the moved seam");
    ExpectNear(zoomed.At(1080, 540), kCyan, 10, "right of the moved seam");
    ExpectNear(zoomed.At(5, 5), kYellow, 10, "the picture still covers the corner");
}

}  // namespace
