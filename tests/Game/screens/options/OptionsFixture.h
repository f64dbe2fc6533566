// The options as their suites drive them: the novel engine with its save images (the
// settings block), the game's host answers (reset and apply of the block, the voice
// switches) with every query recorded, a voiced-character table loaded by the real
// database core from a fixture archive, the option strings, the window system with a
// recording sound hook, the pad and the pointer set by the test for one frame at a
// time, and a multimedia manager over silent players whose levels the test reads.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "Game/AdvConfig.h"
#include "Game/AdvGameHost.h"
#include "Game/AdvHost.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/data/StringList.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "Game/screens/ui/UiConf.h"
#include "SystemLayer/highend/loader/DataBaseCore.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "support/FileServiceFixtures.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/SaveServices.h"
#include "support/SilentSoundPlayers.h"
#include "support/StringFiles.h"
#include "support/WindowTestSupport.h"

namespace optiontest {

// The voiced-character table of n records: group k + 1, name "C<k + 1>" (the first
// three "Aoi", "Ren", "Narrator"), test voice (k + 1) x 10000 + 1.
inline std::string VoiceTable(int n) {
    std::string text = "record 12\nfield u16 0\nfield text 4\nfield u32 8\n";
    static const char* const kNames[] = {"Aoi", "Ren", "Narrator"};
    for (int k = 0; k < n; ++k) {
        const std::string name = k < 3 ? kNames[k] : "C" + std::to_string(k + 1);
        text += "row " + std::to_string(k + 1) + " \"" + name + "\" " +
                std::to_string((k + 1) * 10000 + 1) + "\n";
    }
    return text;
}

// The option strings the suites read: each entry "S<n>" (English column), the help
// entries of the per-character rows ": volume" and ": switch".
inline std::vector<uint8_t> OptionStrings() {
    std::string table;
    for (int n = 0; n < 200; ++n) {
        std::string english = "S" + std::to_string(n);
        if (n == 109) english = ": volume";
        if (n == 118) english = ": switch";
        if (n == 172) english = "[%s] is taken; bind [%s] here too?";
        table += std::to_string(n) + " \"\" \"\" \"" + english + "\"\n";
    }
    return teststrings::BuildFile(table);
}

// Every query of the game's host, forwarded to the game's own answers.
inline std::vector<uint32_t>& Queries() {
    static std::vector<uint32_t> queries;
    return queries;
}
inline uint32_t RecordQuery(uint32_t code, AdvRequestBlock* request, void* answer) {
    Queries().push_back(code);
    return AdvGameStateQuery(code, request, answer);
}

template <int kVoices>
class Options : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testpack::TempFolder;
        testpack::WritePack(*folder_ / "SYSTEM",
                            {{"database/dbOptionVoice.gbin", testgbn::Table(VoiceTable(kVoices))}});
        ASSERT_NE(scenetest::SceneHost::Start(), nullptr);
        InitializeProcessLocks();
        ASSERT_TRUE(InitThreadFactory());
        LkFsSetManualWorker(true);
        const FsoThreadParam param = {{172, 0, 155, 0}};
        ASSERT_TRUE(fsoInit(&param, 0));
        ASSERT_TRUE(fsoEntryArchive(0, (*folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(dbCoreCreate());
        for (int frame = 0; frame < 100 && fsoIsAnyLoadPending(); ++frame)
            testfso::LoadFrame();
        ASSERT_EQ(dbTableCount(kDbOptionVoice), static_cast<uint32_t>(kVoices));
        ASSERT_TRUE(teststrings::TakeFile(kStrListOption, OptionStrings(), "strOption"));
        ASSERT_TRUE(testsound::StartSilentManager());
    }
    static void TearDownTestSuite() {
        dbCoreDestroy();
        testfso::StopFileService();
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        host = scenetest::SceneHost::Start();
        ASSERT_NE(host, nullptr);
        RegisterSaveServicesForTest();
        ASSERT_TRUE(AdvMakeSaveImages());
        advDataMainGetData()->host.gameQuery = RecordQuery;
        voicesAsked.clear();
        host->SetPath(kAdvPathVoice, 4, [this](const AdvRequestBlock& request) {
            voicesAsked.push_back(request.words[0]);
            return std::string("/voice/test.hca");
        });
        SlSetLanguage(1);
        velmora::test::WindowsReset();
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        Touch().x = Touch().y = -1.0f;
        advHostResetConfig();
        advHostApplyConfig();
        Queries().clear();
        confTestSetAnswer(0);
        confTestRefuseWindow(false);
        FakePrimKeepDraws(false);
    }
    void TearDown() override {
        if (options != nullptr && GetTaskState(options) == 4) KillTask(options);
        options = nullptr;
        velmora::test::WindowsReset();
        pad->Reset();
        TouchEmulationReset();
        confTestSetAnswer(0);
        confTestRefuseWindow(false);
    }

    static TouchEmulation& Touch() {
        return *GetTouchEmulation();
    }

    // Opens the options as the title does and runs their first frame.
    void Open() {
        options = UiOptionCreate(nullptr, 3);
        ASSERT_NE(options, nullptr);
        Frame();
    }
    bool Running() const {
        return options != nullptr && uiOptionGetWork(options) != nullptr;
    }

    // One frame as the loop runs it: the tick, the task walk (the options and their
    // windows' logic), the windows' step and draw pass; the frame's input is cleared
    // after it, and a save child seen on the way is noted.
    void Frame() {
        if (beforeFrame) beforeFrame();
        wndBroadcastTick();
        scenetest::SceneHost::Frame();
        if (Running())
            for (Task* child = options->firstChild; child != nullptr; child = child->next)
                if (GetTaskKind(child) == kUiOptionSaveKind) saveStarted = true;
        wndExecAll(60.0f);
        wndDrawAll(60.0f);
        pad->pressed = pad->repeat = 0;
        Touch().moved = 0;
        Touch().pressed[kMouseLeft] = Touch().pressed[kMouseRight] = 0;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // A fresh press (which also repeats), or an auto-repeat without a press.
    void Press(uint32_t mask) {
        pad->pressed |= mask;
        pad->repeat |= mask;
        Frame();
    }
    void Repeat(uint32_t mask) {
        pad->repeat |= mask;
        Frame();
    }
    void Decide() {
        Press(MkPadDecideMask);
    }
    void Cancel() {
        Press(MkPadCancelMask);
    }
    // The pointer moved to (x, y), with a new left press when asked; the button stays
    // held after a press until Release.
    void Point(float x, float y, bool press = false) {
        Touch().x = x;
        Touch().y = y;
        Touch().moved = 1;
        if (press) {
            Touch().pressed[kMouseLeft] = 1;
            Touch().held[kMouseLeft] = 1;
        }
        Frame();
    }
    void Release() {
        Touch().held[kMouseLeft] = 0;
        Frame();
    }

    UiOptionWork* Work() const {
        return uiOptionGetWork(options);
    }
    WindowRecord* Top() const {
        return Work() != nullptr ? Work()->top : nullptr;
    }
    // The open window of that name.
    static WindowRecord* Window(const char* name) {
        return velmora::test::FindWindow(name);
    }
    static int32_t Result(const char* name) {
        return wndGetResult(Window(name));
    }
    static std::vector<int32_t>& Sounds() {
        return velmora::test::SoundsPlayed();
    }
    static int Count(uint32_t code) {
        int n = 0;
        for (uint32_t q : Queries())
            n += q == code;
        return n;
    }
    // Opens the category at row `row` of the menu from the game item.
    void OpenCategory(int row) {
        for (int i = 0; i < row; ++i)
            Press(kMkPadDown);
        Decide();
        Frames(12);  // the window's opening
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    scenetest::SceneHost* host = nullptr;
    MkPadState* pad = nullptr;
    Task* options = nullptr;
    bool saveStarted = false;
    std::vector<int32_t> voicesAsked;
    std::function<void()> beforeFrame;  // the input devices' read of a frame, when set
    static testpack::TempFolder* folder_;
};

template <int kVoices>
testpack::TempFolder* Options<kVoices>::folder_ = nullptr;

}  // namespace optiontest
