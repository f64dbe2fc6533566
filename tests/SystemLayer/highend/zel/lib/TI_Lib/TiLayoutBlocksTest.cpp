// The layout runtime's touch input through a stand-in of the touch panel, its list views
// with their cursor, scroll and drag, scroll bars, bars, text windows, clipping, the
// per-quad routines, and list views fed damaged settings or a grid of 2^20 rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiLayout.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiListView.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiTextSystem.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "TiLayoutFixtures.h"

namespace {

using namespace tilayout_test;

// The touch panel's stand-in: a test sets where the touch is and whether it is down.
struct PanelStandIn {
    // What the next read returns. Tests change it between frames, and the layout sees the change
    // on its next update.
    TiTouchState touch{};
    // The reader is global to the layout library. The destructor puts the default back, so a test
    // that needs no panel is not left with a reader into a dead object.
    PanelStandIn() { TI_SetTouchReader(Read); }
    ~PanelStandIn() { TI_SetTouchReader(nullptr); }
    // A static function has no object to read from, so it goes through `current`. That has to be
    // set before the first update that reads the touch; until then it is null.
    static bool Read(TiTouchState* out) {
        *out = current->touch;
        // Reports that a panel answered, even while nothing touches it; the `down` field tells the
        // two apart.
        return true;
    }
    void Set(bool down, float x, float y) { touch = {down, x, y}; }
    static inline PanelStandIn* current = nullptr;
};

// A layout with one button 200 x 100 at (100, 100).
struct ButtonLayout {
    ti::File file;
    PanelStandIn panel;
    ButtonLayout() {
        // Points into this very object, so it must stay where it is and outlive the updates that
        // read the touch.
        PanelStandIn::current = &panel;
        ti::Part button = Root();
        button.x = button.y = 100.0f;
        button.width = 200.0f;
        button.height = 100.0f;
        button.flags = kTiPartButton;
        // The events carry this number as their second field, which is the 5 in the expected lists
        // below.
        button.padKey = 5;
        file.parts = {button};
    }
};

// The layout's events over frames in which the touch goes to each point in turn (down
// for all but the last).
std::vector<Event> Touches(std::initializer_list<std::array<float, 2>> points) {
    // Runs one update per point and returns a copy of the events, so the next call may clear the
    // global list. With two points the first is the press and the second the place of the release.
    ButtonLayout setup;
    Image image(setup.file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), Record, 0, 0);
    EXPECT_NE(layout, nullptr);
    // Drops whatever creating the layout has already reported, so the result holds only events
    // from the touch frames onwards.
    gEvents.clear();
    size_t i = 0;
    for (const auto& p : points) {
        // The index is advanced before it is compared: with two points, the first gives 1 < 2,
        // down, and the second 2 < 2, up.
        setup.panel.Set(++i < points.size(), p[0], p[1]);
        TI_UpdateLayout(layout, 1.0f);
    }
    TI_DestroyLayout(layout);
    return gEvents;
}

TEST(TiLayoutTouch, AReleaseActivatesWithinSixtyFourPixelsOfItsPress) {
    const Event pressed{kTiEventPressed, 5, 0}, activated{kTiEventActivated, 5, 0};
    const Event released{kTiEventReleased, 5, 0};
    const Event right{kTiEventFlick, kTiFlickRight, 0};
    // From x = 110 to 173 is 63 pixels, within the limit, while 175 makes it 65 and loses the
    // activation. Both moves are long enough to count as a flick to the right as well, reported
    // after the release; the third, of 10 pixels, is not.
    EXPECT_EQ(Touches({{110, 150}, {173, 150}}), (std::vector<Event>{pressed, activated, released, right}));
    EXPECT_EQ(Touches({{110, 150}, {175, 150}}), (std::vector<Event>{pressed, released, right}));
    EXPECT_EQ(Touches({{110, 150}, {120, 150}}), (std::vector<Event>{pressed, activated, released}));
    // leaving the quad while held lets the button go; the release is no activation
    EXPECT_EQ(Touches({{290, 190}, {290, 210}, {290, 190}}), (std::vector<Event>{pressed, released}));
    // a press outside every button presses nothing
    EXPECT_EQ(Touches({{50, 50}, {52, 50}}), std::vector<Event>{});
}

TEST(TiLayoutTouch, AButtonPlacedOrSizedByNoNumberTakesNoTouch) {
    // a damaged part: its quad has no corners to be inside of
    const struct {
        float x, width;
    } cases[] = {{NAN, 200.0f}, {INFINITY, 200.0f}, {100.0f, NAN}, {100.0f, INFINITY}};
    for (const auto& c : cases) {
        ButtonLayout setup;
        setup.file.parts[0].x = c.x;
        setup.file.parts[0].width = c.width;
        Image image(setup.file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), Record, 0, 0);
        ASSERT_NE(layout, nullptr);
        gEvents.clear();
        // The point lies inside the undamaged button, which spans 100 to 300 by 100 to 200. With a
        // width of infinity a plain "right of 100, left of the end" test would still accept it, so
        // the corners have to be checked for being finite.
        setup.panel.Set(true, 150, 150);
        TI_UpdateLayout(layout, 1.0f);
        setup.panel.Set(false, 150, 150);
        TI_UpdateLayout(layout, 1.0f);
        EXPECT_TRUE(gEvents.empty()) << c.x << " " << c.width;
        TI_DestroyLayout(layout);
    }
}

