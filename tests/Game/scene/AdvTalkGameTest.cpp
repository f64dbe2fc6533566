// The game's side of the scene's text: the parts textures of the "Resource" task, the
// glossary word list with its colour marking and shown table, the game's talk windows
// and name plates over the real window system with a test font, and the mode icon, all
// drawn through the recording renderer over a headless texture pool.
#include "Game/scene/AdvTalkGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "Game/AdvConfig.h"
#include "Game/AdvDataBatch.h"
#include "Game/AdvSaveTestEngine.h"
#include "Game/AdvTestProcess.h"
#include "Game/scene/AdvDictPopUp.h"
#include "Game/scene/AdvIcon.h"
#include "Game/scene/AdvSceneResource.h"
#include "Game/scene/AdvWindow.h"
#include "Game/scene/SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/FakeTexturePool.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StubLog.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;

// Counts exact matches in the shared call log. The log keeps growing, so a test clears it with
// StubClearCalls just before the step it wants to count.
size_t CountCalls(const std::string& name) {
    const auto& calls = StubCalls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
}

// A parts texture of the headless pool made ready at its size.
void Ready(uint32_t slot, int32_t width, int32_t height) {
    // The size has to be set as well as the ready state, because QuadOf multiplies texture
    // coordinates by it to get texels. A failed assertion here leaves this helper alone; the
    // calling test goes on.
    GptTexture* texture = advResourceGetTexture(slot);
    ASSERT_NE(texture, nullptr);
    texture->descriptor.width = width;
    texture->descriptor.height = height;
    FakeSetTextureReady(texture, true);
}

// A recorded quad's top-left corner, size and texel rectangle.
struct Quad {
    // Screen pixels with y growing downwards, so the smallest x and y are the top-left corner.
    float x, y, width, height;
    float u, v;  // texels of the top-left corner
    // Taken from the first vertex, so it stands for the whole quad just when its vertices share
    // one alpha.
    float alpha;
};
// Takes the bounds over the vertices, so their order does not matter. On a sheet 2048 texels high,
// a smallest v of 0.533203125 becomes texel row 1092.
Quad QuadOf(const FakePrimDraw& d) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, u = 1e9f, v = 1e9f;
    for (const PrimVertex& p : d.vertices) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        u = std::min(u, p.u);
        v = std::min(v, p.v);
    }
    // Without a texture the factor is 1 and u and v stay as recorded.
    const float tw = static_cast<float>(d.texture ? d.texture->descriptor.width : 1);
    const float th = static_cast<float>(d.texture ? d.texture->descriptor.height : 1);
    // A draw without vertices gets alpha 0 and keeps the extreme starting bounds, which give a
    // negative size.
    return {x0, y0, x1 - x0, y1 - y0, u * tw, v * th, d.vertices.empty() ? 0.0f : d.vertices[0].a};
}

