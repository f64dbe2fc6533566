// The choice menu over a real process and interface: its layout by choice count (y
// positions, pages of three with the paging rows, the clamp to nine), the pad's wrap
// only on a fresh press, a still mouse's clicks on a row, the time limit and its
// backlog line, the decided choice's line, mark and decision, the taken-before colour,
// no time or input under a dialog, and its boxes drawn from three slices of the parts
// texture.
#include "Game/scene/AdvUiSelect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDataScript.h"
#include "Game/AdvSave.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvInterface.h"
#include "Game/scene/AdvUiDialog.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

class Choice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(SceneHost::Start(), nullptr);
        SlSetLanguage(1);
        SceneHost::InstallTestFont(1);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);
        ASSERT_NE(state, nullptr);
        advUiFactoryInstall();
        advDataBackLogClear();
        // A walk passes over a task made since the last one once, a level at a time.
        for (int i = 0; i < 3; ++i) Step();
    }
    void TearDown() override {
        pad->Reset();
        *GetTouchEmulation() = TouchEmulation{};
        advUiSelectSetTextureForTest(nullptr);
        FakePrimKeepDraws(false);
        AdvTestSetProcess(nullptr);
        SceneHost::Frame();
        velmora::test::WindowsReset();
    }
    // A list of n choices "C0", "C1", ... leading to scripts 100, 101, ... (the
    // time-out to script 199), into the process's own list, which the decision reads.
    AdvSelectList* List(uint32_t n, uint32_t limitMs = 0) {
        AdvSelectList* list = advDataSelectGetList();
        advDataSelectClear(list);
        for (uint32_t i = 0; i < n && i < kAdvSelectItemCount; ++i) {
            std::snprintf(list->items[i].text, sizeof list->items[i].text, "C%u", i);
            list->items[i].targetScriptId = 100 + i;
            std::strcpy(list->items[i].targetScriptName, "branch");
        }
        list->count = n;
        list->timeoutItem.targetScriptId = 199;
        std::strcpy(list->timeoutItem.targetScriptName, "late");
        list->timeLimitMs = limitMs;
        advDataMainGetData()->script.next = AdvScriptPosition{};
        return list;
    }
    static uint32_t NextScript() { return advDataMainGetData()->script.next.scriptId; }
    Task* Open(uint32_t n, uint32_t limitMs = 0) {
        List(n, limitMs);
        Task* menu = advInterfaceOpenSelect(advDataSelectGetList());
        Step();  // a walk passes over a task made since the last one once
        return menu;
    }
    static Task* Menu() { return advTaskFindChild(advInterfaceGetWork(), kAdvUiChoiceMenu); }
    static void Step() {
        SceneHost::Frame();
        wndBroadcastTick();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
    }
    void Frame(uint32_t pressed = 0, uint32_t repeat = 0) {
        pad->pressed = pressed;
        pad->held = pressed | repeat;
        pad->repeat = pressed | repeat;
        Step();
        pad->pressed = pad->held = pad->repeat = 0;
    }
    static std::string LatestLine() {
        const char* text = advDataBackLogGetSlotText(advDataBackLogGetLatest(), 0);
        return text ? text : "";
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    MkPadState* pad = nullptr;
    AdvProcState* state = nullptr;
};

TEST_F(Choice, RowsSitOnPagesOfThreeCentredOnTheScreen) {
    EXPECT_EQ(AdvUiSelect(nullptr, List(0)), nullptr);
    struct Case {
        uint32_t count;
        // Per page: the row kinds ('c' choice, 'n' next page, 'f' first page).
        const char* pages[3];
        float topY;
    };
    const Case cases[] = {
        {1, {"c", "", ""}, 379.0f},
        {4, {"cccc", "", ""}, 139.0f},
        {5, {"cccn", "ccf", ""}, 139.0f},
        {7, {"cccn", "cccn", "cf"}, 139.0f},
        {9, {"cccn", "cccn", "cccf"}, 139.0f},
        {12, {"cccn", "cccn", "cccf"}, 139.0f},  // at most nine choices are read
    };
    for (const Case& c : cases) {
        Task* menu = AdvUiSelect(nullptr, List(c.count));
        ASSERT_NE(menu, nullptr);
        const AdvUiSelectState* s = advUiSelectGetState(menu);
        int32_t next = 0;
        for (uint32_t p = 0; p < kAdvUiSelectPages; ++p) {
            const std::string kinds = c.pages[p];
            ASSERT_EQ(s->page[p].rowCount, kinds.size()) << c.count << " page " << p;
            for (uint32_t r = 0; r < kinds.size(); ++r) {
                const AdvUiSelectRow& row = s->page[p].row[r];
                EXPECT_FLOAT_EQ(row.x, 960.0f);
                EXPECT_FLOAT_EQ(row.y, c.topY + 160.0f * r) << c.count << " " << p << " " << r;
                EXPECT_GE(row.boxWidth, 608.0f);
                if (kinds[r] == 'c') {
                    EXPECT_EQ(row.kind, kAdvSelectRowChoice);
                    EXPECT_EQ(row.choiceIndex, next++);
                } else {
                    EXPECT_EQ(row.kind, kinds[r] == 'n' ? kAdvSelectRowNextPage
                                                        : kAdvSelectRowFirstPage);
                    EXPECT_EQ(row.choiceIndex, -1);
                }
            }
        }
        KillTask(menu);
    }
}

