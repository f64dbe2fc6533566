// The shared UI resources on the real device, texture pool and file service: the
// "GameGlobal" task loads its two textures from a game archive written by the
// texture and pack writers, reaches its ready state, and lets a texture whose file
// is damaged go as "no picture" instead of waiting for it for ever.
#include "Game/screens/data/GameGlobal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "support/FileServiceFixtures.h"
#include "support/GlTestEnvironment.h"
#include "support/PackFixtures.h"
#include "tid/TidWriter.h"

namespace {

std::vector<uint8_t> Tid(const char* name, uint32_t width, uint32_t height) {
    tid::Image image;
    image.name = name;
    image.format = tid::Format::Rgba32;
    image.picture.width = width;
    image.picture.height = height;
    image.picture.rgba.assign(size_t{width} * height * 4, 0x80);
    return tid::Build({image}, tid::Options{});
}

Task* FindTask(const char* name) {
    for (uint32_t i = 0; i < CountChildTasks(gTaskSystem.workRoot); ++i)
        if (std::string(GetTaskName(GetChildTask(gTaskSystem.workRoot, i))) == name)
            return GetChildTask(gTaskSystem.workRoot, i);
    return nullptr;
}

class GameGlobalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(testfso::EngineHeaps());
        ASSERT_EQ(CreateTaskManager(&gTaskSystem), 0);
        ASSERT_TRUE(gptInit(1920, 1080));
    }
    void SetUp() override { ASSERT_TRUE(testfso::StartFileService()); }
    void TearDown() override {
        if (Task* task = FindTask("GameGlobal")) KillTask(task);
        Frames(2);
        testfso::StopFileService();
        EXPECT_EQ(gameGlobalTexture(kGameGlobalCommon), nullptr);
        EXPECT_EQ(gptGetTexturePool()->free.count, kGptTexturePoolEntries);
    }
    void Mount(const std::vector<uint8_t>& common) {
        testpack::WritePack(folder_ / "GAME", {{"GLOBAL/COMMON.tid", common},
                                               {"GLOBAL/NUMBER.tid", Tid("NUMBER", 8, 4)}});
        ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
    // Frames of the game: tasks, the pool's upkeep, the file service.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            RunTasks(&gTaskSystem.manager, nullptr, kTaskMsgStep);
            gptUpdateTexturePool();
            testfso::LoadFrame();
        }
    }
    testpack::TempFolder folder_;
};

TEST_F(GameGlobalTest, ReadyOnceItsTexturesHaveLoaded) {
    Mount(Tid("COMMON", 16, 8));
    EXPECT_EQ(gameGlobalTexture(kGameGlobalCommon), nullptr);  // no task yet
    EXPECT_FALSE(gameGlobalIsReady());
    gameGlobalCreate();
    ASSERT_NE(FindTask("GameGlobal"), nullptr);
    Frames(1);
    EXPECT_FALSE(gameGlobalIsReady());
    for (int frame = 0; frame < 20 && !gameGlobalIsReady(); ++frame)
        Frames(1);
    ASSERT_TRUE(gameGlobalIsReady());
    GptTexture* common = gameGlobalTexture(kGameGlobalCommon);
    ASSERT_TRUE(gptIsTextureReady(common));
    EXPECT_EQ(gptGetTextureWidth(common), 16u);
    ASSERT_TRUE(gptIsTextureReady(gameGlobalTexture(kGameGlobalNumber)));
    EXPECT_EQ(gptGetTextureHeight(gameGlobalTexture(kGameGlobalNumber)), 4u);
    EXPECT_EQ(gameGlobalTexture(0), nullptr);
    EXPECT_EQ(gameGlobalTexture(3), nullptr);
    // The archive has no loading animation: the task runs without it.
    EXPECT_EQ(gameGlobalLoadingAnim(0), nullptr);
    EXPECT_EQ(gameGlobalLoadingAnim(1), nullptr);
}

TEST_F(GameGlobalTest, ADamagedTextureIsNoPictureAndTheLoadsStillEnd) {
    Mount(testpack::Bytes("not a texture at all"));
    gameGlobalCreate();
    for (int frame = 0; frame < 20 && !gameGlobalIsReady(); ++frame)
        Frames(1);
    ASSERT_TRUE(gameGlobalIsReady());
    EXPECT_EQ(gameGlobalTexture(kGameGlobalCommon), nullptr);
    EXPECT_TRUE(gptIsTextureReady(gameGlobalTexture(kGameGlobalNumber)));
}

}  // namespace