// Each test starts with a fresh process, loaded parts textures and known speeds. Most tests then
// show a line with Say, run frames, and check either the View snapshot or the quads that Drawn and
// QuadsWith pick out of the recording.
class TalkGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        velmora::test::WindowsReset();
        for (int32_t slot : {1, 6, 9})
            SceneHost::InstallTestFont(slot);
        // One test switches the language to 1, so it is set here and put back in TearDown.
        SlSetLanguage(4);
        const AdvProcParams params{};
        state = AdvTestSetProcess(&params);  // with every scene manager
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(advResourceLoadParts());
        advTalkInstallCallbacks();
        // With these values the automatic wait is 1.5 s and the skip wait 0.15 s, and a line types
        // out over several frames. Tests that depend on other speeds set them before calling Say.
        advConfigSetTextSpeed(7);
        advConfigSetAutoSpeed(5);
        advConfigSetSkipMode(0);
        advConfigSetSkipReadSpeed(5);
        advConfigSetWindowAlpha(10);
        // The batch is created but not made current; a test that needs it puts it into
        // data->currentBatch itself.
        batch = advDataBatchCreateData();
        data = advDataMainGetData();
    }
    void TearDown() override {
        // The current batch is cleared before the frame runs and before advDataBatchFreeAll, so
        // nothing is left pointing at a freed batch. The frame after the process is cleared comes
        // before the windows are reset.
        data->currentBatch = nullptr;
        AdvTestSetProcess(nullptr);
        Frame();
        velmora::test::WindowsReset();
        advDataBatchFreeAll();
        SlSetLanguage(4);
    }

    // One frame of the tasks and of the window system.
    static void Frame() {
        // Tasks run before the window system, so what a task changes in a window is seen by the
        // tick, step and draw of the same frame.
        SceneHost::Frame();
        wndBroadcastTick();
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
    }
    // The primitives of one more frame.
    static std::vector<FakePrimDraw> Drawn() {
        // Runs a whole frame, so time moves on by one frame with each call; tests that count
        // frames must include it. The list is copied before recording is switched off again.
        FakePrimKeepDraws(true);
        Frame();
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    static std::vector<Quad> QuadsWith(const std::vector<FakePrimDraw>& draws,
                                       GptTexture* texture) {
        // Keeps the order of drawing, which tests use to tell a lower quad from the one over it. A
        // null texture yields an empty list and does not match the untextured draws.
        std::vector<Quad> quads;
        for (const FakePrimDraw& d : draws)
            if (d.texture == texture && texture) quads.push_back(QuadOf(d));
        return quads;
    }
    // Record 0 with a line and a speaker, shown as the flush shows it.
    AdvWindowRecord* Say(const char* text, const char* name = "Aoi", int32_t kind = 0) {
        // The record's x and y are not written here, so a test may set them beforehand. With an
        // empty name no plate is requested, and the record keeps the empty name.
        AdvWindowRecord* r = advWindowGetRecord(0);
        std::snprintf(r->text, sizeof r->text, "%s", text);
        std::snprintf(r->name, sizeof r->name, "%s", name);
        r->kind = kind;
        advTalkOpenWindow(r);
        advTalkSetText(r);
        if (name[0] != '\0') advTalkSetNamePlate(r);
        return r;
    }
    static AdvTalkGameView View() {
        // The view is a snapshot and has to be taken again after a change. If the window is
        // missing the expectation fails and the zeroed view is returned, so its pointers are null.
        AdvTalkGameView view{};
        EXPECT_TRUE(advTalkGameGetView(advTalkFindWindow(0), &view));
        return view;
    }

    SceneHost* host = nullptr;
    AdvProcState* state = nullptr;
    AdvEngine_GlobalData* data = nullptr;
    Batch* batch = nullptr;
    velmora::test::RecordingGraphicsDevice device{60.0f};
};

// ---- Parts textures ----

TEST_F(TalkGameTest, PartsTexturesFillSlotsOneToThreeOnceAndAreReleasedOnceWithTheTask) {
    EXPECT_EQ(advResourceGetTexture(0), nullptr) << "slot 0 stays empty";
    EXPECT_EQ(advResourceGetTexture(4), nullptr) << "out of range";
    GptTexture* slots[3] = {advResourceGetTexture(1), advResourceGetTexture(2),
                            advResourceGetTexture(3)};
    for (GptTexture* slot : slots)
        EXPECT_NE(slot, nullptr);
    // The count is taken with the three sheets loaded, so an unchanged count after the second load
    // proves that no texture was made twice, and live - 3 at the end that all three were given
    // back.
    const uint32_t live = FakeLiveTextureCount();
    EXPECT_TRUE(advResourceLoadParts()) << "a second load finds the slots filled";
    EXPECT_EQ(FakeLiveTextureCount(), live);
    EXPECT_EQ(advResourceGetTexture(2), slots[1]);
    Task* resource = advResourceCreate(nullptr, 1);
    ASSERT_NE(resource, nullptr);
    EXPECT_STREQ(GetTaskName(resource), "Resource");
    EXPECT_EQ(advResourceCreate(nullptr, 1), resource) << "one task at a time";
    // Clearing the log here limits the count below to the releases caused by taking the process
    // away.
    StubClearCalls();
    AdvTestSetProcess(nullptr);
    EXPECT_EQ(CountCalls("gptReleaseTexture"), 3u);
    EXPECT_EQ(FakeLiveTextureCount(), live - 3);
    EXPECT_EQ(advResourceGetTexture(1), nullptr);
}

