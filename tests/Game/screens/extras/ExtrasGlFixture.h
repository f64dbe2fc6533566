// What the GL suites of the screens that load through the extras' texture seam share
// (extras, gallery, glossary): pictures painted in bands of colours, the screens' texture
// loads answered from a table of pictures, and a fixture that starts the graphics device
// and the scene host once per suite (the suite then loads its database tables into
// folder_), resets the pad, the mouse and the windows for every test, runs frames and
// records a single draw task into the offscreen target for read-back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../AdvSaveTestEngine.h"
#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "GalleryFixture.h"
#include "Game/scene/SceneTestHost.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"
#include "tid/TidWriter.h"

namespace extrasgl {

// A picture painted in vertical bands of colours, left to right.
inline GptTexture* Bands(uint32_t width, uint32_t height, const std::vector<testprim::Rgb>& bands) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const testprim::Rgb& c = bands[x * bands.size() / width];
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(c[k]);
        }
    tid::Image image;
    image.name = "band";
    image.picture = {width, height, rgba};
    const std::vector<uint8_t> data = tid::Build({image}, tid::Options{});
    GptTexture* texture = gptCreateTextureDataTid(nullptr, data.data(), data.size());
    gptUpdateTexturePool();
    EXPECT_TRUE(gptIsTextureReady(texture));
    return texture;
}

// The pictures the screens' loads find, by path; a path not in it loads nothing.
inline std::map<std::string, GptTexture*> gTextures;
inline GptTexture* Load(int32_t, const char* path) {
    auto found = gTextures.find(path);
    return found != gTextures.end() ? found->second : nullptr;
}

class ScreenGl : public ::testing::Test {
protected:
    // The suite's own SetUpTestSuite calls this first, then loads its tables.
    static void StartSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        ASSERT_NE(scenetest::SceneHost::Start(), nullptr);
        folder_ = new testpack::TempFolder;
    }
    static void TearDownTestSuite() {
        gallerytest::StopDatabase();
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(scenetest::SceneHost::Start(), nullptr);
        ASSERT_TRUE(AdvMakeSaveImages());
        velmora::test::WindowsReset();
        MkPadInitialize();
        pad_ = MkPadGetState(0);
        pad_->Reset();
        TouchEmulationReset();
        uiExtraSetTextureHooksForTest(Load, nullptr);
    }
    // The suite's own TearDown kills its screens first.
    void TearDown() override {
        scenetest::SceneHost::Frame();
        uiExtraSetTextureHooksForTest(nullptr, nullptr);
        pad_->Reset();
    }
    // Frames with the pad's presses let go after each.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scenetest::SceneHost::Frame();
            pad_->pressed = pad_->repeat = pad_->held = 0;
        }
    }
    // The draw task recorded alone and read back (a whole frame of the tree would also
    // end the frame's recording).
    static testprim::Frame Shot(Task* draw) {
        EXPECT_NE(draw, nullptr);
        testprim::BeginRecording();
        if (draw != nullptr) draw->callback(&gTaskSystem.manager, kTaskMsgStep, draw);
        return testprim::ReplayFrame();
    }
    // The first child of the parent (null: the root) by its name.
    static Task* Find(Task* parent, const char* name) {
        for (uint32_t n = 0; Task* t = GetChildTask(parent, n); ++n)
            if (std::string(GetTaskName(t)) == name) return t;
        return nullptr;
    }

    MkPadState* pad_ = nullptr;
    static inline testpack::TempFolder* folder_ = nullptr;
};

}  // namespace extrasgl
