// The game's commands on the VM for one test: the novel engine with its save images
// (AdvSaveTestEngine), the database with a few definitions, the host's answers
// about the database (tools/advscene), the game commands registered on the
// harness's VM, and an open first batch. Run () starts an export of a source in one
// pass of the actor scheduler, as a scene compiles in the frame it starts in.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "AdvSaveTestEngine.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommand.h"
#include "advscene/AdvSceneRuntime.h"
#include "support/ScriptVmHarness.h"

// After the database's five built-in variables: "love" is game parameter 2, "met"
// game switch 3, "gold" system parameter 0. Pictures: "room" (background, index 0)
// and "rain" (effect, index 1); characters "ren", "kai", "aoi" (index 2), with the pose
// "aoi_stand" (alias "st") of "aoi".
inline void AdvTestDefineDatabase() {
    static const bool defined = [] {
        advDbDefineFlag(kAdvFlagGameParam, "love", 0);
        advDbDefineFlag(kAdvFlagGameSwitch, "met", 0);
        advDbDefineFlag(kAdvFlagSystemParam, "gold", 0);
        advDbDefinePicture("room", 1, 0, 0, 1920, 1080, 0, 0);
        advDbDefinePicture("rain", 100001, 0, 0, 1920, 1080, 0, 0);
        for (const char* name : {"ren", "kai", "aoi"})
            advDbDefineChara(name, 1);
        advDbDefinePose("aoi_stand", "st", "aoi", nullptr, 1.0f, 1.0f);
        return true;
    }();
    (void)defined;
}

class AdvCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = AdvSaveTestEngine();
        ASSERT_NE(data_, nullptr);
        ASSERT_TRUE(advDbCreate());
        AdvTestDefineDatabase();
        advscene::InstallDatabaseHost();
        RegisterGameCommands(harness_.vm());
        ASSERT_NE(advDataBatchCreateData(), nullptr);
    }

    // Starts the export of the source and runs one scheduler pass; answers the
    // thread's state when it ended.
    const Stcm2Thread& Run(const std::string& source, const char* label = "main") {
        image_ = harness_.Load(source);
        EXPECT_GT(harness_.Spawn(image_, label), 0);
        EXPECT_EQ(harness_.Pass(), 0) << "the script did not end in its first pass";
        return harness_.Ended();
    }
    // An export main of the lines, then a return.
    const Stcm2Thread& RunLines(const std::string& lines) {
        return Run("export main\n" + lines + "\n    return\n");
    }

    AdvEngine_GlobalData* data_ = nullptr;
    ScriptVmHarness harness_;
    Stcm2Image image_{};
};