// The limit applies to each axis by itself: (-16, 16) is about 22.6 pixels long and still no
// flick. Beyond it the longer axis gives the direction, so (2, -17) is up, y growing downwards.
TEST(TiLayoutTouch, AMoveOfMoreThanSixteenPixelsIsAFlickInItsDirection) {
    const struct {
        float dx, dy;
        int32_t direction;  // -1: none
    } cases[] = {{17, 0, kTiFlickRight}, {-17, 3, kTiFlickLeft}, {2, -17, kTiFlickUp},
                 {0, 17, kTiFlickDown},  {16, 0, -1},           {-16, 16, -1}};
    for (const auto& c : cases) {
        std::vector<Event> flicks;
        // The moves stay inside the button, so presses and releases are reported as well; only the
        // flicks matter here.
        for (const Event& e : Touches({{150, 150}, {150 + c.dx, 150 + c.dy}}))
            if (e.message == kTiEventFlick) flicks.push_back(e);
        if (c.direction < 0) {
            EXPECT_TRUE(flicks.empty()) << c.dx << " " << c.dy;
        } else {
            EXPECT_EQ(flicks, (std::vector<Event>{{kTiEventFlick, c.direction, 0}})) << c.dx << " " << c.dy;
        }
    }
}

// Each message arrives between press and release. The button must be released exactly once, and
// neither the frame in which the touch is still held nor the real release may add a second press,
// a release or an activation.
TEST(TiLayoutTouch, AButtonHiddenOrSwitchedOffWhilePressedIsLetGoWithoutActivating) {
    const struct {
        int32_t message;
        intptr_t argument;
    } cases[] = {{kTiMsgHide, 0}, {kTiMsgHideB, 0}, {kTiMsgDisableInput, 1}, {kTiMsgDisableAllInput, 0}};
    for (const auto& c : cases) {
        ButtonLayout setup;
        Image image(setup.file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), Record, 0, 0);
        ASSERT_NE(layout, nullptr);
        gEvents.clear();
        setup.panel.Set(true, 150, 150);
        TI_UpdateLayout(layout, 1.0f);
        TI_SendLayoutMessage(layout, c.message, c.argument);
        TI_UpdateLayout(layout, 1.0f);  // still held
        setup.panel.Set(false, 150, 150);
        TI_UpdateLayout(layout, 1.0f);
        EXPECT_EQ(gEvents, (std::vector<Event>{{kTiEventPressed, 5, 0}, {kTiEventReleased, 5, 0}})) << c.message;
        // The layout must not keep hold of a button that it has already let go, or a later release
        // would act on it.
        EXPECT_EQ(layout->pressed, nullptr);
        TI_DestroyLayout(layout);
    }
}

TEST(TiLayoutTouch, TouchOffAndNoPanelReachNoButton) {
    ButtonLayout setup;
    Image image(setup.file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), Record, 0, 0);
    ASSERT_NE(layout, nullptr);
    gEvents.clear();
    // Argument 1 selects the touch input for both the disabling and the enabling message. The
    // press at (150, 150) would otherwise hit the button.
    TI_SendLayoutMessage(layout, kTiMsgDisableInput, 1);
    setup.panel.Set(true, 150, 150);
    TI_UpdateLayout(layout, 1.0f);
    setup.panel.Set(false, 150, 150);
    TI_UpdateLayout(layout, 1.0f);
    EXPECT_TRUE(gEvents.empty());
    // Touch is switched on again before the reader is taken away, so the silence that follows
    // comes from the absent panel and not from the switch.
    TI_SendLayoutMessage(layout, kTiMsgEnableInput, 1);
    TI_SetTouchReader(nullptr);  // the game's reader: touch panel 0, which never exists
    TI_UpdateLayout(layout, 1.0f);
    TI_UpdateLayout(layout, 1.0f);
    EXPECT_TRUE(gEvents.empty());
    TI_DestroyLayout(layout);
}

// ---- List views

