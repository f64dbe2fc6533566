// The texture pool on the real device and the real file service: TID fixtures from
// the TID writer, packed with the pack writer and loaded by a worker that runs only
// when a frame asks it to, so that each test decides where a load stands when it
// releases or draws.
#include "SystemLayer/highend/zel/TexturePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TidFile.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/PrimFrame.h"
#include "tid/TidWriter.h"

namespace {

using testprim::Rgb;

// A 2 x 2 picture: red, green / blue, white.
tid::Picture Corners() {
    return {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
}

std::vector<uint8_t> Tid(tid::Format format, const char* name, tid::Picture picture = Corners()) {
    tid::Image image;
    image.name = name;
    image.format = format;
    image.picture = std::move(picture);
    return tid::Build({image}, tid::Options{});
}

// A 32-bit image cut short after its descriptor: taken for a converted one, refused by
// the check when its texture is made.
std::vector<uint8_t> Cut() {
    tid::Image image;
    image.name = "cut";
    image.format = tid::Format::Rgba32;
    image.picture = tid::Pattern(8, 8);
    std::vector<uint8_t> data = tid::Build({image}, tid::Options{});
    data.resize(100);
    return data;
}

// The list an entry stands on, by name.
std::string ListOf(const GptTexture* entry) {
    const GptTexturePool* pool = gptGetTexturePool();
    const AdvList* owner = entry->node.owner;
    if (owner == &pool->free) return "free";
    if (owner == &pool->ready) return "ready";
    if (owner == &pool->loading) return "loading";
    if (owner == &pool->release) return "release";
    if (owner == &pool->failed) return "failed";
    return owner == nullptr ? "none" : "?";
}

// A strip quad from (x0, y0) to (x1, y1) of one colour over the whole texture.
void DrawStrip(float x0, float y0, float x1, float y1, float r, float g, float b,
               GptTexture* texture) {
    const PrimVertex strip[4] = {{x0, y0, 0, 1, r, g, b, 1, 0, 0},
                                 {x1, y0, 0, 1, r, g, b, 1, 1, 0},
                                 {x0, y1, 0, 1, r, g, b, 1, 0, 1},
                                 {x1, y1, 0, 1, r, g, b, 1, 1, 1}};
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, texture);
}

class TexturePoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(1920, 1080));
        EXPECT_FALSE(gptCreateTexturePool(kGptTexturePoolEntries));  // made once
    }
    void SetUp() override {
        ASSERT_TRUE(testfso::StartFileService());
        pack::Options own;
        own.maxFilesPerVolume = 1;  // so that a test can take one file's volume away
        testpack::WritePack(folder_ / "GAME",
                            {{"chara/face.tid", Tid(tid::Format::Rgba32, "face")},
                             {"lost.tid", Tid(tid::Format::Rgba32, "lost")},
                             {"dxt.tid", Tid(tid::Format::Dxt1, "dxt")},
                             {"rgba16.tid", Tid(tid::Format::Rgba16, "rgba16")},
                             {"junk.tid", testpack::Bytes("not a texture")},
                             {"cut.tid", Cut()}},
                            own);
        ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
    void TearDown() override {
        Frames(2);
        testfso::StopFileService();
        // Every entry the test made went back to the free list.
        EXPECT_EQ(gptGetTexturePool()->free.count, kGptTexturePoolEntries);
    }
    // One frame's end: the pool's upkeep, then the worker and the file service.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            gptUpdateTexturePool();
            testfso::LoadFrame();
        }
    }
    // Two frames of the file service: the first starts the queued loads, the second
    // reads them and runs their completions.
    static void Load() {
        testfso::LoadFrame();
        testfso::LoadFrame();
    }
    static void Release(GptTexture* entry) {
        EXPECT_TRUE(gptReleaseTexture(entry));
        EXPECT_FALSE(gptReleaseTexture(entry)) << "one creation, one release";
    }
    testpack::TempFolder folder_;
};

