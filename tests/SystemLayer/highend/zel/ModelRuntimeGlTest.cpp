// The model runtime's programs on the real device, and its start-up task.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/ShaderObjects.h"
#include "SystemLayer/highend/zel/ModelRuntime.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "support/GlTestEnvironment.h"

namespace {

const std::vector<std::string> kVertexNames = {
    "ism2_vp",
    "ism2skin_vp",
    "ism2shadow_vp",
    "ism2shadowskin_vp",
    "ism2shadowmap_vp",
    "ism2shadowmapskin_vp",
    "ism2instance_vp",
    "ism2instanceskin_vp",
    "ism2instanceshadow_vp",
    "ism2instanceshadowskin_vp",
    "ism2instanceshadowmap_vp",
    "ism2instanceshadowmapskin_vp",
    "ism2edgeskin_vp",
};
const std::vector<std::string> kFragmentNames = {
    "ism2flat_fp", "ism2shadow_fp", "ism2toonedgetex_fp", "ism2_007_fp", "ism2_008_fp",
    "ism2_009_fp", "ism2_00B_fp",   "ism2_00D_fp",        "ism2edge_fp",
};

// The names of the list that the runtime's container holds.
std::vector<std::string> Held(const std::vector<std::string>& names, bool vertex) {
    CShaderContainer* container = Ism2GetShaderContainer();
    std::vector<std::string> held;
    for (const std::string& name : names) {
        CShaderProgram* program = vertex ? container->FindVertexProgram(name.c_str())
                                         : container->FindFragmentProgram(name.c_str());
        if (!program) continue;
        held.push_back(name);
        container->ReleaseProgram(program);  // the find's own reference
    }
    return held;
}

TEST(ModelRuntimeGlTest, SkinnedVertexProgramsOnlyWithSkinning) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(InitIsm2Runtime(false));
    std::vector<std::string> unskinned;
    for (const std::string& name : kVertexNames)
        if (name.find("skin_vp") == std::string::npos) unskinned.push_back(name);
    EXPECT_EQ(unskinned.size(), 6u);
    EXPECT_EQ(Held(kVertexNames, true), unskinned);
    EXPECT_EQ(Held(kFragmentNames, false), kFragmentNames);

    ASSERT_TRUE(InitIsm2Runtime(true));
    EXPECT_EQ(Held(kVertexNames, true), kVertexNames);
    EXPECT_EQ(Held(kFragmentNames, false), kFragmentNames);
    EXPECT_EQ(Ism2GetAllocatorHooks().aligned, gDefaultAllocHooks.aligned);
}

// The runtime, once set up, stays for the process: a test before this one may have
// made its container, which the create message replaces.
TEST(ModelRuntimeGlTest, TheTaskSetsUpInItsCreateMessageAndEnds) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    const CShaderContainer* before = Ism2GetShaderContainer();
    EXPECT_EQ(Ism2GlobalProc(nullptr, kTaskMsgStep, nullptr), 0u);
    EXPECT_EQ(Ism2GetShaderContainer(), before);
    EXPECT_EQ(Ism2GlobalProc(nullptr, kTaskMsgCreate, nullptr), 1u);
    ASSERT_NE(Ism2GetShaderContainer(), nullptr);
    EXPECT_NE(Ism2GetShaderContainer(), before);
    EXPECT_EQ(Held(kVertexNames, true).size(), 13u);  // the device supports skinning
    // No render environment, so no shadow target and no shadow map.
    ASSERT_NE(Ism2GetGlobalParameter(), nullptr);
    EXPECT_EQ(Ism2GetGlobalParameter()->shadowMap, nullptr);
}

}  // namespace
