// Lists, composition and input of windows on real records: no font is installed, so
// every window keeps slot 0 with 22-pixel glyphs and a row pitch of 24 (22 + 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowCompose.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "support/WindowTestSupport.h"

namespace {

using velmora::test::SoundsPlayed;
using velmora::test::WindowsReset;

struct Composed {
    std::string text;
    ListRowRecord row;
};
std::vector<Composed> gComposed;
std::vector<std::string> gMessages;  // "message:a"
uint32_t gBits = 0;                  // what the test's input function answers

uint32_t Proc(WindowRecord*, uint32_t message, uint32_t a, uintptr_t b) {
    if (message == kWndMsgCompose) {
        auto* compose = reinterpret_cast<WindowComposeRecord*>(b);
        gComposed.push_back({compose->text, compose->row});
    }
    if (message == 8 || message == 19 || message == 20)
        gMessages.push_back(std::to_string(message) + ":" + std::to_string(a));
    return 0;
}

uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

uint32_t TestInput(WindowRecord*) {
    return gBits;
}

class WindowContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowsReset();
        gComposed.clear();
        gMessages.clear();
        *MkPadGetTouchEmulation() = TouchEmulation{};
        MkPadGetTouchEmulation()->x = MkPadGetTouchEmulation()->y = -1.0f;
    }
    void TearDown() override { WindowsReset(); }

    // A window of type `type` at the origin.
    static WindowRecord* Open(uint32_t style, float width, float height, uint32_t type = 1,
                              uint8_t halfScreen = 0) {
        WindowDescriptor d{};
        wndInitDesc(&d);
        d.style = style;
        d.type = type;
        d.width = width;
        d.height = height;
        d.proc = Proc;
        d.animProc = NoAnimation;
        d.halfScreen = halfScreen;
        return wndCreate(&d);
    }
    // A list of owner-composed rows: count items, rows rows of 24 pixels.
    static WindowRecord* List(int32_t count, int32_t rows, uint32_t style = 0) {
        WindowRecord* w = Open(kWndStyleList | kWndStyleOwnerRows | style, 400, 24.0f * rows + 4);
        wndSetItemCount(w, count);
        wndListLayout(w);
        return w;
    }
    // One frame in which the owner's task runs wndUpdate with these bits: after the
    // tick, before the per-frame step and the draw pass.
    static void Frame(WindowRecord* w, uint32_t bits) {
        wndBroadcastTick();
        gBits = bits;
        wndUpdate(w, TestInput);
        wndExecAll(60);
        wndDrawAll(60);
    }
    static void Link(WindowRecord* w, WindowTextEntry* items, int n) {
        WindowTextEntry* prev = &w->textEntry;
        for (int i = 0; i < n; ++i) {
            prev->next = &items[i];
            items[i].prev = prev;
            prev = &items[i];
        }
    }
};

TEST_F(WindowContentTest, TheCursorItemScrollsAsLittleAsNeeded) {
    WindowRecord* w = List(10, 4);
    EXPECT_EQ(w->visibleRows, 4);
    EXPECT_EQ(w->numberDigits, 2);
    wndSetCursorItem(w, 9);
    EXPECT_EQ(w->topItem, 6);
    EXPECT_EQ(w->cursorRow, 3);
    EXPECT_EQ(wndGetItemIndex(w), 9);
    EXPECT_EQ(wndGetItemNumber(w), 10);
    wndSetCursorItem(w, 0);
    EXPECT_EQ(w->topItem, 0);
    EXPECT_EQ(w->cursorRow, 0);
    wndSetCursorItem(w, 10);  // the item count: the last item
    EXPECT_EQ(wndGetItemIndex(w), 9);
    wndSetCursorItem(w, -4);
    EXPECT_EQ(wndGetItemIndex(w), 0);

    wndScrollItems(w, -5);
    EXPECT_EQ(w->topItem, 0);
    wndScrollItems(w, 100);
    EXPECT_EQ(w->topItem, 6);
    EXPECT_EQ(w->cursor, 6 + w->cursorRow);
}

