/*
 * Tests the cloud file functions from the UTF-16 name a caller passes down to the bytes the
 * storefront receives. The fixture tests write into a sandbox folder and look at the real files
 * there. The plain tests plug in a fake storage that misreports sizes, cuts reads short or counts
 * calls, and they set up the process locks themselves. Names are converted to code page 932 first,
 * so one that does not fit fails before the storefront is called. Whole-file reads hand the caller
 * a buffer to delete[], or null on failure.
 */
#include "DeviceLayer/CloudStorage.h"

#include <gtest/gtest.h>

#include <string>

#include "DeviceLayer/ProcessLocks.h"
#include "platform/steam/SteamApi.h"
#include "support/CloudFixture.h"
#include "support/FakeRemoteStorage.h"
#include "support/StorefrontSandbox.h"

namespace {

using CloudStorageTest = CloudFixture;

TEST_F(CloudStorageTest, EveryOperationRoundTripsThroughTheCloudFolder) {
    const char16_t* name = u"SaveData/JP/SaveData_0003.sav";
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "save". The count is 4 + 1 + 5 + 1 = 11.
    const std::string body("save\0image\xff", 11);

    EXPECT_FALSE(CloudExists(name));
    EXPECT_EQ(CloudGetFileSize(name), 0);
    ASSERT_TRUE(CloudWrite(name, body.data(), static_cast<int32_t>(body.size())));
    EXPECT_TRUE(CloudExists(name));
    EXPECT_EQ(CloudGetFileSize(name), 11);
    EXPECT_EQ(StorefrontSandbox::ReadFile(sandbox.cloudFolder() + "/SaveData/JP/SaveData_0003.sav"),
              body);

    char part[4];
    // A buffer smaller than the file is no error here: it is filled and the number of bytes copied
    // is returned.
    EXPECT_EQ(CloudRead(name, part, sizeof(part)), 4);
    EXPECT_EQ(std::string(part, 4), "save");

    uint8_t* whole = nullptr;
    int32_t read = 0;
    ASSERT_TRUE(CloudReadWhole(name, &whole, &read));
    EXPECT_EQ(read, 11);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), 11), body);
    EXPECT_EQ(whole[11], 0);  // one byte more, terminated
    delete[] whole;

    EXPECT_TRUE(CloudDelete(name));
    EXPECT_FALSE(CloudExists(name));
    // Deleting a file that is no longer there reports failure.
    EXPECT_FALSE(CloudDelete(name));
}

TEST_F(CloudStorageTest, NamesReachTheStorefrontInCodePage932) {
    ASSERT_TRUE(CloudWrite(u"\u30BB\u30FC\u30D6.sav", "x", 1));  // katakana "se-bu"
    // Each of the three characters becomes two bytes: 83 5A, 81 5B and 83 75. The file on disk
    // carries exactly these bytes and not a UTF-8 name.
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder()), "\x83\x5A\x81\x5B\x83\x75.sav");
    EXPECT_TRUE(CloudExists(u"\u30BB\u30FC\u30D6.sav"));
}

// "?" in place of what the code page cannot hold would make these two names one
// file: each fails instead, and nothing reaches the storefront.
TEST_F(CloudStorageTest, ANameTheCodePageCannotHoldFails) {
    for (const char16_t* name : {u"save\u00e9.sav", u"save\u00e8.sav", u"\U0001F600.sav"}) {
        EXPECT_FALSE(CloudWrite(name, "x", 1));
        EXPECT_FALSE(CloudExists(name));
        char byte;
        EXPECT_EQ(CloudRead(name, &byte, 1), 0);
    }
    EXPECT_EQ(StorefrontSandbox::ListFolder(sandbox.cloudFolder()), "");
}