TEST_F(Choice, AHeldUpStaysOnTheFirstRowAndAFreshPressWraps) {
    ASSERT_NE(Open(4), nullptr);
    const AdvUiSelectState* s = advUiSelectGetState(Menu());
    Frame(0x2);  // shows the cursor on the first row
    ASSERT_TRUE(s->cursorShown);
    EXPECT_EQ(s->selection, 0);
    Frame(0, 0x1);  // held: stays
    EXPECT_EQ(s->selection, 0);
    Frame(0x1);  // fresh: wraps
    EXPECT_EQ(s->selection, 3);
    Frame(0, 0x2);
    EXPECT_EQ(s->selection, 3);
    Frame(0x2);
    EXPECT_EQ(s->selection, 0);
}

// A mouse resting on the third row, with no row lit or with the keys' row lit: its
// first click lights the third row and decides nothing, its second decides it.
TEST_F(Choice, AClickWithAStillMouseOnAnUnlitRowLightsItAndTheNextDecidesIt) {
    TouchEmulation* mouse = GetTouchEmulation();
    for (const bool keysFirst : {false, true}) {
        ASSERT_NE(Open(4), nullptr) << keysFirst;
        const AdvUiSelectState* s = advUiSelectGetState(Menu());
        if (keysFirst) Frame(0x2);  // the keys light the first row
        mouse->x = 960.0f;
        mouse->y = 139.0f + 160.0f * 2;  // the third row's middle
        mouse->dx = mouse->dy = 0.0f;
        mouse->pressed[kMouseLeft] = 1;
        Frame();
        mouse->pressed[kMouseLeft] = 0;
        ASSERT_NE(Menu(), nullptr) << keysFirst;
        EXPECT_TRUE(s->cursorShown) << keysFirst;
        EXPECT_EQ(s->selection, 2) << keysFirst;
        Frame();
        mouse->pressed[kMouseLeft] = 1;
        Frame();
        mouse->pressed[kMouseLeft] = 0;
        EXPECT_EQ(Menu(), nullptr) << keysFirst;
        EXPECT_EQ(NextScript(), 102u) << keysFirst;
    }
}

TEST_F(Choice, PagingRowsTurnThePageAndTheDecisionWritesItsLine) {
    ASSERT_NE(Open(6), nullptr);
    const AdvUiSelectState* s = advUiSelectGetState(Menu());
    Frame(0x2);
    Frame(0x1);  // wraps onto the next-page row
    Frame(MkPadDecideMask);
    ASSERT_NE(Menu(), nullptr) << "a paging row keeps the menu open";
    EXPECT_EQ(s->currentPage, 1u);
    EXPECT_FALSE(s->cursorShown);
    // Page 1 holds choices 3 to 5; the second one is choice 4.
    Frame(0x2);
    Frame(0x2);
    Frame(MkPadDecideMask);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(NextScript(), 104u);
    // One line: the marks, "#n" between rows, and a second column from the sixth.
    const std::string chosen = strSystemGet(54) ? strSystemGet(54) : "";
    const std::string other = strSystemGet(55) ? strSystemGet(55) : "";
    const std::string line = LatestLine();
    EXPECT_EQ(line.find(other + "C0#n" + other + "C1#n"), 0u) << line;
    EXPECT_NE(line.find("#n" + chosen + "C4"), std::string::npos) << line;
    EXPECT_NE(line.find("#Pos["), std::string::npos) << line;
    EXPECT_EQ(line.find("#n", line.find("#Pos[")), std::string::npos) << "no #n before C5";
    // The choice's line holds no variables, so a quick save from it takes the current.
    EXPECT_FALSE(advDataBackLogHasVariables(advDataBackLogGetLatest()));
}

