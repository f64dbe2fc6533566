// The picture gallery over a fixture picture table loaded by the real database core,
// the seen list of a fresh system save image, the script database's picture entries
// and textures that stand in for the pool (ready, missing or failed by path): the
// viewer's arithmetic and its closing when the first picture cannot be had, cells
// locked and opened by the seen list with their moves, the card row's pages, pad and
// pointer, and the bonus picture of the controller.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "GalleryFixture.h"
#include "Game/AdvDatabase.h"
#include "Game/scene/AdvChara.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/extras/UiExtraGallery.h"
#include "Game/screens/extras/UiExtraGalleryComplete.h"
#include "Game/screens/extras/UiExtraGalleryView.h"
#include "Game/screens/extras/UiGalleryChara.h"
#include "Game/screens/extras/UiGalleryThumbnail.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/RefusedSaves.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

// The picture table: character 1 with a record before its first cell, a cell of two
// pictures and a cell with a replay; character 2 with thirteen cells; the bonus
// picture (character 3); character 12, so there are twelve cards.
std::string PictureTable() {
    std::string table =
        "row 1 9 1 \"ev_orphan\" 0 0 0 -\n"
        "row 1 0 0 \"ev1a\" 0 0 0 -\n"
        "row 1 0 1 \"ev1a_v\" 0 0 0 -\n"
        "row 1 1 0 \"ev1b\" 0 0 5 \"replay_b\"\n";
    for (int i = 0; i < 13; ++i)
        table += "row 2 " + std::to_string(i) + " 0 \"ev2_" + std::to_string(i) + "\" 0 0 0 -\n";
    table += "row 3 0 0 \"ev213300\" 0 0 0 -\nrow 12 0 0 \"ev12\" 0 0 0 -\n";
    return table;
}

// Textures by path: ready fakes unless the path is missing (the load is refused) or
// failing (the load starts and fails).
std::map<std::string, std::unique_ptr<FakeTexture>> gTextures;
std::set<std::string> gMissing, gFailing;
std::set<const GptTexture*> gFailed;
std::map<std::string, std::pair<int, int>> gSizes;
std::vector<std::string> gLoads;
std::vector<uint32_t> gSounds;

GptTexture* Load(int32_t, const char* path) {
    gLoads.emplace_back(path);
    if (gMissing.count(path)) return nullptr;
    auto size = gSizes.count(path) ? gSizes[path] : std::pair<int, int>{1920, 1080};
    auto& slot = gTextures[std::string(path) + "#" + std::to_string(gLoads.size())];
    slot = std::make_unique<FakeTexture>(size.first, size.second, !gFailing.count(path));
    if (gFailing.count(path)) gFailed.insert(&slot->texture);
    return &slot->texture;
}
bool Failed(const GptTexture* texture) {
    return gFailed.count(texture) != 0;
}
uint32_t Sound(uint32_t id, uint32_t) {
    gSounds.push_back(id);
    return 0;
}

