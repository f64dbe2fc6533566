// The message-window records and the talk windows: batch codes 5 and 6 against the
// records and the backlog, capture and restore at byte 4860, the cuts of long texts,
// name tags, the talk manager's events and queries, and the default windows over the
// real window system with a test font, drawn through the recording renderer.
#include "Game/scene/AdvTalk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/AdvConfig.h"
#include "Game/AdvDataBackLog.h"
#include "Game/AdvDataBatchRun.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvGameBinding.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvWindow.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/ChildProcess.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

// The talk events a window received, in order, by the default handler's side.
std::vector<uint32_t> gEvents;

int32_t RecordingEvent(Task* window, uint32_t event, AdvRequestBlock* params, uintptr_t reserved) {
    gEvents.push_back(event);
    return advTalkEventDefault(window, event, params, reserved);
}

class TalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        velmora::test::WindowsReset();
        SceneHost::InstallTestFont(0);
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);  // with its window and talk managers
        ASSERT_NE(state, nullptr);
        ASSERT_NE(advTalkManageGetWork(), nullptr);
        ASSERT_NE(advWindowGetRecord(0), nullptr);
        advConfigSetTextSpeed(7);
        advConfigSetSkipMode(0);
        gEvents.clear();
        batch = advDataBatchCreateData();
    }
    void TearDown() override {
        AdvTestSetProcess(nullptr);
        SceneHost::Frame();
        velmora::test::WindowsReset();
        advDataBatchFreeAll();
    }

    Batch_item* Item(uint32_t code, std::vector<int32_t> params, const char* text = nullptr) {
        Batch_item* item = advDataBatchCreateItemData(batch, nullptr);
        advDataBatchSetItemCode(item, code);
        for (size_t i = 0; i < params.size(); ++i)
            advDataBatchSetItemParam(item, static_cast<uint32_t>(i), params[i]);
        if (text) advDataBatchSetItemText(item, 0, text, 0);
        return item;
    }
    bool Window(std::vector<int32_t> params) {
        return advDataBatchProcWindow(Item(kBatchWindow, std::move(params)));
    }
    bool Message(std::vector<int32_t> params, const char* text = nullptr) {
        return advDataBatchProcMessage(Item(kBatchMessage, std::move(params), text));
    }
    // One frame of the tasks and of the window system.
    static void Frame() {
        SceneHost::Frame();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
    }

    SceneHost* host = nullptr;
    AdvProcState* state = nullptr;
    Batch* batch = nullptr;
    velmora::test::RecordingGraphicsDevice device{60.0f};
};

TEST_F(TalkTest, WindowControlSubOps) {
    AdvWindowRecord* r = advWindowGetRecord(2);
    std::strcpy(r->text, "old");
    std::strcpy(r->name, "Aoi");
    EXPECT_TRUE(Window({5, 2, -1}));
    EXPECT_TRUE(Window({6, 2, 100, 500}));
    EXPECT_TRUE(Window({8, 2, 800, 200}));
    EXPECT_TRUE(Window({9, 2, 44}));
    EXPECT_TRUE(Window({10, 2, 1}));  // no sub-op 10
    advTalkManageGetWork()->textLayout.x = 31;
    advTalkManageGetWork()->textLayout.y = 32;
    EXPECT_TRUE(Window({7, 3}));
    EXPECT_EQ((std::vector<int32_t>{r->kind, r->x, r->y, r->width, r->height, r->extra}),
              (std::vector<int32_t>{-1, 100, 500, 800, 200, 44}));
    EXPECT_EQ(advWindowGetRecord(3)->x, 31);
    EXPECT_EQ(advWindowGetRecord(3)->y, 32);
    // Open: text and name cleared, flag 1, a talk window made; for a missing record the
    // manager is asked and refuses.
    EXPECT_TRUE(Window({1, 2}));
    EXPECT_STREQ(r->text, "");
    EXPECT_STREQ(r->name, "");
    EXPECT_EQ(r->flags & kAdvWindowWritten, kAdvWindowWritten);
    EXPECT_NE(advTalkFindWindow(2), nullptr);
    EXPECT_TRUE(Window({1, 9}));
    EXPECT_EQ(advTalkGetWindowCount(), 1u);
    // Mode 1 (novel) and back; hide and show reach every window.
    EXPECT_TRUE(Window({4, 1, 1, 0}));
    EXPECT_EQ(state->params.windowType, 1u);
    EXPECT_TRUE(Window({4, 0}));
    EXPECT_EQ(state->params.windowType, 0u);
    advTalkManageGetWork()->event = RecordingEvent;
    EXPECT_TRUE(Window({2}));
    EXPECT_TRUE(Window({3}));
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{kAdvTalkShowHide, kAdvTalkShowHide}));
    // Clear: the window closed, the record reset but for its id, kind, place and extra.
    EXPECT_TRUE(Window({0, 2}));
    EXPECT_EQ(advTalkFindWindow(2), nullptr);
    EXPECT_EQ((std::vector<int32_t>{r->windowId, r->kind, r->x, r->width, r->extra,
                                    static_cast<int32_t>(r->flags)}),
              (std::vector<int32_t>{2, -1, 100, 0, 44, 0}));
    // Nothing at all without a current batch.
    Batch_item* item = Item(kBatchWindow, {6, 2, 1, 1});
    advDataMainGetData()->currentBatch = nullptr;
    EXPECT_TRUE(advDataBatchProcWindow(item));
    EXPECT_EQ(r->x, 100);
}