// A list view (part 0) of the given settings with `cells` box cells, parts 1.., each
// 10 x 10; the list 100 x 60 at the origin.
struct ListLayout {
    // Owns the image and the layout through raw pointers, and the layout holds a pointer to `pad`.
    // A copy would free both a second time, so keep each object where it was made.
    ti::File file;
    Image* image = nullptr;
    TiLayout* layout = nullptr;
    MkPadState pad{};
    ListLayout(int32_t cells, uint32_t flags, int32_t orientation, int32_t columns, int32_t visible,
               float rowStep = 20.0f, float columnStep = 30.0f, int32_t page = 0) {
        ti::Part list = Root(1, cells);
        list.type = kTiPartListView;
        list.height = 60.0f;
        // Seven words in fixed order: flags, orientation, columns, visible rows, row step, column
        // step and page size. The two steps are floats stored by their bits.
        list.data = Words({flags, static_cast<uint32_t>(orientation), static_cast<uint32_t>(columns),
                           static_cast<uint32_t>(visible), Bits(rowStep), Bits(columnStep),
                           static_cast<uint32_t>(page)});
        file.parts = {list};
        for (int32_t i = 0; i < cells; ++i) {
            ti::Part cell = Child(0);
            cell.type = 23;
            cell.width = cell.height = 10.0f;
            file.parts.push_back(cell);
        }
        image = new Image(file);
        layout = TI_CreateLayout(image->bytes.data(), Record, 0, 0);
        EXPECT_NE(layout, nullptr);
        layout->pad = &pad;
        // Cells join in part order, so cell i is part i + 1. Drawing and cursor events count
        // cells, while TI_ListAddCell takes part numbers.
        for (int32_t i = 0; i < cells; ++i) EXPECT_TRUE(TI_ListAddCell(layout, 0, 1 + i));
    }
    ~ListLayout() {
        // The layout goes first because it was made from the image's bytes, which must still exist
        // while it is taken down.
        TI_DestroyLayout(layout);
        delete image;
    }
    TiListView* List() { return TI_GetListView(layout, 0); }
    // One frame with the pad bits pressed fresh or repeating.
    void Frame(uint32_t fresh = 0, uint32_t repeat = 0) {
        pad.pressed = fresh;
        // A fresh press also counts as a repeat, as the pad would report it. A key in `repeat`
        // alone is one being held, which is the difference that decides whether the cursor wraps.
        pad.repeat = fresh | repeat;
        TI_UpdateLayout(layout, 1.0f);
        // Clears the keys after the update, so a following Frame() without arguments is a frame
        // without input.
        pad.pressed = pad.repeat = 0;
    }
};

// In orientation 0, up and down change the row; in orientation 1 the rows run across, so left and
// right do. When the target position is empty, the column falls back: down from (1,1) would reach
// the empty (2,1) and lands on (2,0). Right from (2,0) likewise ends where it began, which is no
// move and sends no event.
TEST(TiLayoutList, TheCursorWrapsOnAFreshPressAndStopsOnARepeat) {
    // five cells in rows of two: (0,0) (0,1) / (1,0) (1,1) / (2,0) and an empty position
    const struct {
        int32_t orientation;
        int32_t row, column;
        uint32_t key;
        bool fresh;
        int32_t toRow, toColumn;
    } cases[] = {
        {0, 0, 0, kMkPadUp, true, 2, 0},     {0, 0, 0, kMkPadUp, false, 0, 0},
        {0, 2, 0, kMkPadDown, true, 0, 0},   {0, 2, 0, kMkPadDown, false, 2, 0},
        {0, 0, 1, kMkPadRight, true, 0, 0},  {0, 0, 1, kMkPadRight, false, 0, 1},
        {0, 0, 0, kMkPadLeft, true, 0, 1},   {0, 1, 1, kMkPadDown, true, 2, 0},
        {0, 2, 0, kMkPadRight, true, 2, 0},  {0, 0, 0, kMkPadDown, false, 1, 0},
        {1, 0, 0, kMkPadLeft, true, 2, 0},   {1, 0, 0, kMkPadUp, true, 0, 1},
        {1, 0, 0, kMkPadRight, false, 1, 0}, {1, 0, 0, kMkPadDown, true, 0, 1},
    };
    for (const auto& c : cases) {
        ListLayout list(5, kTiListPad, c.orientation, 2, 3);
        TiListView* view = list.List();
        ASSERT_NE(view, nullptr);
        list.Frame();  // the grid is built on the first frame
        view->cursorRow = c.row;
        view->cursorColumn = c.column;
        gEvents.clear();
        // The key is in the repeat bits in both variants and in the fresh bits only if the case
        // asks for it.
        list.Frame(c.fresh ? c.key : 0, c.key);
        EXPECT_EQ(view->cursorRow, c.toRow) << c.orientation << " " << c.row << "," << c.column << " key " << c.key
                                            << (c.fresh ? " fresh" : " repeat");
        EXPECT_EQ(view->cursorColumn, c.toColumn) << c.orientation << " " << c.row << "," << c.column << " key "
                                                  << c.key;
        const bool moved = c.toRow != c.row || c.toColumn != c.column;
        const std::vector<Event> expected =
            moved ? std::vector<Event>{{kTiEventCursor, c.toRow * 2 + c.toColumn, 0}} : std::vector<Event>{};
        EXPECT_EQ(gEvents, expected);
    }
}

std::vector<std::pair<int32_t, intptr_t>> gNotices;
int32_t Notice(TiPartInstance*, int32_t message, intptr_t argument, const TiPart*) {
    // Keeps only the cursor notice, message 8, so other messages passed to the same callback do
    // not disturb the comparison.
    if (message == 8) gNotices.push_back({message, argument});
    return 0;
}

