/*
 * Checks the MD5 digest against known values, then drives the save-data utility on its real worker
 * threads over a storage that is a map from file name to bytes. A request returns 0 when accepted
 * and -1 when refused; its outcome comes later from GetResult, so the tests wait until IsBusy
 * turns false before they judge it. Damage is made by editing the stored bytes, and trouble in the
 * storage by its write failures and its beforeWrite hook. The last test stands apart from the
 * fixture and follows the utility's own memory across a change of allocation hooks.
 */
#include "ApplicationLayer/Win32/SaveDataUtility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/Md5.h"
#include "support/SaveFixture.h"

namespace {

// Two lower-case digits come from each byte, with a leading zero kept: 0x0c gives "0c", not "c".
// The third char of the pair holds the terminator that snprintf writes.
std::string Hex(const uint8_t* digest) {
    std::string out;
    char pair[3];
    for (size_t i = 0; i < kMd5DigestSize; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

// The lengths matter as much as the letters. MD5 works in 64-byte blocks and appends at least 9
// bytes, so the 62-character text spills its padding into a second block, and the 80-digit text
// has data in two blocks.
TEST(Md5, MatchesTheTestSuiteOfItsStandard) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        uint8_t digest[kMd5DigestSize];
        // The length comes from strlen, so the terminator is not digested and the first case hands
        // over zero bytes.
        Md5Digest(c.text, std::strlen(c.text), digest);
        EXPECT_EQ(Hex(digest), c.digest) << '"' << c.text << '"';
    }
}

// Tests that must tell an old image from a new one pass different seeds, since they compare
// nothing but the bytes.
std::vector<uint8_t> Image(size_t size, uint8_t seed) {
    return SaveTestImage(size, seed);
}

// A request block whose text is its own text room (so it is filled in place).
void FillParam(SaveDataParam* param, const char* prefix, int32_t slot) {
    *param = SaveDataParam{};
    // snprintf cuts a long prefix to its field and still terminates it; a test that needs an
    // unterminated prefix has to write the field itself.
    std::snprintf(param->prefix, sizeof param->prefix, "%s", prefix);
    param->slot = slot;
    // This points into the block itself. A plain copy of the block therefore still refers to the
    // texts of the one it was copied from, which must outlive the copy's use.
    param->text = &param->textRoom;
    std::snprintf(param->textRoom.title, sizeof param->textRoom.title, "Title");
    std::snprintf(param->textRoom.detail, sizeof param->textRoom.detail, "Detail");
    std::snprintf(param->textRoom.third, sizeof param->textRoom.third, "third");
}

// Adds to the save fixture the utility under test and helpers that turn its asynchronous requests
// into calls that return the final result. The helpers wait for the workers before their local
// request block goes out of scope.
class SaveUtilityTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        utility = SaveDataUtilityDirect();
        ASSERT_NE(utility, nullptr);
        // The slot number is put after this name in the record: slot 3 is stored as "TEST3".
        utility->SetParams("TEST", 50, "host0:/data/saveicon/icon_empty.png");
    }

    // Waits for the utility's workers (they run on threads of their own).
    void WaitIdle() {
        // Gives up after 10000 sleeps of 500 microseconds, at least five seconds, so a stuck
        // worker fails the test and does not hang the suite.
        for (int i = 0; i < 10000 && utility->IsBusy(); ++i)
            usleep(500);
        // A fatal assertion leaves only the function it stands in, so a caller of WaitIdle still
        // runs its next statement after a timeout.
        ASSERT_FALSE(utility->IsBusy());
    }
    int32_t SaveNow(const char* prefix, int32_t slot, const std::vector<uint8_t>& data) {
        SaveDataParam param;
        FillParam(&param, prefix, slot);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a number.
        EXPECT_EQ(utility->Save(&param, static_cast<int32_t>(data.size()), data.data()), 0);
        WaitIdle();
        return utility->GetResult();
    }
    // The size of the vector is the size asked for, so the caller sizes it first. The worker
    // writes into that vector, which must not be resized or destroyed until the wait is over.
    int32_t LoadNow(const char* prefix, int32_t slot, std::vector<uint8_t>* buffer) {
        SaveDataParam param;
        FillParam(&param, prefix, slot);
        EXPECT_EQ(utility->Load(&param, static_cast<int32_t>(buffer->size()), buffer->data()), 0);
        WaitIdle();
        return utility->GetResult();
    }
    IWinSaveDataUtility* utility = nullptr;
};