TEST_F(TalkTest, MessageSubOpsFillTheRecordAndTheBacklog) {
    advDataBatchCountWindowText(batch, 0, "Good morning.");
    advDataBatchCountWindowText(batch, 0, "Again.");
    AdvWindowRecord* r = advWindowGetRecord(0);
    EXPECT_TRUE(Message({2, 0, 7}, "Aoi"));
    EXPECT_STREQ(r->name, "Aoi");
    EXPECT_EQ(r->nameWord, 7);
    EXPECT_EQ(r->flags & kAdvWindowNameShown, kAdvWindowNameShown);
    EXPECT_TRUE(Message({4, 10001, 1, 0}, "aoi"));
    EXPECT_TRUE(Message({1, 0}, "Good morning."));
    EXPECT_TRUE(Message({1, 0}, "Again."));
    EXPECT_STREQ(r->text, "Good morning.#nAgain.");
    EXPECT_EQ(r->lineCount, 2);
    EXPECT_EQ(r->flags & kAdvWindowTextAdded, kAdvWindowTextAdded);
    AdvStateSnapshot* entry = advDataBackLogGetEntry(false);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(advDataBackLogGetSlotText(entry, 0), "Good morning.#nAgain.");
    EXPECT_STREQ(advDataBackLogGetSlotName(entry, 0), "Aoi");
    EXPECT_EQ(advDataBackLogGetVoice(entry, 0), 10001);
    EXPECT_EQ(advDataBackLogGetFlags(entry),
              kAdvSnapInitialised | kAdvSnapNamed | kAdvSnapVoiced | kAdvSnapListed |
                  kAdvSnapJumpTarget);
    EXPECT_TRUE(advDataBackLogHasVariables(entry));
    EXPECT_STREQ(advDataMainGetData()->latestLine, "Aoi\nGood morning.\nAgain.");
    // An empty name clears the record's name; flag 4 keeps its state.
    EXPECT_TRUE(Message({2, 0, 0}, ""));
    EXPECT_STREQ(r->name, "");
    EXPECT_EQ(r->flags & kAdvWindowNameShown, kAdvWindowNameShown);
    // Restriction bits: 0x100 keeps the line off the jump targets, 0x80 off the list.
    advDataBackLogClose();
    state->params.restriction = kAdvRestrictJumpLine;
    Message({1, 0}, "x");
    EXPECT_EQ(advDataBackLogGetFlags(advDataBackLogGetEntry(false)),
              kAdvSnapInitialised | kAdvSnapListed);
    EXPECT_STREQ(r->text, "x") << "the first line of a new entry replaces the record's";
    advDataBackLogClose();
    state->params.restriction = kAdvRestrictListLine;
    Message({1, 0}, "y");
    EXPECT_EQ(advDataBackLogGetFlags(advDataBackLogGetEntry(false)), kAdvSnapInitialised);
    // Clear: text, line count, name, word and flag 4; sub-ops past 4 do nothing.
    std::strcpy(r->name, "Ren");
    EXPECT_TRUE(Message({0, -1}));
    EXPECT_EQ((std::vector<int32_t>{r->text[0], r->name[0], r->lineCount, r->nameWord,
                                    static_cast<int32_t>(r->flags & kAdvWindowNameShown)}),
              (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(Message({5, 0}, "z"));
    EXPECT_STREQ(r->text, "");
}

TEST_F(TalkTest, LongTextsAreCutOnACharacterBoundary) {
    AdvWindowRecord* r = advWindowGetRecord(0);
    // 382 ASCII bytes, then a three-byte character that would end past byte 383.
    const std::string head(382, 'a');
    const std::string text = head + "\xE3\x81\x82" + "tail";
    Message({1, 0}, text.c_str());
    EXPECT_EQ(std::string(r->text), head) << "383 bytes would split the character";
    // The backlog copy is cut at 319 bytes, before the expansion, on a boundary.
    const std::string slot = advDataBackLogGetSlotText(advDataBackLogGetEntry(false), 0);
    EXPECT_EQ(slot, std::string(319, 'a'));
    const std::string three = std::string(317, 'b') + "\xE3\x81\x82";
    advDataBackLogClose();
    Message({1, 0}, three.c_str());
    EXPECT_EQ(std::string(advDataBackLogGetSlotText(advDataBackLogGetEntry(false), 0)),
              std::string(317, 'b'));
    // Appending: "#n" and the line, still within 383 bytes and terminated.
    std::memset(r->text, 'c', 380);
    r->text[380] = '\0';
    advWindowAppendText(r, "dddd");
    EXPECT_EQ(std::string(r->text), std::string(380, 'c') + "#nd");
    advWindowAppendText(r, "");
    EXPECT_EQ(std::strlen(r->text), 383u);
}

TEST_F(TalkTest, NameTagsExpandInPlaceWithinTheirCapacity) {
    host->eventAnswers[kAdvEventGetPlayerName] = [](uint32_t, AdvRequestBlock* request,
                                                     AdvRequestBlock* answer) -> uint32_t {
        static const char* const names[] = {"", "Sora", "Kai", std::string(63, 'N').c_str()};
        static const std::string longName(63, 'N');
        const int32_t n = request->words[1];
        if (n < 1 || n > 3) return 0;
        answer->pointers[0] = n == 3 ? longName.c_str() : names[n];
        return 1;
    };
    struct Case {
        const char* text;
        size_t capacity;
        std::string expected;
    } cases[] = {
        {"Hi #Name[1], #Name[2]!", 320, "Hi Sora, Kai!"},
        {"#Name[0] first", 320, " first"},  // nothing fetched yet
        {"#Name[2] and #Name[0]", 320, "Kai and Kai"},
        {"#Name[65537]", 320, "Sora"},  // the low 16 bits
        {"#Name[] #Name[x] #Name[1 #Color[3]", 320, "#Name[] #Name[x] #Name[1 #Color[3]"},
        {"#Name[3]#Name[3]", 64, std::string(63, 'N')},
        {"ab #Name[1]", 12, "ab Sora"},
        {"abcd #Name[3]", 16, "abcd " + std::string(10, 'N')},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(c.capacity, '\x7F');
        std::strncpy(buffer.data(), c.text, c.capacity - 1);
        buffer[std::min(std::strlen(c.text), c.capacity - 1)] = '\0';
        advTalkExpandNames(buffer.data(), buffer.size());
        EXPECT_EQ(std::string(buffer.data()), c.expected) << c.text;
    }
    // A text filling 320 bytes: every tag grows it, the end is cut and terminated.
    std::string full;
    while (full.size() + 8 <= 319) full += "#Name[3]";
    full.resize(319, 'z');
    std::vector<char> buffer(full.begin(), full.end());
    buffer.push_back('\0');
    advTalkExpandNames(buffer.data(), buffer.size());
    EXPECT_EQ(std::strlen(buffer.data()), 319u);
    EXPECT_EQ(std::string(buffer.data(), 63), std::string(63, 'N'));
}

TEST_F(TalkTest, CaptureAndRestoreAtByte4860) {
    AdvWindowRecord* r = advWindowGetRecord(1);
    r->kind = 2;
    r->x = -5;
    r->width = 640;
    std::strcpy(r->text, "Hello.#nAgain.");
    std::strcpy(r->name, "Aoi");
    r->nameWord = 3;
    r->flags = 5;
    r->lineCount = 2;
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    advWindowCaptureState(AdvSnapOf(snapshot.data()));
    AdvImage image(snapshot.data(), snapshot.size());
    const size_t at = 4860 + 500;
    EXPECT_EQ(image.S32(4860), 0);
    EXPECT_EQ((std::vector<int32_t>{image.S32(at), image.S32(at + 4), image.S32(at + 8),
                                    image.S32(at + 16), image.S32(at + 476),
                                    image.S32(at + 480)}),
              (std::vector<int32_t>{1, 2, -5, 640, 3, 5}));
    EXPECT_STREQ(reinterpret_cast<const char*>(&snapshot[at + 28]), "Hello.#nAgain.");
    EXPECT_STREQ(reinterpret_cast<const char*>(&snapshot[at + 412]), "Aoi");
    EXPECT_EQ(snapshot[at + 499], 0) << "the region was cleared whole";
    EXPECT_EQ(snapshot[4859], 0xEE);
    EXPECT_EQ(snapshot[7860], 0xEE);

    // Hand-built bytes: entry 0 names window 4; its text and name fill their fields
    // without a terminator and come back terminated; the line count is not stored.
    std::vector<uint8_t> stored(kAdvSnapshotFixedSize, 0);
    AdvImage in(stored.data(), stored.size());
    for (uint32_t i = 0; i < 6; ++i)
        in.PutS32(4860 + 500 * i, 9);  // no such window
    in.PutS32(4860, 4);
    in.PutS32(4864, 1);
    std::memset(&stored[4860 + 28], 'T', 384);
    std::memset(&stored[4860 + 412], 'N', 64);
    in.PutU32(4860 + 480, 1);
    advWindowGetRecord(4)->lineCount = 9;
    advWindowRestoreState(AdvSnapOf(stored.data()));
    AdvWindowRecord* back = advWindowGetRecord(4);
    EXPECT_EQ(back->kind, 1);
    EXPECT_EQ(std::string(back->text), std::string(383, 'T'));
    EXPECT_EQ(std::string(back->name), std::string(63, 'N'));
    EXPECT_EQ(back->flags, 1u);
    EXPECT_EQ(back->lineCount, 0);
    EXPECT_STREQ(r->text, "") << "the other records were reset";
    EXPECT_EQ(r->x, -5);
}

TEST_F(TalkTest, AQuickSaveAfterAVoicedLineKeepsTheLinesOwnVariables) {
    // In a child whose backlog entries hold the variable blocks, as the engine makes
    // them once the save images exist (this binary's backlog came before them).
    const testchild::Result run = testchild::Run([&] {
        AdvEngine_GlobalData* data = advDataMainGetData();
        MemoryAreas::FreeResource(data->backLog.base);
        data->backLog.base = nullptr;
        if (!advDataBackLogCreate()) return std::string("no backlog");
        const uint32_t kind = kAdvFlagGameParam, index = 5;
        Message({4, 10001, 1, 0}, "aoi");
        Message({1, 0}, "First line.");
        advDataBackLogClose();
        advDataFlagSet(kind, index, 4);
        Message({1, 0}, "Second line.");
        advDataBackLogClose();
        advDataFlagSet(kind, index, 9);  // changed after the line
        advSaveQuickSave();
        if (!advSaveHasQuickData()) return std::string("no quick data");
        advDataFlagSet(kind, index, 1);
        if (!advSaveQuickLoad()) return std::string("no quick load");
        return "after the load " + std::to_string(advDataFlagGet(kind, index)) + "\n";
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "after the load 4\n") << "the line's own variables, not the current ones";
}

TEST_F(TalkTest, QueriesWithoutWindowsAndTheRevealDelay) {
    EXPECT_TRUE(advTalkIsTextComplete());
    EXPECT_TRUE(advTalkAllHaveText());
    EXPECT_FALSE(advTalkIsAutoWaiting());
    EXPECT_FALSE(advTalkIsSkipWaiting());
    for (uint32_t speed : {0u, 3u, 10u, 12u}) {
        advConfigSetTextSpeed(static_cast<int32_t>(speed));
        EXPECT_EQ(advTalkRevealDelay(), speed < 10 ? 10.0f - static_cast<float>(speed) : 0.0f)
            << speed;
    }
    // A window without an event callback: complete is false, the waits are passed over.
    advTalkOpenWindow(advWindowGetRecord(0));
    advTalkManageGetWork()->event = nullptr;
    EXPECT_FALSE(advTalkIsTextComplete());
    EXPECT_FALSE(advTalkIsAutoWaiting());
    advTalkManageGetWork()->event = advTalkEventDefault;
    AdvTestSetProcess(nullptr);
    SceneHost::Frame();
    EXPECT_EQ(advTalkManageGetWork(), nullptr);
    EXPECT_TRUE(advTalkIsTextComplete());
    EXPECT_FALSE(advTalkIsSkipWaiting());
    EXPECT_EQ(advTalkOpenWindowFor(advWindowGetRecord(0)), nullptr);
}

TEST_F(TalkTest, TheDefaultWindowTypesTheLineOutAndDrawsItsPanel) {
    AdvWindowRecord* r = advWindowGetRecord(0);
    r->x = 960;  // the window is centred on x
    r->y = 780;
    r->width = 1600;
    r->height = 260;
    std::strcpy(r->text, "Good morning.");
    Task* window = advTalkOpenWindow(r);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(GetTaskName(window), "AdvTalk_0");
    EXPECT_EQ(GetTaskKind(window), 0u);
    WindowRecord* text = velmora::test::FindWindow("adv_disp_text");
    ASSERT_NE(text, nullptr);
    EXPECT_FLOAT_EQ(wndClientX(text), 160.0f);
    EXPECT_TRUE(advTalkAllHaveText());
    EXPECT_FALSE(advTalkIsTextComplete()) << "typed out at 3 frames a glyph";
    EXPECT_TRUE(advTalkIsAutoWaiting());
    EXPECT_TRUE(advTalkIsSkipWaiting());
    // The waits count only when ticked: 0.1 s and 1.0 s at 60 frames a second.
    for (int i = 0; i < 7; ++i)
        advTalkTickTimers();
    EXPECT_FALSE(advTalkIsSkipWaiting());
    EXPECT_TRUE(advTalkIsAutoWaiting());
    advTalkSetText(r);  // event 5 again restarts both
    EXPECT_TRUE(advTalkIsSkipWaiting());
    for (int i = 0; i < 61; ++i)
        advTalkTickTimers();
    EXPECT_FALSE(advTalkIsAutoWaiting());
    // Drawn: the panel in (0, 0.25, 0.5) at half the alpha, the glyphs typing out.
    for (int i = 0; i < 20; ++i)
        Frame();  // past the 16-frame opening
    FakePrimKeepDraws(true);
    Frame();
    const std::vector<FakePrimDraw> draws = FakePrimDraws();
    FakePrimKeepDraws(false);
    bool panel = false;
    size_t glyphs = 0;
    for (const FakePrimDraw& d : draws) {
        if (!d.texture && !d.vertices.empty() && d.vertices[0].g == 0.25f) {
            panel = d.vertices[0].b == 0.5f && d.vertices[0].a == 0.5f && d.vertices[0].x == 160.0f &&
                    d.vertices[0].y == 780.0f;
        }
        if (d.texture) glyphs += d.vertices.size();
    }
    EXPECT_TRUE(panel);
    EXPECT_GT(glyphs, 0u);
    EXPECT_FALSE(advTalkIsTextComplete());
    advTalkShowAllText();
    EXPECT_TRUE(advTalkIsTextComplete());
    // Text speed 10 shows the whole line at once; event 4 takes the text away.
    advConfigSetTextSpeed(10);
    advTalkSetText(r);
    EXPECT_TRUE(advTalkIsTextComplete());
    advTalkClear(0);
    EXPECT_FALSE(advTalkAllHaveText());
    EXPECT_TRUE(advTalkIsTextComplete()) << "no text object: complete";
    advTalkCloseWindow(0);
    SceneHost::Frame();
    EXPECT_EQ(advTalkGetWindowCount(), 0u);
    for (int i = 0; i < 10; ++i)
        Frame();  // the 8-frame close
    EXPECT_EQ(velmora::test::FindWindow("adv_disp_text"), nullptr);
}

TEST_F(TalkTest, TheDefaultNamePlateClosesOnceItsFadeHasEnded) {
    AdvWindowRecord* r = advWindowGetRecord(0);
    r->width = 400;
    r->height = 100;
    std::strcpy(r->text, "Line.");
    std::strcpy(r->name, "Aoi");
    ASSERT_NE(advTalkOpenWindow(r), nullptr);
    advTalkSetNamePlate(r);
    WindowRecord* plate = velmora::test::FindWindow("advTalkNameDefault");
    ASSERT_NE(plate, nullptr);
    float x = 0.0f, y = 0.0f;
    wndGetPos(plate, &x, &y);
    EXPECT_EQ(x, 560.0f);
    EXPECT_EQ(y, 340.0f);
    EXPECT_EQ(velmora::test::OwnText(plate), "Aoi");
    // An idle fade counts as ended: without a fade the plate goes once its window's
    // task has run (a task made in this frame runs from a later walk).
    for (int i = 0; i < 8 && velmora::test::FindWindow("advTalkNameDefault"); ++i)
        SceneHost::Frame();
    EXPECT_EQ(velmora::test::FindWindow("advTalkNameDefault"), nullptr);
    // A fade of 0.5 s keeps it 30 frames; event 15 moves it to x 80; alpha 0 closes it.
    advTalkSetNamePlate(r);
    advTalkSetAlpha(0, 0.5f);
    advTalkSendEvent15(0, 1);
    plate = velmora::test::FindWindow("advTalkNameDefault");
    ASSERT_NE(plate, nullptr);
    wndGetPos(plate, &x, nullptr);
    EXPECT_EQ(x, 80.0f);
    for (int i = 0; i < 25; ++i)
        SceneHost::Frame();
    EXPECT_NE(velmora::test::FindWindow("advTalkNameDefault"), nullptr);
    for (int i = 0; i < 10; ++i)
        SceneHost::Frame();
    EXPECT_EQ(velmora::test::FindWindow("advTalkNameDefault"), nullptr);
    advTalkSetNamePlate(r);
    advTalkSetAlpha(-1, 0.0f);
    EXPECT_EQ(velmora::test::FindWindow("advTalkNameDefault"), nullptr);
}

// The page hook starts the talk fade; the flush steps it and, while it runs, closes
// only the name plates that are not staying.
TEST_F(TalkTest, ThePageHooksTalkFadeKeepsTheStayingNamePlates) {
    AdvTalkManageWork* talk = advTalkManageGetWork();
    advGamePageHook(batch, kAdvPageStageFlush);
    EXPECT_EQ(talk->fade.from, 1.0f);
    EXPECT_EQ(talk->fade.to, 0.0f);
    EXPECT_FLOAT_EQ(talk->fade.duration, 0.1f);
    EXPECT_EQ(talk->fade.time, 0.0f);
    AdvWindowRecord* staying = advWindowGetRecord(0);
    AdvWindowRecord* replaced = advWindowGetRecord(1);
    for (AdvWindowRecord* r : {staying, replaced}) {
        r->width = 100;
        r->height = 50;
        std::strcpy(r->text, "t");
        std::strcpy(r->name, "Aoi");
        ASSERT_NE(advTalkOpenWindow(r), nullptr);
    }
    staying->flags = kAdvWindowNameShown | kAdvWindowTextAdded;
    replaced->flags = kAdvWindowTextAdded;
    talk->event = RecordingEvent;
    // The flush's own first step (not finishing), as the runner runs it.
    advDataBatchSetItemCode(advDataBatchCreateItemData(batch, nullptr), kBatchFlush);
    advDataBatchFirst();
    gEvents.clear();
    advDataBatchProcFlush(advDataBatchGetFirstItem(batch));
    int32_t alphas = 0;
    for (uint32_t e : gEvents)
        alphas += e == kAdvTalkAlpha;
    EXPECT_EQ(alphas, 3) << "record 1 while fading, then both once the fade was finished";
    EXPECT_GE(talk->fade.time, talk->fade.duration) << "finished by the flush";
}

}  // namespace