// ---- Glossary words ----

std::string Marked(const char* text, size_t size = kAdvDictMarkBufferSize) {
    // The filler is not zero, so the returned string ends where advDictMarkWords wrote its
    // terminator. The colours passed are 7 for the text after a word and 10 for the word itself.
    std::vector<char> out(size, '?');
    advDictMarkWords(text, 7, 10, out.data(), out.size());
    return out.data();
}

// Walks the list from index 0 until the getter fails, which gives the count as long as the entries
// have no gaps. The null pointers ask for none of the values.
uint32_t Listed() {
    uint32_t count = 0;
    while (advDictGetWord(count, nullptr, nullptr, nullptr))
        ++count;
    return count;
}

TEST_F(TalkGameTest, AWordIsListedOnceByIdNameAndNumber) {
    // A number of 0 is replaced by the length of the name, here 4. That is why the third call,
    // with 4 written out, is a duplicate too.
    advDictAddWord(3, "Lamp", 0);
    advDictAddWord(3, "Lamp", 0);
    advDictAddWord(3, "Lamp", 4);   // the stored number is the name's length, 4
    advDictAddWord(3, nullptr, 9);  // no name: the id alone decides
    advDictAddWord(0, "Zero", 0);   // id 0 is no word
    EXPECT_EQ(Listed(), 1u);
    // Same id and name but another number makes a second entry, and another name under the same id
    // a third.
    advDictAddWord(3, "Lamp", 5);
    advDictAddWord(3, "Lantern", 0);
    ASSERT_EQ(Listed(), 3u);
    int32_t id = 0, number = 0;
    const char* name = nullptr;
    ASSERT_TRUE(advDictGetWord(2, &id, &name, &number));
    EXPECT_EQ(id, 3);
    EXPECT_STREQ(name, "Lantern");
    // "Lantern" was added with number 0, so its length is stored.
    EXPECT_EQ(number, 7);
    advDictClearWords();
    EXPECT_EQ(Listed(), 0u);
}

