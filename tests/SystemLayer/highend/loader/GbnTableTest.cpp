/*
 * Builds GBN tables from short text descriptions, opens them and checks the bytes that are left in
 * the buffer. GbnOpen works on the caller's buffer, so the tests read converted fields straight
 * from the file and take snapshots to show what changed. Valid tables must give the same records
 * from either byte order, while damaged ones must be refused without a byte being altered. The
 * last test feeds truncated, altered and random files to the fuzz entry point, where surviving the
 * call is the whole check.
 */
#include "SystemLayer/highend/loader/GbnTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "support/GbnFixtures.h"
#include "support/PackFixtures.h"

namespace {

// A 16-bit id, a string field and a 32-bit value, records of 12 bytes.
const char kVoices[] =
    "record 12\n"
    "field u16 0\n"
    "field text 4\n"
    "field u32 8\n"
    "row 0x1234 \"Aoi\" 70001\n"
    "row 2 - 0x01020304\n"
    "row 3 \"Aoi\" 3\n";

// The footer is the last kGbnFooterSize bytes. The file must be at least that long, or the
// unsigned subtraction wraps to a huge offset.
size_t Footer(const std::vector<uint8_t>& file) {
    return file.size() - kGbnFooterSize;
}

// Reads in the host's byte order, so a big-endian table gives its described numbers only after
// GbnOpen has swapped it. The memcpy lets the offset be unaligned.
uint16_t U16(const std::vector<uint8_t>& file, size_t at) {
    uint16_t value;
    std::memcpy(&value, file.data() + at, sizeof value);
    return value;
}
uint32_t U32(const std::vector<uint8_t>& file, size_t at) {
    uint32_t value;
    std::memcpy(&value, file.data() + at, sizeof value);
    return value;
}

TEST(GbnTableTest, BigEndianTableIsSwappedInPlaceAndItsStringsResolve) {
    std::vector<uint8_t> file = testgbn::Table(kVoices, true);
    EXPECT_EQ(file[Footer(file) + kGbnFooterByteOrder], 'B');
    GbnFooter footer = {};
    ASSERT_EQ(GbnOpen(file.data(), file.size(), &footer), kGbnOk);
    EXPECT_EQ(GbnGetRecordCount(&footer), 3u);
    EXPECT_EQ(footer.recordSize, 12u);
    EXPECT_EQ(footer.fieldCount, 3u);
    // The state flags are stored in the file's own footer, so they travel with the buffer rather
    // than with the GbnFooter copy.
    EXPECT_EQ(file[Footer(file) + kGbnFooterState], kGbnStateConverted | kGbnStateOpened);

    EXPECT_EQ(U16(file, 0), 0x1234);
    EXPECT_EQ(U32(file, 8), 70001u);
    // Record 1 starts at byte 12 and its u32 field lies 8 further, at byte 20.
    EXPECT_EQ(U32(file, 12 + 8), 0x01020304u);
    // The string field keeps its pool offset; none stays 0xFFFFFFFF.
    EXPECT_EQ(U32(file, 4), 0u);
    EXPECT_EQ(U32(file, 12 + 4), kGbnNoString);
    EXPECT_STREQ(GbnFieldText(file.data(), file.size(), 0, 4), "Aoi");
    EXPECT_EQ(GbnFieldText(file.data(), file.size(), 1, 4), nullptr);
    EXPECT_EQ(GbnFieldText(file.data(), file.size(), 0, 4),
              GbnFieldText(file.data(), file.size(), 2, 4));  // one copy in the pool

    // Only a declared string field of a record below the count resolves.
    EXPECT_EQ(GbnFieldText(file.data(), file.size(), 0, 8), nullptr);
    // Offset 0 holds the u16 field, and index 3 is one past the last of the three records.
    EXPECT_EQ(GbnFieldText(file.data(), file.size(), 0, 0), nullptr);
    EXPECT_EQ(GbnFieldText(file.data(), file.size(), 3, 4), nullptr);
}

TEST(GbnTableTest, OpeningTwiceConvertsOnce) {
    std::vector<uint8_t> file = testgbn::Table(kVoices, true);
    ASSERT_EQ(GbnOpen(file.data(), file.size(), nullptr), kGbnOk);
    // Taken after the first open: a second swap would turn 0x1234 into 0x3412 and show up in the
    // comparison of the whole file.
    const std::vector<uint8_t> opened = file;
    GbnFooter footer = {};
    ASSERT_EQ(GbnOpen(file.data(), file.size(), &footer), kGbnOk);
    EXPECT_EQ(file, opened);
    EXPECT_EQ(footer.recordCount, 3u);
}

TEST(GbnTableTest, LittleAndBigEndianFilesOpenToTheSameRecords) {
    // Covers each integer width from 1 to 8 bytes. The first row has distinct bytes in its u64, so
    // a missed swap shows; the all-ones values of the second look the same in both orders and test
    // the upper limits instead.
    const char description[] =
        "record 24\n"
        "field u8 0\nfield u16 2\nfield u32 4\nfield u64 8\nfield text 16\nfield elem 20\n"
        "row 1 2 3 0x0102030405060708 \"one\" 5\n"
        "row 255 65535 4294967295 18446744073709551615 \"two\" 4294967295\n";
    std::vector<uint8_t> little = testgbn::Table(description);
    std::vector<uint8_t> big = testgbn::Table(description, true);
    ASSERT_EQ(little.size(), big.size());
    EXPECT_NE(little, big);
    ASSERT_EQ(GbnOpen(little.data(), little.size(), nullptr), kGbnOk);
    ASSERT_EQ(GbnOpen(big.data(), big.size(), nullptr), kGbnOk);
    // 48 bytes are the two records of 24; the rest of the files is not compared.
    EXPECT_TRUE(std::equal(little.begin(), little.begin() + 48, big.begin()));
    EXPECT_STREQ(GbnFieldText(big.data(), big.size(), 1, 16), "two");
}

// Each damage is refused with 1 and leaves the file as it was.
TEST(GbnTableTest, DamagedTablesAreRefusedAndLeftUntouched) {
    const std::vector<uint8_t> good = testgbn::Table(kVoices, true);
    const size_t footer = Footer(good);
    // Writes the most significant byte first, because the good table is big-endian and has not
    // been opened yet.
    auto put = [](std::vector<uint8_t>* file, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    const uint32_t fieldTable = 36;  // behind the three records, as the writer lays it out
    // Several values sit just past a limit: three field entries take 12 bytes but only 8 remain
    // before the footer, and a 4-byte field at offset 9 ends at 13 in a 12-byte record. A first
    // record at 0xFFFFFFF0 plus 36 bytes of records would wrap to 20 in 32 bits and seem to fit.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> damage;
    } cases[] = {
        {"shorter than a footer", [](std::vector<uint8_t>* f) { f->resize(63); }},
        {"no GBN", [&](std::vector<uint8_t>* f) { (*f)[footer + 1] = 'X'; }},
        {"records past the footer",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterRecordCount, 6); }},
        {"huge record count",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterRecordCount, 0xFFFFFFFF); }},
        {"first record past the end",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterFirstRecord, 0xFFFFFFF0); }},
        {"field table past the footer",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterFieldTable, footer - 8); }},
        {"too many fields",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterFieldCount, 0xFFFF); }},
        {"pool past the footer",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterStringPool, footer + 1); }},
        {"field table over the records",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterFieldTable, 24); }},
        {"field beyond the stride",
         [&](std::vector<uint8_t>* f) { (*f)[fieldTable + 2 * 4 + 3] = 9; }},
        {"string offset past the end", [&](std::vector<uint8_t>* f) { put(f, 4, 0x7FFFFFF0); }},
        {"string without a terminator",
         [&](std::vector<uint8_t>* f) {
             // The pool becomes the two bytes before the footer, both nonzero, so the string at
             // offset 0 meets no terminator there.
             put(f, footer + kGbnFooterStringPool, footer - 2);
             (*f)[footer - 2] = 'x';
             (*f)[footer - 1] = 'y';
         }},
        {"element size 3",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterElementSize, 3); }},
        {"strings with element size 2",
         [&](std::vector<uint8_t>* f) { put(f, footer + kGbnFooterElementSize, 2); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = good;
        c.damage(&file);
        // Copied after the damage, since a refused open must keep the damaged bytes, not restore
        // the good ones.
        const std::vector<uint8_t> before = file;
        GbnFooter out = {};
        EXPECT_EQ(GbnOpen(file.data(), file.size(), &out), kGbnRefused) << c.what;
        EXPECT_EQ(file, before) << c.what;
    }
}

