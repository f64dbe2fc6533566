// The model runtime's global parameter block, its setters and its copy of the
// allocator hooks (no GL needed).
#include "SystemLayer/highend/zel/ModelRuntime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/ChildProcess.h"

namespace {

// The block's floats, to compare whole blocks.
std::string Floats(const Ism2GlobalParameter* block) {
    std::string text;
    const float* words = &block->color[0];
    // The 22 words are five groups of four floats and a pair (5 x 4 + 2), read as one run from the
    // first colour word, so the block's floats must stay contiguous and in this count. The shadow
    // map pointer behind them is not part of the text.
    for (int i = 0; i < 22; ++i)
        text += std::to_string(words[i]) + " ";
    return text;
}

TEST(ModelRuntimeTest, SettersDoNothingBeforeTheBlockExists) {
    // The block belongs to the process and the other tests create it, so this one works in a child
    // process, where the setters meet no block.
    const testchild::Result run = testchild::Run([] {
        const float xyz[3] = {1, 2, 3};
        Ism2SetValuePair(1, 2);
        Ism2SetLightPosition(1, 2, 3);
        Ism2SetLightPosition(xyz);
        Ism2SetLightDirection(1, 2, 3);
        Ism2SetLightDirection(xyz);
        Ism2SetLightColor(xyz);
        // A made-up non-null pointer, never followed here: without a block there is nowhere to
        // store it.
        Ism2SetShadowMapTexture(reinterpret_cast<CTexture*>(16));
        return std::string(Ism2GetGlobalParameter() ? "block" : "none");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "none");
}

TEST(ModelRuntimeTest, TheBlockStartsWithItsValuesAndASecondCreateKeepsThem) {
    ASSERT_TRUE(Ism2CreateGlobalParameter());
    const Ism2GlobalParameter* block = Ism2GetGlobalParameter();
    ASSERT_NE(block, nullptr);
    // 22 floats take 88 bytes, and an 8-byte pointer brings the block to 96.
    EXPECT_GE(sizeof(Ism2GlobalParameter), 96u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    const Ism2GlobalParameter start = {{1, 1, 1, 1}, {0, 10, 0, 0}, {0, -1, 0, 0}, {1, 1, 1, 1},
                                       {0, 0, 0, 0}, {0, 0},        nullptr};
    // The start values hold only while nothing earlier in the process has set them; creating the
    // block again would not bring them back.
    EXPECT_EQ(Floats(block), Floats(&start));
    EXPECT_EQ(block->shadowMap, nullptr);

    const float colour[3] = {0.5f, 0.25f, 0.125f};
    Ism2SetValuePair(5, 15);
    Ism2SetLightPosition(1, 2, 3);
    Ism2SetLightDirection(0, 0, -1);
    Ism2SetLightColor(colour);
    const std::string set = Floats(block);
    ASSERT_TRUE(Ism2CreateGlobalParameter());
    // The second create reports success but keeps the same address, so pointers taken earlier stay
    // valid.
    EXPECT_EQ(Ism2GetGlobalParameter(), block);
    EXPECT_EQ(Floats(block), set);
    EXPECT_FLOAT_EQ(block->lightColor[2], 0.125f);
    EXPECT_FLOAT_EQ(block->lightColor[3], 1.0f);  // the alpha is never written
    EXPECT_FLOAT_EQ(block->valuePair[1], 15.0f);
}

TEST(ModelRuntimeTest, NullSettersChangeNothing) {
    ASSERT_TRUE(Ism2CreateGlobalParameter());
    const Ism2GlobalParameter* block = Ism2GetGlobalParameter();
    // Values unlike the start ones, so a null setter that reset the position would show in the
    // comparison.
    Ism2SetLightPosition(7, 8, 9);
    const std::string before = Floats(block);
    Ism2SetLightPosition(nullptr);
    Ism2SetLightDirection(nullptr);
    Ism2SetLightColor(nullptr);
    EXPECT_EQ(Floats(block), before);
    const float xyz[3] = {4, 5, 6};
    Ism2SetLightDirection(xyz);
    EXPECT_FLOAT_EQ(block->lightDirection[1], 5.0f);
}

// Only its address matters to the test, but an allocation made through the hooks while it is
// installed would get null.
void* NoAlloc(size_t, const char*) {
    return nullptr;
}

TEST(ModelRuntimeTest, AllocatorHooksAreTakenOnlyWhole) {
    const AllocHookSet before = Ism2GetAllocatorHooks();
    // One missing hook refuses the whole set, so the valid first hook is not taken either.
    EXPECT_FALSE(Ism2SetAllocatorHooks(NoAlloc, nullptr, DefaultFree));
    EXPECT_EQ(Ism2GetAllocatorHooks().allocate, before.allocate);
    EXPECT_TRUE(Ism2SetAllocatorHooks(NoAlloc, DefaultAlignedAlloc, DefaultFree));
    EXPECT_EQ(Ism2GetAllocatorHooks().allocate, &NoAlloc);
    // The hooks outlast the test, so the saved three go back for whatever runs next.
    EXPECT_TRUE(Ism2SetAllocatorHooks(before.allocate, before.aligned, before.free));
}

}  // namespace
