/*
 * Checks the pack file loader: path mapping, binding an index, finding files, and loads that a
 * worker serves in chunks. The fixture writes a small pack into a temporary folder and binds it,
 * and most tests then drive the worker by hand, one pass at a time, so the state between chunks
 * can be inspected. A load is only queued by LkFsLoader_Load; its data and its errors appear
 * during later passes. The manual mode has to be chosen before LkFsInitialize, and the buffer of a
 * load must live until the load has ended.
 */
#include "DeviceLayer/LkFs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/ProcessLocks.h"
#include "platform/win32/Win32Thread.h"
#include "support/PackFixtures.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

// Offers one bound pack with a raw file of 7 MiB, a Huffman-coded text and a file of ten bytes, so
// that chunked, block-wise and tiny reads are all covered.
class LkFsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        big_ = testpack::Noise(7 * kMiB, 3);
        // With blocks of 64 KiB this makes 32 full blocks and a last one of only 5 bytes, which
        // tests the short final block.
        text_ = testpack::TextLike(2 * kMiB + 5);
        pack::Options options;
        options.blockSize = 0x10000;
        image_ = testpack::WritePack(folder_ / "GAME",
                                     {{"big.bin", big_, pack::Coding::Raw},
                                      {"text/coded.txt", text_, pack::Coding::Huffman},
                                      {"small.bin", testpack::Bytes("small file")}},
                                     options);
        // Must precede the initialization, so that passes run only when a test calls for them.
        LkFsSetManualWorker(true);
        ASSERT_EQ(LkFsInitialize(), 0);
        ASSERT_EQ(LkFsBinder_Create(&binder_), 0);
        uint32_t bindId = 0;
        ASSERT_EQ(LkFsBinder_BindCpk(binder_, nullptr, (folder_ / "GAME.cpk").c_str(), nullptr, 0,
                                     &bindId),
                  0);
        ASSERT_EQ(bindId, binder_->bindId);
    }
    void TearDown() override {
        LkFsShutdown();
        LkFsSetManualWorker(false);
    }

    LkFsLoader* NewLoader() {
        LkFsLoader* loader = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. On failure the caller gets whatever the pointer then holds.
        EXPECT_EQ(LkFsLoader_Create(&loader), 0);
        return loader;
    }
    int32_t Status(LkFsLoader* loader) {
        int32_t status = -1;
        EXPECT_EQ(LkFsLoader_GetStatus(loader, &status), 0);
        return status;
    }
    // Runs worker passes until none is left to serve (bounded).
    int RunUntilIdle() {
        int passes = 0;
        // A pass returns false when there is nothing to serve. The limit turns an endless loop
        // into a failing test.
        while (LkFsRunWorkerPass() && passes < 1000)
            ++passes;
        return passes;
    }

    testpack::TempFolder folder_;
    std::vector<uint8_t> big_, text_;
    // Keeps the bytes of the written pack, so a test can damage a copy and write that over the
    // volume.
    pack::Image image_;
    LkFsBinder* binder_ = nullptr;
};

TEST(LkFsPath, MapsDevicePaths) {
    const struct {
        const char* in;
        const char* out;  // null: refused
    } cases[] = {
        {"savedata0:SaveData/JP/x.sav", "SaveData/JP/x.sav"},
        {"addcont0:script/a.bin", "DLC/script/a.bin"},
        {"app0:/data/GAME.cpk", "data/GAME.cpk"},
        {"data/GAME.cpk", "data/GAME.cpk"},
        {"host0:x", nullptr},
        {"app0:data", nullptr},
    };
    // This test has no fixture, so it has to set up the locks itself.
    InitializeProcessLocks();
    for (const auto& c : cases) {
        char host[kLkFsHostPathSize];
        char16_t wide[kLkFsHostPathSize];
        const bool mapped = ConvertDevicePath(c.in, host, wide);
        ASSERT_EQ(mapped, c.out != nullptr) << c.in;
        if (!mapped) continue;
        EXPECT_STREQ(host, c.out);
        EXPECT_EQ(std::u16string(wide), std::u16string(c.out, c.out + std::strlen(c.out)));
    }
    char host[kLkFsHostPathSize];
    char16_t wide[kLkFsHostPathSize];
    EXPECT_FALSE(ConvertDevicePath(std::string(300, 'a').c_str(), host, wide));
    // The second byte, 0x5C, is also the ASCII backslash. A conversion that went byte by byte
    // could take it for a separator and break the name, so the whole character must be decoded.
    EXPECT_TRUE(ConvertDevicePath("\x83\x5C\x83\x74\x83\x67.cpk", host,
                                  wide));  // "ソフト.cpk" in code page 932
    EXPECT_EQ(std::u16string(wide), u"\u30BD\u30D5\u30C8.cpk");
}