// A converted image is made at once and handed over at the next upkeep; a direct
// (DXT) one is ready at once; images no layer takes are refused. The caller's image
// is only read during the call, and the descriptor keeps no pointer to it.
TEST_F(TexturePoolTest, ImagesInMemoryAreConvertedOrMadeDirectly) {
    struct Case {
        tid::Format format;
        const char* list;  // right after the call; null: refused
        uint32_t bits, formatClass;
    };
    const Case cases[] = {
        {tid::Format::Rgba32, "loading", 32, kTidClassRgba},
        {tid::Format::Index8, "loading", 8, kTidClassRgba},
        {tid::Format::Pvrtc12, "loading", 2, kTidClassPvrtc12},
        {tid::Format::Dxt1, "ready", 4, kTidClassDxt1},
        {tid::Format::Rgba16, nullptr, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tid::FormatName(c.format));
        tid::Picture picture =
            c.format == tid::Format::Pvrtc12 ? tid::Pattern(16, 8) : tid::Pattern(8, 4);
        auto* image = new std::vector<uint8_t>(Tid(c.format, "made", picture));
        GptTexture* entry = gptCreateTextureDataTid("ignored", image->data(), image->size());
        delete image;
        if (c.list == nullptr) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(ListOf(entry), c.list);
        EXPECT_TRUE(gptIsTextureReady(entry));
        const LowTexture2D& d = entry->descriptor;
        EXPECT_EQ(gptGetTextureWidth(entry), picture.width);
        EXPECT_EQ(gptGetTextureHeight(entry), picture.height);
        EXPECT_STREQ(gptGetTextureName(entry), "made");
        EXPECT_EQ(d.bitsPerTexel, c.bits);
        EXPECT_EQ(d.formatClass, c.formatClass);
        EXPECT_EQ(d.created, 1);
        EXPECT_EQ(d.uploadStatus, kLowTextureUploadDone);
        EXPECT_EQ(d.tid, nullptr);
        gptUpdateTexturePool();
        EXPECT_EQ(ListOf(entry), "ready");
        Release(entry);
        gptUpdateTexturePool();
        EXPECT_EQ(ListOf(entry), "free");
    }
    EXPECT_EQ(gptCreateTextureDataTid(nullptr, "TIX", 3), nullptr);
    EXPECT_EQ(gptCreateTextureDataTid(nullptr, nullptr, 64), nullptr);
}

TEST_F(TexturePoolTest, TheReadyListIsReadByIndexInTheOrderEntriesBecameReady) {
    const std::vector<uint8_t> dxt = Tid(tid::Format::Dxt1, "second", tid::Pattern(4, 4));
    GptTexture* blank = gptCreateTexture("first", 16, 8);
    GptTexture* direct = gptCreateTextureDataTid(nullptr, dxt.data(), dxt.size());
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(blank->descriptor.blank, 1u);
    EXPECT_EQ(blank->descriptor.dataSize, 16u * 8 * 4);
    EXPECT_EQ(gptGetTextureCount(), 2u);
    EXPECT_EQ(gptGetTextureByIndex(0), blank);
    EXPECT_EQ(gptGetTextureByIndex(1), direct);
    EXPECT_EQ(gptGetTextureByIndex(2), nullptr);
    // A blank texture that cannot be made is answered in no list and released as usual.
    GptTexture* failed = gptCreateTexture("empty", 0, 0);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(ListOf(failed), "none");
    EXPECT_FALSE(gptIsTextureReady(failed));
    for (GptTexture* entry : {blank, direct, failed})
        Release(entry);
    EXPECT_EQ(gptGetTextureCount(), 0u);
}

// A load answers its entry at once; the completion makes the device texture and the
// next upkeep hands it over. The name comes from the TID unless the caller names it.
TEST_F(TexturePoolTest, ALoadedTextureIsReadyAtTheUpkeepAfterItsCompletion) {
    GptTexture* entry = gptCreateTextureLoadTid(2, "/chara/face.tid", nullptr, 2, 0, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ListOf(entry), "loading");
    EXPECT_NE(entry->pendingLoad, 0u);
    EXPECT_FALSE(gptIsTextureReady(entry));
    Load();
    EXPECT_TRUE(gptIsTextureReady(entry));
    EXPECT_EQ(entry->pendingLoad, 0u);
    EXPECT_EQ(ListOf(entry), "loading");
    EXPECT_STREQ(gptGetTextureName(entry), "face");
    EXPECT_EQ(entry->descriptor.tid, nullptr);
    gptUpdateTexturePool();
    EXPECT_EQ(ListOf(entry), "ready");
    Release(entry);

    GptTexture* direct = gptCreateTextureLoadTidMode0(2, "dxt.tid", nullptr, 2);
    ASSERT_NE(direct, nullptr);
    Load();
    EXPECT_EQ(ListOf(direct), "ready");
    Release(direct);

    EXPECT_EQ(gptCreateTextureLoadTid(2, "/none.tid", nullptr, 2, 0, 1), nullptr);
    EXPECT_EQ(gptCreateTextureLoadTid(9, "/chara/face.tid", nullptr, 2, 0, 1), nullptr);
}