TEST_F(TalkGameTest, MarkingSearchesEachWordAfterThePreviousInListOrder) {
    // The order of these two calls matters: Lamp is searched first, and Sky from behind the place
    // where Lamp was found. In "Sky over the Lamp", Lamp stands at offset 13 and nothing follows
    // it, so Sky stays plain.
    advDictAddWord(1, "Lamp", 0);
    advDictAddWord(2, "Sky", 0);
    struct Case {
        const char* text;
        const char* marked;
    } cases[] = {
        {"The Lamp and the Sky", "The #Color[10]Lamp#Color[7] and the #Color[10]Sky#Color[7]"},
        // Sky stands before Lamp: once Lamp is marked, the search for Sky starts after it.
        {"Sky over the Lamp", "Sky over the #Color[10]Lamp#Color[7]"},
        {"Lamp", "#Color[10]Lamp#Color[7]"},
        {"No word here", "No word here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Marked(c.text), c.marked) << c.text;
    // A word that is not found stops the marking of every later one.
    advDictClearWords();
    // Moon heads the list and is not in the text, so the search ends before Lamp gets its turn.
    advDictAddWord(5, "Moon", 0);
    advDictAddWord(1, "Lamp", 0);
    EXPECT_EQ(Marked("Lamp"), "Lamp");
}

// Two limits are checked: one on the running total inside the marking, and the size of the
// caller's buffer. With size 5 there is room for four bytes beside the terminator; the first
// character takes three and the second would need six in all, so its single leftover byte is
// dropped.
TEST_F(TalkGameTest, MarkingNeverOverrunsAndCutsOnACharacter) {
    advDictAddWord(1, "Lamp", 0);
    // 4080 bytes, the word and its tags: the closing tag would bring the running total
    // to 4103 and is dropped; so is everything after it.
    const std::string text = std::string(4080, 'a') + "Lamp" + "tail";
    // The opening tag is 10 bytes and the word 4, so the total stands at 4094 before the closing
    // tag of 9. The buffer of 8192 is far larger, so it is not what cuts the text.
    EXPECT_EQ(Marked(text.c_str(), 8192), std::string(4080, 'a') + "#Color[10]Lamp");
    // The result is cut to the buffer on a character boundary and terminated.
    EXPECT_EQ(Marked("\xE3\x81\x82\xE3\x81\x84", 5), "\xE3\x81\x82");
    // Seven bytes and the terminator fit in size 8. The cut respects characters but not tags, so a
    // tag can be left open.
    EXPECT_EQ(Marked("Lamp", 8), "#Color[");
}

TEST_F(TalkGameTest, ShownWordsAreStoredOnceAndAlwaysReported) {
    advDictAddWord(3, "Lamp", 0);
    advDictAddWord(1000, "Sky", 0);
    // The table marks a free entry with 0, so asking for id 0 really asks whether there is room.
    EXPECT_TRUE(advDictIsWordListed(0)) << "a free entry holds id 0";
    // Called twice on purpose: the second call meets ids that are already stored and must not add
    // them again.
    advDictShowPending();
    advDictShowPending();
    uint16_t shown[kAdvDictIdCount] = {};
    advDictGetShownIds(shown);
    EXPECT_EQ(std::count(std::begin(shown), std::end(shown), 3), 1);
    EXPECT_EQ(std::count(std::begin(shown), std::end(shown), 1000), 1);
    EXPECT_TRUE(advDictIsWordListed(1000));
    // A full table stores nothing more, but the host still hears of every word.
    std::vector<uint16_t> full(kAdvDictIdCount);
    // The ids start at 2000, so neither 3 nor 1000 is among the first ones and the table has no
    // zero entry left for them.
    for (uint32_t i = 0; i < kAdvDictIdCount; ++i)
        full[i] = static_cast<uint16_t>(2000 + i);
    advDictSetShownIds(full.data());
    advDictSetKnownIds(full.data());
    EXPECT_FALSE(advDictIsWordListed(0)) << "no free entry left";
    // Drops the reports of the two earlier calls, so the list below holds those of the next call
    // alone.
    host->events.clear();
    advDictShowPending();
    advDictGetShownIds(shown);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), shown));
    std::vector<int32_t> reported;
    for (const scenetest::HostEvent& e : host->events)
        if (e.code == kAdvEventMarkWordSeen) reported.push_back(e.words[0]);
    // Both words are reported in list order although neither could be stored.
    EXPECT_EQ(reported, (std::vector<int32_t>{3, 1000}));
}

// ---- Talk windows ----

TEST_F(TalkGameTest, WaitTimersFollowTheSpeeds) {
    // The automatic wait follows 2.5 - 0.2 * autoSpeed seconds, and text speed 10 adds 0.1 s a
    // glyph. So speed 10 with 12 glyphs gives 0.5 + 1.2 = 1.7, while at text speed 7 or 9 the
    // glyph count changes nothing.
    struct Case {
        int32_t autoSpeed, textSpeed, glyphs;
        float autoWait;
    } autos[] = {
        {5, 7, 12, 1.5f}, {10, 7, 12, 0.5f}, {0, 9, 3, 2.5f}, {10, 10, 12, 1.7f}, {5, 10, 0, 1.5f},
    };
    for (const Case& c : autos)
        EXPECT_FLOAT_EQ(advTalkAutoWaitSeconds(c.autoSpeed, c.textSpeed, c.glyphs), c.autoWait)
            << c.autoSpeed << " " << c.textSpeed;
    // The skip wait follows 0.25 - 0.02 * speed seconds: speed 5 gives 0.15.
    for (auto [speed, wait] : {std::pair{5, 0.15f}, {10, 0.05f}, {0, 0.25f}})
        EXPECT_FLOAT_EQ(advTalkSkipWaitSeconds(speed), wait) << speed;
    // A window takes them from the settings; skip mode 1 reads the all-text speed.
    advConfigSetSkipMode(1);
    // The speed for read text is still 5 from SetUp, which would give 0.15 s. The expected 0.05 s
    // therefore shows that the other setting was read.
    advConfigSetSkipAllSpeed(10);
    advConfigSetAutoSpeed(8);
    Say("Hello.");
    EXPECT_FLOAT_EQ(View().autoWait, 0.9f);
    EXPECT_FLOAT_EQ(View().skipWait, 0.05f);
    advConfigSetTextSpeed(10);
    // The text is set again because the wait is worked out when a text is set; the new speed then
    // adds 6 * 0.1 s.
    advTalkSetText(advWindowGetRecord(0));
    EXPECT_FLOAT_EQ(View().autoWait, 0.9f + 0.6f) << "six glyphs at text speed 10";
}