TEST_F(WindowContentTest, CountsRowsAndDigitsAndGuardsTheirDivisions) {
    struct Case {
        int32_t count;
        int32_t digits;
    };
    for (const Case& c : {Case{0, 0}, Case{9, 1}, Case{12, 2}, Case{999, 3}, Case{12345, 4}, Case{99999, 4}}) {
        WindowRecord* w = List(c.count, 4);
        EXPECT_EQ(w->numberDigits, c.digits) << c.count;
        wndDestroy(w);
    }
    WindowRecord* empty = List(0, 4);
    EXPECT_EQ(empty->visibleRows, 0);
    EXPECT_EQ(empty->cursorRow, 0);
    EXPECT_EQ(wndGetItemNumber(empty), 0);
    EXPECT_EQ(wndSetItemCount(empty, -3), 0);
    EXPECT_EQ(empty->itemCount, 0);

    // A negative glyph height gives no rows rather than a negative pitch.
    WindowRecord* odd = List(5, 4);
    wndSetFont(odd, 0, 22, -40);
    wndListLayout(odd);
    EXPECT_EQ(odd->rowPitch, 0);
    EXPECT_EQ(odd->visibleRows, 0);
}

TEST_F(WindowContentTest, AnAutoHeightListTakesTheRowsThatFitItsCreationHeight) {
    WindowRecord* w = Open(kWndStyleList | kWndStyleOwnerRows | kWndStyleAutoHeight, 300, 200, 2);
    wndSetFont(w, 0, 28, 28);  // a row pitch of 30
    wndSetItemCount(w, 8);
    wndListLayout(w);
    EXPECT_EQ(w->rowPitch, 30);
    EXPECT_EQ(w->visibleRows, 6);
    EXPECT_EQ(w->frame.height, 196.0f);
    w->rowsWanted = 0;
    wndListLayout(w);
    EXPECT_EQ(w->frame.height, 16.0f + 240.0f);
    EXPECT_EQ(wndSetItemCount(w, 8), 0);
}

