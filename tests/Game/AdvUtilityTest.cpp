#include "Game/AdvUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DeviceLayer/LkFs.h"
#include "Game/scene/AdvResource.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "support/FileServiceFixtures.h"
#include "support/PackFixtures.h"
#include "support/ResourceBlocks.h"

namespace {

TEST(AdvUtility, EaseCurves) {
    struct Case {
        float start, end, elapsed, duration;
        int32_t mode;
        float expected;
    };
    const Case cases[] = {
        {0, 10, 5, 10, kAdvEaseLinear, 5.0f},  {0, 10, 5, 10, kAdvEaseIn, 2.5f},
        {0, 10, 5, 10, kAdvEaseOut, 7.5f},     {0, 10, 5, 10, kAdvEaseInOut, 5.0f},
        {0, 10, 5, 10, kAdvEaseOutIn, 5.0f},   {0, 10, 5, 10, 7, 10.0f},
        {0, 10, 2.5f, 10, kAdvEaseInOut, 1.25f}, {0, 10, 7.5f, 10, kAdvEaseInOut, 8.75f},
        {0, 10, 2.5f, 10, kAdvEaseOutIn, 3.75f}, {0, 10, 7.5f, 10, kAdvEaseOutIn, 6.25f},
        {4, 8, 0, 0, kAdvEaseLinear, 8.0f},    // no duration: the end even at 0
        {4, 8, -1, 10, kAdvEaseOut, 4.0f},     {4, 8, 12, 10, kAdvEaseIn, 8.0f},
        {10, 0, 5, 10, kAdvEaseIn, 7.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AdvEase(c.start, c.end, c.elapsed, c.duration, c.mode), c.expected)
            << c.elapsed << " mode " << c.mode;
}

TEST(AdvUtility, MillisecondsToFrames) {
    const int32_t cases[][2] = {{1000, 60}, {17, 2}, {16, 1}, {1, 1}, {0, 0}, {-5, 0}, {50, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(MsToFrames(c[0]), c[1]) << c[0];
}

TEST(AdvUtility, TextObjectsGoToTheSharedTextSystem) {
    TextObject* object = advTextObjectCreate(nullptr, "advText");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->system, GetSharedTextSystem());
    EXPECT_EQ(object->parameters.fontSize, kTextEngineDefaults.fontSize);
    // Nothing laid out, nothing to draw; a null object is ignored.
    advTextObjectDraw(nullptr, 1, 2, 3, 1, 1, 1, 1, 1, 1);
    advTextObjectDraw(object, 10, 20, 0.5f, 2, 3, 0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(TextGlyphCount(object), 0);
    EXPECT_EQ(TextDestroy(object), 1);
}

// Resource loads through the real file service, over an archive made by the pack writer.
class AdvResourceLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testfso::StartFileService());
        data_ = testpack::TextLike(5000);
        testpack::WritePack(folder_ / "GAME", {{"ADV/one.bin", data_}, {"ADV/empty.bin", {}}});
        ASSERT_TRUE(fsoEntryArchive(2, (folder_ / "GAME.cpk").c_str(), 0, 0, 0));
    }
    void TearDown() override { testfso::StopFileService(); }
    void Frames() {
        for (int frame = 0; frame < 20 && fsoIsAnyLoadPending(); ++frame)
            testfso::LoadFrame();
    }
    std::vector<uint8_t> data_;
    testpack::TempFolder folder_;
};

TEST_F(AdvResourceLoad, ExLoadCopiesTheFileIntoTheRecord) {
    AdvResourceRecord record{};
    uintptr_t request = 0;
    ASSERT_TRUE(readAdvResourceEx(&request, &record, 2, "/ADV/one.bin", 0));
    EXPECT_NE(request, 0u);
    Frames();
    EXPECT_EQ(request, 0u);
    ASSERT_NE(record.buffer, nullptr);
    ASSERT_EQ(record.size, data_.size());
    EXPECT_EQ(std::memcmp(record.buffer, data_.data(), data_.size()), 0);
    MemoryAreas::FreeResource(record.buffer);
}

TEST_F(AdvResourceLoad, AbsentOrEmptyFilesQueueNothing) {
    AdvResourceRecord record{};
    for (const char* path : {"/ADV/none.bin", "/ADV/empty.bin"}) {
        uintptr_t request = 0;
        EXPECT_FALSE(readAdvResourceEx(&request, &record, 2, path, 0)) << path;
        EXPECT_EQ(request, 0u);
        EXPECT_FALSE(fsoIsAnyLoadPending()) << path;
    }
    EXPECT_FALSE(readAdvResourceEx(nullptr, &record, 3, "/ADV/one.bin", 0));  // no such archive
}

TEST_F(AdvResourceLoad, CompletionKeepsABufferTheRecordHolds) {
    uint8_t kept[4] = {1, 2, 3, 4};
    AdvResourceRecord record{kept, 0, sizeof kept};
    uintptr_t request = 0;
    ASSERT_TRUE(readAdvResourceEx(&request, &record, 2, "/ADV/one.bin", 0));
    Frames();
    EXPECT_EQ(request, 0u);  // the completion answered done
    EXPECT_EQ(record.buffer, kept);
    EXPECT_EQ(record.size, sizeof kept);
    EXPECT_EQ(kept[3], 4);
}

// The screens' release of a picture read: a completed read's block goes back to the
// resource heap it came from; a read still queued, or one whose file the worker has
// read but whose completion has not run, is stopped, and no later frame fills the
// record or takes a block for it.
TEST_F(AdvResourceLoad, FreeingAReadReturnsItsBlockOrStopsItsLoad) {
    enum Stage { kCompleted, kQueued, kReadNotCompleted };
    for (Stage stage : {kCompleted, kQueued, kReadNotCompleted}) {
        SCOPED_TRACE(stage);
        AdvResourceRecord record{};
        uintptr_t request = 0;
        ASSERT_TRUE(readAdvResourceEx(&request, &record, 2, "/ADV/one.bin", 0));
        if (stage == kCompleted) {
            Frames();
            ASSERT_NE(record.buffer, nullptr);
            EXPECT_EQ(testheap::ResourceBlocksNamed("ADV/one.bin"), 1);
        } else if (stage == kReadNotCompleted) {
            fsoUpdate();  // handed to a loader
            while (LkFsRunWorkerPass()) {
            }
        }
        freeAdvResource(&request, &record);
        EXPECT_EQ(request, 0u);
        EXPECT_EQ(record.buffer, nullptr);
        EXPECT_EQ(record.size, 0u);
        Frames();
        EXPECT_FALSE(fsoIsAnyLoadPending());
        EXPECT_EQ(record.buffer, nullptr);
        EXPECT_EQ(testheap::ResourceBlocksNamed("ADV/one.bin"), 0);
        freeAdvResource(&request, &record);  // cleared: nothing to do
    }
    freeAdvResource(nullptr, nullptr);
}

}  // namespace