// The number is padded to four digits, and the slot file's name is the data file's name with
// "slot" added. Other tests build names from that rule.
constexpr const char* kSlot3 = "SaveData/CN/SaveData_0003.savslot";
constexpr const char* kData3 = "SaveData/CN/SaveData_0003.sav";

TEST_F(SaveUtilityTest, SavesTheSlotFileThenTheDataFileInTheLanguageFolder) {
    const std::vector<uint8_t> image = Image(35620, 1);
    EXPECT_EQ(SaveNow("SaveData", 3, image), kSaveResultOk);
    EXPECT_EQ(utility->GetState(), kSaveStateIdle);
    ASSERT_TRUE(Has(kSlot3));
    EXPECT_EQ(File(kSlot3).size(), kSlotHeaderSize);
    EXPECT_EQ(File(kData3), std::string(image.begin(), image.end()));
    // The new pair goes under side names first; only the pair itself stays.
    ASSERT_GE(storage.written.size(), 2u);
    // The last two names logged must be the slot file and then the data file. A change that swaps
    // them alters which half pairs an interrupted save can leave behind.
    EXPECT_EQ(storage.written[storage.written.size() - 2], kSlot3);
    EXPECT_EQ(storage.written.back(), kData3);
    EXPECT_EQ(storage.files.size(), 2u);

    SlotRecord record;
    ASSERT_EQ(SlotVerify("SaveData", 3, &record), kSlotValid);
    EXPECT_STREQ(record.name, "TEST3");
    EXPECT_STREQ(record.title, "Title");
    EXPECT_STREQ(record.detail, "Detail");
    EXPECT_STREQ(record.third, "third");
    EXPECT_GE(record.time.year, 2024);
}

// Each damage is made alone: Plant writes the pair anew between the steps, so a fault from one
// step does not decide the result of the next.
TEST_F(SaveUtilityTest, VerifiesSlotsAndNamesWhatIsWrong) {
    SaveSlotSpec spec;
    spec.slot = 3;
    const std::vector<uint8_t> image = Image(100, 2);
    Plant(spec, image);
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid);

    File(kData3)[10] ^= 1;  // one byte of the data
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotDamaged);

    spec.version = 0;  // the older form digests the first 40 record bytes alone
    Plant(spec, image);
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid);
    File(kSlot3)[40 + 100] ^= 1;  // past the 40 bytes: not covered in that form
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid);

    spec.version = 1;
    Plant(spec, image);
    // One byte short is already damage: the slot file is not accepted at less than its full
    // length.
    File(kSlot3).pop_back();
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotDamaged);
    Plant(spec, image);
    // Offset 5 lies in the four characters that hold the version as digits, so a letter there
    // cannot be read as a number.
    File(kSlot3)[5] = 'x';
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotDamaged);
    // The slot file still carries the letter from the step above, yet the answer becomes
    // kSlotMissing: an absent data file is reported ahead of a damaged slot file.
    storage.files.erase(kData3);
    EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotMissing);
    EXPECT_EQ(SlotVerify("SaveData", 4, nullptr), kSlotMissing);
}