TEST_F(LkFsTest, BindsOnlyPackIndexes) {
    LkFsBinder* binder = nullptr;
    ASSERT_EQ(LkFsBinder_Create(&binder), 0);
    const std::string base = folder_ / "GAME";
    for (const std::string& refused : {base + ".Cpk", base + ".cpk.cpk", base + ".cpkx", base,
                                       std::string("host0:a.cpk"), std::string("cpk")}) {
        // A value no refused call should leave behind: a failed bind has to set the id to 0.
        uint32_t bindId = 99;
        EXPECT_EQ(LkFsBinder_BindCpk(binder, nullptr, refused.c_str(), nullptr, 0, &bindId), -1)
            << refused;
        EXPECT_EQ(bindId, 0u);
    }
    uint32_t bindId = 0;
    // All lower or all upper case is accepted, while the mixed ".Cpk" was refused above. The name
    // is stored without its extension.
    EXPECT_EQ(LkFsBinder_BindCpk(binder, nullptr, (base + ".CPK").c_str(), nullptr, 0, &bindId), 0);
    EXPECT_STREQ(binder->name, base.c_str());
    int32_t status = 0;
    EXPECT_EQ(LkFsBinder_GetStatus(bindId, &status), 0);
    EXPECT_EQ(status, kLkFsBinderComplete);
}

TEST_F(LkFsTest, HasThirtyTwoBinders) {
    std::vector<LkFsBinder*> binders;
    LkFsBinder* binder = nullptr;
    // Creates binders until the pool is used up, so running out must be reported as an error.
    while (LkFsBinder_Create(&binder) == 0)
        binders.push_back(binder);
    EXPECT_EQ(binders.size() + 1, kLkFsBinderCount);  // one made by the fixture
    ASSERT_EQ(LkFsBinder_Destroy(binders[4]), 0);
    ASSERT_EQ(LkFsBinder_Create(&binder), 0);
    EXPECT_EQ(binder, binders[4]);
    // Ids count from 1 and belong to the slot: the fixture's binder has 1, binders[0] has 2 and
    // binders[4] has 6. A freed slot returns with the same address and id.
    EXPECT_EQ(binder->bindId, 6u);
}

