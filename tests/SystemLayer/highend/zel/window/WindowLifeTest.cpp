/*
 * Drives windows through creation, reordering, whole frames, closing and destruction, and checks
 * what their procedures receive. Open fills a descriptor and creates a window whose procedure logs
 * into gMessages; Frame then runs the tick, exec and draw walks in that order, and the tests
 * compare the log or the draw list with what they expect. The log and the planned destroys are
 * globals shared by the tests, so SetUp clears both together with the window system. The later
 * tests need no log: they step the cursor blink and query a bare record's animation time.
 */
#include "SystemLayer/highend/zel/window/WindowLife.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/StubLog.h"
#include "support/WindowTestSupport.h"

namespace {

using velmora::test::WindowsReset;

// Every message a window received, as "name:message".
std::vector<std::string> gMessages;
// Messages that make the recording procedure destroy a window: {message, window}.
struct Destroy {
    uint32_t message;
    WindowRecord* target;
    bool release;  // the target is a caller's record on the heap: delete it too
};
// Each entry works once: Recording takes it out before acting on it. Entries match on the message
// alone, so the first window to receive that message carries out the destroy, whichever window
// that is.
std::vector<Destroy> gDestroys;

// The message is logged before any destroy, because the target may be w itself and its name must
// not be read afterwards.
uint32_t Recording(WindowRecord* w, uint32_t message, uint32_t, uintptr_t) {
    gMessages.push_back(std::string(w->name) + ":" + std::to_string(message));
    for (size_t i = 0; i < gDestroys.size(); ++i) {
        if (gDestroys[i].message != message) continue;
        // Copied and erased before wndDestroy, which sends message 13 and so can enter this
        // procedure again while the loop is still in progress. The reference into the vector would
        // not survive the erase either.
        const Destroy destroy = gDestroys[i];
        gDestroys.erase(gDestroys.begin() + static_cast<std::ptrdiff_t>(i));
        wndDestroy(destroy.target);
        if (destroy.release) delete destroy.target;
        // One destroy per message: after the erase, and whatever the nested call did, the index no
        // longer fits the vector.
        break;
    }
    return 0;
}

// A constant 1 lets a window get its draw message 2 in its first frame, so tests using it need no
// frames for the opening animation.
uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

class WindowLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowsReset();
        gMessages.clear();
        gDestroys.clear();
        StubClearCalls();
    }
    // Runs before the fixture's members are destroyed, so no window still links listItems_ when
    // that array goes away.
    void TearDown() override {
        StubRecordCalls(false);
        WindowsReset();
    }

    // Items a test links into a window that stays open to the end of the test.
    WindowTextEntry listItems_[2] = {};

    // A null anim gives the timed opening and closing; a null record takes one from the pool. The
    // result is null when the pool is full or the given record is already in use.
    static WindowRecord* Open(const char* name, uint32_t style = 0, WindowAnimProc anim = NoAnimation,
                              WindowRecord* record = nullptr) {
        WindowDescriptor d{};
        wndInitDesc(&d);
        d.name = name;
        d.style = style;
        d.proc = Recording;
        d.animProc = anim;
        d.window = record;
        d.width = 400;
        d.height = 200;
        return wndCreate(&d);
    }
    // The tick walk comes first, so a window's message 27 precedes its draw messages. An fps of 30
    // stands for two ticks of a sixtieth of a second.
    static void Frame(float fps = 60.0f) {
        wndBroadcastTick();
        wndExecAll(fps);
        wndDrawAll(fps);
    }
    // Names from the head of the draw list to its tail, where the frontmost window stands. Each
    // step also checks the back link, so a move that repairs only the next pointers fails here.
    static std::string Order() {
        std::string out;
        for (WindowRecord* w = wndWork()->drawList; w != nullptr; w = w->next) {
            if (w->next != nullptr) {
                EXPECT_EQ(w->next->prev, w) << w->name;
            }
            out += w->name;
        }
        return out;
    }
    // Compares whole entries, so "W:2" does not count "W:22" or "W:27".
    static int Count(const std::string& entry) {
        int n = 0;
        for (const std::string& m : gMessages) n += m == entry;
        return n;
    }
};