TEST_F(SaveUtilityTest, LoadsOnlyVerifiedImagesOfTheSizeAsked) {
    SaveSlotSpec spec;
    spec.slot = 3;
    const std::vector<uint8_t> image = Image(64, 3);
    Plant(spec, image);

    // The buffer is filled with a pattern first, so bytes that a load did not write can be told
    // from the image.
    std::vector<uint8_t> buffer(64, 0xEE);
    EXPECT_EQ(LoadNow("SaveData", 3, &buffer), kSaveResultOk);
    EXPECT_EQ(buffer, image);

    const std::vector<uint8_t> untouched(64, 0xEE);
    // When the data file has another size than the 64 bytes asked for, the result is that file's
    // own size: 40 for the short one, 80 for the longer one. A caller must therefore compare with
    // kSaveResultOk and not just look for negative values.
    struct Case {
        const char* what;
        size_t fileSize;  // 0: no data file
        bool damage;
        int32_t result;
    } cases[] = {
        {"missing", 0, false, kSaveResultMissing},
        {"short", 40, false, 40},
        {"longer", 80, false, 80},
        {"damaged", 64, true, kSaveResultDamaged},
    };
    for (const Case& c : cases) {
        storage.files.clear();
        if (c.fileSize != 0) Plant(spec, Image(c.fileSize, 3));
        if (c.damage) File(kData3)[0] ^= 1;
        // The flag starts out raised. An accepted load clears it, as the next test shows, so
        // finding it raised after the wait is the worker's doing.
        SetLoadWorkerDone();
        buffer.assign(64, 0xEE);
        SaveDataParam param;
        FillParam(&param, "SaveData", 3);
        ASSERT_EQ(utility->Load(&param, 64, buffer.data()), 0);
        WaitIdle();
        EXPECT_EQ(utility->GetResult(), c.result) << c.what;
        // A load that does not succeed must leave the whole buffer alone, including the part that
        // a shorter file could have filled.
        EXPECT_EQ(buffer, untouched) << c.what;
        EXPECT_TRUE(IsLoadWorkerDone()) << c.what;  // raised on every path
    }

    storage.files.clear();
    // No slot file stands beside it, and still the result is kSaveResultNothingRead and not
    // kSaveResultMissing: the data file exists but gives no bytes.
    File(kData3) = "";  // an empty data file
    EXPECT_EQ(LoadNow("SaveData", 3, &buffer), kSaveResultNothingRead);
}

TEST_F(SaveUtilityTest, LoadClearsTheDoneFlagOnlyWhenItStarts) {
    SetLoadWorkerDone();
    SaveDataParam param;
    FillParam(&param, "SaveData", 3);
    uint8_t buffer[8];
    // A size of 0 is refused before any worker starts. Were the flag cleared here, nothing would
    // raise it again and a caller waiting for it would wait forever.
    EXPECT_EQ(utility->Load(&param, 0, buffer), -1);
    EXPECT_TRUE(IsLoadWorkerDone());
    // A worker that waits for its turn shows the flag cleared until it ends.
    std::atomic<bool> release{false};
    // Holds the save's worker at its first write, which keeps the load behind it from running. The
    // hook refers to a local, so the release and the wait must both come before the test ends.
    storage.beforeWrite = [&](const char*) {
        while (!release.load())
            usleep(200);
    };
    const std::vector<uint8_t> image = Image(16, 4);
    SaveDataParam save;
    FillParam(&save, "SaveData", 1);
    ASSERT_EQ(utility->Save(&save, 16, image.data()), 0);
    // The load is for slot 3 and the save for slot 1, yet the load still waits: requests take
    // turns whatever slot they name.
    ASSERT_EQ(utility->Load(&param, 8, buffer), 0);
    EXPECT_FALSE(IsLoadWorkerDone());
    release.store(true);
    WaitIdle();
    EXPECT_TRUE(IsLoadWorkerDone());
    EXPECT_EQ(utility->GetResult(), kSaveResultMissing);  // the load ended last
}