class Gallery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(SceneHost::Start(), nullptr);
        folder_ = new testpack::TempFolder;
        gallerytest::LoadPictureTable(*folder_, PictureTable());
        ASSERT_EQ(dbTableCount(kDbLibPicture), 19u);
    }
    static void TearDownTestSuite() {
        gallerytest::StopDatabase();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        ASSERT_TRUE(advDbCreate());
        advDbDefinePicture("ev1a", 10, 0, 0, 0, 0, 0, 0);
        advDbDefinePicture("ev1a_v", 11, 0, 0, 0, 0, 0, 0);
        advDbDefinePicture("ev_orphan", 12, 0, 0, 0, 0, 0, 0);
        SceneHost::InstallTestFont(1);
        wndSetSoundHook(Sound);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        uiSetSharedTexturesForTest(&common.texture, &number.texture);
        uiExtraSetTextureHooksForTest(Load, Failed);
        gTextures.clear();
        gMissing.clear();
        gFailing.clear();
        gFailed.clear();
        gSizes.clear();
        gLoads.clear();
        gSounds.clear();
    }
    void TearDown() override {
        for (Task* task : tasks)
            if (GetTaskState(task) >= 2) KillTask(task);
        Frame();
        uiExtraSetTextureHooksForTest(nullptr, nullptr);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        wndSetSoundHook(nullptr);
        pad->Reset();
        TouchEmulationReset();
        FakePrimKeepDraws(false);
    }

    // One frame; the pad and mouse words of the frame are cleared after it.
    void Frame() {
        SceneHost::Frame();
        pad->pressed = pad->repeat = pad->held = 0;
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->moved = 0;
        mouse->wheel = 0;
        mouse->pressed[kMouseLeft] = mouse->pressed[kMouseRight] = mouse->pressed[kMouseMiddle] = 0;
        mouse->tap[kMouseLeft] = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // A fresh press (pressed and repeated) or an auto-repeat only.
    void Press(uint32_t mask) { pad->pressed |= mask, pad->repeat |= mask; }
    void Repeat(uint32_t mask) { pad->repeat |= mask; }
    static const void* Picture(const char* name) { return dbLibPictureGetByName(name); }
    static void See(const char* name) { dbLibPictureMarkSeen(name); }
    Task* Keep(Task* task) {
        if (task != nullptr) tasks.push_back(task);
        return task;
    }
    // The last task at the top of the task tree whose work that reader finds, kept.
    template <typename WorkOf>
    Task* KeepTopTask(WorkOf workOf) {
        Task* found = nullptr;
        for (uint32_t n = 0; Task* t = GetChildTask(nullptr, n); ++n)
            if (workOf(t) != nullptr) found = t;
        return Keep(found);
    }
    // The thumbnail screen of that character, made at the top of the task tree.
    Task* OpenThumbnails(uint32_t character) {
        if (!UiGalleryThumbnailCreate(nullptr, 2, 0, character)) return nullptr;
        return KeepTopTask(UiGalleryThumbnailGetWork);
    }
    // The gallery controller at the root with that draw priority, or null.
    Task* OpenGallery(int32_t drawPriority) {
        EXPECT_TRUE(UiExtraGalleryCreate(nullptr, 0, drawPriority));
        return KeepTopTask(UiExtraGalleryGetWork);
    }

    SceneHost* host = nullptr;
    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    FakeTexture common{1280, 1280};
    FakeTexture number{1280, 1280};
    MkPadState* pad = nullptr;
    std::vector<Task*> tasks;
    static testpack::TempFolder* folder_;
};
testpack::TempFolder* Gallery::folder_ = nullptr;

// ---- Viewer ----

TEST_F(Gallery, AScreenSizedPictureInHalfPixelsOpensAtZoomTwoAndCannotZoomOut) {
    GalleryViewPicture p{};
    p.zoom = kGalleryViewStartZoom;
    p.pinch = 1.0f;
    p.sourceW = 960;
    p.sourceH = 540;
    ASSERT_TRUE(galleryViewPrepare(&p, 1920, 1080));
    EXPECT_FLOAT_EQ(p.minZoom, 2.0f);
    EXPECT_FLOAT_EQ(p.maxZoom, 4.0f);
    EXPECT_FLOAT_EQ(p.left, 0.0f);
    EXPECT_FLOAT_EQ(p.right, 1920.0f);
    EXPECT_FLOAT_EQ(p.bottom, 1080.0f);
    // The first zoom-in grows from the middle (2880 x 1620 centred on the screen).
    GalleryViewPicture zoomed = p;
    zoomed.zoom = 3.0f;
    galleryViewApply(&zoomed);
    EXPECT_FLOAT_EQ(zoomed.left, -480.0f);
    EXPECT_FLOAT_EQ(zoomed.top, -270.0f);
    // Smaller than the screen: a pan leaves it centred.
    p.zoom = 1.0f;  // held at the minimum
    galleryViewApply(&p);
    galleryViewPan(&p, 300.0f, -200.0f);
    EXPECT_FLOAT_EQ(p.left, 0.0f);
    EXPECT_FLOAT_EQ(p.top, 0.0f);
    // At zoom 3 it is 2880 x 1620, first centred, panned and held covering the screen.
    p.zoom = 3.0f;
    galleryViewApply(&p);
    EXPECT_FLOAT_EQ(p.left, -480.0f);
    EXPECT_FLOAT_EQ(p.top, -270.0f);
    galleryViewPan(&p, 100.0f, -1000.0f);
    EXPECT_FLOAT_EQ(p.left, -380.0f);
    EXPECT_FLOAT_EQ(p.top, 1080.0f - 1620.0f);
    EXPECT_FLOAT_EQ(p.centreX, (960.0f + 380.0f) / 2880.0f);
    galleryViewPan(&p, 5000.0f, 0.0f);
    EXPECT_FLOAT_EQ(p.left, 0.0f);
    EXPECT_FLOAT_EQ(p.right, 2880.0f);
    // The reset puts zoom 2 back and reports the change once.
    EXPECT_TRUE(galleryViewReset(&p));
    EXPECT_FLOAT_EQ(p.zoom, 2.0f);
    EXPECT_FLOAT_EQ(p.left, 0.0f);
    EXPECT_FALSE(galleryViewReset(&p));
}