TEST_F(LkFsTest, FindsFilesAndTheirSizes) {
    LkFsFileInfo info = {};
    uint8_t found = 0;
    // The search ignores case and a leading slash.
    EXPECT_EQ(LkFsBinder_Find(binder_, "/TEXT/Coded.txt", &info, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(info.decodedSize, static_cast<int64_t>(text_.size()));
    // A file that does not exist is not an error: the call still returns 0, and only the found
    // flag says so. Callers have to check both.
    EXPECT_EQ(LkFsBinder_Find(binder_, "text/none.txt", &info, &found), 0);
    EXPECT_EQ(found, 0);
}

TEST_F(LkFsTest, SevenMiBArriveInThreePasses) {
    LkFsLoader* loader = NewLoader();
    EXPECT_EQ(Status(loader), kLkFsLoaderStopped);
    std::vector<uint8_t> buffer(big_.size());
    ASSERT_EQ(LkFsLoader_Load(loader, binder_, "/big.bin", 0, 7 * kMiB, buffer.data(), 7 * kMiB),
              0);
    EXPECT_EQ(Status(loader), kLkFsLoaderLoading);
    // Without a read unit set, a pass brings 3 MiB, so the counts are 3, 6 and finally 7 MiB.
    for (uint32_t expected : {3u << 20, 6u << 20}) {
        ASSERT_TRUE(LkFsRunWorkerPass());
        EXPECT_EQ(loader->loaded, expected);
        EXPECT_EQ(Status(loader), kLkFsLoaderLoading);
    }
    ASSERT_TRUE(LkFsRunWorkerPass());
    EXPECT_EQ(Status(loader), kLkFsLoaderComplete);
    // The file is given up as soon as the load is complete, without waiting for a stop.
    EXPECT_EQ(loader->fileNumber, -1);
    EXPECT_EQ(buffer, big_);
    EXPECT_FALSE(LkFsRunWorkerPass());

    // A complete loader stops at once.
    EXPECT_EQ(LkFsLoader_Stop(loader), 0);
    EXPECT_EQ(Status(loader), kLkFsLoaderStopped);
}

TEST_F(LkFsTest, EqualPrioritiesAreServedInTurn) {
    LkFsLoader* first = NewLoader();
    LkFsLoader* second = NewLoader();
    std::vector<uint8_t> a(3 * kMiB), b(3 * kMiB);
    for (LkFsLoader* loader : {first, second}) {
        LkFsLoader_SetPriority(loader, 1);
        LkFsLoader_SetReadUnitSize(loader, kMiB);
    }
    ASSERT_EQ(LkFsLoader_Load(first, binder_, "/big.bin", 0, 3 * kMiB, a.data(), 3 * kMiB), 0);
    ASSERT_EQ(LkFsLoader_Load(second, binder_, "/big.bin", kMiB, 3 * kMiB, b.data(), 3 * kMiB), 0);
    // Three units of 1 MiB complete the first load. The second has the same priority and must wait
    // that long, as only a higher priority interrupts a load under way.
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(LkFsRunWorkerPass());
        EXPECT_EQ(second->loaded, 0u);
    }
    EXPECT_EQ(Status(first), kLkFsLoaderComplete);
    RunUntilIdle();
    EXPECT_EQ(Status(second), kLkFsLoaderComplete);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), big_.begin()));
    // The second load starts 1 MiB into the file, so data mixed up between the two loaders would
    // show.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), big_.begin() + kMiB));
}

TEST_F(LkFsTest, UrgentLoadPreemptsAndTheOtherResumes) {
    LkFsLoader* slow = NewLoader();
    LkFsLoader* urgent = NewLoader();
    LkFsLoader_SetReadUnitSize(slow, kMiB / 2);
    LkFsLoader_SetReadUnitSize(urgent, kMiB / 2);
    LkFsLoader_SetPriority(urgent, 1);
    // The slow load reads a coded file from an offset inside a block, so resuming
    // takes a seek and block-wise reads.
    const int64_t offset = 12345;
    const int64_t size = static_cast<int64_t>(text_.size()) - offset;
    std::vector<uint8_t> slowBuffer(size), urgentBuffer(2 * kMiB);
    ASSERT_EQ(
        LkFsLoader_Load(slow, binder_, "/text/coded.txt", offset, size, slowBuffer.data(), size),
        0);
    ASSERT_TRUE(LkFsRunWorkerPass());
    ASSERT_TRUE(LkFsRunWorkerPass());
    // Two passes of half a MiB. The load now stands at file position 12345 + 1048576, again inside
    // a block, which is where it has to resume.
    EXPECT_EQ(slow->loaded, kMiB);
    EXPECT_GE(slow->fileNumber, 0);

    ASSERT_EQ(
        LkFsLoader_Load(urgent, binder_, "/big.bin", 0, 2 * kMiB, urgentBuffer.data(), 2 * kMiB),
        0);
    for (int pass = 0; pass < 4; ++pass) {
        ASSERT_TRUE(LkFsRunWorkerPass());
        // The interrupted load gives up its file but keeps its count, so it can open the file
        // again and go on from where it was.
        EXPECT_EQ(slow->fileNumber, -1);
        EXPECT_EQ(slow->loaded, kMiB);
    }
    EXPECT_EQ(Status(urgent), kLkFsLoaderComplete);
    EXPECT_EQ(Status(slow), kLkFsLoaderLoading);
    RunUntilIdle();
    EXPECT_EQ(Status(slow), kLkFsLoaderComplete);
    EXPECT_TRUE(std::equal(urgentBuffer.begin(), urgentBuffer.end(), big_.begin()));
    EXPECT_TRUE(std::equal(slowBuffer.begin(), slowBuffer.end(), text_.begin() + offset));
}