TEST_F(TexturePoolTest, ALoadNameKeepsItsLastPartWhenThatIsShortEnough) {
    struct Case {
        const char* name;
        const char* kept;
    };
    const std::string long31 = "d:\\" + std::string(31, 'n');
    const std::string long32 = "d:/" + std::string(32, 'n');
    const Case cases[] = {
        {"folder\\sub/name.tid", "name.tid"},
        {"plain", "plain"},
        {"dir/", "face"},  // nothing after the separator
        {"a/\x95\x5C"
         "b",
         "\x95\x5C"
         "b"},                   // a trail byte 0x5C is no separator
        {"x/ab\x81", "ab\x81"},  // a lead byte before the end is kept
        {long31.c_str(), long31.c_str() + 3},
        {long32.c_str(), "face"},  // too long: the TID's own name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GptTexture* entry = gptCreateTextureLoadTid(2, "/chara/face.tid", c.name, 2, 0, 1);
        ASSERT_NE(entry, nullptr);
        Load();
        EXPECT_STREQ(gptGetTextureName(entry), c.kept);
        Release(entry);
    }
}

// Released while its file loads: the load is aborted, the entry is recycled at the
// next upkeep, and the completion that comes once the worker has let go only frees
// the buffer (the leak check sees it freed).
TEST_F(TexturePoolTest, AReleaseDuringItsLoadAbortsAndRecyclesTheEntry) {
    for (int dispatched = 0; dispatched < 2; ++dispatched) {
        SCOPED_TRACE(dispatched ? "on a loader" : "queued");
        GptTexture* entry = gptCreateTextureLoadTid(2, "/chara/face.tid", nullptr, 2, 0, 1);
        ASSERT_NE(entry, nullptr);
        if (dispatched) fsoUpdate();  // on a loader, not read yet
        Release(entry);
        EXPECT_EQ(entry->pendingLoad, 0u);
        EXPECT_EQ(ListOf(entry), "release");
        gptUpdateTexturePool();
        EXPECT_EQ(ListOf(entry), "free");
        Load();
        EXPECT_EQ(ListOf(entry), "free");
        EXPECT_FALSE(gptIsTextureReady(entry));
        EXPECT_EQ(entry->descriptor.name[0], '\0');
    }
}