TEST_F(WindowContentTest, CompositionsWriteTheirPrefixesAndTheOwnersRows) {
    // Plain: each entry's position, a colour whenever it changes, the text.
    WindowRecord* plain = Open(0, 400, 200);
    plain->textEntry = WindowTextEntry{10.7f, -3.2f, 5, 1.0f, 0, "abc", nullptr, nullptr};
    WindowTextEntry more[2] = {{0, 30, 5, 1, 0, "d", nullptr, nullptr}, {0, 60, 6, 1, 0, nullptr, nullptr, nullptr}};
    Link(plain, more, 2);
    wndComposePlain(plain);
    ASSERT_EQ(gComposed.size(), 1u);
    EXPECT_EQ(gComposed[0].text, "#FontPos[10,-3]#FontColor[5]abc#FontPos[0,30]d#FontPos[0,60]#FontColor[6]");
    EXPECT_EQ(gComposed[0].row.entry, nullptr);

    // Owner rows, numbered with one digit, kerning on: position, number, colour.
    gComposed.clear();
    WindowRecord* owner = List(3, 5, kWndStyleNumbered);
    owner->textEntry.palette = 2;
    wndComposeList(owner);
    ASSERT_EQ(gComposed.size(), 3u);
    EXPECT_EQ(gComposed[0].text, "#FontPos[0,0]#KerningOff#FontColor[2]1:#FontColorB#KerningOn#FontColor[2]");
    EXPECT_EQ(gComposed[0].row.itemNumber, 1);
    EXPECT_EQ(gComposed[2].row.y, 48.0f);

    // Twelve numbered items pad their numbers to two places.
    gComposed.clear();
    WindowRecord* twelve = List(12, 2, kWndStyleNumbered | kWndStyleRuledRows);
    wndComposeList(twelve);
    ASSERT_EQ(gComposed.size(), 2u);
    EXPECT_NE(gComposed[0].text.find("] 1:#FontColorB"), std::string::npos);
    EXPECT_EQ(gComposed[0].text.find("#FontPos[0,0]"), 0u);  // half of line spacing 1: y 0.5
    EXPECT_NE(gComposed[0].text.find("#FontColor[0]#-"), std::string::npos);

    // An empty item list composes one row for its own entry, with its text.
    gComposed.clear();
    WindowRecord* empty = Open(kWndStyleList, 400, 100);
    wndSetText(empty, "none");
    wndListLayout(empty);
    wndComposeList(empty);
    ASSERT_EQ(gComposed.size(), 1u);
    EXPECT_EQ(gComposed[0].text, "#FontPos[0,0]#FontColor[0]none");
    EXPECT_EQ(gComposed[0].row.itemNumber, 0);
    EXPECT_EQ(gComposed[0].row.entry, &empty->textEntry);

    // Smooth scrolling 10 pixels short of the top item: the row above slides in.
    gComposed.clear();
    WindowRecord* smooth = List(10, 4, kWndStyleSmoothScroll);
    smooth->rowPitch = 30;
    smooth->topItem = 3;
    smooth->smoothScroll = 80.0f;
    smooth->textEntry.y = 100.0f;
    wndComposeList(smooth);
    ASSERT_EQ(gComposed.size(), 6u);  // visible rows + 2
    EXPECT_EQ(gComposed[0].row.itemNumber, 3);
    EXPECT_EQ(gComposed[0].row.y, 80.0f);

    // Paged text composes the page shown.
    gComposed.clear();
    WindowRecord* paged = Open(kWndStylePaged, 400, 100);
    WindowTextEntry pages[2] = {{0, 0, 0, 1, 0, "one", nullptr, nullptr}, {0, 0, 0, 1, 0, "two", nullptr, nullptr}};
    Link(paged, pages, 2);
    wndCountPages(paged);
    paged->page = 2;
    wndComposePage(paged);
    ASSERT_EQ(gComposed.size(), 1u);
    EXPECT_EQ(gComposed[0].text, "two");
    EXPECT_EQ(gComposed[0].row.entry, &pages[1]);
    WindowsReset();  // before the entries go
}

TEST_F(WindowContentTest, ALongTextIsCutOnACharacterAndTagBoundary) {
    struct Case {
        const char* name;
        std::string tail;     // what follows the filler
        size_t expectedTail;  // bytes of the tail that fit
    };
    // The filler leaves 4 bytes for the tail.
    const Case cases[] = {
        {"a whole tag that fits", "#n", 2},
        {"a tag with arguments cut", "#FontColor[12]", 0},
        {"a three-byte character cut", "ab\xE3\x81\x82", 2},
        {"an escaped hash kept whole", "abc##", 3},
    };
    for (const Case& c : cases) {
        WindowRecord* w = Open(0, 400, 100);
        // The prefix "#FontPos[0,0]#FontColor[0]" takes 26 bytes.
        static std::string text;
        text = std::string(kWndComposeSize - 1 - 26 - 4, 'x') + c.tail;
        wndSetText(w, text.c_str());
        gComposed.clear();
        wndComposePlain(w);
        ASSERT_EQ(gComposed.size(), 1u) << c.name;
        EXPECT_EQ(gComposed[0].text.size(), kWndComposeSize - 1 - 4 + c.expectedTail) << c.name;
        wndDestroy(w);
    }
}

