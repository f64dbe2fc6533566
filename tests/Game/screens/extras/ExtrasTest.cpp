// The extras menu and its two rooms over fixture tables (nine movies, two music
// tracks with their title pictures) loaded by the real database core, the seen and
// heard lists of a fresh system save image, and textures that stand in for the pool:
// the menu's cursor, mouse columns, launches and stick mode; the movie room's tiles,
// pages and glyphs; a still mouse's clicks on the menu, a card and a track; the music
// room's moves with fewer tracks than slots, and its title pictures read through the
// file service and given back when it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "GalleryFixture.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraMovie.h"
#include "Game/screens/extras/UiExtraMusic.h"
#include "Game/screens/extras/UiExtraTop.h"
#include "ScreenFixture.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/FileServiceFixtures.h"
#include "support/ResourceBlocks.h"

namespace {

using scenetest::SceneHost;

std::string Movies() {
    std::string table = "record 8\nfield u16 0\nfield u8 2\nfield text 4\n";
    for (int i = 0; i < 9; ++i)
        table += "row " + std::to_string(i) + " 2 \"mv" + std::to_string(i) + "\"\n";
    return table;
}

const char* const kMusic =
    "record 12\nfield u16 0\nfield u16 2\nfield text 4\nfield text 8\n"
    "row 1 1 \"\" \"Ashen Lanterns\"\nrow 2 2 \"\" \"Night Rain\"\n";
const char* const kTitlePics =
    "record 12\nfield u32 0\nfield u32 4\nfield u16 8\nfield u16 10\n"
    "row 1 1 0 0\nrow 2 1 0 0\n";

GptTexture* Load(int32_t, const char*) {
    return screentest::ScreenSuite::NewTexture(704, 448);
}

class Extras : public screentest::ScreenSuite {
protected:
    static void SetUpTestSuite() {
        LoadTables({{"dbLibMovie", Movies()},
                    {"dbLibMusic", kMusic},
                    {"dbLibMusicTitlePic", kTitlePics},
                    {"dbLibPicture",
                     std::string(gallerytest::kPictureColumns) + "row 1 0 0 \"ev1\" 0 0 0 -\n"}});
        ASSERT_EQ(dbLibMovieCount(), 9u);
        ASSERT_EQ(dbLibMusicCount(), 2u);
    }
    void SetUp() override { StartScreen(Load); }
    void TearDown() override {
        for (uint32_t n = 0; Task* t = GetChildTask(nullptr, n);) {
            const std::string name = GetTaskName(t);
            if (name.rfind("UiExtra", 0) == 0) KillTask(t);
            else ++n;
        }
        Frame();
        StopScreen();
    }
    void Frame() {
        SceneHost::Frame();
        pad->pressed = pad->repeat = 0;
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->moved = 0;
        mouse->pressed[kMouseLeft] = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    static Task* Find(const char* name, Task* parent = nullptr) {
        for (uint32_t n = 0; Task* t = GetChildTask(parent, n); ++n)
            if (std::string(GetTaskName(t)) == name) return t;
        return nullptr;
    }
    void MouseTo(float x, float y) {
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->x = x;
        mouse->y = y;
        mouse->moved = 1;
    }
    // A left click with the mouse resting at (x, y), and its frame.
    void StillClick(float x, float y) {
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->x = x;
        mouse->y = y;
        mouse->pressed[kMouseLeft] = 1;
        Frame();
    }
};

// ---- The menu ----

TEST_F(Extras, TheMenuWrapsOnAFreshPressPicksColumnsByTheMouseAndRestoresTheStickMode) {
    pad->SetStickDirectionMode(1);
    ASSERT_TRUE(UiExtraTopCreate(nullptr, 0));
    Task* menu = Find("UiExtraTop");
    ExtraTopWork* work = UiExtraTopGetWork(menu);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(pad->GetStickDirectionMode(), 2);
    Frames(3);
    ASSERT_EQ(work->state, 3u);
    pad->pressed = pad->repeat = 0x4;
    Frame();
    pad->repeat = 0x4;
    Frame();
    EXPECT_EQ(work->cursor, 2u);
    pad->repeat = 0x4;  // the auto-repeat stays at the end
    Frame();
    EXPECT_EQ(work->cursor, 2u);
    pad->pressed = pad->repeat = 0x4;  // a fresh press wraps
    Frame();
    EXPECT_EQ(work->cursor, 0u);
    struct Case {
        float x;
        uint32_t item;
    };
    for (const Case& c : {Case{640.0f, 2}, Case{1280.0f, 1}, Case{1900.0f, 0}, Case{10.0f, 2}}) {
        MouseTo(c.x, 500.0f);
        Frame();
        EXPECT_EQ(work->cursor, c.item) << "x " << c.x;
    }
    pad->pressed = MkPadCancelMask;
    Frames(30);
    EXPECT_EQ(Find("UiExtraTop"), nullptr);
    EXPECT_EQ(pad->GetStickDirectionMode(), 1);
}

TEST_F(Extras, DecideStartsTheRoomOfTheCursorAndTheMenuComesBackOnIt) {
    struct Case {
        uint32_t item;
        const char* room;
    };
    for (const Case& c : {Case{0, "UiExtraGallery"}, Case{1, "UiExtraMovie"}, Case{2, "UiExtraMusic"}}) {
        SCOPED_TRACE(c.room);
        ASSERT_TRUE(UiExtraTopCreate(nullptr, 0));
        Task* menu = Find("UiExtraTop");
        ExtraTopWork* work = UiExtraTopGetWork(menu);
        Frames(3);
        work->cursor = c.item;
        pad->pressed = MkPadDecideMask;
        Frame();
        Task* room = Find(c.room, menu);
        ASSERT_NE(room, nullptr);
        Frames(40);  // the room has faded to black: the menu picture goes
        EXPECT_EQ(work->flags & 1, 0u);
        KillTask(room);
        Frames(30);
        EXPECT_EQ(work->state, 3u);
        EXPECT_EQ(work->cursor, c.item);
        EXPECT_EQ(work->flags & 1, 1u);
        KillTask(menu);
        Frame();
    }
}

// A mouse resting on the first room while the keys lit the third: the first click
// lights the first room and opens nothing, the next opens it.
TEST_F(Extras, AClickWithAStillMouseOnAnUnlitRoomLightsItAndTheNextOpensIt) {
    ASSERT_TRUE(UiExtraTopCreate(nullptr, 0));
    Task* menu = Find("UiExtraTop");
    ExtraTopWork* work = UiExtraTopGetWork(menu);
    Frames(3);
    ASSERT_EQ(work->state, 3u);
    work->cursor = 2;
    sounds.clear();
    StillClick(1600.0f, 500.0f);
    EXPECT_EQ(work->cursor, 0u);
    EXPECT_EQ(work->state, 3u);
    EXPECT_EQ(Find("UiExtraMusic", menu), nullptr);
    EXPECT_EQ(sounds, std::vector<uint32_t>{3});
    StillClick(1600.0f, 500.0f);
    EXPECT_NE(Find("UiExtraGallery", menu), nullptr);
}

// ---- The movie room ----

TEST_F(Extras, NineMoviesMakeTwoPagesAndOnlyASeenMovieIsPlayable) {
    dbLibMovieMarkSeen("mv2");
    ExtraMovieWork work{};
    scrollBarInit(&work.bar);
    extraMovieBuild(&work);
    extraMovieLayout(&work);
    ASSERT_EQ(work.count, 9u);
    EXPECT_EQ(work.seenCount, 1u);
    EXPECT_TRUE(work.tiles[2].flags & kMovieTileSeen);
    EXPECT_FALSE(work.tiles[0].flags & kMovieTileSeen);
    EXPECT_EQ(work.bar.count, 1);
    // Tiles' left edges 1168, 822, 476, 130; tops 140 and 568.
    EXPECT_FLOAT_EQ(work.tiles[3].looks[0].x - 352.0f, 130.0f);
    EXPECT_FLOAT_EQ(work.tiles[5].looks[0].y, 568.0f);
    EXPECT_FLOAT_EQ(work.tiles[8].looks[0].x - 352.0f, 1168.0f);
    // Down from row 1 of page 0 reaches page 1 only in column 0.
    work.row = 1;
    EXPECT_TRUE(extraMovieMoveRow(&work, +1, false));
    EXPECT_EQ(work.page, 1u);
    EXPECT_EQ(work.row, 0u);
    EXPECT_EQ(extraMovieCurrent(&work), 8);
    work.page = 0;
    work.row = 1;
    work.column = 2;
    EXPECT_FALSE(extraMovieMoveRow(&work, +1, false));
    EXPECT_TRUE(extraMovieMoveRow(&work, +1, true));
    EXPECT_EQ(work.page, 0u);
    EXPECT_EQ(work.row, 0u);
    // Page 1 has one tile: left and right stay.
    work.page = 1;
    work.row = 0;
    work.column = 0;
    EXPECT_FALSE(extraMovieMoveColumn(&work, +1, true));
    extraMovieFree(&work);
    // An empty table takes no moves.
    EXPECT_FALSE(extraMovieMoveRow(&work, +1, true));
    EXPECT_FALSE(extraMovieMoveColumn(&work, +1, true));
}

TEST_F(Extras, TheSeenCountGlyphsAndTheExchangedPictures) {
    struct Case {
        uint32_t count;
        int32_t top, bottom;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{7, 0, 7}, Case{10, 0, 10}, Case{12, 10, 2}}) {
        int32_t glyphs[2];
        extraMovieCountGlyphs(c.count, glyphs);
        EXPECT_EQ(glyphs[0], c.top) << c.count;
        EXPECT_EQ(glyphs[1], c.bottom) << c.count;
    }
    char path[64];
    extraMovieTilePath(10, 0, path, sizeof path);
    EXPECT_STREQ(path, "/EXTRA/MOVIE/MOVIE_SELECT_11.tid");
    extraMovieTilePath(11, 0, path, sizeof path);
    EXPECT_STREQ(path, "/EXTRA/MOVIE/MOVIE_SELECT_10.tid");
    extraMovieTilePath(10, 1, path, sizeof path);
    EXPECT_STREQ(path, "/EXTRA/MOVIE/MOVIE_SELECT_10.tid");
}

TEST_F(Extras, DecideOnALockedTileDoesNothingAndASeenOneLeavesForItsMovie) {
    dbLibMovieMarkSeen("mv1");
    ASSERT_TRUE(UiExtraMovieCreate(nullptr, 0));
    Task* room = Find("UiExtraMovie");
    ExtraMovieWork* work = UiExtraMovieGetWork(room);
    Frames(30);
    ASSERT_EQ(work->state, 4u);
    sounds.clear();
    pad->pressed = MkPadDecideMask;
    Frame();
    EXPECT_EQ(work->state, 4u);
    EXPECT_TRUE(sounds.empty());
    work->column = 1;
    pad->pressed = MkPadDecideMask;
    Frame();
    EXPECT_EQ(work->state, 5u);
    EXPECT_EQ(sounds, std::vector<uint32_t>{0});
    // The movie cannot start here (no movie archive): the room comes back on it.
    Frames(30);
    EXPECT_EQ(work->state, 4u);
    EXPECT_EQ(extraMovieCurrent(work), 1);
}

// Two seen movies, the keys on the third card and the mouse resting on the second: the
// first click lights the second card and plays nothing, the next plays it.
TEST_F(Extras, AClickWithAStillMouseOnAnUnlitCardLightsItAndTheNextPlaysIt) {
    dbLibMovieMarkSeen("mv1");
    dbLibMovieMarkSeen("mv2");
    ASSERT_TRUE(UiExtraMovieCreate(nullptr, 0));
    ExtraMovieWork* work = UiExtraMovieGetWork(Find("UiExtraMovie"));
    Frames(30);
    ASSERT_EQ(work->state, 4u);
    work->column = 2;
    sounds.clear();
    StillClick(1000.0f, 370.0f);
    EXPECT_EQ(work->state, 4u);
    EXPECT_EQ(extraMovieCurrent(work), 1);
    EXPECT_EQ(sounds, std::vector<uint32_t>{3});
    StillClick(1000.0f, 370.0f);
    EXPECT_EQ(work->state, 5u);
    EXPECT_EQ(extraMovieCurrent(work), 1);
}

// ---- The music room ----

TEST_F(Extras, TwoTracksInEightSlotsKeepTheCursorOnATrack) {
    ExtraMusicWork work{};
    scrollBarInit(&work.bar);
    extraMusicBuild(&work);
    extraMusicLayout(&work);
    ASSERT_EQ(work.count, 2u);
    EXPECT_EQ(extraMusicSlots(&work), 8u);
    EXPECT_EQ(extraMusicLastSlot(&work), 1);
    EXPECT_EQ(work.bar.count, 0);
    EXPECT_TRUE(extraMusicMove(&work, +1, false));
    EXPECT_EQ(work.cursor, 1u);
    EXPECT_FALSE(extraMusicMove(&work, +1, false));  // a repeat stays on the last track
    EXPECT_TRUE(extraMusicMove(&work, +1, true));    // a fresh press wraps to the first
    EXPECT_EQ(work.cursor, 0u);
    EXPECT_TRUE(extraMusicMove(&work, -1, true));    // and back to the last, scroll 0
    EXPECT_EQ(work.cursor, 1u);
    EXPECT_EQ(work.scroll, 0u);
    // The strips stand from x 530 leftwards, 61 apart (half pixels).
    EXPECT_FLOAT_EQ(work.tracks[0].looks[0].x, 530.0f);
    EXPECT_FLOAT_EQ(work.tracks[1].looks[0].x, 469.0f);
    // Hovering an empty slot leaves the cursor where it is.
    TouchEmulation* mouse = GetTouchEmulation();
    mouse->x = 1040.0f - 120.0f * 5 + 10.0f;
    mouse->y = 500.0f;
    EXPECT_EQ(extraMusicSlotAtMouse(&work), -1);
    mouse->x = 1050.0f;
    EXPECT_EQ(extraMusicSlotAtMouse(&work), 0);
    extraMusicFree(&work);
    // No tracks: no moves, no selection.
    EXPECT_FALSE(extraMusicMove(&work, +1, true));
    EXPECT_FALSE(extraMusicMove(&work, -1, true));
    EXPECT_EQ(extraMusicSelected(&work), -1);
}

TEST_F(Extras, OnlyAHeardTrackIsOpenAndCancelLeavesTheMusicRoom) {
    dbLibMusicMarkHeard(2);
    ASSERT_TRUE(UiExtraMusicCreate(nullptr, 0));
    Task* room = Find("UiExtraMusic");
    ExtraMusicWork* work = UiExtraMusicGetWork(room);
    Frames(30);
    ASSERT_EQ(work->state, 4u);
    EXPECT_FALSE(work->tracks[0].flags & kMusicTrackOpen);
    EXPECT_TRUE(work->tracks[1].flags & kMusicTrackOpen);
    // A click with the mouse resting on the unlit second track lights it, plays nothing.
    sounds.clear();
    StillClick(945.0f, 500.0f);
    EXPECT_EQ(work->cursor, 1u);
    EXPECT_EQ(sounds, std::vector<uint32_t>{3});
    pad->pressed = MkPadCancelMask;
    Frames(30);
    EXPECT_EQ(Find("UiExtraMusic"), nullptr);
}

// The same rooms with the title pictures of both tracks in the game archive.
class ExtrasPictures : public Extras {
protected:
    static void SetUpTestSuite() {
        Extras::SetUpTestSuite();
        testpack::WritePack(*folder_ / "GAME", {{"EXTRA/MUSIC/IMAGE/01.tid", testpack::Noise(3000)},
                                                {"EXTRA/MUSIC/IMAGE/02.tid", testpack::Noise(5000, 3)}});
        ASSERT_TRUE(fsoEntryArchive(kUiExtraGameArchive, (*folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
    // Frames, the file service serving its reads in each, until the room is in the state.
    void RunTo(const ExtraMusicWork* work, uint32_t state) {
        for (int i = 0; i < 60 && work->state != state; ++i) {
            testfso::LoadFrame();
            Frame();
        }
        ASSERT_EQ(work->state, state);
    }
};

TEST_F(ExtrasPictures, LeavingTheMusicRoomGivesItsReadPicturesBack) {
    dbLibMusicMarkHeard(1);
    ASSERT_TRUE(UiExtraMusicCreate(nullptr, 0));
    ExtraMusicWork* work = UiExtraMusicGetWork(Find("UiExtraMusic"));
    ASSERT_NE(work, nullptr);
    RunTo(work, 4);
    ASSERT_EQ(work->count, 2u);
    EXPECT_EQ(work->tracks[0].request, 0u);
    EXPECT_EQ(work->tracks[0].file.size, 3000u);
    EXPECT_EQ(work->tracks[1].file.size, 5000u);
    EXPECT_EQ(testheap::ResourceBlocksNamed("EXTRA/MUSIC/IMAGE/"), 2);
    pad->pressed = MkPadCancelMask;
    Frames(30);
    EXPECT_EQ(Find("UiExtraMusic"), nullptr);
    EXPECT_EQ(testheap::ResourceBlocksNamed("EXTRA/MUSIC/IMAGE/"), 0);
}

}  // namespace