// An image the completion cannot make into a texture (16 bits, no TID, or one its
// check refuses) fails: the entry stays its owner's, never ready and never handed to
// another creation, until the owner releases it.
TEST_F(TexturePoolTest, AnImageTheCompletionCannotMakeFailsUntilItsOwnerReleasesIt) {
    for (const char* path : {"/rgba16.tid", "/junk.tid", "/cut.tid"}) {
        SCOPED_TRACE(path);
        GptTexture* entry = gptCreateTextureLoadTid(2, path, nullptr, 2, 0, 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(gptIsTextureFailed(entry));
        Load();
        EXPECT_EQ(ListOf(entry), "failed");
        EXPECT_TRUE(gptIsTextureFailed(entry));
        EXPECT_FALSE(gptIsTextureReady(entry));
        EXPECT_EQ(entry->pendingLoad, 0u);
        Frames(2);
        EXPECT_EQ(ListOf(entry), "failed");
        Release(entry);
        EXPECT_FALSE(gptIsTextureFailed(entry));
        gptUpdateTexturePool();
        EXPECT_EQ(ListOf(entry), "free");
    }
    // An image in memory that its check refuses fails at once.
    const std::vector<uint8_t> cut = Cut();
    GptTexture* entry = gptCreateTextureDataTid(nullptr, cut.data(), cut.size());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(gptIsTextureFailed(entry));
    gptUpdateTexturePool();
    EXPECT_EQ(ListOf(entry), "failed");
    Release(entry);
    EXPECT_FALSE(gptIsTextureFailed(nullptr));
}

// A load whose file cannot be read fails and draws untextured (its vertex colour)
// until it is released.
TEST_F(TexturePoolTest, AFailedLoadFailsAndDrawsUntextured) {
    GptTexture* entry = gptCreateTextureLoadTid(2, "/lost.tid", nullptr, 2, 0, 1);
    ASSERT_NE(entry, nullptr);
    std::filesystem::remove(folder_ / "GAME00001.pac");
    Frames(3);
    EXPECT_EQ(ListOf(entry), "failed");
    EXPECT_TRUE(gptIsTextureFailed(entry));
    EXPECT_FALSE(gptIsTextureReady(entry));
    EXPECT_EQ(entry->pendingLoad, 0u);

    testprim::BeginRecording();
    DrawStrip(100, 100, 200, 200, 0, 0, 1, entry);
    const testprim::Frame frame = testprim::ReplayFrame();
    testprim::ExpectNear(frame.At(150, 150), {0, 0, 254}, 2, "the vertex colour");
    Release(entry);
}

// Drawn and released in one frame: the replay of that frame still has the texture,
// and the upkeep after it destroys it.
TEST_F(TexturePoolTest, ATextureReleasedInAFrameIsDrawnInThatFramesReplay) {
    const std::vector<uint8_t> image = Tid(tid::Format::Rgba32, "corners");
    GptTexture* entry = gptCreateTextureDataTid(nullptr, image.data(), image.size());
    ASSERT_NE(entry, nullptr);
    gptUpdateTexturePool();
    testprim::BeginRecording();
    DrawStrip(0, 0, 400, 400, 1, 1, 1, entry);
    Release(entry);
    const testprim::Frame frame = testprim::ReplayFrame();
    testprim::ExpectNear(frame.At(20, 20), {254, 0, 0}, 3, "top left");
    testprim::ExpectNear(frame.At(380, 380), {254, 254, 254}, 3, "bottom right");
    EXPECT_EQ(ListOf(entry), "release");
    gptUpdateTexturePool();
    EXPECT_EQ(ListOf(entry), "free");
    EXPECT_EQ(entry->descriptor.texture, nullptr);
}

TEST_F(TexturePoolTest, The513thLiveTextureCannotBeMade) {
    const std::vector<uint8_t> image = Tid(tid::Format::Dxt1, "one", tid::Pattern(4, 4));
    std::vector<GptTexture*> live;
    for (uint32_t i = 0; i < kGptTexturePoolEntries; ++i) {
        live.push_back(i % 2 ? gptCreateTexture("blank", 4, 4)
                             : gptCreateTextureDataTid(nullptr, image.data(), image.size()));
        ASSERT_NE(live.back(), nullptr) << i;
    }
    EXPECT_EQ(gptCreateTexture("blank", 4, 4), nullptr);
    EXPECT_EQ(gptCreateTextureDataTid(nullptr, image.data(), image.size()), nullptr);
    EXPECT_EQ(gptCreateTextureLoadTid(2, "/chara/face.tid", nullptr, 2, 0, 1), nullptr);
    // A released entry is only free again after the upkeep.
    EXPECT_TRUE(gptReleaseTexture(live.back()));
    EXPECT_EQ(gptCreateTexture("blank", 4, 4), nullptr);
    gptUpdateTexturePool();
    live.back() = gptCreateTexture("again", 4, 4);
    ASSERT_NE(live.back(), nullptr);
    for (GptTexture* entry : live)
        EXPECT_TRUE(gptReleaseTexture(entry));
    // Nothing outside the pool is taken for an entry.
    GptTexture stranger{};
    EXPECT_FALSE(gptReleaseTexture(&stranger));
    EXPECT_FALSE(gptReleaseTexture(nullptr));
}

}  // namespace