TEST_F(TalkGameTest, TheEventsAnswerForTheMessageAndThePlate) {
    AdvWindowRecord* r = Say("Hello there.");
    ASSERT_NE(advTalkFindWindow(0), nullptr);
    EXPECT_STREQ(GetTaskName(advTalkFindWindow(0)), "0");
    EXPECT_TRUE(advTalkAllHaveText());
    EXPECT_FALSE(advTalkIsTextComplete()) << "typed out at text speed 7";
    EXPECT_TRUE(advTalkIsAutoWaiting());
    EXPECT_TRUE(advTalkIsSkipWaiting());
    // Ten ticks are about 0.167 s, past the skip wait of 0.15 s but far short of the automatic
    // wait of 1.5 s.
    for (int i = 0; i < 10; ++i)
        advTalkTickTimers();
    EXPECT_FALSE(advTalkIsSkipWaiting()) << "0.15 s at 60 frames a second";
    EXPECT_TRUE(advTalkIsAutoWaiting());
    advTalkSetText(r);
    EXPECT_TRUE(advTalkIsSkipWaiting()) << "a new text restarts both";
    advTalkShowAllText();
    EXPECT_TRUE(advTalkIsTextComplete());
    // The plate: made at (0, 632), 608 x 160; a positive time only stores a fade.
    AdvTalkGameView view = View();
    ASSERT_NE(view.name, nullptr);
    EXPECT_STREQ(view.nameText, "Aoi");
    // The position starts at -1 because x is expected to be 0; a getter that wrote nothing would
    // otherwise pass for it.
    float x = -1, y = -1, w = 0, h = 0;
    wndGetPos(view.name, &x, &y);
    wndGetSize(view.name, &w, &h);
    EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{0, 632, 608, 160}));
    advTalkSetAlpha(0, 2.0f);
    EXPECT_NE(View().name, nullptr) << "a positive time stays inert";
    // With time 0 the plate is removed at once, and the view no longer has a window for it.
    advTalkSetAlpha(0, 0.0f);
    EXPECT_EQ(View().name, nullptr);
    advTalkSendEvent15(0, 5);  // the game's handler ignores it
    // After clearing, the window has no text object. The two queries treat that differently: it
    // counts as having no text, yet as complete, so waiting for completion does not hang on an
    // empty window.
    advTalkClear(0);
    EXPECT_FALSE(advTalkAllHaveText());
    EXPECT_TRUE(advTalkIsTextComplete()) << "no text object counts as complete";
}

TEST_F(TalkGameTest, ANewNameReusesThePlateAndItsTextObject) {
    AdvWindowRecord* r = Say("Hello.");
    const AdvTalkGameView first = View();
    // The name is changed in the record and then handed over again. The first view is a snapshot,
    // so its pointer still names the old plate and can be compared with the new one.
    std::strcpy(r->name, "Ren");
    advTalkSetNamePlate(r);
    const AdvTalkGameView second = View();
    EXPECT_EQ(second.name, first.name);
    EXPECT_STREQ(second.nameText, "Ren");
}

