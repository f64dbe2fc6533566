// The console graphics command layer without OpenGL: releases of records with no GL
// names (which must make no GL call: there is no context here), programs with their
// use counts, the memory-block table with its deferred frees and address lookup, and
// the console side of render surfaces.
#include "DeviceLayer/ConsoleGraphics.h"

#include <gtest/gtest.h>

#include <vector>

#include "DeviceLayer/Surface.h"

namespace {

TEST(ConsoleGraphics, RecordsWithoutGlNamesAreFreedWithoutAGlCall) {
    libWinDestroyRenderTarget(nullptr);
    libWinDestroyRenderTarget(new LibWinRenderTarget{0, 0});
    LibWinTexture* texture = new LibWinTexture{0, 0};
    libWinReleaseTexture(&texture);
    EXPECT_EQ(texture, nullptr);
    libWinReleaseTexture(&texture);  // a cleared pointer does nothing
    libWinReleaseTexture(nullptr);
}

TEST(ConsoleGraphics, ProgramsAreFreedWhenTheirLastUseIsReleased) {
    EXPECT_FALSE(libWinReleaseProgram(nullptr));
    LibWinProgram* shared = libWinCreateProgram("shared");
    LibWinProgram* single = libWinCreateProgram("single");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(libWinGetProgram(shared->index), shared);
    EXPECT_NE(single->index, shared->index);
    shared->useCount = 2;
    EXPECT_FALSE(libWinReleaseProgram(shared));  // still used once
    EXPECT_EQ(shared->useCount, 1);
    EXPECT_EQ(libWinGetProgram(shared->index), shared);
    const int32_t index = single->index;
    EXPECT_TRUE(libWinReleaseProgram(single));
    EXPECT_EQ(libWinGetProgram(index), nullptr);
    // The entry is free again.
    LibWinProgram* again = libWinCreateProgram("again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->index, index);
    EXPECT_TRUE(libWinReleaseProgram(again));
    EXPECT_TRUE(libWinReleaseProgram(shared));
    EXPECT_EQ(libWinGetProgram(-1), nullptr);
    EXPECT_EQ(libWinGetProgram(kLibWinProgramSlots), nullptr);
}

TEST(ConsoleGraphics, BlockAddressesAnswerForLiveIdsOnly) {
    const uint32_t id = libWinAllocMemBlock(64, "vertices");
    ASSERT_NE(id, 0u);
    void* address = nullptr;
    EXPECT_EQ(libWinGetMemBlockAddress(id, &address), 0);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(address)[63], 0);
    for (uint32_t bad : {0u, id + 1, uint32_t{kLibWinMemBlockSlots}, 0xFFFFFFFFu}) {
        void* untouched = &address;
        EXPECT_EQ(libWinGetMemBlockAddress(bad, &untouched), -1) << bad;
        EXPECT_EQ(untouched, &address) << bad;
        libWinFreeMemBlockDeferred(bad);  // refused: nothing queued
    }
    EXPECT_EQ(libWinGetDeferredFreeCount(), 0u);
}

// A full deferred slot frees the next block at once, and its id is the next one given.
TEST(ConsoleGraphics, TheDeferredFreePastAFullSlotIsDoneAtOnce) {
    std::vector<uint32_t> queued;
    for (uint32_t i = 0; i < kLibWinDeferredFreeIds; ++i) {
        const uint32_t id = libWinAllocMemBlock(16, "queued");
        ASSERT_NE(id, 0u);
        libWinFreeMemBlockDeferred(id);
        queued.push_back(id);
    }
    EXPECT_EQ(libWinGetDeferredFreeCount(), kLibWinDeferredFreeIds);
    const uint32_t last = libWinAllocMemBlock(16, "last");
    libWinFreeMemBlockDeferred(last);
    EXPECT_EQ(libWinGetDeferredFreeCount(), kLibWinDeferredFreeIds);
    void* address = nullptr;
    EXPECT_EQ(libWinGetMemBlockAddress(last, &address), -1);
    EXPECT_EQ(libWinGetMemBlockAddress(queued.back(), &address), 0);  // queued, still live
    EXPECT_EQ(libWinAllocMemBlock(16, "reused"), last);
}

// A bare render surface binds no buffers and holds nothing to release; the release
// runs once, so a surface bound after it stays the current target.
TEST(ConsoleGraphics, ABareRenderSurfaceIsRememberedAsTargetAndReleasedOnce) {
    CSurface surface;
    EXPECT_EQ(surface.GetWidth(), 0u);
    surface.BindAsDrawTarget(8, true, 3);  // no colour surface: index 0
    EXPECT_EQ(CSurface::GetCurrentDrawTarget(), &surface);
    EXPECT_EQ(CSurface::GetCurrentDrawTargetIndex(), 0u);
    surface.ReleaseSurfaceData();
    EXPECT_EQ(CSurface::GetCurrentDrawTarget(), nullptr);
    surface.BindAsDrawTarget(0, false, 0);
    surface.ReleaseSurfaceData();
    EXPECT_EQ(CSurface::GetCurrentDrawTarget(), &surface);
    EXPECT_EQ(libWinGetSurfaceMemory(), 0);
}

}  // namespace