TEST(TiLayoutList, TheViewFollowsTheCursorAndItsTargetIsClamped) {
    ListLayout list(10, kTiListPad, 0, 1, 3);
    TiListView* view = list.List();
    list.Frame();
    // Installed after the first frame and on the list's own instance, separately from the layout
    // callback that fills gEvents.
    list.layout->instances[0].callback = Notice;
    gNotices.clear();
    list.Frame(kMkPadUp);  // wraps to the last row, 9: the view shows rows 7 to 9
    EXPECT_EQ(view->cursorRow, 9);
    EXPECT_EQ(gNotices, (std::vector<std::pair<int32_t, intptr_t>>{{8, 9}}));  // the instance hears too
    // The view scrolls just far enough to show the cursor as its last visible row: 9 - 3 + 1 = 7.
    // That is also the largest target that ten rows with three visible allow.
    EXPECT_DOUBLE_EQ(view->target, 7.0);
    // The displayed row covers a fifth of the distance to the target in a full frame, here 1.4 of
    // 7, so target and display differ until the glide has ended.
    EXPECT_NEAR(view->displayed, 7.0 * 0.2, 1e-9);  // one glide step at frame factor 1
    const struct {
        double set, clamped;
    } cases[] = {{100.0, 7.0}, {-5.0, 0.0}, {3.5, 3.5}, {NAN, 0.0}};
    // Values above 7 and below 0 are brought to the nearer end and 3.5 is left alone. NaN fails
    // ordinary comparisons, so a simple clamp could let it through; it must become 0.
    for (const auto& c : cases) {
        view->target = c.set;
        list.Frame();
        EXPECT_DOUBLE_EQ(view->target, c.clamped) << c.set;
    }
    // with fewer rows than are visible the only target is 0
    ListLayout shortList(2, kTiListPad, 0, 1, 3);
    shortList.List()->target = 1.0;
    // Two rows minus three visible is -1, which must not become the upper limit.
    shortList.Frame();
    EXPECT_DOUBLE_EQ(shortList.List()->target, 0.0);
}

// With kTiListRowKeysScroll, a row key moves the view by one row and leaves the cursor alone. The
// pad bits 0x200 and 0x100 move it by the page size of 5: 1 to 6 and back to 1. Twenty rows with
// four visible allow targets up to 16, so no clamping interferes.
TEST(TiLayoutList, RowKeysAndPageKeysScrollWithTheirFlags) {
    ListLayout list(20, kTiListPad | kTiListRowKeysScroll | kTiListPageKeys, 0, 1, 4, 20.0f, 30.0f, 5);
    TiListView* view = list.List();
    list.Frame();
    list.Frame(kMkPadDown);
    EXPECT_EQ(view->cursorRow, 0);
    EXPECT_DOUBLE_EQ(view->target, 1.0);
    list.Frame(0x200);
    EXPECT_DOUBLE_EQ(view->target, 6.0);
    list.Frame(0, 0x100);
    EXPECT_DOUBLE_EQ(view->target, 1.0);
}

TEST(TiLayoutList, VisibleCellsAreWalkedAtTheirPlacesFromTheDisplayedRow) {
    ListLayout list(10, 0, 0, 2, 2, 20.0f, 30.0f);
    TiListView* view = list.List();
    list.Frame();
    // Sets target and display together, so no glide is pending. A row is placed at (row - 1.5) x
    // 20, which puts row 1 at -10, row 2 at 10 and row 3 at 30.
    view->target = view->displayed = 1.5;
    // rows 1 to 3 (the third partly shown), two cells a row, 20 apart from y = -10
    // (the cells are the list's children, walked only at their places)
    EXPECT_EQ(DrawnRects(list.layout), (Rects{{0, -10, 10, 0}, {30, -10, 40, 0}, {0, 10, 10, 20},
                                              {30, 10, 40, 20}, {0, 30, 10, 40}, {30, 30, 40, 40}}));
    // across: rows go right
    ListLayout across(4, 0, 1, 1, 2, 25.0f, 0.0f);
    across.Frame();
    EXPECT_EQ(DrawnRects(across.layout), (Rects{{0, 0, 10, 10}, {25, 0, 35, 10}}));
}

TEST(TiLayoutList, ADragScrollsAndItsVelocityDecaysBelowOneHundredth) {
    PanelStandIn panel;
    PanelStandIn::current = &panel;
    ListLayout list(60, kTiListTouch | kTiListSnap, 0, 1, 3, 20.0f);
    TiListView* view = list.List();
    list.Frame();
    // Starts well away from both ends: the drag and the run-out add about 22 rows, far from the
    // limit of 57, so clamping cannot distort the result.
    view->target = view->displayed = 10.0;
    // press, then drag up by 40 pixels (two rows) in two frames
    panel.Set(true, 50, 50);
    list.Frame();
    panel.Set(true, 50, 30);
    list.Frame();
    panel.Set(true, 50, 10);
    list.Frame();
    EXPECT_DOUBLE_EQ(view->target, 12.0);
    // Velocity is measured in rows per frame: 20 pixels at a row step of 20.
    EXPECT_FLOAT_EQ(view->velocity[0], 1.0f);  // the last frame's move: one row
    panel.Set(false, 50, 10);
    list.Frame();
    EXPECT_FALSE(view->dragging);
    double target = 12.0;
    float velocity = 1.0f;
    int frames = 0;
    // Repeats the view's arithmetic next to it: add the velocity to the target, shrink it by 0.95,
    // and stop it below 0.01. The bound of 1000 ends the loop if the velocity should not die out.
    while (velocity != 0.0f && frames < 1000) {
        target += velocity;
        velocity *= 0.95f;
        if (std::fabs(velocity) < 0.01f) velocity = 0.0f;
        ++frames;
        // The release frame above has already done the first decay step, so the first pass only
        // compares and the view is advanced from the second pass on.
        if (frames > 1) list.Frame();
        EXPECT_FLOAT_EQ(view->velocity[0], velocity) << frames;
    }
    EXPECT_EQ(frames, 90);  // 0.95^90 is the first power below 0.01
    // Starting from 12, the steps add up to about 19.8 rows, giving 31.8, which kTiListSnap rounds
    // to row 32.
    EXPECT_DOUBLE_EQ(view->target, std::round(target));  // snapped to a whole row
    EXPECT_EQ(view->target, std::floor(view->target));
    list.Frame();
    EXPECT_DOUBLE_EQ(view->target, std::round(target));  // and it stays
}

