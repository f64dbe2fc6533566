#include "SystemLayer/highend/loader/DataBaseCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "support/FileServiceFixtures.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"

namespace {

std::string EntryScripts(int count) {
    std::string text = "record 12\nfield u32 0\nfield text 4\n";
    for (int i = 1; i <= count; ++i)
        text += "row " + std::to_string(i) + " \"/script/s" + std::to_string(i) + ".scs\"\n";
    return text;
}

class DataBaseCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> damaged = testgbn::Table("record 8\nfield u16 0\nfield text 4\nrow 1 \"x\"\n");
        damaged[4] = 0x70;  // the string's offset now points past the file
        testpack::WritePack(
            folder_ / "SYSTEM",
            {{"database/dbEntryScript.gbin", testgbn::Table(EntryScripts(2))},
             {"database/dbOptionVoice.gbin",
              testgbn::Table("record 12\nfield u16 0\nfield text 4\nfield u32 8\n"
                    "row 0x0102 \"Aoi\" 10010\nrow 2 - 20010\n",
                    true)},
             {"database/dbReferFlag.gbin", damaged}});
        testpack::WritePack(folder_ / "DLC",
                            {{"database/dbEntryScript.gbin", testgbn::Table(EntryScripts(3))}});
        ASSERT_TRUE(testfso::StartFileService());
        ASSERT_TRUE(fsoEntryArchive(0, (folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
        ASSERT_TRUE(fsoEntryArchive(7, (folder_ / "DLC.cpk").c_str(), 0, 0, 0));
        freeBytes_ = MemoryAreas::ResourceHeap()->GetFreeBytes();
    }
    void TearDown() override {
        dbCoreDestroy();
        Frames(2);
        // Every table buffer, the list and the core went back to the heap.
        EXPECT_EQ(MemoryAreas::ResourceHeap()->GetFreeBytes(), freeBytes_);
        testfso::StopFileService();
    }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame) testfso::LoadFrame();
    }

    testpack::TempFolder folder_;
    size_t freeBytes_ = 0;
};

TEST_F(DataBaseCoreTest, LoadsEachTableFromTheVolumeThatHasIt) {
    EXPECT_EQ(dbTable(kDbEntryScript), nullptr);
    ASSERT_TRUE(dbCoreCreate());
    EXPECT_FALSE(dbCoreCreate());
    ASSERT_NE(dbCoreGetWork(), nullptr);
    // Queued, not loaded yet.
    EXPECT_EQ(dbTableCount(kDbEntryScript), 0u);
    EXPECT_EQ(dbTable(kDbEntryScript), nullptr);
    EXPECT_TRUE(fsoIsLoadPending(kDbLoadPriority));
    Frames(3);
    EXPECT_FALSE(fsoIsAnyLoadPending());

    // The downloadable content's copy replaces the system's.
    EXPECT_EQ(dbTableCount(kDbEntryScript), 3u);
    EXPECT_EQ(dbCoreGetWork()->tables[kDbEntryScript].volume, kDbDlcVolume);
    EXPECT_EQ(dbTableRecordSize(kDbEntryScript), 12u);
    EXPECT_STREQ(dbTableText(kDbEntryScript, 2, 4), "/script/s3.scs");

    // A big-endian table from the system volume, in host order now.
    ASSERT_EQ(dbTableCount(kDbOptionVoice), 2u);
    const auto* voices = static_cast<const uint8_t*>(dbTable(kDbOptionVoice));
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices[0] | voices[1] << 8, 0x0102);
    EXPECT_STREQ(dbTableText(kDbOptionVoice, 0, 4), "Aoi");
    EXPECT_EQ(dbTableText(kDbOptionVoice, 1, 4), nullptr);  // no text
    EXPECT_EQ(dbTableText(kDbOptionVoice, 0, 8), nullptr);  // not a string field
    EXPECT_EQ(dbTableText(kDbOptionVoice, 2, 4), nullptr);  // past the count

    // A damaged table and an absent one behave alike.
    for (uint32_t table : {kDbReferFlag, kDbLibMusic}) {
        EXPECT_EQ(dbTable(table), nullptr) << table;
        EXPECT_EQ(dbTableCount(table), 0u) << table;
        EXPECT_EQ(dbTableText(table, 0, 4), nullptr) << table;
        EXPECT_EQ(dbCoreGetWork()->tables[table].buffer, nullptr) << table;
    }
    EXPECT_EQ(dbTable(kDbTableCount), nullptr);

    EXPECT_TRUE(dbCoreDestroy());
    EXPECT_FALSE(dbCoreDestroy());
    EXPECT_EQ(dbTable(kDbEntryScript), nullptr);
    EXPECT_EQ(dbTableCount(kDbEntryScript), 0u);
}

TEST_F(DataBaseCoreTest, WithoutTheDownloadableContentTheSystemCopyLoads) {
    fsoShutdown();
    const FsoThreadParam param = {{172, 0, 155, 0}};
    ASSERT_TRUE(fsoInit(&param, 0));
    ASSERT_TRUE(fsoEntryArchive(0, (folder_ / "SYSTEM.cpk").c_str(), 0, 0, 0));
    ASSERT_TRUE(dbCoreCreate());
    Frames(3);
    EXPECT_EQ(dbTableCount(kDbEntryScript), 2u);
    EXPECT_EQ(dbCoreGetWork()->tables[kDbEntryScript].volume, kDbSystemVolume);
}

// A player who quits during start-up: some loads run on the loaders, others are
// queued. Destroying the core stops them all; what the worker still held is freed
// once it has let go (the heap check of TearDown).
TEST_F(DataBaseCoreTest, DestroyWithLoadsPendingStopsThemFirst) {
    ASSERT_TRUE(dbCoreCreate());
    fsoUpdate();  // three loads on the loaders, the rest still queued
    EXPECT_TRUE(fsoIsAnyLoadPending());
    EXPECT_TRUE(dbCoreDestroy());
    EXPECT_EQ(dbTable(kDbEntryScript), nullptr);
    Frames(2);
    EXPECT_FALSE(fsoIsAnyLoadPending());
    // A new core loads normally afterwards.
    ASSERT_TRUE(dbCoreCreate());
    Frames(3);
    EXPECT_EQ(dbTableCount(kDbEntryScript), 3u);
}

}  // namespace