TEST_F(Gallery, AWidePictureHasItsOwnZoomRangeAndAPictureWithoutSizeIsNotViewable) {
    GalleryViewPicture wide{};
    wide.zoom = 2.0f;
    wide.pinch = 1.0f;
    wide.sourceW = 1920;
    wide.sourceH = 270;
    ASSERT_TRUE(galleryViewPrepare(&wide, 0, 0));
    EXPECT_EQ(wide.viewW, 1920);
    EXPECT_FLOAT_EQ(wide.minZoom, 1.0f);    // min(1, 2, 4, 2)
    EXPECT_FLOAT_EQ(wide.maxZoom, 4.0f);    // max(1, 4, 4, 4)
    EXPECT_FLOAT_EQ(wide.left, -960.0f);    // centred: 3840 wide
    EXPECT_FLOAT_EQ(wide.top, 270.0f);

    // Without a rectangle a picture in half pixels is its file's half size: the whole
    // file once, at 1:1 at zoom 2.
    GalleryViewPicture whole{};
    whole.pinch = 1.0f;
    ASSERT_TRUE(galleryViewPrepare(&whole, 1920, 1080));
    EXPECT_EQ(whole.sourceW, 960);
    EXPECT_EQ(whole.sourceH, 540);

    GalleryViewPicture empty{};
    empty.zoom = 2.0f;
    empty.pinch = 1.0f;
    EXPECT_FALSE(galleryViewPrepare(&empty, 0, 0));
    EXPECT_EQ(empty.viewable, 0);
    galleryViewApply(&empty);
    galleryViewPan(&empty, 10.0f, 10.0f);
    EXPECT_EQ(empty.left, 0.0f);
    EXPECT_EQ(empty.minZoom, 0.0f);
}

TEST_F(Gallery, TheViewerClosesByItselfWhenItsFirstPictureCannotBeHad) {
    struct Case {
        const char* what;
        const char* name;  // the picture given
        bool refuse, fail;
    };
    const Case cases[] = {
        {"no record", nullptr, false, false},
        {"no script-database picture", "ev1b", false, false},
        {"a refused request", "ev1a", true, false},
        {"a failed load", "ev1a", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLoads.clear();
        gMissing.clear();
        gFailing.clear();
        std::string path;
        if (const AdvDbPicture* entry = advDbGetBg(searchAdvDbBgIndex("ev1a", 0))) path = advDbGetBgPath(entry);
        if (c.refuse) gMissing.insert(path);
        if (c.fail) gFailing.insert(path);
        Task* viewer = Keep(UiExtraGalleryViewCreate(nullptr, 0));
        ASSERT_NE(viewer, nullptr);
        UiExtraGalleryViewSetPicture(viewer, c.name ? Picture(c.name) : nullptr);
        int frames = 0;
        while (GetTaskState(viewer) >= 2 && UiExtraGalleryViewGetWork(viewer) && frames < 60) {
            Frame();
            ++frames;
        }
        EXPECT_LT(frames, 60);
        EXPECT_EQ(UiExtraGalleryViewGetWork(viewer), nullptr);
        // One request at most for the first picture, whatever the frames.
        EXPECT_LE(std::count(gLoads.begin(), gLoads.end(), path), 1);
        tasks.clear();
    }
}

TEST_F(Gallery, TheViewerZoomsByTheWheelAndStepsOnlyOntoSeenVariations) {
    See("ev1a");
    Task* viewer = Keep(UiExtraGalleryViewCreate(nullptr, 0));
    UiExtraGalleryViewSetPicture(viewer, Picture("ev1a"));
    GalleryViewWork* work = UiExtraGalleryViewGetWork(viewer);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->pictures[1].record, Picture("ev1a_v"));
    EXPECT_EQ(work->pictures[2].record, nullptr);
    Frames(30);  // opened, and the fade from black over
    ASSERT_EQ(work->state, kGalleryViewShown);
    EXPECT_FALSE(UiExtraGalleryViewIsOpening(viewer));
    EXPECT_EQ(work->guide.mask & 0x08, 0);  // no seen second picture
    GetTouchEmulation()->wheel = 1;
    UiExtraGalleryViewInput(viewer);
    EXPECT_FLOAT_EQ(work->pictures[0].zoom, 2.1f);
    // The variation is not seen: decide closes the viewer.
    Press(MkPadDecideMask);
    UiExtraGalleryViewInput(viewer);
    EXPECT_EQ(work->state, kGalleryViewClosing);
    EXPECT_EQ(work->current, 0u);
    Frames(30);
    EXPECT_EQ(UiExtraGalleryViewGetWork(viewer), nullptr);

    // Seen, decide steps onto it, even with the guide hidden.
    See("ev1a_v");
    viewer = Keep(UiExtraGalleryViewCreate(nullptr, 0));
    UiExtraGalleryViewSetPicture(viewer, Picture("ev1a"));
    UiExtraGalleryViewSetGuide(viewer, false);
    work = UiExtraGalleryViewGetWork(viewer);
    Frames(30);
    Press(MkPadDecideMask);
    UiExtraGalleryViewInput(viewer);
    EXPECT_EQ(work->current, 1u);
    EXPECT_EQ(work->state, kGalleryViewShowCurrent);
    EXPECT_FALSE(UiExtraGalleryViewGetGuide(viewer));
}