TEST_F(SaveUtilityTest, RefusesRequestsWithoutWhatTheyNeed) {
    const std::vector<uint8_t> image = Image(16, 5);
    SaveDataParam param;
    FillParam(&param, "SaveData", 3);
    EXPECT_EQ(utility->Save(nullptr, 16, image.data()), -1);
    EXPECT_EQ(utility->Save(&param, 0, image.data()), -1);
    EXPECT_EQ(utility->Save(&param, 16, nullptr), -1);
    SaveDataParam noText = param;
    noText.text = nullptr;
    EXPECT_EQ(utility->Save(&noText, 16, image.data()), -1);
    // These are the values just outside the range 0 to 9999, the numbers that fit the four digits
    // of a file name.
    for (int32_t slot : {-1, 10000}) {
        SaveDataParam bad;
        FillParam(&bad, "SaveData", slot);
        EXPECT_EQ(utility->Save(&bad, 16, image.data()), -1) << slot;
        EXPECT_EQ(utility->Exist(&bad), -1) << slot;
        EXPECT_EQ(utility->Delete(&bad), -1) << slot;
    }
    SaveDataParam longPrefix = param;
    std::memset(longPrefix.prefix, 'P', sizeof longPrefix.prefix);  // no terminator in 64 bytes
    EXPECT_EQ(utility->Save(&longPrefix, 16, image.data()), -1);
    // A refusal must have no effect: no request is left pending and no file has been touched.
    EXPECT_EQ(utility->GetState(), kSaveStateIdle);
    EXPECT_TRUE(storage.written.empty());
}

TEST_F(SaveUtilityTest, TextsAreCutAtTheirFields) {
    SaveDataParam param;
    FillParam(&param, "SaveData", 3);
    // With no terminator in the field, the utility has to stop at the field's end by itself and
    // not read on into the next text.
    std::memset(param.textRoom.title, 'T', sizeof param.textRoom.title);  // unterminated
    std::memset(param.textRoom.detail, 'D', sizeof param.textRoom.detail - 1);
    param.textRoom.detail[sizeof param.textRoom.detail - 1] = '\0';
    const std::vector<uint8_t> image = Image(8, 6);
    ASSERT_EQ(utility->Save(&param, 8, image.data()), 0);
    WaitIdle();
    SlotRecord record;
    ASSERT_EQ(SlotVerify("SaveData", 3, &record), kSlotValid);
    // The record keeps one byte of each field for the terminator, so 127 characters of the title
    // and 511 of the detail survive.
    EXPECT_EQ(std::string(record.title), std::string(127, 'T'));
    EXPECT_EQ(std::string(record.detail), std::string(511, 'D'));
}

TEST_F(SaveUtilityTest, ExistAndDeleteUseTheLanguageFolder) {
    SaveDataParam param;
    FillParam(&param, "SaveData", 3);
    // The 0 returned here only says that the request was taken. Whether the file exists is known
    // after the wait, from GetResult.
    ASSERT_EQ(utility->Exist(&param), 0);
    WaitIdle();
    EXPECT_EQ(utility->GetResult(), kSaveResultNoSuchFile);
    EXPECT_EQ(SaveNow("SaveData", 3, Image(8, 7)), kSaveResultOk);
    ASSERT_EQ(utility->Exist(&param), 0);
    WaitIdle();
    EXPECT_EQ(utility->GetResult(), kSaveResultOk);
    ASSERT_EQ(utility->Delete(&param), 0);
    WaitIdle();
    EXPECT_EQ(utility->GetResult(), kSaveResultOk);
    // One delete removes both files of the pair; a slot file left alone would make this fail.
    EXPECT_TRUE(storage.files.empty());
    // Deleting a slot that is already gone is still an accepted request; the failure shows only in
    // its result.
    ASSERT_EQ(utility->Delete(&param), 0);
    WaitIdle();
    EXPECT_EQ(utility->GetResult(), kSaveResultDeleteFailed);
}