// Bit 28 of the requested style is dropped and the top bit is added, while the low bit and the two
// named styles pass through.
TEST_F(WindowLifeTest, CreationSetsTheDefaultsAndMasksTheOwnersStyle) {
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.style = 0x10000001 | kWndStyleCentreX | kWndStyleRuledRows;
    d.x = 960;
    d.y = 100;
    d.width = 400;
    d.height = 60;
    d.palette = 3;
    d.proc = Recording;
    WindowRecord* w = wndCreate(&d);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->style, 0x80000001u | kWndStyleCentreX | kWndStyleRuledRows);
    EXPECT_STREQ(w->name, "unknown");
    // Centring takes the given x as the middle: 960 - 400 / 2 = 760. The y has no such style and
    // stays the top edge.
    EXPECT_EQ(w->frame.x, 760.0f);
    EXPECT_EQ(w->frame.y, 100.0f);
    EXPECT_EQ(w->frame.openHeight, 60.0f);
    // The two masks share bit 0x200, so together they add 0x248 to the in-use bit.
    EXPECT_EQ(w->state, kWndStateInUse | 0x240u | 0x208u);
    EXPECT_EQ(w->pendingState, 0x208u);
    EXPECT_EQ(w->animProc, wndDefaultAnimProc);
    EXPECT_EQ(std::memcmp(w->frame.frameColor, wndWork()->windowColorA[3], 16), 0);
    EXPECT_EQ(std::memcmp(w->frame.backColor, wndWork()->windowColorB[3], 16), 0);
    EXPECT_EQ(w->frame.alpha, 1.0f);
    EXPECT_EQ(w->textEntry.palette, 0);
    EXPECT_EQ(w->textEntry.scale, 1.0f);
    EXPECT_EQ(w->rowsWanted, -1);
    EXPECT_EQ(w->text.lineSpacing, 1.0f);
    EXPECT_EQ(w->text.textFlags, 4u);
    EXPECT_EQ(w->text.fadeRate, 1.0f);
    EXPECT_EQ(w->text.caretIndex, -1);
    // Slot 3 holds no font here: slot 0, at the asked-for 22 x 22.
    EXPECT_EQ(w->text.fontSlot, 0u);
    EXPECT_EQ(w->text.glyphWidth, 22.0f);
    EXPECT_EQ(w->text.glyphHeight, 22.0f);
    EXPECT_EQ(w->pointerInput, 1);
    EXPECT_EQ(gMessages, std::vector<std::string>{"unknown:12"});

    d.name = "a name of forty characters, all of them";
    d.type = 5;
    d.style = 0;
    WindowRecord* skinned = wndCreate(&d);
    // The name keeps 31 characters and the terminator; the rest is cut without refusing the
    // window.
    EXPECT_STREQ(skinned->name, "a name of forty characters, all");
    EXPECT_EQ(std::string(skinned->name).size(), 31u);
    // Type 5 changes the text defaults seen above: palette 7 instead of 0, and line spacing 0
    // instead of 1.
    EXPECT_EQ(skinned->textEntry.palette, 7);
    EXPECT_EQ(skinned->text.lineSpacing, 0.0f);
}

TEST_F(WindowLifeTest, ThePoolHoldsNinetySixAndACallersRecordInUseIsRefused) {
    for (uint32_t i = 0; i < kWndPoolSize; ++i) ASSERT_NE(Open("w"), nullptr) << i;
    EXPECT_EQ(Open("w"), nullptr);
    WindowRecord own{};
    // A caller's record takes no pool slot, so it opens even while the pool is full.
    WindowRecord* w = Open("own", 0, NoAnimation, &own);
    EXPECT_EQ(w, &own);
    EXPECT_EQ(own.style & kWndStyleFromPool, 0u);
    EXPECT_EQ(Open("again", 0, NoAnimation, &own), nullptr);
    // The record is on this function's stack and has to leave the draw list before the function
    // returns.
    wndDestroy(&own);
    wndDestroy(&wndWork()->windows[40]);
    // Slot 40 is the one free record, so the next window must land there.
    EXPECT_EQ(Open("w"), &wndWork()->windows[40]);
}