TEST(TiLayoutList, ATapSelectsTheCellUnderIt) {
    PanelStandIn panel;
    PanelStandIn::current = &panel;
    ListLayout list(6, kTiListTouch, 0, 2, 3, 20.0f, 30.0f);
    TiListView* view = list.List();
    list.Frame();
    gEvents.clear();
    // The cell follows from the steps: 45 / 20 gives row 2 and 35 / 30 gives column 1, so the
    // event reports 2 x 2 + 1 = 5. The release one pixel further on still counts as a tap.
    panel.Set(true, 35, 45);  // row 2, column 1
    list.Frame();
    panel.Set(false, 36, 46);
    list.Frame();
    EXPECT_EQ(view->cursorRow, 2);
    EXPECT_EQ(view->cursorColumn, 1);
    EXPECT_EQ(gEvents, (std::vector<Event>{{kTiEventCursor, 5, 0}}));
    // Set on the live view, without rebuilding the layout. The tap at (5, 5) still moves the
    // cursor to row 0; only the event is held back.
    view->flags = kTiListQuiet;
    gEvents.clear();
    panel.Set(true, 5, 5);
    list.Frame();
    panel.Set(false, 5, 5);
    list.Frame();
    EXPECT_EQ(view->cursorRow, 0);
    EXPECT_TRUE(gEvents.empty());  // quiet: the layout callback hears nothing
}

// Adding is refused for a part that is not a list, for a cell number outside the parts 0 to 3, and
// for a null layout. The refused calls must leave the list as it was.
TEST(TiLayoutList, CellsAreAddedToListsOnlyAndClearedWithTheCursor) {
    ListLayout list(3, kTiListPad, 0, 1, 2);
    EXPECT_FALSE(TI_ListAddCell(list.layout, 1, 2));   // part 1 is a box
    EXPECT_FALSE(TI_ListAddCell(list.layout, 0, 4));   // no part 4
    EXPECT_FALSE(TI_ListAddCell(list.layout, 0, -1));
    EXPECT_FALSE(TI_ListAddCell(nullptr, 0, 1));
    list.Frame(kMkPadDown);
    EXPECT_EQ(list.List()->cursorRow, 1);
    // Clearing also resets the cursor, which would otherwise point to row 1 of an empty list.
    TI_ListClear(list.layout, 0);
    EXPECT_EQ(list.List()->cellCount, 0);
    EXPECT_EQ(list.List()->cursorRow, 0);
    // The cells are still children of the list in the image, but they are drawn only through it,
    // so an empty list shows nothing.
    EXPECT_EQ(DrawnRects(list.layout), Rects{});
    // A part that was cleared from the list can be added again. Part 2 now becomes cell 0, so cell
    // and part numbers no longer run in step.
    EXPECT_TRUE(TI_ListAddCell(list.layout, 0, 2));
    list.Frame();
    EXPECT_EQ(TI_ListCellAt(list.List(), 0, 0)->part, 2);
    EXPECT_EQ(TI_ListCellAt(list.List(), 1, 0), nullptr);  // outside the grid
    EXPECT_EQ(TI_ListCellAt(list.List(), 0, -1), nullptr);
}