// ---- Thumbnails ----

TEST_F(Gallery, CellsOpenWithTheirFirstSeenPictureAndARecordBeforeTheFirstCellJoinsNone) {
    See("ev1a_v");
    See("ev_orphan");
    GalleryThumbWork work{};
    scrollBarInit(&work.bar);
    galleryThumbOpenCells(&work, 1);
    EXPECT_EQ(work.capacity, 4u);
    ASSERT_EQ(work.cellCount, 2u);
    EXPECT_EQ(work.cells[0].first, Picture("ev1a"));
    EXPECT_EQ(work.cells[0].pictures, 2u);
    EXPECT_EQ(work.cells[0].seen, 1u);
    EXPECT_TRUE(work.cells[0].flags & kGalleryCellOpen);
    EXPECT_FALSE(work.cells[1].flags & kGalleryCellOpen);
    EXPECT_EQ(work.seenCount, 1u);  // the orphan counts nowhere
    EXPECT_EQ(work.bar.count, 0);
    // Decide opens only an open cell; a locked cell's replay is not offered.
    work.cursorColumn = 1;
    EXPECT_FALSE(galleryThumbCanReplay(&work));
    See("ev1b");
    galleryThumbOpenCells(&work, 1);
    EXPECT_TRUE(galleryThumbCanReplay(&work));
    galleryThumbFreeCells(&work);
    // A character without pictures has no cells and takes no moves.
    galleryThumbOpenCells(&work, 7);
    EXPECT_EQ(work.cellCount, 0u);
    EXPECT_FALSE(galleryThumbMoveColumn(&work, 1, true));
    EXPECT_FALSE(galleryThumbMoveRow(&work, 1, true));
    EXPECT_EQ(galleryThumbCurrent(&work), -1);
    galleryThumbFreeCells(&work);
}

TEST_F(Gallery, ThirteenCellsScrollByOneRowAndWrapToTheTop) {
    GalleryThumbWork work{};
    scrollBarInit(&work.bar);
    galleryThumbOpenCells(&work, 2);
    ASSERT_EQ(work.cellCount, 13u);
    EXPECT_EQ(work.bar.count, 1);  // 5 rows, 4 shown
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(galleryThumbMoveRow(&work, +1, false));
    EXPECT_EQ(work.cursorRow, 3u);
    EXPECT_TRUE(galleryThumbMoveRow(&work, +1, false));  // onto the last row: scrolls
    EXPECT_EQ(work.scrollRow, 1u);
    EXPECT_EQ(work.cursorRow, 3u);
    EXPECT_EQ(work.bar.position, 1);
    EXPECT_EQ(galleryThumbCurrent(&work), 12);
    // The last row has one cell: left and right do not move.
    EXPECT_FALSE(galleryThumbMoveColumn(&work, +1, true));
    EXPECT_FALSE(galleryThumbMoveColumn(&work, -1, true));
    EXPECT_FALSE(galleryThumbMoveRow(&work, +1, false));  // a repeat stays
    EXPECT_TRUE(galleryThumbMoveRow(&work, +1, true));    // a fresh press wraps
    EXPECT_EQ(work.scrollRow, 0u);
    EXPECT_EQ(work.cursorRow, 0u);
    // From column 1 down onto the short last row steps on, round to the first row.
    work.cursorColumn = 1;
    work.cursorRow = 3;
    EXPECT_TRUE(galleryThumbMoveRow(&work, +1, true));
    EXPECT_EQ(work.scrollRow, 0u);
    EXPECT_EQ(work.cursorRow, 0u);
    galleryThumbFreeCells(&work);
}