TEST_F(WindowLifeTest, ReorderingMovesWithinTheDrawList) {
    struct Case {
        const char* name;
        void (*move)(WindowRecord* a, WindowRecord* b, WindowRecord* c, WindowRecord* d);
        const char* order;
    };
    const Case cases[] = {
        {"front", [](auto a, auto, auto, auto) { wndBringToFront(a); }, "BCDA"},
        {"front of last", [](auto, auto, auto, auto d) { wndBringToFront(d); }, "ABCD"},
        {"after", [](auto a, auto, auto, auto d) { wndMoveAfter(d, a); }, "ADBC"},
        {"after its predecessor", [](auto a, auto b, auto, auto) { wndMoveAfter(b, a); }, "ABCD"},
        {"back", [](auto, auto, auto c, auto) { wndSendToBack(c); }, "CABD"},
        {"after itself", [](auto, auto b, auto, auto) { wndMoveAfter(b, b); }, "ABCD"},
        {"null window", [](auto a, auto, auto, auto) { wndMoveAfter(nullptr, a); }, "ABCD"},
        {"null to front", [](auto, auto, auto, auto) { wndBringToFront(nullptr); }, "ABCD"},
    };
    // Every case starts again from ABCD, so no result depends on the move before it.
    for (const Case& c : cases) {
        WindowsReset();
        WindowRecord* a = Open("A");
        WindowRecord* b = Open("B");
        WindowRecord* cc = Open("C");
        WindowRecord* d = Open("D");
        c.move(a, b, cc, d);
        EXPECT_EQ(Order(), c.order) << c.name;
        // Order checks back links from the second window on; the head's own is checked here.
        EXPECT_EQ(wndWork()->drawList->prev, nullptr) << c.name;
    }
}

// F and G are opened first, yet end up behind A and B in the list with F still before G. C is then
// appended after them and stays there until the next frame moves them again.
TEST_F(WindowLifeTest, AlwaysInFrontWindowsMoveToTheEndOnceAFrameInTheirOrder) {
    Open("F", kWndStyleAlwaysFront);
    Open("G", kWndStyleAlwaysFront);
    Open("A");
    Open("B");
    Frame();
    EXPECT_EQ(Order(), "ABFG");
    Open("C");
    Frame();
    EXPECT_EQ(Order(), "ABCFG");
    EXPECT_EQ(Count("F:22"), 1);  // stepped once in its first frame
}

// Draw passes a window spends in its opening animation at a rate, and the ticks from
// wndClose to message 13.
TEST_F(WindowLifeTest, OpeningAndClosingLastNineAndTwelveTicksAtAnyRate) {
    struct Case {
        float fps;
        int openPasses;
        int closeFrames;
    };
    // At 60 a frame is one tick, at 30 two, and 0 counts like 60. Opening takes 9 / 1 = 9 passes,
    // or 9 / 2 rounded up to 5; closing ends in the frame after its twelve ticks, 12 / 1 + 1 = 13
    // or 12 / 2 + 1 = 7.
    for (const Case& c : {Case{60, 9, 13}, Case{30, 5, 7}, Case{0, 9, 13}}) {
        WindowsReset();
        gMessages.clear();
        WindowRecord* w = Open("W", 0, nullptr);
        int animated = 0;
        while (Count("W:2") == 0 && animated < 100) {
            Frame(c.fps);
            // The frame that brings the first message 2 is not counted, as the animation is over
            // by then. The limit of 100 ends the loop if that message never comes.
            if (Count("W:2") == 0) ++animated;
        }
        EXPECT_EQ(animated, c.openPasses) << c.fps;

        gMessages.clear();
        EXPECT_EQ(wndClose(w), nullptr);
        EXPECT_EQ(gMessages, std::vector<std::string>{"W:14"});
        EXPECT_EQ(wndClose(w), nullptr);  // already closing: no second message 14
        int frames = 0;
        while (Count("W:13") == 0 && frames < 100) {
            Frame(c.fps);
            ++frames;
        }
        EXPECT_EQ(frames, c.closeFrames) << c.fps;
        EXPECT_EQ(Count("W:2"), 0) << "a closing window is drawn by its animation only";
        EXPECT_EQ(Count("W:14"), 1);
        // A pool record stays readable after message 13, when only its in-use bit is gone.
        EXPECT_EQ(w->state & kWndStateInUse, 0u);
    }
}