TEST_F(WindowContentTest, ListInputMovesWrapsPagesAndDecides) {
    struct Step {
        uint32_t bits;
        int32_t cursor, top, row;
        std::vector<int32_t> sounds;
        bool finished;
    };
    struct Case {
        const char* name;
        int32_t count, rows;
        uint32_t style;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a first press up wraps", 10, 4, 0, {{0x4100, 9, 6, 3, {3}, false}}},
        {"holding up at the top stays", 10, 4, 0, {{0x100, 0, 0, 0, {}, false}}},
        {"no wrap", 10, 4, kWndStyleNoWrap, {{0x4100, 0, 0, 0, {}, false}}},
        {"a first press down wraps from the last", 10, 4, 0,
         {{0x200, 1, 0, 1, {3}, false}, {0x2000, 5, 4, 1, {3, 3}, false}, {0x2000, 7, 6, 1, {3, 3, 3}, false},
          {0x2000, 9, 6, 3, {3, 3, 3, 3}, false}, {0x8200, 0, 0, 0, {3, 3, 3, 3, 3}, false}}},
        {"page down with 6 rows", 10, 6, 0, {{0x2000, 4, 4, 0, {3}, false}, {0x2000, 9, 4, 5, {3, 3}, false}}},
        {"page up at the top goes to the first row", 10, 4, 0,
         {{0x200, 1, 0, 1, {3}, false}, {0x1000, 0, 0, 0, {3, 3}, false}}},
        {"no page moves", 10, 4, kWndStyleNoPageMoves, {{0x2000, 0, 0, 0, {}, false}}},
        {"decide on the cursor", 10, 4, 0, {{0x10005, 0, 0, 0, {}, true}}},
        {"a move beats a decide", 10, 4, 0, {{0x10205, 1, 0, 1, {3}, false}}},
    };
    for (const Case& c : cases) {
        WindowsReset();
        gMessages.clear();
        WindowRecord* w = List(c.count, c.rows, c.style);
        Frame(w, 0);  // the creation frame holds input
        for (const Step& s : c.steps) {
            Frame(w, s.bits);
            EXPECT_EQ(w->cursor, s.cursor) << c.name << " " << std::hex << s.bits;
            EXPECT_EQ(w->topItem, s.top) << c.name;
            EXPECT_EQ(w->cursorRow, s.row) << c.name;
            EXPECT_EQ(SoundsPlayed(), s.sounds) << c.name;
            EXPECT_EQ((w->state & kWndStateFinished) != 0, s.finished) << c.name;
        }
    }
    // The decide: message 20, then message 8 with the decide bits still set.
    WindowsReset();
    gMessages.clear();
    WindowRecord* w = List(10, 4);
    Frame(w, 0);
    gMessages.clear();
    Frame(w, 0x10005);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"20:0", "8:65541"}));
}

TEST_F(WindowContentTest, PagedTextRevealsThenTurnsAndFinishes) {
    WindowRecord* w = Open(kWndStylePaged, 400, 100);
    wndSetLetterSpeed(w, 4);
    WindowTextEntry pages[2] = {{0, 0, 0, 1, 0, "abc", nullptr, nullptr}, {0, 0, 0, 1, 0, "de", nullptr, nullptr}};
    Link(w, pages, 2);
    Frame(w, 0);
    EXPECT_EQ(w->page, 1);
    EXPECT_EQ(w->pageCount, 2);
    EXPECT_GT(wndTextPending(w), 0u);
    Frame(w, 0x10005);  // reveals everything
    EXPECT_EQ(gMessages.back(), "8:65541");
    Frame(w, 0);
    EXPECT_EQ(wndTextPending(w), 0u);
    wndBroadcastTick();
    gBits = 0x10005;
    wndUpdate(w, TestInput);  // turns the page
    EXPECT_EQ(w->page, 2);
    EXPECT_EQ(gMessages[gMessages.size() - 2], "19:2");
    EXPECT_TRUE(w->state & kWndStateInputHold);  // no more input until the draw pass
    wndExecAll(60);
    wndDrawAll(60);
    Frame(w, 0x10005);  // reveals the second page
    Frame(w, 0);
    Frame(w, 0x10005);  // past the last page
    EXPECT_EQ(w->page, 3);
    EXPECT_TRUE(w->state & kWndStateFinished);
    EXPECT_NE(std::find(gMessages.begin(), gMessages.end(), "20:0"), gMessages.end());
    WindowsReset();
}