// Records of no bytes would let any count fit in an empty table, and every walk over
// them would run that many rounds: a count above 0 with a stride of 0 is refused, in
// either byte order, and a table of no records still opens.
TEST(GbnTableTest, RecordsOfNoBytesAreRefused) {
    for (bool big : {false, true}) {
        std::vector<uint8_t> file = testgbn::Table("record 0\n", big);
        GbnFooter out = {};
        // Opens a temporary copy, which lives until the call returns, so that file keeps its
        // original byte order for the count written below.
        ASSERT_EQ(GbnOpen(std::vector<uint8_t>(file).data(), file.size(), &out), kGbnOk) << big;
        ASSERT_EQ(out.recordSize, 0u);
        const size_t at = Footer(file) + kGbnFooterRecordCount;
        // Stores 5 in the file's own order: in the last byte for big-endian, in the first for
        // little-endian.
        for (int i = 0; i < 4; ++i) file[at + i] = big ? (i == 3 ? 5 : 0) : (i == 0 ? 5 : 0);
        EXPECT_EQ(GbnOpen(file.data(), file.size(), &out), kGbnRefused) << big;
    }
}

// Thousands of damaged copies: truncations, flipped bytes in the footer and the
// field table, and random bytes; none may crash, overrun or hang.
TEST(GbnTableTest, DamagedCopiesNeverCrash) {
    const std::vector<uint8_t> good = testgbn::Table(kVoices, true);
    // The fixed seed gives the same number sequence on each run, so a failing round can be
    // reproduced.
    testpack::XorShift next{12345};
    for (size_t length = 0; length <= good.size(); ++length)
        LLVMFuzzerTestOneInput(good.data(), length);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> file = good;
        const int flips = 1 + static_cast<int>(next() % 4);
        // About a third of the changes land anywhere, a third in the footer and a third in the 12
        // bytes of field table that follow the 36 bytes of records.
        for (int i = 0; i < flips; ++i) {
            // Mostly the footer and the field table, sometimes anywhere.
            const size_t at = next() % 3 == 0 ? next() % file.size()
                              : next() % 2   ? Footer(file) + next() % kGbnFooterSize
                                             : 36 + next() % 12;
            file[at] = static_cast<uint8_t>(next());
        }
        LLVMFuzzerTestOneInput(file.data(), file.size());
    }
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> noise = testpack::Noise(64 + next() % 256, next());
        // Noise is 64 to 319 bytes long, so there is always room for a footer. Putting the tag at
        // its start lets the random bytes get past the tag check.
        std::memcpy(noise.data() + noise.size() - 64, "GBN", 3);
        LLVMFuzzerTestOneInput(noise.data(), noise.size());
    }
}

}  // namespace