TEST_F(TalkGameTest, HidingRevealsTheWholeMessage) {
    Say("A long line that types out slowly.");
    EXPECT_FALSE(advTalkIsTextComplete());
    // With -1 in place of a window number the call reaches window 0 as well. Showing the window
    // again does not restart the typing.
    advTalkSetVisible(-1, false);
    EXPECT_TRUE(advTalkIsTextComplete());
    EXPECT_EQ(wndGetAlpha(View().message), 0.0f);
    advTalkSetVisible(-1, true);
    EXPECT_TRUE(advTalkIsTextComplete());
    EXPECT_EQ(wndGetAlpha(View().message), 1.0f);
}

TEST_F(TalkGameTest, PanelsAreCutFromTheTalkTextureAndFollowTheOpacity) {
    Ready(kAdvTextureTalk, 1920, 2048);
    GptTexture* talk = advResourceGetTexture(kAdvTextureTalk);
    // A panel is given as x, y, width, height, then the texel corner and alpha. All three end at
    // the bottom of the screen: 792 + 288 and 696 + 384 are both 1080.
    struct Case {
        int32_t kind;
        Quad panel;
    } cases[] = {
        {0, {0, 792, 1858, 288, 0, 1092, 1}},
        {1, {0, 792, 1858, 288, 0, 1380, 1}},
        {2, {0, 696, 1920, 384, 0, 1664, 1}},
    };
    for (const Case& c : cases) {
        Say("Hi.", "Aoi", c.kind);
        advTalkShowAllText();
        // Fifteen frames at 60 a second are 0.25 s. With fewer the alpha could still be short of
        // the 1.0 expected below.
        for (int i = 0; i < 15; ++i)
            Frame();  // past the 0.2 s fade
        const std::vector<Quad> quads = QuadsWith(Drawn(), talk);
        // Finds a piece by its exact texel corner, wherever it is drawn. Without a match it
        // returns quads.end(), which must be checked before the result is used.
        auto at = [&](float u, float v) {
            return std::find_if(quads.begin(), quads.end(),
                                [&](const Quad& q) { return q.u == u && q.v == v; });
        };
        // The corner tells the kinds apart, since the panels of kinds 0 and 1 have the same place
        // and size on screen.
        const auto panel = at(c.panel.u, c.panel.v);
        ASSERT_NE(panel, quads.end()) << c.kind;
        EXPECT_EQ(
            (std::vector<float>{panel->x, panel->y, panel->width, panel->height, panel->alpha}),
            (std::vector<float>{c.panel.x, c.panel.y, c.panel.width, c.panel.height, 1.0f}))
            << c.kind;
        // The plate of kind 0 or 1 at its client origin; kind 2 has none.
        EXPECT_EQ(at(0, 768) != quads.end() || at(0, 928) != quads.end(), c.kind < 2) << c.kind;
        // The page icon: 96 x 96 from (512, 0), its bottom-right corner at (1858, 1080).
        const auto icon = at(512, 0);
        ASSERT_NE(icon, quads.end()) << c.kind;
        EXPECT_EQ((std::vector<float>{icon->x, icon->y, icon->width}),
                  (std::vector<float>{1762, 984, 96}));
        // The blink is asked for after the frame was drawn, so the tolerance leaves room for a
        // small difference.
        EXPECT_NEAR(icon->alpha, wndCursorAlpha(), 0.05f);
        // The window is closed and given time to go, so the next kind opens a new one with its own
        // fade.
        advTalkCloseAll();
        for (int i = 0; i < 15; ++i)
            Frame();
    }
    // Opacity 0: the panels vanish, the text and the page icon stay.
    advConfigSetWindowAlpha(0);
    Say("Hi.");
    advTalkShowAllText();
    for (int i = 0; i < 15; ++i)
        Frame();
    const std::vector<FakePrimDraw> draws = Drawn();
    // The panel and plate pieces begin at texel column 0 and the page icon at 512. Alpha must
    // therefore be zero exactly where u is zero.
    for (const Quad& q : QuadsWith(draws, talk))
        EXPECT_EQ(q.alpha == 0.0f, q.u == 0.0f) << q.u << "," << q.v;
    size_t glyphs = 0;
    // Visible quads with a texture other than the sheet are taken as glyphs; draws with no texture
    // are left out.
    for (const FakePrimDraw& d : draws)
        if (d.texture && d.texture != talk && !d.vertices.empty() && d.vertices[0].a > 0) ++glyphs;
    EXPECT_GT(glyphs, 0u);
}

