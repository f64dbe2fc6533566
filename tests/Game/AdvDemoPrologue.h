// The demo's first scene for the suites that play it: its sources read from the tree,
// the database its start-up script defines, and a start label compiled the way the
// novel process compiles it (one scheduler pass, then the last page closed).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "Game/AdvDataBatch.h"
#include "Game/AdvDatabase.h"
#include "Game/command/AdvCommand.h"
#include "Game/scene/AdvCharaCommand.h"
#include "Game/scene/AdvCharaDraw.h"
#include "Game/scene/AdvCharaFace.h"
#include "Game/scene/AdvCharaLoad.h"
#include "Game/scene/AdvPicture.h"
#include "advscene/AdvSceneRuntime.h"
#include "support/ScriptVmHarness.h"

// A file of the project tree by its path from the top.
inline std::string ReadDemoSource(const char* path) {
    std::ifstream in(std::string(VELMORA_PROJECT_DIR) + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The database and the game's commands for the harness's VM; false when the start-up
// script did not run to its end.
inline bool DefineDemoDatabase(ScriptVmHarness& harness) {
    if (!advDbCreate()) return false;
    advscene::InstallDatabaseHost();
    RegisterGameCommands(harness.vm());
    const Stcm2Image startup =
        harness.Load(ReadDemoSource("/demo/containers/STORY/system/startup/startup.s2"));
    return harness.Spawn(startup, "main") > 0 && harness.Pass() == 0;
}

// A fresh chain holding the prologue's pages from that start label.
inline bool CompileDemoLabel(ScriptVmHarness& harness, const Stcm2Image& prologue,
                             const char* label) {
    advDataBatchFreeAll();
    if (!advDataBatchCreateData() || harness.Spawn(prologue, label) <= 0 || harness.Pass() != 0)
        return false;
    advDataBatchFlushPage();
    return true;
}

// What the engine's standing task and the characters' draw hooks do for the characters
// in a frame, for suites that run the batch without the task tree: loads completed,
// incoming pictures swapped in once their slots have been drawn, fades and moves
// stepped.
inline void DemoCharaFrame() {
    advDataCharaUpdateLoad();
    advDataCharaUpdateMotion(0, 0);
    for (uint32_t i = 0; AdvCharaRecord* chara = advDataCharaGet(i); ++i)
        advDataCharaFacePassTick(chara);
    // The picture tasks' steps, where the suite does not walk the tasks.
    for (uint32_t i = 0; i < kAdvPictureCount; ++i)
        advPictureUpdate(advPictureGet(i), i);
}