TEST_F(Gallery, TheScreenDrawsTheLockedPlateAndTheSeenThumbnail) {
    See("ev1a");
    Task* screen = OpenThumbnails(1);
    ASSERT_NE(screen, nullptr);
    GalleryThumbWork* work = UiGalleryThumbnailGetWork(screen);
    Frames(40);
    EXPECT_FALSE(UiGalleryThumbnailIsOpening(screen));
    ASSERT_EQ(work->cellCount, 2u);
    // Cells at their screen places: right cell first.
    EXPECT_FLOAT_EQ(work->cells[0].x + 755.0f - work->cells[0].width, 1185.0f);
    EXPECT_FLOAT_EQ(work->cells[1].x + 755.0f - work->cells[1].width, 847.0f);
    EXPECT_FLOAT_EQ(work->cells[0].y + 70.0f, 140.0f);
    FakePrimKeepDraws(true);
    Frame();
    bool thumb0 = false, closed1 = false, thumb1 = false;
    for (const FakePrimDraw& d : FakePrimDraws()) {
        if (d.vertices.empty()) continue;
        const float left = d.vertices[1].x, top = d.vertices[1].y;
        if (d.texture == work->cells[0].thumbnail && left == 1185.0f && top == 140.0f) thumb0 = true;
        if (d.texture == work->textures[kGalleryThumbClosed] && left == 847.0f) closed1 = true;
        if (d.texture == work->cells[1].thumbnail) thumb1 = true;
    }
    FakePrimKeepDraws(false);
    EXPECT_TRUE(thumb0);
    EXPECT_TRUE(closed1);
    EXPECT_FALSE(thumb1);
    // Decide on the locked cell does nothing.
    work->cursorColumn = 1;
    Press(MkPadDecideMask);
    Frame();
    EXPECT_EQ(work->state, 4u);
}

// The keys on the first cell, the mouse resting on the second: a left or middle click
// lights the second cell and opens or replays nothing; the next click opens or replays
// it.
TEST_F(Gallery, AClickWithAStillMouseOnAnUnlitCellLightsItAndTheNextActsOnIt) {
    See("ev1a");
    See("ev1b");
    struct Case {
        int32_t button;
        uint32_t acted;  // the state the second click leaves
    };
    for (const Case& c : {Case{kMouseLeft, 5u}, Case{kMouseMiddle, 9u}}) {
        SCOPED_TRACE(c.button);
        Task* screen = OpenThumbnails(1);
        ASSERT_NE(screen, nullptr);
        GalleryThumbWork* work = UiGalleryThumbnailGetWork(screen);
        Frames(40);
        ASSERT_EQ(work->state, 4u);
        ASSERT_EQ(galleryThumbCurrent(work), 0);
        TouchEmulation* mouse = GetTouchEmulation();
        mouse->x = 1010.0f;
        mouse->y = 230.0f;
        mouse->pressed[c.button] = 1;
        Frame();
        EXPECT_EQ(work->state, 4u);
        EXPECT_EQ(galleryThumbCurrent(work), 1);
        mouse->pressed[c.button] = 1;
        Frame();
        EXPECT_EQ(work->state, c.acted);
        EXPECT_EQ(galleryThumbCurrent(work), 1);
        KillTask(screen);
        Frame();
    }
}

// A replayed scene ends with its script (here: a script that cannot be had, which the
// process gives up): what the scene made goes with the process, and the cells come back.
TEST_F(Gallery, AReplayThatEndsTakesItsSceneWithItAndTheCellsComeBack) {
    See("ev1a");
    See("ev1b");
    Task* screen = OpenThumbnails(1);
    ASSERT_NE(screen, nullptr);
    GalleryThumbWork* work = UiGalleryThumbnailGetWork(screen);
    Frames(40);
    ASSERT_EQ(work->state, 4u);
    work->cursorColumn = 1;
    ASSERT_TRUE(galleryThumbCanReplay(work));
    Press(0x8000);
    Task* process = nullptr;
    for (int i = 0; i < 120 && process == nullptr; ++i) {
        Frame();
        process = GetChildTask(screen, 0);
    }
    ASSERT_NE(process, nullptr) << "the replay's process runs";
    // The replay's scene: a character enters.
    ASSERT_NE(advDataCharaFindByName("aoi", true, nullptr), nullptr);
    for (int i = 0; i < 600 && work->state != 4u; ++i)
        Frame();
    EXPECT_EQ(work->state, 4u) << "the cells are back";
    EXPECT_EQ(GetChildTask(screen, 0), nullptr);
    EXPECT_EQ(advDataCharaFind("aoi"), nullptr) << "the replay's character went with it";
}

TEST_F(Gallery, TheCellsTakeAKeyInTheFrameTheViewerHasGone) {
    See("ev1a");
    See("ev1b");
    Task* screen = OpenThumbnails(1);
    ASSERT_NE(screen, nullptr);
    GalleryThumbWork* work = UiGalleryThumbnailGetWork(screen);
    Frames(40);
    ASSERT_EQ(work->state, 4u);
    Press(MkPadDecideMask);
    Frames(60);
    ASSERT_EQ(work->state, 7u) << "the viewer is open";
    Press(MkPadCancelMask);
    for (int i = 0; i < 60 && GetChildTask(screen, 0) != nullptr; ++i)
        Frame();
    ASSERT_EQ(GetChildTask(screen, 0), nullptr) << "the viewer has closed";
    ASSERT_EQ(work->cursorColumn, 0u);
    // The frame in which the screen finds the viewer gone is its first input frame.
    Press(kMkPadLeft);
    Frame();
    EXPECT_EQ(work->state, 4u);
    EXPECT_EQ(work->cursorColumn, 1u) << "left steps onto the second cell";
}