TEST(TiLayoutList, DamagedSettingsAndAGridOfTwoToTheTwentiethRowsEndCleanly) {
    // columns and visible rows far beyond the cells: the grid stays as large as the cells
    const struct {
        // Columns are held between 1 and the number of cells, and zero or negative settings act as
        // 1. INT32_MAX columns times 2^20 rows would overflow 32 bits if the raw settings were
        // multiplied. A row step that is not finite must not stop the cells from being drawn.
        int32_t columns, visible;
        float rowStep;
        size_t drawn;
    } cases[] = {{INT32_MAX, 1 << 20, 20.0f, 3}, {0, 0, 20.0f, 1}, {-7, -7, NAN, 1}, {1, 1 << 20, INFINITY, 3}};
    for (const auto& c : cases) {
        ListLayout list(3, kTiListPad, 0, c.columns, c.visible, c.rowStep);
        list.Frame();
        EXPECT_LE(list.List()->columns, 3) << c.columns;
        EXPECT_EQ(DrawnRects(list.layout).size(), c.drawn) << c.columns << " " << c.visible;
    }
    // 2^20 cells in one column: a fresh press wraps to the last row, and a frame walks
    // only the rows on view
    ListLayout list(1, kTiListPad, 0, 1, 3);
    // The same part may stand for many cells. The constructor has already added one, so the loop
    // starts at 1 and the total is exactly 2^20.
    for (int32_t i = 1; i < (1 << 20); ++i) ASSERT_TRUE(TI_ListAddCell(list.layout, 0, 1));
    list.Frame(kMkPadUp);
    TiListView* view = list.List();
    EXPECT_EQ(view->rows, 1 << 20);
    EXPECT_EQ(view->cursorRow, (1 << 20) - 1);
    EXPECT_DOUBLE_EQ(view->target, (1 << 20) - 3);
    // Three full rows fit, plus one more while the view is between two rows. After one glide step
    // it is at 0.2 x 1048573 = 209714.6, just such a place.
    EXPECT_LE(DrawnRects(list.layout).size(), 4u);
}

// ---- Scroll bars and bars