TEST_F(Choice, A5000MsLimitTimesOutAfterFiveSecondsIntoTheTimeOutEntry) {
    ASSERT_NE(Open(2, 5000), nullptr);
    int frames = 0;
    for (; frames < 400 && Menu(); ++frames) Frame();
    EXPECT_GE(frames, 298);
    EXPECT_LE(frames, 302);
    EXPECT_EQ(NextScript(), 199u);
    const std::string expected = std::string(strSystemGet(52) ? strSystemGet(52) : "") +
                                 (strSystemGet(53) ? strSystemGet(53) : "");
    EXPECT_EQ(LatestLine(), expected);
}

TEST_F(Choice, UnderAProcessDialogNoTimePassesAndNoInputCounts) {
    ASSERT_NE(Open(2, 1000), nullptr);
    const AdvUiSelectState* s = advUiSelectGetState(Menu());
    Task* dialog = AdvCstmUiSimple(state->task, kAdvProcMessageDialog, "Wait", nullptr);
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 100; ++i) Frame(0x2);
    EXPECT_FLOAT_EQ(s->timeLeft, 1.0f);
    EXPECT_FALSE(s->cursorShown);
    KillTask(dialog);
    Frame(0x2);
    EXPECT_TRUE(s->cursorShown);
    EXPECT_LT(s->timeLeft, 1.0f);
}

TEST_F(Choice, AFrameAtRateZeroTakesNoTimeFromTheLimit) {
    ASSERT_NE(Open(2, 1000), nullptr);
    const AdvUiSelectState* s = advUiSelectGetState(Menu());
    device.rate = 0.0f;
    for (int i = 0; i < 100; ++i) Frame();
    ASSERT_NE(Menu(), nullptr);
    EXPECT_FLOAT_EQ(s->timeLeft, 1.0f);
    device.rate = 60.0f;
    Frame();
    EXPECT_NEAR(s->timeLeft, 1.0f - 1.0f / 60.0f, 1e-5f);
}

TEST_F(Choice, AChoiceTakenBeforeShowsInColourNine) {
    static const bool images = AdvMakeSaveImages();
    ASSERT_TRUE(images);
    AdvSelectList* list = List(3);
    for (AdvSelectItem& item : list->items) item.targetScriptId = 7;
    list->items[2].targetScriptId = 8;  // its bit is set, but its script was never read
    advSaveMarkPageRead(7, "branch", 1);
    AdvScriptPosition& here = advDataMainGetData()->script.current;
    here = AdvScriptPosition{};
    here.scriptId = 4;  // the choice bits are the current position's
    std::strcpy(here.label, "scene");
    advSaveMarkPageRead(4, "scene", 1);
    advSaveSetSelectFlag((1u << 1) | (1u << 2));  // the second was taken here before
    Task* menu = AdvUiSelect(nullptr, list);
    ASSERT_NE(menu, nullptr);
    const AdvUiSelectState* s = advUiSelectGetState(menu);
    EXPECT_EQ(s->page[0].row[0].item.param.color, 0);
    EXPECT_EQ(s->page[0].row[1].item.param.color, 9);
    EXPECT_EQ(s->page[0].row[2].item.param.color, 0);
    KillTask(menu);
}

TEST_F(Choice, EachBoxIsThreeSlicesAroundItsRowWithTheSelectedRowsSource) {
    uitest::FakeTexture parts(1024, 512);
    advUiSelectSetTextureForTest(&parts.texture);
    ASSERT_NE(Open(1), nullptr);
    Frame(0x2);  // the cursor on the only row
    FakePrimKeepDraws(true);
    Step();
    std::vector<FakePrimDraw> boxes;
    for (const FakePrimDraw& d : FakePrimDraws())
        if (d.texture == &parts.texture) boxes.push_back(d);
    FakePrimKeepDraws(false);
    ASSERT_EQ(boxes.size(), 3u);
    // The row at y 379: top 297, 160 high; middle 609 wide (the box width + 1).
    const float left[3] = {960.0f - 304 - 192, 960.0f - 304, 960.0f - 304 + 609};
    const float width[3] = {192.0f, 609.0f, 192.0f};
    const float sourceU[3] = {0.0f, 192.0f, 800.0f};
    for (int i = 0; i < 3; ++i) {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minU = 1e9f, minV = 1e9f;
        for (const PrimVertex& v : boxes[i].vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
            minU = std::min(minU, v.u);
            minV = std::min(minV, v.v);
        }
        EXPECT_FLOAT_EQ(minX, left[i]) << i;
        EXPECT_FLOAT_EQ(maxX - minX, width[i]) << i;
        EXPECT_FLOAT_EQ(minY, 297.0f);
        EXPECT_FLOAT_EQ(maxY, 457.0f);
        EXPECT_NEAR(minU, sourceU[i] / 1024.0f, 1e-4f) << i;
        EXPECT_NEAR(minV, 128.0f / 512.0f, 1e-4f) << "the selected row's source";
    }
}

}  // namespace