TEST_F(Gallery, TheShouldersPageTheViewerThroughTheOpenCellsKeepingItsGuide) {
    advDbDefinePicture("ev1b", 13, 0, 0, 0, 0, 0, 0);
    // The thumbnails of character 1 with the viewer open on the first cell.
    const auto openViewer = [&](GalleryThumbWork** work) -> Task* {
        Task* screen = OpenThumbnails(1);
        if (screen == nullptr) return nullptr;
        *work = UiGalleryThumbnailGetWork(screen);
        Frames(40);
        Press(MkPadDecideMask);
        Frames(60);
        EXPECT_EQ((*work)->state, 7u) << "the viewer is open";
        return screen;
    };
    See("ev1a");
    GalleryThumbWork* work = nullptr;
    Task* screen = openViewer(&work);
    ASSERT_NE(screen, nullptr);
    Task* viewer = GetChildTask(screen, 0);
    ASSERT_NE(viewer, nullptr);
    // The only open cell: neither shoulder finds another, the viewer stays.
    for (uint32_t shoulder : {0x100u, 0x200u}) {
        Press(shoulder);
        Frame();
        EXPECT_EQ(GetChildTask(screen, 0), viewer);
    }
    KillTask(screen);
    Frame();

    // With the second cell open, each shoulder steps onto it (wrapping both ways) in a
    // new viewer that keeps the hidden guide; the cursor follows.
    See("ev1b");
    screen = openViewer(&work);
    ASSERT_NE(screen, nullptr);
    viewer = GetChildTask(screen, 0);
    ASSERT_NE(viewer, nullptr);
    UiExtraGalleryViewSetGuide(viewer, false);
    const struct {
        uint32_t shoulder;
        const char* picture;
        uint32_t column;
    } steps[] = {{0x200, "ev1b", 1}, {0x100, "ev1a", 0}, {0x100, "ev1b", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.picture);
        gSounds.clear();
        Press(step.shoulder);
        Frame();
        Task* next = GetChildTask(screen, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, viewer);
        EXPECT_EQ(GetChildTask(screen, 1), nullptr) << "the old viewer is gone";
        EXPECT_EQ(UiExtraGalleryViewGetWork(next)->pictures[0].record, Picture(step.picture));
        EXPECT_FALSE(UiExtraGalleryViewGetGuide(next));
        EXPECT_EQ(work->cursorColumn, step.column);
        EXPECT_EQ(gSounds, std::vector<uint32_t>{3});
        viewer = next;
        Frames(30);
    }
}

// ---- Cards ----

class Cards : public Gallery {
protected:
    // Cards 200 pixels a look.
    void SetUp() override {
        Gallery::SetUp();
        for (int n = 1; n <= 12; ++n) {
            char path[64];
            std::snprintf(path, sizeof path, "/EXTRA/GALLERY/GALLERY_SELECT_CHARA_%02d.tid", n);
            gSizes[path] = {400, 864};
        }
    }
    GalleryCharaWork* Open(uint32_t selection = 0) {
        task = Keep(UiGalleryCharaCreate(nullptr, 0, 0, selection));
        EXPECT_NE(task, nullptr);
        work = UiGalleryCharaGetWork(task);
        for (int i = 0; i < 10 && UiGalleryCharaIsOpening(task); ++i)
            Frame();
        EXPECT_FALSE(UiGalleryCharaIsOpening(task));
        gSounds.clear();
        return work;
    }
    int32_t Poll() {
        const int32_t n = UiGalleryCharaPoll(task);
        Frame();
        return n;
    }
    Task* task = nullptr;
    GalleryCharaWork* work = nullptr;
};

TEST_F(Cards, TwelveCardsMakePagesOfSevenAndFiveWithTheirOwnWraps) {
    Open();
    ASSERT_EQ(work->count, 12u);
    Press(0x100);
    Poll();
    EXPECT_EQ(work->page, 1u);
    EXPECT_EQ(work->cursor, 0u);
    EXPECT_EQ(gSounds, std::vector<uint32_t>{3});
    work->cursor = 4;
    Repeat(0x4);
    Poll();
    EXPECT_EQ(work->cursor, 4u);  // a repeat stays at the end of the page
    Press(0x4);
    Poll();
    EXPECT_EQ(work->cursor, 0u);  // a fresh press wraps over the empty slots
    Press(0x100);
    Poll();
    EXPECT_EQ(work->page, 0u);  // the shoulders wrap
    UiGalleryCharaSelect(task, 8);
    EXPECT_EQ(work->page, 1u);
    EXPECT_EQ(work->cursor, 0u);
    Press(MkPadDecideMask);
    EXPECT_EQ(UiGalleryCharaPoll(task), 8);
}