TEST_F(TalkGameTest, ThePageIconWaitsForTheWholeTextAndForNoDialog) {
    Ready(kAdvTextureTalk, 1920, 2048);
    GptTexture* talk = advResourceGetTexture(kAdvTextureTalk);
    // At this speed the 15 frames below bring out no more than the first glyphs, so the line is
    // surely unfinished at the first check.
    advConfigSetTextSpeed(0);  // ten frames a glyph
    Say("A line that is still typing out, glyph by glyph, for many frames.");
    for (int i = 0; i < 15; ++i)
        Frame();
    // The window pass alone, under the batch (a task walk would let the idle process
    // drop its current batch).
    auto icons = [&] {
        data->currentBatch = batch;
        FakePrimKeepDraws(true);
        wndDrawAll(60.0f);
        const std::vector<Quad> quads = QuadsWith(FakePrimDraws(), talk);
        FakePrimKeepDraws(false);
        return std::count_if(quads.begin(), quads.end(),
                             [](const Quad& q) { return q.u == 512 && q.v == 0; });
    };
    EXPECT_EQ(icons(), 0) << "typing";
    advTalkShowAllText();
    EXPECT_EQ(icons(), 1);
    // A name entry (1) or a choice list or dialog (2) requested by the batch hides it.
    for (auto [bits, shown] : {std::pair{1u, 0}, {2u, 0}, {4u, 1}, {0u, 1}}) {
        batch->uiRequestFlags = bits;
        EXPECT_EQ(icons(), shown) << bits;
    }
}

TEST_F(TalkGameTest, AKindWithoutPanelDrawsItsTextAtTwiceItsPlace) {
    Ready(kAdvTextureTalk, 1920, 2048);
    GptTexture* talk = advResourceGetTexture(kAdvTextureTalk);
    AdvWindowRecord* r = advWindowGetRecord(0);
    // Set before Say, which leaves x and y untouched and opens the window with them.
    r->x = 100;
    r->y = 50;
    Say("Over there.", "", -1);
    advTalkShowAllText();
    for (int i = 0; i < 15; ++i)
        Frame();
    const std::vector<FakePrimDraw> draws = Drawn();
    EXPECT_TRUE(QuadsWith(draws, talk).empty()) << "no panel, no page icon";
    // The text's place is the smallest corner over all glyph vertices, as there is no panel to
    // measure.
    float left = 1e9f, top = 1e9f;
    for (const FakePrimDraw& d : draws)
        if (d.texture && d.texture != talk)
            for (const PrimVertex& p : d.vertices) {
                left = std::min(left, p.x);
                top = std::min(top, p.y);
            }
    // The tolerances allow for the gap between the pen position and the edge of a glyph's quad; it
    // is wider vertically.
    EXPECT_NEAR(left, 200.0f, 8.0f) << "twice x 100";
    EXPECT_NEAR(top, 99.0f, 24.0f);
    // Say does not write these two fields, so they are put back here and not left in record 0.
    r->x = r->y = 0;
}

