// The name entry over the real window system, yes/no dialog and save images, with
// string lists of its own and test textures: the keep-name question, the default name,
// the input lock after the keyboard, deleting characters, the cursor's wrap, the empty
// name's buzzer and the commit through the host's event 7. The keyboard's box needs the
// game's window, which this suite has not: the keyboard ends as soon as it opens.
#include "Game/screens/ui/UiNameEntryOsk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvDataFlag.h"
#include "Game/AdvDatabase.h"
#include "Game/AdvGameBinding.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/ScreensServices.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiConf.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/StringFiles.h"
#include "support/WindowTestSupport.h"

namespace {

using scenetest::SceneHost;
using uitest::FakeTexture;

constexpr char kThree[] = "\xE3\x81\x82";  // a three-byte character

std::vector<uint32_t> gSounds;
uint32_t RecordSound(uint32_t id, uint32_t) {
    gSounds.push_back(id);
    return 0;
}
uint32_t NoInput(WindowRecord*) {
    return 0;
}

std::vector<std::unique_ptr<FakeTexture>> gTextures;
GptTexture* Load(int32_t, const char*) {
    gTextures.push_back(std::make_unique<FakeTexture>(1024, 1024));
    return &gTextures.back()->texture;
}


class NameEntry : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        ASSERT_TRUE(advDbCreate());
        // Variables by name from the novel database.
        host->findByName = AdvDbFindByName;
        host->query = AdvDbQuery;
        advDbSetDefName(1, "Hana");
        SlSetLanguage(4);
        SceneHost::InstallTestFont(6);
        SceneHost::InstallTestFont(1);
        ASSERT_TRUE(teststrings::TakeTable(kStrListSystem, "1 \"Y\" \"Y\" \"Y\"\n2 \"N\" \"N\" \"N\"\n68 \"Type\" \"Type\" \"Type\"\n",
                 "strSystem"));
        ASSERT_TRUE(teststrings::TakeTable(kStrListNameEntry,
                 "2 \"keep?\" \"keep?\" \"keep?\"\n3 \"right?\" \"right?\" \"right?\"\n"
                 "4 \"back?\" \"back?\" \"back?\"\n5 \"Name %s %d\" \"Name %s %d\" \"Name %s %d\"\n",
                 "strNameEntry"));
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        uiSetSharedTexturesForTest(&common.texture, nullptr);
        uiExtraSetTextureHooksForTest(Load, nullptr);
        wndSetSoundHook(RecordSound);
        wndSetInputHook(NoInput);
        screensInstallServices();
        confTestSetAnswer(0);
        nameEntryOskTestSetAnswer(0);
        getAdvExSystemMyName(1)[0] = '\0';
        gSounds.clear();
    }
    void TearDown() override {
        if (window != nullptr && wndInDrawList(window)) wndDestroy(window);
        confTestSetAnswer(0);
        wndSetInputHook(nullptr);
        wndSetSoundHook(nullptr);
        ScreenServicesInstall(nullptr);
        uiExtraSetTextureHooksForTest(nullptr, nullptr);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        pad->Reset();
        strListUnloadAll();
        gTextures.clear();
    }

    // One frame as the game runs it, the owner's update in the middle with the pad
    // pressing `pressed` (and repeating `repeated`) in that frame only.
    void Frame(uint32_t pressed = 0, uint32_t repeated = 0) {
        wndBroadcastTick();
        wndExecAll(60.0f);
        pad->pressed = pressed;
        pad->repeat = pressed | repeated;
        wndUpdate(window, nullptr);
        pad->pressed = pad->repeat = 0;
        wndDrawAll(60.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    NameEntryOskWork* Work() { return nameEntryOskGetWork(window); }
    // Opens the screen and runs it until it takes input, or its question is open and
    // the screen has faded in. A screen closed before it (by an earlier test) leaves
    // the input lock that follows a close: the screen takes input once that has run out.
    void Open() {
        window = nameEntryOskOpenWindow(0);
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 60 && (Work()->step != kNameStepInput || nameEntryOskInputLock() > 0) &&
                        !(Work()->confirm != nullptr && !(Work()->fadeValue > 0.0f));
             ++i)
            Frame();
        gSounds.clear();
    }
    static bool Asked() { return velmora::test::FindWindow("uiConfWnd") != nullptr; }
    // The host's events of a code.
    std::vector<scenetest::HostEvent> Events(uint32_t code) const {
        std::vector<scenetest::HostEvent> found;
        for (const auto& e : host->events)
            if (e.code == code) found.push_back(e);
        return found;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    FakeTexture common{1280, 1280};
    SceneHost* host = nullptr;
    MkPadState* pad = nullptr;
    WindowRecord* window = nullptr;
};

TEST_F(NameEntry, AStoredNameIsOfferedAndNoOpensTheKeyboard) {
    std::strcpy(getAdvExSystemMyName(1), "Mika");
    Open();
    ASSERT_TRUE(Asked());
    EXPECT_EQ(Work()->confirmKind, kNameConfirmKeep);
    // "%d" in the list's text stays as it stands; only "%s" takes the name.
    EXPECT_STREQ(confTestLastMessage(), "Name Mika %d#nkeep?");
    EXPECT_EQ(static_cast<int32_t>(confTestLastParam().word[kConfWordInitialAnswer]), -1);
    confTestSetAnswer(-1);
    Frame();
    confTestSetAnswer(0);
    EXPECT_FALSE(Asked());
    for (int i = 0; i < 4 && Work()->step != kNameStepInput; ++i) Frame();
    EXPECT_EQ(Work()->step, kNameStepInput) << "the keyboard opened and closed";
    EXPECT_STREQ(Work()->storedName, "Mika");
    EXPECT_STREQ(Work()->name, "Mika");
    EXPECT_TRUE(Events(kAdvEventSetPlayerName).empty());
}

TEST_F(NameEntry, YesToTheStoredNameCommitsItAndFinishes) {
    std::strcpy(getAdvExSystemMyName(1), "Mika");
    Open();
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    ASSERT_EQ(Events(kAdvEventSetPlayerName).size(), 1u);
    EXPECT_EQ(Events(kAdvEventSetPlayerName)[0].words[0], 1);
    EXPECT_EQ(Events(kAdvEventSetPlayerName)[0].text, "Mika");
    EXPECT_EQ(advDataFlagGetByName("def_name"), 0);
    EXPECT_EQ(nameEntryOskResult(window), 2);
    Frames(20);
    EXPECT_TRUE(wndIsFinished(window)) << "after the fade to black";
}

TEST_F(NameEntry, WithoutAStoredNameTheDefaultNameShowsWithoutAQuestion) {
    const struct {
        int32_t language;
        const char* name;
    } cases[] = {{4, "Hana"}, {0, "Hana"}, {1, "Airin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SlSetLanguage(c.language);
        Open();
        EXPECT_FALSE(Asked());
        EXPECT_EQ(Work()->step, kNameStepInput);
        EXPECT_STREQ(Work()->name, c.name);
        EXPECT_STREQ(Work()->nameItem.text, c.name);
        EXPECT_EQ(Work()->layoutE, c.language == 1);
        wndDestroy(window);
        window = nullptr;
    }
}

// A database without a default name (its start-up scripts did not run) still gives the
// screen a name to offer, on opening and on the default-name button.
TEST_F(NameEntry, WithoutADefaultNameInTheDatabaseTheFallbackShows) {
    advDbSetDefName(1, "");
    Open();
    EXPECT_STREQ(Work()->name, "Airin");
    EXPECT_STREQ(Work()->nameItem.text, "Airin");
    Work()->name[0] = '\0';
    Work()->cursor = 4;  // the default-name button
    Frame(MkPadDecideMask);
    EXPECT_STREQ(Work()->name, "Airin");
}

TEST_F(NameEntry, ADecideInTheThreeFramesAfterTheKeyboardClosesIsIgnored) {
    Open();
    Frame(kMkPadLeft);  // the cursor on confirm
    ASSERT_EQ(Work()->cursor, 1);
    Frame(0x8000);  // the keyboard button
    for (int i = 0; i < 4 && Work()->step != kNameStepInput; ++i) Frame();
    ASSERT_EQ(Work()->step, kNameStepInput);
    // The frame the keyboard closed ran the input once already.
    EXPECT_EQ(nameEntryOskInputLock(), 2);
    Frame(MkPadDecideMask);
    Frame(MkPadDecideMask);
    EXPECT_FALSE(Asked());
    Frame(MkPadDecideMask);
    EXPECT_TRUE(Asked());
}

TEST_F(NameEntry, DeleteTakesWholeCharactersAndStopsAtTheStart) {
    Open();
    std::string name = std::string("Hana") + kThree;
    std::strcpy(Work()->name, name.c_str());
    Frame(MkPadCancelMask);
    EXPECT_STREQ(Work()->name, "Hana");
    EXPECT_STREQ(Work()->nameItem.text, "Hana");
    EXPECT_EQ(gSounds, std::vector<uint32_t>{2});

    const struct {
        std::string before, after;
    } cases[] = {
        {std::string("a") + kThree, "a"},
        {"a\xF0\x9F\x98\x80", "a"},   // four bytes
        {"ab\x80\x80", "ab\x80"},      // stray continuation bytes go one at a time
        {"\x80\x80\x80\x80", "\x80\x80\x80"},
        {"\xE3\x81", "\xE3"},          // a cut character: its tail alone
        {"a", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        std::memcpy(buffer, c.before.data(), c.before.size());
        nameEntryOskDeleteLast(buffer);
        EXPECT_EQ(std::string(buffer), c.after) << c.before.size();
    }
}

TEST_F(NameEntry, HeldDirectionsStopAtTheEndsAndAFreshPressWraps) {
    Open();
    Frame(kMkPadLeft);  // layout J: left is the next button
    EXPECT_EQ(Work()->cursor, 1);
    for (int i = 0; i < 6; ++i) Frame(0, kMkPadLeft);
    EXPECT_EQ(Work()->cursor, 5) << "held: stops at the last button";
    Frame(kMkPadLeft);
    EXPECT_EQ(Work()->cursor, 1) << "a fresh press wraps";
    Frame(0, kMkPadRight);
    EXPECT_EQ(Work()->cursor, 1);
    Frame(kMkPadRight);
    EXPECT_EQ(Work()->cursor, 5);
    // One cursor sound a real move: 1, 2..5, 1, 5.
    EXPECT_EQ(gSounds, std::vector<uint32_t>(7, 3u));

    // Without a cursor, right (the previous button) starts at the last one.
    Work()->cursor = 0;
    Frame(kMkPadRight);
    EXPECT_EQ(Work()->cursor, 5);
}

TEST_F(NameEntry, AnEmptyNamePlaysTheBuzzerAndAsksNothing) {
    Open();
    Work()->name[0] = '\0';
    Frame(kMkPadLeft);
    gSounds.clear();
    Frame(MkPadDecideMask);
    EXPECT_FALSE(Asked());
    EXPECT_EQ(gSounds, (std::vector<uint32_t>{0, 6}));  // the decide, then the buzzer
}

TEST_F(NameEntry, TheCommitStoresAtMost63BytesOfWholeCharacters) {
    Open();
    std::string long_;
    for (int i = 0; i < 25; ++i) long_ += kThree;  // 75 bytes
    std::strcpy(Work()->name, long_.c_str());
    Frame(kMkPadLeft);
    Frame(MkPadDecideMask);
    ASSERT_TRUE(Asked());
    EXPECT_EQ(std::string(confTestLastMessage()), "Name " + long_ + " %d#nright?");
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    const auto events = Events(kAdvEventSetPlayerName);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, long_.substr(0, 63));
    EXPECT_EQ(nameEntryOskResult(window), 2);

    // The copy every name goes through: whole valid characters that fit.
    const struct {
        std::string in, out;
        size_t size;
    } cases[] = {
        {"a" + long_, "a" + long_.substr(0, 60), 64},
        {std::string("A\xFF") + "B\xC3", "AB", 64},  // malformed bytes dropped
        {std::string("\xC0\xAF") + "x", "x", 64},    // an overlong form too
        {std::string("\xED\xA0\x80") + "y", "y", 64},  // and a surrogate
        {"Hana", "Ha", 3},
    };
    for (const auto& c : cases) {
        char out[64];
        nameEntryOskCopyName(out, c.size, c.in.c_str());
        EXPECT_EQ(std::string(out), c.out);
    }
}

TEST_F(NameEntry, TheDefaultNameCommittedSetsDefName) {
    Open();
    Frame(kMkPadLeft);
    Frame(MkPadDecideMask);
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    ASSERT_EQ(Events(kAdvEventSetPlayerName).size(), 1u);
    EXPECT_EQ(Events(kAdvEventSetPlayerName)[0].text, "Hana");
    EXPECT_EQ(advDataFlagGetByName("def_name"), 1);
}

TEST_F(NameEntry, BackAsksFirstAndYesAnswersOne) {
    Open();
    Frame(kMkPadRight);  // no cursor: the last button, back
    Frame(MkPadDecideMask);
    ASSERT_TRUE(Asked());
    EXPECT_STREQ(confTestLastMessage(), "back?");
    confTestSetAnswer(-1);
    Frame();
    confTestSetAnswer(0);
    EXPECT_FALSE(Asked());
    EXPECT_EQ(nameEntryOskResult(window), 0);
    Frame(MkPadDecideMask);
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    EXPECT_EQ(nameEntryOskResult(window), 1);
    EXPECT_TRUE(Events(kAdvEventSetPlayerName).empty());
}

}  // namespace