TEST_F(Cards, ASinglePageTurnsNoPageAndPlaysNothing) {
    GalleryCharaWork one{};
    one.count = 5;
    EXPECT_FALSE(galleryCharaChangePage(&one, +1, true));
    EXPECT_FALSE(galleryCharaChangePage(&one, -1, true));
    GalleryCharaWork none{};
    EXPECT_FALSE(galleryCharaChangePage(&none, +1, true));
    EXPECT_FALSE(galleryCharaMoveCursor(&none, +1, true));
}

TEST_F(Cards, TheMouseSelectsByRestingAndDecidesOnlyAHoveredSelectedCard) {
    Open();
    // Card 1 stands with its right edge at 1657, card 2 at 1487 (200 wide, 30 overlap).
    EXPECT_EQ(work->cards[0].looks[0].x, 1657);
    EXPECT_EQ(work->cards[1].looks[0].x, 1487);
    TouchEmulation* mouse = GetTouchEmulation();
    mouse->x = 1400.0f;
    mouse->y = 540.0f;
    mouse->moved = 1;
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(work->cursor, 1u);
    EXPECT_EQ(gSounds, std::vector<uint32_t>{3});
    mouse->pressed[kMouseLeft] = 1;
    EXPECT_EQ(Poll(), 2);
    // Where two overlap the right one wins; the first click on it only selects it.
    mouse->x = 1470.0f;
    mouse->pressed[kMouseLeft] = 1;
    mouse->moved = 1;
    work->hover = 0;
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(work->cursor, 0u);
    // The seventh slot of a later page is hit too.
    UiGalleryCharaSelect(task, 8);
    EXPECT_EQ(galleryCharaCardAt(work, 1400.0f, 540.0f), 1);
}

TEST_F(Cards, ACardWithoutItsPictureIsNotLaidOutButThePadStillDecidesIt) {
    gMissing.insert("/EXTRA/GALLERY/GALLERY_SELECT_CHARA_01.tid");
    gFailing.insert("/EXTRA/GALLERY/GALLERY_SELECT_CHARA_03.tid");
    Open();
    EXPECT_EQ(work->cards[0].laidOut, 0);
    EXPECT_EQ(work->cards[2].laidOut, 0);
    EXPECT_EQ(work->cards[1].laidOut, 1);
    EXPECT_EQ(work->cards[1].looks[0].x, 832 + 825);  // takes the first place of the row
    EXPECT_EQ(galleryCharaCardAt(work, 1500.0f, 540.0f), 1);  // card 2 where card 1 would be
    EXPECT_EQ(galleryCharaCardAt(work, 1300.0f, 540.0f), 3);  // card 4 next to it
    Press(MkPadDecideMask);
    EXPECT_EQ(UiGalleryCharaPoll(task), 1);
}

// ---- The bonus picture ----

TEST_F(Gallery, TheControllerShowsTheBonusPictureOnlyWhenAllAreSeenAndOnlyOnce) {
    auto visit = [this] {
        Task* gallery = OpenGallery(0);
        bool bonus = false;
        for (int i = 0; i < 40; ++i) {
            Frame();
            bonus = bonus || uiExtraChildOfKind(gallery, kUiExtraGalleryBonus) != nullptr;
        }
        KillTask(gallery);
        Frame();
        return bonus;
    };
    for (uint32_t i = 0; const void* record = dbLibPictureGet(i); ++i)
        if (std::string(dbLibPictureGetName(record)) != "ev213300" &&
            std::string(dbLibPictureGetName(record)) != "ev12")
            dbLibPictureRegister(record);
    EXPECT_FALSE(visit());  // one picture still unseen
    See("ev12");
    EXPECT_TRUE(visit());
    EXPECT_TRUE(dbLibPictureIsSeen(Picture("ev213300")));
    EXPECT_FALSE(visit());
}

