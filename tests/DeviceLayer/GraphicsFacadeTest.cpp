/*
 * Runs the graphics facade with no device, with a recording device and with the real device pair,
 * and checks the GPU memory function table along the way. A local recording device receives the
 * facade's calls without being passed to them. The device is state shared by the whole process:
 * the first test needs none to exist, and the last leaves its pair in place, so their order
 * matters.
 */
#include "DeviceLayer/GraphicsFacade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RecordingAllocHooks.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

using velmora::test::RecordingGraphicsDevice;

TEST(GraphicsFacade, WithoutADeviceEveryCallDoesNothing) {
    EXPECT_EQ(gfxGetGraphicsDevice(), nullptr);
    EXPECT_EQ(gfxGetFrameRate(), 0.0f);
    EXPECT_EQ(gfxGetFrameDelta(), 0.0f);
    EXPECT_FALSE(gfxIsSkinningSupported());
    EXPECT_FALSE(gfxInitializeDevice(nullptr));
    EXPECT_EQ(gfxGetShaderContainer(), nullptr);
    EXPECT_FALSE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    gfxEndFrame();
    gfxSetScissor(0, 0, 1919, 1079);
    EXPECT_FALSE(UploadStandardMatrices(nullptr, 1));
}

TEST(GraphicsFacade, PrimitiveKindsChooseTheirDraw) {
    RecordingGraphicsDevice device;
    const uint16_t indices[6] = {};
    // Kinds 2, 5, 6 and 7 have draws of their own, the others up to 9 fall back to points, so
    // eleven kinds give ten calls.
    for (uint32_t kind = 0; kind <= 10; ++kind) DrawByPrimitiveKind(kind, 0, indices, 6);
    const std::vector<std::string> expected = {
        "DrawIndexedPoints",    "DrawIndexedPoints",        "DrawIndexedLines",         "DrawIndexedPoints",
        "DrawIndexedPoints",    "DrawIndexedTriangles",     "DrawIndexedTriangleStrip", "DrawIndexedTriangleFan",
        "DrawIndexedPoints",    "DrawIndexedPoints"};  // kind 10 draws nothing
    EXPECT_EQ(device.calls, expected);
}

TEST(GraphicsFacade, UploadStandardMatricesWithANullSetChangesNothing) {
    RecordingGraphicsDevice device;
    EXPECT_FALSE(UploadStandardMatrices(nullptr, 1));
    // The null set still reaches the device once through UseShaderSet; no upload is recorded after
    // it.
    EXPECT_EQ(device.calls, std::vector<std::string>{"UseShaderSet"});
}

TEST(GpuMemory, BlocksLiveInHandles) {
    velmora::test::RecordingAllocHooks hooks;
    const GpuMemFunctionTable& gpu = GpuMemFunctions;
    EXPECT_FALSE(gpu.handleCreate(nullptr));
    GpuMemHandle* handle = nullptr;
    ASSERT_TRUE(gpu.handleCreate(&handle));
    EXPECT_EQ(handle->size, 0u);
    EXPECT_EQ(handle->address, nullptr);
    // A size of zero is refused and leaves the handle empty, so the later alloc can still fill it.
    EXPECT_FALSE(gpu.allocAgain(0, handle, 2));
    EXPECT_EQ(handle->address, nullptr);
    gpu.free(handle);  // an empty handle: nothing
    ASSERT_TRUE(gpu.alloc(24, handle, 2));
    void* block = gpu.getAddress(handle, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(handle->size, 24u);
    EXPECT_FALSE(gpu.alloc(48, handle, 2)) << "a handle that holds a block keeps it";
    EXPECT_EQ(gpu.getAddress(handle, 1), block);
    gpu.free(handle);
    EXPECT_EQ(gpu.getAddress(handle, 1), nullptr);
    EXPECT_EQ(gpu.getAddress(nullptr, 1), nullptr);
    gpu.nothing();
    gpu.handleDestroy(&handle);
    EXPECT_EQ(handle, nullptr);
    // The first destroy nulled the pointer, so a repeated one has nothing to do.
    gpu.handleDestroy(&handle);
    EXPECT_EQ(hooks.Names(), std::vector<std::string>{"GpuSystemMem"});  // handles use the small-storage hooks
    EXPECT_EQ(hooks.Live(), 0u);
}

// Last: the pair is never destroyed.
TEST(GraphicsFacade, TheDevicePairIsNamedAndReportsANominalFrameBeforeInitialize) {
    velmora::test::RecordingAllocHooks hooks;
    ASSERT_TRUE(gfxCreateGraphicsDevice());
    EXPECT_EQ(hooks.Names(), (std::vector<std::string>{"GraphicsDeviceNativeInstance", "GraphicsDeviceGlobalInstance"}));
    EXPECT_EQ(hooks.Allocations()[0].size, sizeof(IWin32GraphicsDevice));
    EXPECT_EQ(gfxGetFrameRate(), 60.0f);
    // A delta of 1.0 beside a rate of 60 is not in seconds, which would be about 0.0167.
    EXPECT_EQ(gfxGetFrameDelta(), 1.0f);
    IGraphicsDevice* device = gfxGetGraphicsDevice();
    // Makes an allocation of the second creation fail. The live count of two below is the first
    // pair alone, so nothing from the failed attempt is left behind.
    hooks.FailAllocation(1);
    EXPECT_FALSE(gfxCreateGraphicsDevice());
    EXPECT_EQ(gfxGetGraphicsDevice(), device) << "a failed second pair changes nothing";
    EXPECT_EQ(hooks.Live(), 2u);
    EXPECT_TRUE(gfxCreateGpuMemLock());
}

}  // namespace