TEST_F(SaveUtilityTest, AFailedWriteAtAnyFileLeavesTheOldSaveOrTheWholeNewOne) {
    const std::vector<uint8_t> oldImage = Image(200, 8);
    const std::vector<uint8_t> newImage = Image(200, 9);
    // Each index from 0 to 3 must make the save fail, so a save makes at least four writes: the
    // side pair and then the pair itself. If the number of writes changes, this range has to
    // follow.
    for (int failing = 0; failing < 4; ++failing) {
        storage.files.clear();
        EXPECT_EQ(SaveNow("SaveData", 3, oldImage), kSaveResultOk);
        // The log is emptied after the old save so that the failing index counts from the first
        // write of the new one.
        storage.written.clear();
        storage.failWriteAt = failing;
        EXPECT_EQ(SaveNow("SaveData", 3, newImage), kSaveResultWriteFailed) << failing;
        // The extra value is the space the whole save needs: the 200 bytes of the image plus the
        // slot header.
        EXPECT_EQ(utility->GetExtra(), static_cast<int32_t>(newImage.size() + kSlotHeaderSize));
        // Failures are switched off before the load, because a load settles side files and has to
        // be able to change the storage.
        storage.failWriteAt = -1;
        ASSERT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid) << failing;
        std::vector<uint8_t> buffer(File(kData3).size());
        ASSERT_EQ(LoadNow("SaveData", 3, &buffer), kSaveResultOk) << failing;
        // Which image survives depends on the write that failed, so both are accepted; a mixture
        // of the two is not.
        EXPECT_TRUE(buffer == oldImage || buffer == newImage) << failing;
    }
}

// Every state a kill can leave between the renames of a save: the load settles the
// side files first, so it reads the newest whole pair and leaves no side file.
TEST_F(SaveUtilityTest, ALoadAfterASaveCutShortReadsTheNewestWholePair) {
    const std::vector<uint8_t> oldImage = Image(200, 10);
    const std::vector<uint8_t> newImage = Image(200, 11);
    EXPECT_EQ(SaveNow("SaveData", 3, oldImage), kSaveResultOk);
    // Both pairs are taken from real saves, so the states below are put together from bytes the
    // utility itself wrote.
    const std::string oldSlot = File(kSlot3), oldData = File(kData3);
    EXPECT_EQ(SaveNow("SaveData", 3, newImage), kSaveResultOk);
    const std::string newSlot = File(kSlot3), newData = File(kData3);
    const std::string slotSide = std::string(kSlot3) + ".new";
    const std::string dataSide = std::string(kData3) + ".new";
    // A side slot file without its data file is no whole pair, so the old image loads. Between the
    // renames the new slot file stands beside the old data, which do not match; only the complete
    // side pair can still give the new image.
    const struct {
        const char* moment;
        const char* slot;  // the main pair's files, then the side files (null: absent)
        const char* data;
        const char* sideSlot;
        const char* sideData;
        bool loadsNew;
    } cases[] = {
        {"side slot file written", "old", "old", "new", nullptr, false},
        {"side pair written", "old", "old", "new", "new", true},
        {"between the two renames", "new", "old", "new", "new", true},
        {"both renamed", "new", "new", "new", "new", true},
        {"one side file removed", "new", "new", nullptr, "new", true},
    };
    const auto pick = [&](const char* which, const std::string& oldBytes,
                          const std::string& newBytes) {
        return std::string(which) == "old" ? oldBytes : newBytes;
    };
    for (const auto& c : cases) {
        storage.files.clear();
        File(kSlot3) = pick(c.slot, oldSlot, newSlot);
        File(kData3) = pick(c.data, oldData, newData);
        // Side files hold new bytes in each case; the table entry is tested only for null, to say
        // whether the file is there.
        if (c.sideSlot != nullptr) File(slotSide) = newSlot;
        if (c.sideData != nullptr) File(dataSide) = newData;
        std::vector<uint8_t> buffer(200);
        ASSERT_EQ(LoadNow("SaveData", 3, &buffer), kSaveResultOk) << c.moment;
        EXPECT_EQ(buffer, c.loadsNew ? newImage : oldImage) << c.moment;
        EXPECT_EQ(storage.files.size(), 2u) << c.moment;  // no side file, no damaged copy
    }
}