TEST_F(WindowLifeTest, ACallersRecordClosesAtOnceAndDestroyGivesNoSecondClose) {
    WindowRecord own{};
    Open("own", 0, nullptr, &own);
    // Even with the default animation a caller's record gets messages 14 and 13 inside this one
    // call, so its owner may release it on return.
    EXPECT_EQ(wndClose(&own), nullptr);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"own:12", "own:14", "own:13"}));
    EXPECT_EQ(wndWork()->drawList, nullptr);

    gMessages.clear();
    WindowRecord* pool = Open("pool", 0, nullptr);
    wndClose(pool);
    // wndClose has already sent message 14 and left the window closing, so the destroy adds
    // message 13 alone.
    wndDestroy(pool);
    wndDestroy(pool);  // free already: nothing
    EXPECT_EQ(gMessages, (std::vector<std::string>{"pool:12", "pool:14", "pool:13"}));
    EXPECT_EQ(wndClose(nullptr), nullptr);
    EXPECT_EQ(wndDestroy(nullptr), nullptr);
}

TEST_F(WindowLifeTest, ClosingAndFreeingHandTheItemsBack) {
    WindowRecord* w = Open("W");
    WindowTextEntry items[2] = {};
    w->textEntry.next = &items[0];
    items[0].prev = &w->textEntry;
    items[0].next = &items[1];
    items[1].prev = &items[0];
    // Message 26 goes out once per linked item while message 13 is still to come: the items are
    // free as soon as the closing starts. That is why they may live on this stack here.
    wndClose(w);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"W:12", "W:14", "W:26", "W:26"}));
    EXPECT_EQ(w->textEntry.next, nullptr);
    EXPECT_EQ(items[1].prev, nullptr);
    EXPECT_EQ(w->state & (kWndStateRefresh | kWndStateRelayout), 0u);
}

TEST_F(WindowLifeTest, OneFrameSendsTheMessagesInOrderAndEachWindowGetsItsProjection) {
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = "L";
    d.style = kWndStyleList;
    d.proc = Recording;
    d.animProc = NoAnimation;
    d.halfScreen = 1;
    d.width = 400;
    d.height = 200;
    WindowRecord* list = wndCreate(&d);
    // The items stay linked into the window until TearDown resets the windows, so they
    // live in the fixture, not on this function's stack.
    WindowTextEntry* items = listItems_;
    list->textEntry.next = &items[0];
    items[0].prev = &list->textEntry;
    items[0].next = &items[1];
    items[1].prev = &items[0];
    Open("P");
    Frame();
    // The first frame also sends messages 22 and 23, which do not come again; dropping its log
    // leaves the repeating sequence.
    gMessages.clear();
    // Recording starts after the first frame, so the screen sizes belong to the second one alone:
    // 960 x 540 for the half-screen list, then 1920 x 1080 for P.
    StubRecordCalls(true);
    Frame();
    const std::vector<std::string> expected = {
        "L:27", "P:27", "L:2", "L:7", "L:0", "L:6", "L:3", "L:4", "L:4", "L:5", "L:1",
        "P:2",  "P:7",  "P:0", "P:6", "P:1",
    };
    EXPECT_EQ(gMessages, expected);
    std::vector<std::string> sizes;
    for (const std::string& call : StubCalls())
        if (call.rfind("gptSetScreenSize", 0) == 0) sizes.push_back(call);
    EXPECT_EQ(sizes, (std::vector<std::string>{"gptSetScreenSize 960 540", "gptSetScreenSize 1920 1080"}));
    // The draw pass clears the frame bits of every window.
    EXPECT_EQ(list->state & kWndStateFrameBits, 0u);
}

TEST_F(WindowLifeTest, AnEmptyListDrawsOneRowWithItsOwnEntry) {
    WindowRecord* list = Open("L", kWndStyleList);
    // Installed after creation, this procedure checks the arguments and passes every message on to
    // Recording, so Count still works.
    list->proc = [](WindowRecord* w, uint32_t message, uint32_t a, uintptr_t b) -> uint32_t {
        if (message == kWndMsgRowsBegin) {
            EXPECT_EQ(a, 0u);
        }
        if (message == kWndMsgDrawRow) {
            const auto* row = reinterpret_cast<const ListRowRecord*>(b);
            EXPECT_EQ(row->itemNumber, 0);
            EXPECT_EQ(row->entry, &w->textEntry);
        }
        return Recording(w, message, a, b);
    };
    Frame();
    EXPECT_EQ(Count("L:4"), 1);
}