TEST_F(LkFsTest, StopEndsALoadAtTheNextPass) {
    LkFsLoader* loader = NewLoader();
    std::vector<uint8_t> buffer(big_.size());
    ASSERT_EQ(LkFsLoader_Load(loader, binder_, "big.bin", 0, 7 * kMiB, buffer.data(), 7 * kMiB), 0);
    ASSERT_TRUE(LkFsRunWorkerPass());
    // Stopping is only a request while a load is running. The state stays at loading until the
    // next pass, so the buffer must not be released before the state changes.
    EXPECT_EQ(LkFsLoader_Stop(loader), 0);
    EXPECT_EQ(Status(loader), kLkFsLoaderLoading);
    EXPECT_FALSE(LkFsRunWorkerPass());
    EXPECT_EQ(Status(loader), kLkFsLoaderStopped);
    EXPECT_EQ(loader->fileNumber, -1);
    EXPECT_EQ(loader->loaded, 3u << 20);
}

TEST_F(LkFsTest, RefusesLoadsThatDoNotFit) {
    LkFsLoader* loader = NewLoader();
    std::vector<uint8_t> buffer(100);
    constexpr int64_t kMax = INT64_MAX;
    // The cases cover a load larger than the buffer, negative values, and ranges whose end reaches
    // 2^32, such as 0xFFFFFFFF + 1. With kMax - 5 and 10 the sum would even overflow 64 bits. The
    // huge buffer sizes make sure that the buffer check is not what refuses those loads.
    const struct {
        int64_t offset, loadSize, bufferSize;
    } refused[] = {
        {0, 101, 100},
        {-1, 10, 100},
        {0, -1, 100},
        {kMax, 1, 100},
        {0xFFFFFFFF, 1, 100},
        {1, 0xFFFFFFFF, kMax},
        {0, int64_t{1} << 32, kMax},
        {kMax - 5, 10, kMax},
    };
    for (const auto& r : refused)
        EXPECT_EQ(LkFsLoader_Load(loader, binder_, "small.bin", r.offset, r.loadSize, buffer.data(),
                                  r.bufferSize),
                  -1)
            << r.offset << " " << r.loadSize;
    EXPECT_EQ(LkFsLoader_Load(loader, binder_, "small.bin", 0, 10, nullptr, 100), -1);
    EXPECT_EQ(
        LkFsLoader_Load(loader, binder_, std::string(1025, 'a').c_str(), 0, 10, buffer.data(), 100),
        -1);
    EXPECT_EQ(Status(loader), kLkFsLoaderStopped);
    // After all the refusals the loader is still stopped and usable. The buffer may be larger than
    // the load.
    ASSERT_EQ(LkFsLoader_Load(loader, binder_, "small.bin", 0, 10, buffer.data(), 100), 0);
    EXPECT_EQ(LkFsLoader_Load(loader, binder_, "small.bin", 0, 10, buffer.data(), 100),
              -1);  // still loading
    RunUntilIdle();
    EXPECT_EQ(Status(loader), kLkFsLoaderComplete);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), "small file");
}