TEST_F(CloudStorageTest, ReadWholeOfAMissingOrEmptyFileFailsAndClearsThePointer) {
    uint8_t sentinel = 0;
    // The pointer starts out non-null, so finding null afterwards proves that the function cleared
    // it. A caller can then pass it to delete[] after a failure as well.
    uint8_t* buffer = &sentinel;
    int32_t read = 99;
    EXPECT_FALSE(CloudReadWhole(u"missing.sav", &buffer, &read));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(read, 0);

    ASSERT_TRUE(CloudWrite(u"empty.sav", nullptr, 0));
    buffer = &sentinel;
    EXPECT_FALSE(CloudReadWhole(u"empty.sav", &buffer, &read));
    EXPECT_EQ(buffer, nullptr);

    ASSERT_TRUE(CloudWrite(u"big.sav", "0123456789", 10));
    buffer = &sentinel;
    // Ten bytes against a cap of nine: the read is refused as a whole and not cut to fit.
    EXPECT_FALSE(CloudReadWhole(u"big.sav", &buffer, &read, 9));  // over the caller's cap
    EXPECT_EQ(buffer, nullptr);
}

TEST(CloudStorage, ReadWholeFreesItsBufferWhenTheReadFallsShortOrOverruns) {
    InitializeProcessLocks();
    FakeRemoteStorage storage;
    storage.files["slot.sav"] = "0123456789";
    CloudSetRemoteStorage(&storage);
    struct Case {
        int sizeSlack;
        int readLimit;
    } cases[] = {{0, 4}, {0, 0}, {-2, -1}, {3, -1}};  // short, none, grew since sized, shrank
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizeSlack << " " << c.readLimit);
        storage.sizeSlack = c.sizeSlack;
        storage.readLimit = c.readLimit;
        uint8_t sentinel = 0;
        uint8_t* buffer = &sentinel;
        int32_t read = 0;
        EXPECT_FALSE(CloudReadWhole(u"slot.sav", &buffer, &read));
        EXPECT_EQ(buffer, nullptr);  // the leak checker sees the buffer freed
    }
    CloudSetRemoteStorage(nullptr);
}

TEST(CloudStorage, ANameLongerThan511BytesInCodePage932NeverReachesTheStorefront) {
    InitializeProcessLocks();
    FakeRemoteStorage storage;
    CloudSetRemoteStorage(&storage);
    // The limit counts converted bytes, not characters: 256 kana and 512 ASCII letters both come
    // to 512, one too many.
    const std::u16string kana(256, u'\u30A2');  // two bytes each: 512
    const std::u16string ascii(512, u'a');
    for (const std::u16string& name : {kana, ascii}) {
        uint8_t* buffer = nullptr;
        int32_t read = 0;
        char byte;
        EXPECT_FALSE(CloudWrite(name.c_str(), "x", 1));
        EXPECT_EQ(CloudRead(name.c_str(), &byte, 1), 0);
        EXPECT_FALSE(CloudReadWhole(name.c_str(), &buffer, &read));
        EXPECT_EQ(CloudGetFileSize(name.c_str()), 0);
        EXPECT_FALSE(CloudExists(name.c_str()));
        EXPECT_FALSE(CloudDelete(name.c_str()));
    }
    // Six operations on two names left the count at 0, so the length is checked before the storage
    // is touched.
    EXPECT_EQ(storage.calls, 0);

    const std::u16string longest(255, u'\u30A2');  // 510 bytes and "a": 511
    EXPECT_TRUE(CloudWrite((longest + u"a").c_str(), "x", 1));
    EXPECT_EQ(storage.calls, 1);
    // The fake lives on this test's stack and must be unplugged before it goes out of scope.
    CloudSetRemoteStorage(nullptr);
}

TEST(CloudStorage, EveryOperationFailsWithoutTheStorefront) {
    InitializeProcessLocks();
    CloudSetRemoteStorage(nullptr);
    uint8_t* buffer = nullptr;
    int32_t read = 0;
    char byte;
    // With no storage plugged in, each call gives its ordinary failure value, false or 0, so
    // callers need no separate check for a missing storefront.
    EXPECT_FALSE(CloudWrite(u"a.sav", "x", 1));
    EXPECT_EQ(CloudRead(u"a.sav", &byte, 1), 0);
    EXPECT_FALSE(CloudReadWhole(u"a.sav", &buffer, &read));
    EXPECT_EQ(CloudGetFileSize(u"a.sav"), 0);
    EXPECT_FALSE(CloudExists(u"a.sav"));
    EXPECT_FALSE(CloudDelete(u"a.sav"));
}

}  // namespace