TEST_F(WindowLifeTest, ProceduresMayDestroyWindowsDuringEveryWalk) {
    // Its own window on message 23: the next window is still stepped in that frame.
    WindowRecord* a = Open("A");
    Open("B");
    // A destroys itself while it is being stepped, so the walk cannot rely on A's links after the
    // call returns.
    gDestroys = {{23, a, false}};
    Frame();
    EXPECT_EQ(Count("A:13"), 1);
    EXPECT_EQ(Count("B:23"), 1);
    EXPECT_EQ(Order(), "B");

    // On message 27, and on a draw message, the next window: an owner's record that
    // is deleted at once, so the walks must not read it again (the sanitizer watches).
    for (uint32_t message : {27u, 2u, 22u}) {
        WindowsReset();
        gMessages.clear();
        Open("A");
        WindowRecord* b = Open("B", 0, NoAnimation, new WindowRecord{});
        Open("C");
        // A stands first and receives each of these messages first, so it is A that destroys B,
        // the window the walk would visit next.
        gDestroys = {{message, b, true}};
        Frame();
        EXPECT_EQ(Order(), "AC") << message;
        EXPECT_EQ(Count("C:27"), 1) << message;
        EXPECT_EQ(Count("C:22"), 1) << message;
        EXPECT_EQ(Count("C:2"), 1) << message;
        EXPECT_EQ(Count("A:2"), 1) << message;
    }
}

TEST_F(WindowLifeTest, WindowsMadeByAProcedureJoinTheWalksOfTheFrame) {
    Open("A");
    wndWork()->drawList->proc = [](WindowRecord* w, uint32_t message, uint32_t a, uintptr_t b) -> uint32_t {
        // The test for a lone window keeps A from opening another N on a later tick.
        if (message == kWndMsgTick && wndWork()->drawList->next == nullptr) Open("N");
        return Recording(w, message, a, b);
    };
    Frame();
    EXPECT_EQ(Order(), "AN");
    EXPECT_EQ(Count("N:27"), 1);
    EXPECT_EQ(Count("N:22"), 1);
    EXPECT_EQ(Count("N:2"), 1);
}

// The alpha follows 0.65 + 0.35 * sin(phase) with 72 ticks to a turn: 18 ticks reach the peak 1.0,
// 54 the low 0.3, and 72 return to 0.65.
TEST_F(WindowLifeTest, TheCursorBlinksBetweenPointThreeAndOne) {
    wndWork()->blinkPhase = 0.0f;
    wndExecAll(1.0e9f);  // a frame of almost no time: phase 0
    EXPECT_NEAR(wndCursorAlpha(), 0.65f, 1e-4f);
    for (int tick = 0; tick < 18; ++tick) wndExecAll(60);
    EXPECT_NEAR(wndCursorAlpha(), 1.0f, 1e-4f);
    for (int frame = 0; frame < 18; ++frame) wndExecAll(30);  // 36 ticks more
    EXPECT_NEAR(wndCursorAlpha(), 0.3f, 1e-4f);
    for (int tick = 0; tick < 18; ++tick) wndExecAll(60);  // one period of 72 ticks
    EXPECT_NEAR(wndCursorAlpha(), 0.65f, 1e-3f);
    // The phase is wrapped at a full turn instead of growing with the running time.
    EXPECT_LT(wndWork()->blinkPhase, 6.2831855f);
}

TEST_F(WindowLifeTest, AnimationQueriesFollowTheAnimTime) {
    WindowRecord w{};
    w.animTime = 4.5f;
    // Kinds 0 and 2 rise over nine ticks, 4.5 / 9 = 0.5, while 3 falls over twelve. An unknown
    // kind or a null window gives 0.
    EXPECT_FLOAT_EQ(wndAnimProgress(&w, 0), 0.5f);
    EXPECT_FLOAT_EQ(wndAnimProgress(&w, 3), 1.0f - 4.5f / 12.0f);
    EXPECT_EQ(wndAnimProgress(&w, 4), 0.0f);
    EXPECT_EQ(wndAnimProgress(nullptr, 0), 0.0f);
    // The time is cut to whole ticks, so 4.5 reads as 4.
    EXPECT_EQ(wndGetAnimTime(&w), 4);
    w.animTime = 9;
    EXPECT_TRUE(wndAnimDone(&w, 2));
    EXPECT_FALSE(wndAnimDone(&w, 1));
    EXPECT_FALSE(wndAnimDone(&w, 7));
    w.animTime = 20;
    // Past the end the progress is held to the range 0 to 1: at 20 ticks the falling kind stays at
    // 0 and the rising one at 1.
    EXPECT_EQ(wndAnimProgress(&w, 1), 0.0f);
    EXPECT_EQ(wndAnimProgress(&w, 2), 1.0f);
}

}  // namespace