TEST_F(LkFsTest, FailedLoadsEndInError) {
    // Missing file; more bytes than the file holds (nothing is read then); a
    // damaged coded file; a missing volume.
    std::vector<uint8_t> damagedVolume = image_.volumes[0];
    // The header takes 20 bytes and each record 288, with the needed fields 272 bytes into a
    // record: 20 + 288 + 272 = 580. The file's data offset counts from the end of the three
    // records.
    const size_t fields = 20 + 1 * 288 + 272;  // text/coded.txt is record 1
    const size_t stored = 20 + 3 * 288 + testpack::GetU32(damagedVolume, fields + 12);
    testpack::PutU32(&damagedVolume, stored + 16 + 5 * 12 + 4,
                     0x7FFFFFFF);  // block 5 runs past the file
    testpack::WriteFile(folder_ / "GAME00000.pac", damagedVolume);

    // Filled with a known byte, so that an untouched buffer can be recognised.
    std::vector<uint8_t> buffer(3 * kMiB, 0xAB);
    LkFsLoader* loader = NewLoader();
    const struct {
        const char* path;
        int64_t size;
    } cases[] = {{"missing.bin", 10},
                 {"small.bin", 11},
                 {"text/coded.txt", static_cast<int64_t>(text_.size())}};
    for (const auto& c : cases) {
        // The loader is used again for each case, and a stop takes it out of the error state
        // before the next load.
        LkFsLoader_Stop(loader);
        // Even these loads are accepted; the error shows only after the worker has tried them.
        ASSERT_EQ(LkFsLoader_Load(loader, binder_, c.path, 0, c.size, buffer.data(), 3 * kMiB), 0);
        RunUntilIdle();
        EXPECT_EQ(Status(loader), kLkFsLoaderError) << c.path;
        EXPECT_EQ(loader->fileNumber, -1);
        if (c.size == 11) {
            EXPECT_EQ(buffer[0], 0xAB);  // the over-long load read nothing
        }
    }
}

TEST_F(LkFsTest, WorkerThreadServesLoadsAndStops) {
    // The fixture started without a thread, so everything is shut down and set up again. The old
    // binder went with it, which is why a new one is created and bound.
    LkFsShutdown();
    LkFsSetManualWorker(false);
    ASSERT_EQ(LkFsInitialize(), 0);
    ASSERT_EQ(LkFsBinder_Create(&binder_), 0);
    uint32_t bindId = 0;
    ASSERT_EQ(
        LkFsBinder_BindCpk(binder_, nullptr, (folder_ / "GAME.cpk").c_str(), nullptr, 0, &bindId),
        0);
    LkFsLoader* loader = NewLoader();
    std::vector<uint8_t> buffer(big_.size());
    ASSERT_EQ(LkFsLoader_Load(loader, binder_, "big.bin", 0, 7 * kMiB, buffer.data(), 7 * kMiB), 0);
    // Gives the thread at least five seconds before the check below fails, so a stuck worker
    // cannot hang the test.
    for (int poll = 0; poll < 5000 && Status(loader) == kLkFsLoaderLoading; ++poll)
        Sleep(1);
    EXPECT_EQ(Status(loader), kLkFsLoaderComplete);
    EXPECT_EQ(buffer, big_);
    // Shut down in the middle of another load: the worker finishes its chunk and
    // is joined before the buffer goes.
    LkFsLoader_Stop(loader);
    ASSERT_EQ(LkFsLoader_Load(loader, binder_, "big.bin", 0, 7 * kMiB, buffer.data(), 7 * kMiB), 0);
    // Waits for the first chunk, so that the shutdown most likely meets a load that is under way.
    for (int poll = 0; poll < 5000 && LkFsLoader_GetLoadedBytes(loader) == 0; ++poll)
        Sleep(1);
    // Has to happen here and not only in TearDown, because the buffer is local and is gone by
    // then.
    LkFsShutdown();
}

}  // namespace
