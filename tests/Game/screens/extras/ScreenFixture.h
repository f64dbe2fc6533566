// The common ground of the extras and glossary suites, which draw nothing on screen:
// the scene host and the database tables once per suite; for each test a fresh system
// save image, the test font, a recorded sound hook, a reset pad and mouse, the shared
// textures and the screens' picture loads made of stand-in textures; after the test
// the hooks are taken off again.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "GalleryFixture.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiDraw.h"
#include "Game/screens/ui/UiFakeTexture.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/PackFixtures.h"
#include "support/RecordingGraphicsDevice.h"

namespace screentest {

class ScreenSuite : public ::testing::Test {
public:
    // A stand-in texture that lives until the test ends, for the suites' load hooks.
    static GptTexture* NewTexture(int32_t width, int32_t height) {
        textures.push_back(std::make_unique<uitest::FakeTexture>(width, height));
        return &textures.back()->texture;
    }

protected:
    // In SetUpTestSuite: the host, then the tables (database name, table description).
    static void LoadTables(const std::vector<std::pair<std::string, std::string>>& tables) {
        ASSERT_NE(scenetest::SceneHost::Start(), nullptr);
        folder_ = new testpack::TempFolder;
        gallerytest::LoadTables(*folder_, tables);
    }
    static void TearDownTestSuite() {
        gallerytest::StopDatabase();
        delete folder_;
        folder_ = nullptr;
    }

    // In SetUp: the screens load their pictures through load.
    void StartScreen(UiExtraLoadHook load) {
        ASSERT_NE(scenetest::SceneHost::Start(), nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        scenetest::SceneHost::InstallTestFont(1);
        wndSetSoundHook(Sound);
        MkPadInitialize();
        pad = MkPadGetState(0);
        pad->Reset();
        TouchEmulationReset();
        uiSetSharedTexturesForTest(&common.texture, &number.texture);
        uiExtraSetTextureHooksForTest(load, nullptr);
        SlSetLanguage(4);
        sounds.clear();
    }
    // In TearDown, once the suite has killed its screens and run a last frame.
    void StopScreen() {
        uiExtraSetTextureHooksForTest(nullptr, nullptr);
        uiSetSharedTexturesForTest(nullptr, nullptr);
        wndSetSoundHook(nullptr);
        pad->Reset();
        TouchEmulationReset();
        textures.clear();
        SlSetLanguage(1);
    }

    static uint32_t Sound(uint32_t id, uint32_t) {
        sounds.push_back(id);
        return 0;
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    uitest::FakeTexture common{1280, 1280};
    uitest::FakeTexture number{1280, 1280};
    MkPadState* pad = nullptr;
    static inline std::vector<uint32_t> sounds;  // the sound hook's ids, in order
    static inline std::vector<std::unique_ptr<uitest::FakeTexture>> textures;
    static inline testpack::TempFolder* folder_ = nullptr;
};

}  // namespace screentest