TEST_F(WindowContentTest, FastForwardRevealsAndTurnsEachFrame) {
    WindowRecord* w = Open(kWndStylePaged | kWndStyleFastForward, 400, 100);
    wndSetLetterSpeed(w, 4);
    WindowTextEntry pages[3] = {{0, 0, 0, 1, 0, "ab", nullptr, nullptr}, {0, 0, 0, 1, 0, "cd", nullptr, nullptr},
                                {0, 0, 0, 1, 0, "ef", nullptr, nullptr}};
    Link(w, pages, 3);
    Frame(w, 0);
    int frames = 0;
    while (!(w->state & kWndStateFinished) && frames < 50) {
        Frame(w, 0x2);
        ++frames;
    }
    EXPECT_TRUE(w->state & kWndStateFinished);
    EXPECT_LE(frames, 10);
    EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), "19:2"), 1);
    EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), "19:3"), 1);
    WindowsReset();
}

TEST_F(WindowContentTest, ScrolledTextStopsOneLineBelowItsEnd) {
    WindowRecord* w = Open(kWndStylePaged | kWndStyleScrolled, 400, 100);
    wndSetFont(w, 0, 30, 30);
    Frame(w, 0);
    w->text.scrollMin = -200.0f;  // text 200 pixels taller than the page
    for (int i = 0; i < 200; ++i) Frame(w, 0x10);
    EXPECT_EQ(w->text.scrollY, -230.0f);
    for (int i = 0; i < 200; ++i) Frame(w, 0x8);
    EXPECT_EQ(w->text.scrollY, 0.0f);
}

TEST_F(WindowContentTest, ThePointerPicksRowsClicksAndPagesFromTheBar) {
    TouchEmulation* touch = MkPadGetTouchEmulation();
    struct Case {
        const char* name;
        uint8_t halfScreen;
        float x, y;  // the pointer on the virtual screen
        bool moved, pressed;
        int32_t cursor;
        std::vector<int32_t> sounds;
        bool decided;
    };
    // Rows of 24 pixels from the top of the client area; a halfScreen list sees the
    // pointer at half its position.
    const Case cases[] = {
        {"resting on another row", 1, 100, 2 * 60, false, false, 0, {}, false},
        {"moving onto a row", 1, 100, 2 * 60, true, false, 2, {3}, false},
        {"a click on the cursor row", 1, 100, 2 * 10, false, true, 0, {}, true},
        {"a click on another row lights it, no decide", 1, 100, 2 * 60, false, true, 2, {3}, false},
        {"a full-screen list at full scale", 0, 100, 60, true, false, 2, {3}, false},
    };
    for (const Case& c : cases) {
        WindowsReset();
        gMessages.clear();
        WindowRecord* w = Open(kWndStyleList | kWndStyleOwnerRows, 400, 24 * 4 + 4, 1, c.halfScreen);
        wndSetItemCount(w, 10);
        Frame(w, 0);
        touch->x = c.x;
        touch->y = c.y;
        touch->moved = c.moved;
        touch->pressed[0] = c.pressed;
        touch->held[0] = c.pressed;
        touch->injectedDecide = 0;
        Frame(w, 0);
        EXPECT_EQ(w->cursor, c.cursor) << c.name;
        EXPECT_EQ(SoundsPlayed(), c.sounds) << c.name;
        EXPECT_EQ((w->state & kWndStateFinished) != 0, c.decided) << c.name;
        EXPECT_EQ(touch->injectedDecide, c.decided ? 1 : 0) << c.name;
    }
}