TEST_F(TalkGameTest, SkippingShowsTheTextAndTheWindowAtOnce) {
    // The flag says that skipping is on and mode 1 that all text may be skipped. Both must be set
    // before Say, since the text is checked with no frame in between.
    state->mode |= kAdvModeSkip;
    advConfigSetSkipMode(1);
    Say("Skipped past.");
    EXPECT_TRUE(advTalkIsTextComplete());
    Frame();
    WindowRecord* message = View().message;
    ASSERT_NE(message, nullptr);
    // The window's own animation procedure is asked whether opening is over. A single frame is
    // about 0.017 s, far less than the 0.2 s fade.
    EXPECT_TRUE(message->animProc(message, kWndAnimOpened)) << "the fade finished at once";
    state->mode &= ~kAdvModeSkip;
}

TEST_F(TalkGameTest, AWordOfTheListIsColouredInTheLine) {
    advDictAddWord(1, "Lamp", 0);
    // The marking happens on the way into the window: the record gets the plain line and the
    // window's text carries the tags.
    Say("The Lamp glows.");
    EXPECT_STREQ(View().text, "The #Color[10]Lamp#Color[7] glows.");
}

// ---- Mode icon ----

TEST_F(TalkGameTest, TheIconShowsAndHidesByItsEvents) {
    ASSERT_TRUE(advIconTaskCreate());
    Ready(kAdvTextureIcon, 2048, 2048);
    GptTexture* icon = advResourceGetTexture(kAdvTextureIcon);
    Task* iconTask = advIconManageGetWork()->task->firstChild;
    ASSERT_NE(iconTask, nullptr);
    // Points into the task's live data, so visible and frameFade can be read again after each
    // event without fetching them anew.
    const auto* work = reinterpret_cast<const AdvIconState*>(GetTaskUserData(iconTask));
    advIconShowAuto();
    // Ten frames are about 0.17 s, enough for the 0.1 s show fade.
    for (int i = 0; i < 10; ++i)
        Frame();
    std::vector<Quad> quads = QuadsWith(Drawn(), icon);
    ASSERT_EQ(quads.size(), 3u) << "the frame, the icon and its blinking copy";
    // The order of drawing is checked too: the frame lies at the bottom, then the icon, then the
    // copy, cut 384 texels further right.
    EXPECT_EQ((std::vector<float>{quads[0].x, quads[0].y, quads[0].width, quads[0].height}),
              (std::vector<float>{0, 0, 1920, 1080}));
    EXPECT_EQ((std::vector<float>{quads[1].x, quads[1].y, quads[1].width, quads[1].height,
                                  quads[1].u, quads[1].v, quads[2].u}),
              (std::vector<float>{1774, 34, 128, 224, 0, 1088, 384}));
    advIconHide();
    // Checked without a frame after the hide, so the state and the fade must drop at once.
    EXPECT_FALSE(work->visible);
    EXPECT_EQ(work->frameFade.value, 0.0f);
    EXPECT_TRUE(QuadsWith(Drawn(), icon).empty());
    // Skip at once: no frame, no blinking, and gone by itself after one second.
    advConfigSetSkipMode(1);
    advIconShowSkipAtOnce();
    // This call runs the first frame of the one second. With the 58 below that makes 59 and the
    // icon still shows; three more pass the 60th and it is gone.
    quads = QuadsWith(Drawn(), icon);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].u, 128.0f) << "kind 2, skip of all text";
    for (int i = 0; i < 58; ++i)
        Frame();
    EXPECT_TRUE(work->visible);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(work->visible);
    // English: 256 x 128 at (1638, 16), the blinking copy 384 texels higher.
    SlSetLanguage(1);
    advConfigSetSkipMode(0);
    advIconShowSkip();
    // A single frame is enough here, because the check looks at places and texels and not at
    // alpha.
    quads = QuadsWith(Drawn(), icon);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ((std::vector<float>{quads[1].x, quads[1].y, quads[1].width, quads[1].height,
                                  quads[1].v, quads[2].v}),
              (std::vector<float>{1638, 16, 256, 128, 1472, 1088}));
    advConfigSetSkipMode(2);
    // Hidden first, so a visible icon afterwards could come from advIconShowSkip alone.
    advIconHide();
    advIconShowSkip();
    EXPECT_FALSE(work->visible) << "no kind for skip mode 2";
}

}  // namespace
