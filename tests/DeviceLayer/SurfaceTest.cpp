/*
 * Checks that creating a surface yields a CSurface and its native object with the right kind, size
 * and allocation order, and that neither a failure nor Destroy leaves memory behind. Each test
 * sets up its RecordingAllocHooks before making a surface, so the recorded names, sizes and live
 * count cover all of its allocations.
 */
#include "DeviceLayer/Surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GlTestEnvironment.h"
#include "support/RecordingAllocHooks.h"

namespace {

using velmora::test::GlTest;
using velmora::test::RecordingAllocHooks;

SurfaceDesc Desc(uint32_t format, uint32_t width, uint32_t height) {
    SurfaceDesc desc{};
    desc.width = width;
    desc.height = height;
    desc.format = format;
    // Creation writes the kind into the caller's descriptor, so the tests keep theirs in a
    // variable and read it afterwards.
    desc.kind = 3;  // the pair functions set it
    return desc;
}

TEST_F(GlTest, SurfacePairsAreNamedByKindAndReportTheNativeSize) {
    RecordingAllocHooks hooks;
    SurfaceDesc colorDesc = Desc(kPixelFormatRgba8, 1920, 1080);
    CSurface* color = CSurface::CreateColor(&colorDesc);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(colorDesc.kind, kSurfaceColor);
    EXPECT_EQ(color->GetWidth(), 1920u);
    EXPECT_EQ(color->GetHeight(), 1080u);

    SurfaceDesc depthDesc = Desc(kPixelFormatDepth24Stencil8, 640, 480);
    CSurface* depth = CSurface::CreateDepth(&depthDesc);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depthDesc.kind, kSurfaceDepth);
    EXPECT_EQ(depth->GetWidth(), 640u);

    // A colour pair allocates the CSurface first, a depth pair its native object first. The two
    // size checks below rely on the colour order.
    const std::vector<std::string> expected = {"ColorSurfaceGlobalInstance", "ColorSurfaceNativeInstance",
                                               "DepthSurfaceNativeInstance", "DepthSurfaceGlobalInstance"};
    EXPECT_EQ(hooks.Names(), expected);
    EXPECT_EQ(hooks.Allocations()[0].size, sizeof(CSurface));
    EXPECT_EQ(hooks.Allocations()[1].size, sizeof(IWin32Surface));

    // The name has to be read now, because Destroy sets the pointer to null.
    const GLuint image = static_cast<IWin32Surface*>(color->GetNative())->GetImageName();
    CSurface::Destroy(&color);
    CSurface::Destroy(&depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);
    EXPECT_FALSE(glIsTexture(image));
    EXPECT_EQ(hooks.Live(), 0u);
    CSurface::Destroy(&color);  // null does nothing
    CSurface::Destroy(nullptr);
}

TEST_F(GlTest, AFailingPairLeavesNothingAllocated) {
    RecordingAllocHooks hooks;
    SurfaceDesc refused = Desc(0x100003, 16, 16);
    EXPECT_EQ(CSurface::CreateColor(&refused), nullptr);
    EXPECT_EQ(hooks.Live(), 0u);

    // Fails each of the pair's two allocations in turn. At 1 the first object already exists and
    // must be freed again.
    for (size_t failing : {0u, 1u}) {
        SurfaceDesc desc = Desc(kPixelFormatRgba8, 16, 16);
        hooks.FailAllocation(failing);
        EXPECT_EQ(CSurface::CreateDepth(&desc), nullptr) << failing;
        EXPECT_EQ(hooks.Live(), 0u) << failing;
    }
}

}  // namespace