// The pointer came to rest on row 3 before the list took input, with the owner's
// cursor on row 1: the list opens there, a click on row 3 lights it, and the click
// after it decides row 3.
TEST_F(WindowContentTest, AClickWithAStillPointerOnAnUnlitRowLightsItAndTheNextDecides) {
    TouchEmulation* touch = MkPadGetTouchEmulation();
    touch->x = 100;
    touch->y = 2 * 84;  // row 3 of a halfScreen list
    WindowRecord* w = Open(kWndStyleList | kWndStyleOwnerRows, 400, 24 * 4 + 4, 1, 1);
    wndSetItemCount(w, 10);
    wndSetCursorItem(w, 1);
    Frame(w, 0);
    Frame(w, 0);
    EXPECT_EQ(w->cursor, 1);
    const auto click = [&] {
        touch->pressed[0] = touch->held[0] = 1;
        Frame(w, 0);
        const uint8_t decide = touch->injectedDecide;
        touch->pressed[0] = 0;
        touch->dragging[0] = 1;
        Frame(w, 0);
        touch->held[0] = touch->dragging[0] = 0;
        touch->injectedDecide = 0;
        Frame(w, 0);
        return decide;
    };
    EXPECT_EQ(click(), 0);
    EXPECT_EQ(w->cursor, 3);
    EXPECT_EQ(SoundsPlayed(), std::vector<int32_t>{3});
    EXPECT_FALSE(w->state & kWndStateFinished);
    EXPECT_EQ(click(), 1);
    EXPECT_EQ(w->cursor, 3);
    EXPECT_TRUE(w->state & kWndStateFinished);
    EXPECT_NE(std::find(gMessages.begin(), gMessages.end(), "20:0"), gMessages.end());
}

TEST_F(WindowContentTest, HoldingThePointerOnTheScrollBarPagesEveryFrame) {
    TouchEmulation* touch = MkPadGetTouchEmulation();
    WindowRecord* w = Open(kWndStyleList | kWndStyleOwnerRows | kWndStyleScrolled, 400, 24 * 4 + 4, 1, 0);
    wndSetItemCount(w, 20);
    Frame(w, 0);
    // The plain bar's hit area: x from 400 - 14 - 8 = 378 over 12 pixels; the knob
    // (track 98 / 5 long) starts 20 pixels above the top.
    touch->x = 380;
    touch->y = 90;
    touch->held[0] = 1;
    touch->pressed[0] = 1;
    Frame(w, 0);
    EXPECT_EQ(w->topItem, 4);  // below the knob: a page down
    EXPECT_EQ(w->cursorRow, 0) << "the press paged and lit no row beside the bar";
    touch->pressed[0] = 0;
    touch->dragging[0] = 1;  // held on: a page each frame
    Frame(w, 0);
    EXPECT_EQ(w->topItem, 8);
    touch->held[0] = 0;
    Frame(w, 0);
    EXPECT_EQ(w->topItem, 8);
    w->style |= kWndStyleNoPageMoves;
    touch->held[0] = 1;
    Frame(w, 0);
    EXPECT_EQ(w->topItem, 9);  // one row instead of a page

    // A press on the bar beside the lit row pages and decides nothing.
    touch->held[0] = 0;
    touch->dragging[0] = 0;
    Frame(w, 0);
    w->style &= ~kWndStyleNoPageMoves;
    w->topItem = 0;
    w->cursorRow = 3;
    touch->held[0] = 1;
    touch->pressed[0] = 1;
    touch->injectedDecide = 0;
    Frame(w, 0);
    EXPECT_EQ(w->topItem, 4);
    EXPECT_EQ(touch->injectedDecide, 0) << "the press on the bar decided the row beside it";
    EXPECT_EQ(w->state & kWndStateFinished, 0u);
}

// A client far taller than a float's int range (as a huge font scale makes it): the
// knob it gives is held at its own length, with no conversion of that length to an
// int, and the pointer on it pages nowhere.
TEST_F(WindowContentTest, AKnobTooLongForAnIntIsNoFault) {
    TouchEmulation* touch = MkPadGetTouchEmulation();
    WindowRecord* w = Open(kWndStyleList | kWndStyleOwnerRows, 400, 24 * 4 + 4);
    wndSetItemCount(w, 1);
    Frame(w, 0);
    ASSERT_GE(w->visibleRows, 1);
    touch->x = 380;
    touch->y = 90;
    touch->pressed[0] = 1;
    touch->held[0] = 1;
    for (float height : {3.0e38f, 1.0e12f}) {
        w->frame.height = height;
        EXPECT_EQ(wndPointerScrollPart(w), 0u) << height;
    }
}

}  // namespace