// Both prefixes use slot number 3, so a clean-up that went by the number alone would disturb the
// other prefix's files and be caught here.
TEST_F(SaveUtilityTest, ADamagedSlotIsKeptAsACopyAndOnlyItsOwnPrefixIsTouched) {
    EXPECT_EQ(SaveNow("SaveData", 3, Image(50, 12)), kSaveResultOk);
    const std::string keptSlot = File(kSlot3);
    const std::string keptData = File(kData3);
    EXPECT_EQ(SaveNow("SDataBP", 3, Image(50, 13)), kSaveResultOk);
    const std::string bpData = "SaveData/CN/SDataBP_0003.sav";
    File(bpData)[0] ^= 1;
    // Taken after the flip, because the copy must hold the bytes as they were found and not the
    // ones first saved.
    const std::string damagedBytes = File(bpData);
    EXPECT_EQ(SaveNow("SDataBP", 3, Image(50, 14)), kSaveResultOk);
    EXPECT_EQ(File(kSlot3), keptSlot);
    EXPECT_EQ(File(kData3), keptData);
    EXPECT_EQ(File(bpData + ".damaged"), damagedBytes);
    // Only the data file was altered, but the slot file is copied too: a damaged pair is kept as a
    // pair.
    EXPECT_TRUE(Has(bpData + "slot.damaged"));
    EXPECT_EQ(SlotVerify("SDataBP", 3, nullptr), kSlotValid);
}

// A save never writes over a pair that holds the player's bytes unless it is a valid
// pair of the save's own size: half pairs and pairs of another size are kept too.
TEST_F(SaveUtilityTest, APairThatIsNotAValidOneOfTheSavesSizeIsKeptFirst) {
    SaveSlotSpec spec;
    spec.slot = 3;
    const std::vector<uint8_t> image = Image(200, 20);
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"empty slot file", [this] { File(kSlot3).clear(); }},
        {"no slot file", [this] { storage.files.erase(kSlot3); }},
        {"no data file", [this] { storage.files.erase(kData3); }},
        {"data digest", [this] { File(kData3)[7] ^= 1; }},
        {"another size", [&] { Plant(spec, Image(1000, 21)); }},
    };
    for (const auto& c : cases) {
        storage.files.clear();
        Plant(spec, image);
        c.damage();
        // A snapshot of what the save finds, taken after the damage; each file in it that has
        // bytes must come back unchanged in a copy.
        const std::map<std::string, std::string> before(storage.files.begin(),
                                                        storage.files.end());
        testing::internal::CaptureStderr();
        EXPECT_EQ(SaveNow("SaveData", 3, Image(200, 22)), kSaveResultOk) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        for (const auto& [name, bytes] : before) {
            // An empty file has no bytes to lose, so neither a copy nor a message is asked for.
            if (bytes.empty()) continue;
            EXPECT_EQ(File(name + ".damaged"), bytes) << c.what << " " << name;
            EXPECT_NE(said.find(name + " is damaged"), std::string::npos) << said;
            EXPECT_NE(said.find("a copy is kept as " + name + ".damaged"), std::string::npos)
                << said;
        }
        EXPECT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid) << c.what;
    }
}

// Each damage is kept beside the earlier ones, the newest as ".damaged" and those
// before under numbers, eight in all; the files of one damage keep one number.
TEST_F(SaveUtilityTest, EarlierDamagedCopiesAreKeptUnderNumbersUpToEight) {
    SaveSlotSpec spec;
    spec.slot = 3;
    std::vector<std::string> slots, datas;
    testing::internal::CaptureStderr();
    // Ten damages for eight places: the two oldest, rounds 0 and 1, must drop out. Each round
    // plants another image, so each copy can be traced to its round.
    for (int round = 0; round < 10; ++round) {
        Plant(spec, Image(64, static_cast<uint8_t>(30 + round)));
        File(kData3)[1] ^= 1;
        slots.push_back(File(kSlot3));
        datas.push_back(File(kData3));
        EXPECT_EQ(SaveNow("SaveData", 3, Image(64, 50)), kSaveResultOk) << round;
    }
    testing::internal::GetCapturedStderr();
    for (int number = 0; number < 8; ++number) {
        const std::string suffix =
            number == 0 ? ".damaged" : ".damaged." + std::to_string(number);
        // The newest copy has number 0 and comes from round 9; number 7 comes from round 2. Slot
        // and data are looked up with the same index, which shows that the files of one damage
        // stay together.
        EXPECT_EQ(File(kSlot3 + suffix), slots[9 - number]) << suffix;
        EXPECT_EQ(File(kData3 + suffix), datas[9 - number]) << suffix;
    }
    EXPECT_FALSE(Has(std::string(kData3) + ".damaged.8"));
    // Two files of the valid pair and eight copies of two files each, 18 in all.
    EXPECT_EQ(storage.files.size(), 2u + 16u);
}