// The controller stays black while the bonus screen runs; the bonus picture is drawn
// over that black, not under it, whatever draw priority the gallery was given.
TEST_F(Gallery, TheBonusPictureIsDrawnOverTheControllersBlack) {
    advDbDefinePicture("ev213300", 13, 0, 0, 0, 0, 0, 0);
    for (const int32_t priority : {0, 5}) {
        SCOPED_TRACE(priority);
        ASSERT_TRUE(AdvMakeSaveImages());  // the bonus unseen again
        for (uint32_t i = 0; const void* record = dbLibPictureGet(i); ++i)
            if (std::string(dbLibPictureGetName(record)) != "ev213300") dbLibPictureRegister(record);
        Task* gallery = OpenGallery(priority);
        ASSERT_NE(gallery, nullptr);
        Task* viewer = nullptr;
        for (int i = 0; i < 60; ++i) {
            Frame();
            viewer = uiExtraChildOfKind(uiExtraChildOfKind(gallery, kUiExtraGalleryBonus),
                                        kUiGalleryBonusViewer);
            if (viewer != nullptr && UiExtraGalleryViewGetWork(viewer)->state == kGalleryViewShown)
                break;
        }
        ASSERT_NE(viewer, nullptr);
        Frames(20);  // the viewer's own fade from black is over
        ASSERT_EQ(UiExtraGalleryGetWork(gallery)->fadeValue, 1.0f);
        const GptTexture* picture = UiExtraGalleryViewGetWork(viewer)->pictures[0].texture;
        FakePrimKeepDraws(true);
        Frame();
        int pictureAt = -1, lastBlackAt = -1;
        for (size_t i = 0; i < FakePrimDraws().size(); ++i) {
            const FakePrimDraw& d = FakePrimDraws()[i];
            if (d.texture == picture && picture != nullptr) pictureAt = static_cast<int>(i);
            if (d.texture == nullptr && !d.vertices.empty() && d.vertices[0].a > 0.5f &&
                d.vertices[0].r == 0.0f)
                lastBlackAt = static_cast<int>(i);
        }
        FakePrimKeepDraws(false);
        ASSERT_GE(pictureAt, 0);
        EXPECT_GT(pictureAt, lastBlackAt);
        KillTask(gallery);
        Frame();
    }
}

TEST_F(Gallery, TheBonusScreenShowsThePictureWithoutItsGuideThenSavesAndEnds) {
    See("ev1a");
    Task* screen = Keep(UiExtraGalleryCompleteCreate(nullptr, 4, Picture("ev1a")));
    ASSERT_NE(screen, nullptr);
    GalleryCompleteWork* work = UiExtraGalleryCompleteGetWork(screen);
    Task* viewer = nullptr;
    for (int i = 0; i < 3 && viewer == nullptr; ++i) {
        Frame();
        viewer = uiExtraChildOfKind(screen, kUiGalleryBonusViewer);
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(UiExtraGalleryViewGetGuide(viewer));
    for (int i = 0; i < 10 && work->state < 3; ++i)
        Frame();
    ASSERT_EQ(work->state, 3u);
    // Half a second after the picture is shown the message opens.
    Frames(29);
    EXPECT_EQ(work->state, 3u);
    EXPECT_EQ(uiExtraChildOfKind(screen, kUiGalleryBonusMessage), nullptr);
    Frames(2);
    EXPECT_EQ(work->state, 4u);
    ASSERT_NE(uiExtraChildOfKind(screen, kUiGalleryBonusMessage), nullptr);
    // Decide closes the message, not the viewer.
    for (int i = 0; i < 30 && uiExtraChildOfKind(screen, kUiGalleryBonusMessage) != nullptr; ++i) {
        Press(MkPadDecideMask);
        Frame();
    }
    EXPECT_EQ(uiExtraChildOfKind(screen, kUiGalleryBonusMessage), nullptr);
    EXPECT_EQ(UiExtraGalleryViewGetWork(viewer)->state, kGalleryViewShown);
    for (int i = 0; i < 120 && UiExtraGalleryCompleteGetWork(screen) != nullptr; ++i)
        Frame();
    EXPECT_EQ(UiExtraGalleryCompleteGetWork(screen), nullptr);
}

// The bonus screen's save, refused by the disk, says so once, never "saved", and the
// screen ends after it.
TEST_F(Gallery, TheBonusScreenEndsAfterASaveThatFails) {
    RefusedSaves refused;
    See("ev1a");
    Task* screen = Keep(UiExtraGalleryCompleteCreate(nullptr, 4, Picture("ev1a")));
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 60 && uiExtraChildOfKind(screen, kUiGalleryBonusMessage) == nullptr; ++i)
        Frame();
    for (int i = 0; i < 30 && uiExtraChildOfKind(screen, kUiGalleryBonusMessage) != nullptr; ++i) {
        Press(MkPadDecideMask);
        Frame();
    }
    for (int i = 0; i < 600 && UiExtraGalleryCompleteGetWork(screen) != nullptr; ++i)
        Frame();
    EXPECT_EQ(UiExtraGalleryCompleteGetWork(screen), nullptr);
    EXPECT_EQ(RefusedSaves::ShownFailure(), 1);
    EXPECT_EQ(RefusedSaves::ShownSaved(), 0);
    EXPECT_FALSE(refused.storage.written.empty()) << "the write was tried";
}

}  // namespace