TEST(TiLayoutBlocks, AScrollBarPlacesAndSizesItsThumbByTheList) {
    // With ten rows and two visible, the thumb takes 2/10 of the bar's 100, which is 20, and has
    // 80 left to travel over 8 rows: row 4 gives 40. Row 50 is held at the end, 80, and a list
    // that fits its view fills the bar.
    const struct {
        int32_t cells;
        double displayed;
        float thumbY, thumbH;
    } cases[] = {{10, 0.0, 0, 20}, {10, 4.0, 40, 20}, {10, 8.0, 80, 20}, {10, 50.0, 80, 20}, {1, 0.0, 0, 100}};
    for (const auto& c : cases) {
        // part 0 the bar (100 high) with its track (1) and thumb (2); part 3 the list
        ti::File file;
        ti::Part bar = Root(1, 2);
        bar.type = kTiPartScrollBar;
        bar.width = 8;
        bar.height = 100;
        // The first word is the part number of the list that the bar follows.
        bar.data = Words({3, 0});
        ti::Part track = Child(0), thumb = Child(0);
        track.type = thumb.type = 23;
        thumb.width = 6;
        // This height is replaced by the computed one, whereas the width of 6 is kept; the checks
        // below look at both.
        thumb.height = 5;
        ti::Part list = Root(4, 1);
        list.type = kTiPartListView;
        list.data = Words({0, 0, 1, 2, Bits(10.0f), 0, 0});
        ti::Part cell = Child(3);
        file.parts = {bar, track, thumb, list, cell};
        Image image(file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
        ASSERT_NE(layout, nullptr);
        for (int32_t i = 0; i < c.cells; ++i) TI_ListAddCell(layout, 3, 4);
        TI_UpdateLayout(layout, 1.0f);  // the list builds its grid
        TI_GetListView(layout, 3)->displayed = c.displayed;
        // A frame factor of 0 stops the glide, so the bar is placed from the value just set and
        // not from one already moving back to the target.
        TI_UpdateLayout(layout, 0.0f);
        const TiPartInstance& t = layout->instances[2];
        EXPECT_FLOAT_EQ(t.matrix.ty, c.thumbY) << c.cells << " " << c.displayed;
        EXPECT_FLOAT_EQ(t.values.height, c.thumbH) << c.cells << " " << c.displayed;
        EXPECT_FLOAT_EQ(t.values.width, 6.0f);
        TI_DestroyLayout(layout);
    }
}

// An inner box is 0.8 of the step wide, so a step of 30 gives 24. Boxes are drawn as long as they
// start inside the width of 100: the one at 90 is, the one at 120 is not, which ends a count of
// 1000 early. With no step at all a single box of full size is drawn, so a huge count cannot keep
// the loop busy.
TEST(TiLayoutBlocks, BarsDrawInnerBoxesInTheInvertedColourAtHalfAlpha) {
    const struct {
        int32_t count;
        float dx, dy;
        Rects expected;
    } cases[] = {
        {3, 30, 0, {{0, 0, 100, 10}, {0, 0, 24, 10}, {30, 0, 54, 10}, {60, 0, 84, 10}}},
        {1000, 30, 0, {{0, 0, 100, 10}, {0, 0, 24, 10}, {30, 0, 54, 10}, {60, 0, 84, 10}, {90, 0, 114, 10}}},
        {INT32_MAX, 0, 0, {{0, 0, 100, 10}, {0, 0, 100, 10}}},
        {-1, 30, 0, {{0, 0, 100, 10}}},
    };
    for (const auto& c : cases) {
        ti::File file;
        ti::Part bars = Root();
        bars.type = 22;
        bars.height = 10;
        bars.data = Words({static_cast<uint32_t>(c.count), Bits(c.dx), Bits(c.dy)});
        file.parts = {bars};
        Image image(file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
        ASSERT_NE(layout, nullptr);
        // Only red is lowered, so inverting gives 1 - 0.25 = 0.75 for red and 0 for green, whose
        // factor is 1. The inner alpha is half of 0.8.
        layout->instances[0].colourFactor[0] = 0.25f;
        layout->instances[0].alphaFactor = 0.8f;
        EXPECT_EQ(DrawnRects(layout), c.expected) << c.count;
        FakePrimKeepDraws(true);
        TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
        // A count of -1 draws the outer box alone, so there is no second draw to look at.
        if (FakePrimDraws().size() > 1) {
            const PrimVertex& v = FakePrimDraws()[1].vertices[0];
            EXPECT_FLOAT_EQ(v.r, 0.75f);
            EXPECT_FLOAT_EQ(v.g, 0.0f);
            EXPECT_FLOAT_EQ(v.a, 0.4f);
        }
        FakePrimKeepDraws(false);
        TI_DestroyLayout(layout);
    }
}

// ---- Text windows

std::vector<uint8_t> TextBlock(const std::string& text, size_t size, int32_t fontSize) {
    // The parameters are written after the text, so a text running past its 512 bytes is
    // overwritten there and does not spoil them. They are left out entirely if the block cannot
    // hold them in full.
    std::vector<uint8_t> block(size, 0);
    std::memcpy(block.data(), text.data(), std::min(text.size(), size));
    if (size >= kTiTextParamAt + kTiTextParamSize) {
        AdvTextParam p = kTextEngineDefaults;
        p.fontSize = fontSize;
        p.align = kTextAlignCentre;
        std::memcpy(block.data() + kTiTextParamAt, &p, sizeof p);
    }
    return block;
}

TEST(TiLayoutBlocks, TextWindowsMakeTheirObjectsFromTheBlockWhenATextSystemIsSet) {
    TextSystem system{};
    const struct {
        std::vector<uint8_t> block;
        bool withSystem;
        int32_t objects;
        int32_t fontSize;  // of the object's parameters
    } cases[] = {
        {TextBlock("hello", 568, 40), true, 1, 40},
        {TextBlock("hello", 567, 40), true, 1, kTextEngineDefaults.fontSize},  // no room for the parameters
        {TextBlock(std::string(600, 'x'), 600, 40), true, 1, 40},  // no zero in 512 bytes: no text
        {TextBlock("hello", 568, 40), false, 0, 0},
    };
    for (const auto& c : cases) {
        // Must come before TI_CreateLayout, since the text objects are made along with the layout
        // and the test counts them straight afterwards.
        TI_SetTextSystem(c.withSystem ? &system : nullptr);
        ti::File file;
        ti::Part window = Root();
        window.type = kTiPartTextWindow;
        window.data = c.block;
        file.parts = {window};
        Image image(file);
        TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
        ASSERT_NE(layout, nullptr);
        TiPartInstance& inst = layout->instances[0];
        ASSERT_EQ(inst.textCount, c.objects);
        if (c.objects) {
            // A block of 568 bytes just holds the parameters; at 567 they are ignored as a whole
            // and the engine's defaults apply, while the text object is still made.
            EXPECT_EQ(inst.text[0]->parameters.fontSize, c.fontSize);
            EXPECT_FLOAT_EQ(inst.text[0]->boxWidth, 100.0f);
            EXPECT_FLOAT_EQ(inst.text[0]->boxHeight, 50.0f);
            // The object keeps a pointer to the system, so the system is declared outside the loop
            // and outlives the layouts.
            EXPECT_EQ(inst.text[0]->system, &system);
        }
        TI_UpdateLayout(layout, 1.0f);  // no font: the objects stay empty and draw nothing
        EXPECT_EQ(TiProcessPart(layout, &inst, kTiMsgUpdate, 0, 5), 1);  // a slot it lacks
        TI_DestroyLayout(layout);       // the objects go with it (the leak check sees)
    }
    // The setting is global and `system` is local to this test, so the pointer is withdrawn before
    // it dangles.
    TI_SetTextSystem(nullptr);
}

// ---- Clipping, per-quad routines, blends

TEST(TiLayoutBlocks, ClippingPartsScissorTheirChildrenToTheirNestedRectangles) {
    ti::File file;
    ti::Part outer = Root(1, 2);
    outer.x = outer.y = 10;
    outer.width = 50;
    outer.height = 40;
    outer.flags = kTiPartClip;
    outer.type = 23;
    ti::Part inner = Child(0, 30);
    inner.firstChild = 3;
    inner.childCount = 1;
    inner.width = inner.height = 100;
    inner.flags = kTiPartClip;
    ti::Part free = Root();
    free.type = 23;
    ti::Part leaf = Child(1);
    leaf.type = 23;
    leaf.width = leaf.height = 5;
    file.parts = {outer, inner, free, leaf};
    // Narrows the child range to part 1. Part 2 has to remain a root of its own, drawn after the
    // clipping part, to show that the scissor is lifted again.
    file.parts[0].childCount = 1;
    Image image(file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    const std::vector<FakePrimDraw>& draws = FakePrimDraws();
    ASSERT_EQ(draws.size(), 3u);  // outer, leaf, free
    // The outer part covers 10 to 60 by 10 to 50. The inner one starts 30 further right, at 40,
    // and would reach 140 by 110, but it is cut to the outer rectangle.
    const float outerClip[4] = {10, 10, 60, 50}, innerClip[4] = {40, 10, 60, 50};
    EXPECT_TRUE(draws[0].scissored);
    EXPECT_TRUE(std::equal(outerClip, outerClip + 4, draws[0].scissor));
    EXPECT_TRUE(draws[1].scissored);
    EXPECT_TRUE(std::equal(innerClip, innerClip + 4, draws[1].scissor));
    EXPECT_FALSE(draws[2].scissored);  // the clip ends with the clipping part
    FakePrimKeepDraws(false);
    TI_DestroyLayout(layout);
}

struct Collected {
    std::vector<std::array<float, 4>> rects;
    std::vector<int32_t> blends;
};
// The callback is a plain function, so the collector travels through the integer `user` argument.
// Corners 0 and 2 are opposite each other and are enough to describe an upright rectangle.
void Collect(const TiPartInstance*, const PrimVertex* quad, GptTexture*, int32_t blend, uintptr_t user) {
    auto* c = reinterpret_cast<Collected*>(user);
    c->rects.push_back({quad[0].x, quad[0].y, quad[2].x, quad[2].y});
    c->blends.push_back(blend);
}

TEST(TiLayoutBlocks, PerQuadRoutinesHandOverWhatTheBlockWouldDrawWithTheItemBlends) {
    Sheet sheet;
    sheet.Items({{0, 0, 4, 4}, {4, 0, 4, 4}, {8, 0, 4, 4}});
    sheet.file.items[1].blend = kTiBlendAdd;
    sheet.file.items[2].blend = kTiBlendSubtract;
    ti::Part items = Root(), frame = Root(), box = Root();
    items.itemCount = 3;
    frame.type = 10;
    frame.itemCount = 3;
    box.type = 23;
    sheet.file.parts = {items, frame, box};
    Image image(sheet.file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    FakePrimKeepDraws(true);
    TI_SendLayoutMessage(layout, kTiMsgUpdate, 0);
    std::vector<int32_t> drawnBlends;
    Rects drawn;
    for (const FakePrimDraw& d : FakePrimDraws()) {
        drawnBlends.push_back(d.blend);
        drawn.push_back({d.vertices[0].x, d.vertices[0].y, d.vertices[2].x, d.vertices[2].y});
    }
    // Switching the recording on again empties the list, so a quad drawn by TI_ForEachQuad would
    // show up in the check below.
    FakePrimKeepDraws(true);
    Collected collected;
    for (int32_t n = 0; n < 2; ++n)
        EXPECT_TRUE(TI_ForEachQuad(&layout->instances[n], Collect, reinterpret_cast<uintptr_t>(&collected)));
    EXPECT_FALSE(TI_ForEachQuad(&layout->instances[2], Collect, reinterpret_cast<uintptr_t>(&collected)));
    EXPECT_TRUE(FakePrimDraws().empty());  // handed over, not drawn
    FakePrimKeepDraws(false);
    drawn.pop_back();  // the box, which has no routine
    EXPECT_EQ(collected.rects, drawn);
    // The callback receives the blend as stored in the item, 0 to 2, whereas the renderer gets the
    // matching kPrimBlend value. A routine that draws must translate it itself.
    EXPECT_EQ(collected.blends, (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(drawnBlends, (std::vector<int32_t>{kPrimBlendMix, kPrimBlendAdd, kPrimBlendSubtract, kPrimBlendMix,
                                                 kPrimBlendAdd, kPrimBlendSubtract, kPrimBlendMix}));
    TI_DestroyLayout(layout);
}

TEST(TiLayoutBlocks, ANumberDisplayShowsTheValueItIsGiven) {
    Sheet sheet;
    // Ten items side by side on the sheet, one for each digit.
    for (int32_t c = 0; c < 10; ++c) sheet.Items({{4 * c, 0, 4, 6}});
    ti::Part number = Root();
    number.type = kTiPartNumber;
    number.width = 40;
    number.itemCount = 10;
    number.data = Words({0, 6, 12345, 0, static_cast<uint32_t>(-1), 0});
    ti::Part box = Root();
    box.type = 23;
    sheet.file.parts = {number, box};
    Image image(sheet.file);
    TiLayout* layout = TI_CreateLayout(image.bytes.data(), nullptr, 0, 0);
    ASSERT_NE(layout, nullptr);
    // The third data word, 12345, is shown until a value is set. Once it is 7, only one digit and
    // the box are left, with no leading zeros.
    EXPECT_EQ(DrawnRects(layout).size(), 6u);  // five digits and the box
    EXPECT_TRUE(TI_SetNumberValue(layout, 0, 7));
    // Part 1 is a box and part 2 does not exist; both calls return false and leave the number at
    // 7.
    EXPECT_FALSE(TI_SetNumberValue(layout, 1, 7));
    EXPECT_FALSE(TI_SetNumberValue(layout, 2, 7));
    EXPECT_EQ(DrawnRects(layout).size(), 2u);
    TI_DestroyLayout(layout);
}

}  // namespace