// Where no copy can be written (a read-only folder), the message says so and the
// damaged pair stays as it was: nothing is saved over it.
TEST_F(SaveUtilityTest, ADamagedPairThatCannotBeKeptIsNotWrittenOver) {
    SaveSlotSpec spec;
    spec.slot = 3;
    Plant(spec, Image(64, 60));
    File(kData3)[0] ^= 1;
    const std::map<std::string, std::string> before = storage.files;
    storage.failWrites = true;
    testing::internal::CaptureStderr();
    // The save stops at the copy, before it writes anything of its own, so the result is
    // kSaveResultDeleteFailed and not kSaveResultWriteFailed.
    EXPECT_EQ(SaveNow("SaveData", 3, Image(64, 61)), kSaveResultDeleteFailed);
    const std::string said = testing::internal::GetCapturedStderr();
    // Comparing the whole map also rules out side files and half-made copies, not only changes to
    // the pair.
    EXPECT_EQ(storage.files, before);
    EXPECT_NE(said.find(std::string(kData3) + " is damaged (data digest) and no copy could be kept"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("a copy is kept"), std::string::npos) << said;
}

TEST_F(SaveUtilityTest, RequestsRunInOrderWithTheirOwnCopies) {
    std::vector<uint8_t> first = Image(128, 15);
    std::vector<uint8_t> second = Image(128, 16);
    // A separate copy is needed for the comparison, since the original is zeroed below while a
    // worker may still be busy with the save.
    const std::vector<uint8_t> secondAsSaved = second;
    SaveDataParam param;
    FillParam(&param, "SaveData", 3);
    ASSERT_EQ(utility->Save(&param, 128, first.data()), 0);
    utility->Finish();
    ASSERT_EQ(utility->Save(&param, 128, second.data()), 0);
    utility->Finish();
    // The game goes on changing its image while the workers write.
    std::fill(second.begin(), second.end(), 0);
    std::memset(param.textRoom.title, 0, sizeof param.textRoom.title);
    WaitIdle();
    ASSERT_EQ(SlotVerify("SaveData", 3, nullptr), kSlotValid);
    EXPECT_EQ(File(kData3), std::string(secondAsSaved.begin(), secondAsSaved.end()));
}

TEST_F(SaveUtilityTest, ShutdownWaitsForASaveInFlight) {
    // Five milliseconds before each write keep the save unfinished when the shutdown call comes;
    // without the delay the worker might be done already and the wait would go untested.
    storage.beforeWrite = [](const char*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    const std::vector<uint8_t> image = Image(64, 17);
    SaveDataParam param;
    FillParam(&param, "SaveData", 3);
    ASSERT_EQ(utility->Save(&param, 64, image.data()), 0);
    // No WaitIdle comes before this: the two complete files below can be there only because the
    // call itself waited for the worker.
    SaveDataUtilityLockTerm();
    EXPECT_TRUE(Has(kData3));
    EXPECT_EQ(storage.files.size(), 2u);
    SaveDataUtilityLockInit();  // for TearDown
    utility = SaveDataUtilityDirect();
}

// Damaged copies of a slot never crash, overrun or hang the checks, and a load
// never hands their bytes to the game.
TEST_F(SaveUtilityTest, DamagedSlotFilesAreRefused) {
    SaveSlotSpec spec;
    spec.slot = 3;
    spec.title = std::string(200, 'x');  // cut by the writer
    const std::vector<uint8_t> image = Image(96, 18);
    const std::vector<uint8_t> header = BuildSaveSlotFile(spec, image);
    // The fixed seed gives the same damages on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::string slotFile(header.begin(), header.end());
        std::string dataFile(image.begin(), image.end());
        switch (round % 5) {
            case 0:
                // The remainder is less than the old size, so the slot file always loses at least
                // one byte and may end up empty.
                slotFile.resize(random() % slotFile.size());
                break;
            case 1:
                // The value is between 1 and 255, never 0, so the chosen byte really changes.
                slotFile[random() % slotFile.size()] ^= static_cast<char>(1 + random() % 255);
                break;
            case 2:
                // Adding 10000 and dropping the first digit keeps leading zeros: 7 becomes "10007"
                // and then "0007". The file's length stays the same and only the version changes.
                slotFile.replace(4, 4, std::to_string(random() % 10000 + 10000).substr(1));
                break;
            case 3:
                // Gives 0 to 191 bytes; growth is filled with zeros. A draw of exactly 96 leaves
                // the file as it was, one reason why a valid result is allowed below.
                dataFile.resize(random() % (dataFile.size() * 2));
                break;
            default:
                slotFile.append(random() % 8 + 1, '\0');
                dataFile[random() % dataFile.size()] ^= 0x40;
                break;
        }
        SlotRecord record;
        // The check runs straight on the bytes in memory, without files or threads, which keeps
        // 3000 rounds cheap. Both sizes are passed along, and the check must stay within them.
        const SlotCheck check =
            SlotHeaderCheck(reinterpret_cast<const uint8_t*>(slotFile.data()), slotFile.size(),
                            dataFile.data(), dataFile.size(), &record);
        if (check == SlotCheck::kValid) {
            // The title planted is longer than its field, so a valid record must still hold a
            // terminator inside that field.
            EXPECT_LT(std::strlen(record.title), sizeof record.title);
            continue;  // a version change that keeps the digest rules, or a flip in a zero pad
        }
        if (round % 50 != 0) continue;
        storage.files.clear();
        File(kSlot3) = slotFile;
        File(kData3) = dataFile;
        const int32_t verified = SlotVerify("SaveData", 3, nullptr);
        EXPECT_TRUE(verified == kSlotMissing || verified == kSlotDamaged) << round;
        std::vector<uint8_t> buffer(96, 0xEE);
        EXPECT_NE(LoadNow("SaveData", 3, &buffer), kSaveResultOk) << round;
        EXPECT_EQ(buffer, std::vector<uint8_t>(96, 0xEE)) << round;
    }
}

}  // namespace

namespace {

int gForeignFrees = 0;
void* ForeignAlloc(size_t size, const char*) {
    return std::malloc(size);
}
void* ForeignAligned(size_t size, size_t, const char*) {
    return std::malloc(size);
}
// Counts the call and frees nothing, since a block that arrives here by mistake came from another
// allocator and must not go to std::free.
void ForeignFree(void*) {
    ++gForeignFrees;
}

// Start-up makes the direct utility before the engine heaps take over the hooks; it
// goes back to the allocator that made it, not to the one installed since.
TEST(SaveUtilityMemory, GoesBackToTheAllocatorThatMadeIt) {
    // The hooks are global to the process, so they are remembered here and put back for the tests
    // that follow.
    const AllocHookSet before = gDefaultAllocHooks;
    IWinSaveDataUtility* utility = SaveDataUtilityCreate();
    ASSERT_NE(utility, nullptr);
    ASSERT_TRUE(SetDefaultAllocHooks(ForeignAlloc, ForeignAligned, ForeignFree));
    // The foreign hooks are in force at this point. A destroy that used the current free hook
    // would raise the counter to at least 1.
    SaveDataUtilityDestroy(utility);
    SetDefaultAllocHooks(before.allocate, before.aligned, before.free);
    EXPECT_EQ(gForeignFrees, 0);
}

}  // namespace
