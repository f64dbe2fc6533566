/*
 * Writes small archives to a temporary folder, opens them with CPackArchiveHandle and compares
 * what it reads with the source data. Paths are normalised, looked up in a coded index, and lead
 * to a record in a numbered volume whose data is stored raw or in coded blocks. Several tests
 * write a good archive, change bytes in the in-memory image at computed offsets, write it again
 * and expect a refusal. The offset helpers therefore mirror the on-disk layout and must change
 * with it. A fuzz test at the end repeats this with pseudo-random damage.
 */
#include "DeviceLayer/PackArchive.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/ProcessLocks.h"
#include "support/PackFixtures.h"

namespace {

using testpack::GetU32;
using testpack::PutU32;

// Small enough that the 1 MiB text spans 256 coded blocks, which gives the seek and damage tests
// many block boundaries.
constexpr uint32_t kBlock = 0x1000;

// Offset in a volume of record r's fields behind its name.
size_t RecordFields(uint32_t record) {
    // A volume starts with a 20-byte header followed by 288-byte records. The last 16 bytes of a
    // record are four 32-bit fields: stored size at +0, coding at +8 and stored offset at +12. For
    // record 1 they begin at 20 + 288 + 272 = 580.
    return 20 + record * 288 + 272;
}
size_t StoredAt(const std::vector<uint8_t>& volume, uint32_t record) {
    // The stored offset counts from the end of the record table, not from the start of the volume.
    // The header word at 12 is the record count, so five records put the data area at 20 + 5 * 288
    // = 1460.
    return 20 + GetU32(volume, 12) * 288 + GetU32(volume, RecordFields(record) + 12);
}

class PackArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        text_ = testpack::TextLike(1 << 20);
        noise_ = testpack::Noise(3 * kBlock + 123);
        // The order matters: it sets the record numbers that the damage helpers use, with
        // coded.txt as record 1, raw.bin as 2 and small.txt as 3. The mixed case of Coded.txt also
        // makes lookups depend on normalisation.
        sources_ = {
            {"script/a.bin", testpack::Bytes("script a"), pack::Coding::Raw},
            {"Coded.txt", text_, pack::Coding::Huffman},
            {"raw.bin", noise_, pack::Coding::Raw},
            {"small.txt", testpack::Bytes("0123456789"), pack::Coding::Huffman},
            {"empty.bin", {}, pack::Coding::Raw},
        };
        options_.blockSize = kBlock;
        base_ = folder_ / "GAME";
    }

    pack::Image Write() { return testpack::WritePack(base_, sources_, options_); }
    void Rewrite(const pack::Image& image) {
        std::string error;
        // This assertion leaves only Rewrite when it fails; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(pack::WritePack(base_, image, &error)) << error;
    }

    // Opens name and reads it whole in pieces of the given size.
    std::vector<uint8_t> ReadInPieces(CPackArchiveHandle* archive, const char* name,
                                      uint32_t piece) {
        uint32_t file = 0, size = 0;
        EXPECT_TRUE(archive->OpenFile(name, &file));
        EXPECT_TRUE(archive->GetFileSize(file, &size));
        std::vector<uint8_t> out;
        std::vector<uint8_t> buffer(piece);
        for (;;) {
            // Reset for each piece, so a failed read that leaves it alone also ends the loop
            // instead of repeating forever. A successful read of 0 bytes is the end of the file.
            uint32_t got = 0;
            EXPECT_TRUE(archive->ReadFile(file, buffer.data(), piece, &got));
            if (got == 0) break;
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        }
        EXPECT_EQ(out.size(), size);
        archive->CloseFile(file);
        return out;
    }

    testpack::TempFolder folder_;
    std::string base_;
    std::vector<uint8_t> text_, noise_;
    std::vector<pack::Source> sources_;
    pack::Options options_;
};

TEST(PackPath, HashIsCrc16Xmodem) {
    // 0x31C3 is the published check value of CRC-16/XMODEM for this input. The empty path gives
    // the CRC's starting value, 0.
    EXPECT_EQ(PackPathHash("123456789", 9), 0x31C3);
    EXPECT_EQ(PackPathHash("", 0), 0);
}

TEST(PackPath, NormalisesSeparatorsCaseAndDoubleByteCharacters) {
    char out[kPackNameSize];
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Script/A.BIN", "script\\a.bin"},
        {"a//b\\\\c", "a\\b\\c"},
        {"a///b", "a\\\\b"},
        {"a/\\b", "a\\\\b"},
        // The trail byte 0x5C of a double-byte character is not a separator and
        // the trail byte 0x41 is not lowered.
        {"\x83\x5C/\x82\x41X", "\x83\x5C\\\x82\x41x"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(NormalizePackPath(c.in, out, sizeof(out))) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // The name alone fills the buffer and leaves no room for the terminator, so it is refused
    // rather than cut short.
    const std::string tooLong(kPackNameSize, 'a');
    EXPECT_FALSE(NormalizePackPath(tooLong.c_str(), out, sizeof(out)));
}

TEST_F(PackArchiveTest, FindsEntriesUnderEveryPathForm) {
    Write();
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    // A leading dot with a separator, or leading separators alone, do not change which entry is
    // found.
    for (const char* path : {"./Script\\A.BIN", "/script/a.bin", "\\script\\a.bin",
                             "//script//a.bin", "SCRIPT/a.Bin", ".\\script/a.bin"}) {
        uint32_t file = 99;
        ASSERT_TRUE(archive.OpenFile(path, &file)) << path;
        // Zero-filled because the file holds 8 bytes without a terminator; the zeros after them
        // end the string for the comparison.
        char text[16] = {};
        uint32_t got = 0;
        EXPECT_TRUE(archive.ReadFile(file, text, sizeof(text), &got));
        EXPECT_STREQ(text, "script a") << path;
        EXPECT_TRUE(archive.CloseFile(file));
    }
    uint32_t file = 0;
    // A name that is just a prefix of a stored one must not match, nor may the empty path.
    for (const char* path : {"script///a.bin", "script/a.bi", "missing", ""}) {
        EXPECT_FALSE(archive.OpenFile(path, &file)) << path;
        EXPECT_EQ(archive.LastError(), kPackErrorNotFound);
    }
}

TEST_F(PackArchiveTest, HandleWithoutArchiveOrIndexFails) {
    CPackArchiveHandle empty;
    uint32_t file = 0;
    EXPECT_FALSE(empty.OpenFile("script/a.bin", &file));
    // A handle that never saw Open has nothing to close, whereas the one below, whose Open failed,
    // still closes successfully. Its later lookup also replaces the index error with the not-found
    // error.
    EXPECT_FALSE(empty.Close());

    CPackArchiveHandle missing;
    EXPECT_FALSE(missing.Open((folder_ / "NOPE").c_str()));
    EXPECT_EQ(missing.LastError(), kPackErrorIndex);
    EXPECT_FALSE(missing.OpenFile("script/a.bin", &file));
    EXPECT_EQ(missing.LastError(), kPackErrorNotFound);
    EXPECT_TRUE(missing.Close());
}

TEST_F(PackArchiveTest, IndexWithoutMagicFindsNothing) {
    pack::Image image = Write();
    std::vector<uint8_t> unpacked = pack::BuildUnpackedIndex({{"script\\a.bin", 0}});
    // The change is made before encoding, so the index still unpacks correctly and only its
    // leading magic is wrong. The result of Open is not checked; the test fixes just what a lookup
    // reports.
    unpacked[0] = 'X';
    image.index = pack::EncodeIndexFile(unpacked, 0x40000);
    Rewrite(image);
    CPackArchiveHandle archive;
    archive.Open(base_.c_str());
    uint32_t file = 0;
    EXPECT_FALSE(archive.OpenFile("script/a.bin", &file));
    EXPECT_EQ(archive.LastError(), kPackErrorNotFound);
}

TEST_F(PackArchiveTest, WholeAndPiecewiseReadsAgree) {
    Write();
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    // Whole-file reads, pieces smaller than a block, pieces crossing several blocks,
    // and pieces of exactly one block.
    for (uint32_t piece : {1u << 21, 1000u, 7777u, 3 * kBlock + 5, kBlock}) {
        EXPECT_EQ(ReadInPieces(&archive, "coded.txt", piece), text_) << piece;
        EXPECT_EQ(ReadInPieces(&archive, "raw.bin", piece), noise_) << piece;
    }
    EXPECT_EQ(ReadInPieces(&archive, "small.txt", 10), testpack::Bytes("0123456789"));
    EXPECT_TRUE(ReadInPieces(&archive, "empty.bin", 10).empty());

    // Seeks to scattered positions, reads crossing block boundaries.
    uint32_t file = 0;
    ASSERT_TRUE(archive.OpenFile("coded.txt", &file));
    // The positions jump back and forth so that a block kept from the previous read is of no use.
    // The first, 4093, starts 3 bytes before block 1, and its 8201 bytes run on into block 3.
    for (uint32_t at : {kBlock - 3, 5 * kBlock, 17u, 100 * kBlock + 4000, 3u}) {
        std::vector<uint8_t> out(2 * kBlock + 9);
        uint32_t got = 0;
        ASSERT_TRUE(archive.SeekFile(file, at));
        ASSERT_TRUE(archive.ReadFile(file, out.data(), static_cast<uint32_t>(out.size()), &got));
        ASSERT_EQ(got, out.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), text_.begin() + at)) << at;
    }
}

TEST_F(PackArchiveTest, ReadsNearAndPastTheEnd) {
    Write();
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    for (const char* name : {"coded.txt", "raw.bin"}) {
        uint32_t file = 0, size = 0, got = 0;
        ASSERT_TRUE(archive.OpenFile(name, &file));
        ASSERT_TRUE(archive.GetFileSize(file, &size));
        std::vector<uint8_t> out(64, 0);
        // Five bytes remain, so a request for 64 succeeds with 5, and the next one succeeds with
        // 0: the end of the file is not an error.
        ASSERT_TRUE(archive.SeekFile(file, size - 5));
        EXPECT_TRUE(archive.ReadFile(file, out.data(), 64, &got));
        EXPECT_EQ(got, 5u) << name;
        EXPECT_TRUE(archive.ReadFile(file, out.data(), 64, &got));
        EXPECT_EQ(got, 0u) << name;
        ASSERT_TRUE(archive.SeekFile(file, size + 100000));
        // A value the call must overwrite, which shows that 0 is really reported for a position
        // past the end.
        got = 99;
        EXPECT_TRUE(archive.ReadFile(file, out.data(), 64, &got));
        EXPECT_EQ(got, 0u) << name;
        // The largest position makes a 32-bit sum wrap: 0xFFFFFFFF + 64 becomes 63, which would
        // look like a place inside the file.
        ASSERT_TRUE(archive.SeekFile(file, 0xFFFFFFFF));
        EXPECT_TRUE(archive.ReadFile(file, out.data(), 64, &got));
        EXPECT_EQ(got, 0u) << name;
    }
}

TEST_F(PackArchiveTest, ReadEndingOnABlockBoundaryLeavesTheNextBlockAlone) {
    pack::Image image = Write();
    // Break block 1's code table: a read of block 0 alone must not touch it.
    std::vector<uint8_t>& volume = image.volumes[0];
    const size_t stored = StoredAt(volume, 1);
    ASSERT_EQ(GetU32(volume, RecordFields(1) + 8), 1u);  // coded.txt is record 1
    // A coded file starts with a 16-byte header whose word at 12 is the offset of its data. Block
    // entries of 12 bytes follow, each with the block's own offset at +8. Entry 1 begins at 16 +
    // 12, so these two offsets added to the file's start give block 1.
    const size_t block1 =
        stored + GetU32(volume, stored + 12) + GetU32(volume, stored + 16 + 12 + 8);
    for (size_t i = 0; i < 40; ++i)
        volume[block1 + i] = 0xFF;
    Rewrite(image);

    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    uint32_t file = 0, got = 0;
    ASSERT_TRUE(archive.OpenFile("coded.txt", &file));
    std::vector<uint8_t> out(kBlock + 1);
    // Bytes 0 to 4095 are exactly block 0. One byte more needs the broken block 1, and then the
    // whole read fails with a count of 0, although block 0 itself would decode.
    ASSERT_TRUE(archive.ReadFile(file, out.data(), kBlock, &got));
    EXPECT_EQ(got, kBlock);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + kBlock, text_.begin()));
    ASSERT_TRUE(archive.SeekFile(file, 0));
    EXPECT_FALSE(archive.ReadFile(file, out.data(), kBlock + 1, &got));
    EXPECT_EQ(archive.LastError(), kPackErrorVolume);
    EXPECT_EQ(got, 0u);
}

TEST_F(PackArchiveTest, PartialReadKeepsItsBlockCached) {
    const pack::Image image = Write();
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    uint32_t file = 0, got = 0;
    ASSERT_TRUE(archive.OpenFile("coded.txt", &file));
    uint8_t out[20];
    // Ten bytes are enough to decode all of block 0, which holds the next ten as well.
    ASSERT_TRUE(archive.ReadFile(file, out, 10, &got));

    // Wipe the file's stored bytes on disk: the rest of block 0 still comes from
    // the cached block, anything else no longer decodes.
    const size_t stored = StoredAt(image.volumes[0], 1);
    const uint32_t storedSize = GetU32(image.volumes[0], RecordFields(1));
    // A copy, since the image is kept as written and only the file on disk is to change.
    std::vector<uint8_t> volume = image.volumes[0];
    std::fill(volume.begin() + stored, volume.begin() + stored + storedSize, 0xFF);
    testpack::WriteFile(base_ + "00000.pac", volume);  // same inode: written in place
    ASSERT_TRUE(archive.ReadFile(file, out + 10, 10, &got));
    EXPECT_TRUE(std::equal(out, out + 20, text_.begin()));
    // Block 2 was never decoded, so this read has to go to the wiped bytes and fails. That proves
    // the earlier success came from the cache.
    ASSERT_TRUE(archive.SeekFile(file, 2 * kBlock));
    EXPECT_FALSE(archive.ReadFile(file, out, 10, &got));
}

TEST_F(PackArchiveTest, ClosedFileNumbersAreReused) {
    Write();
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    // Start at a number that no open here hands out, so an unwritten result would show.
    uint32_t a = 9, b = 9, c = 9, d = 9;
    ASSERT_TRUE(archive.OpenFile("script/a.bin", &a));
    ASSERT_TRUE(archive.OpenFile("raw.bin", &b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_TRUE(archive.CloseFile(a));
    // Closing twice, and closing a number that was never handed out, both fail, and so do the
    // other calls on a closed number.
    EXPECT_FALSE(archive.CloseFile(a));
    EXPECT_EQ(archive.LastError(), kPackErrorVolume);
    EXPECT_FALSE(archive.CloseFile(77));
    uint32_t size = 0;
    EXPECT_FALSE(archive.GetFileSize(a, &size));
    EXPECT_FALSE(archive.SeekFile(a, 0));
    EXPECT_FALSE(archive.ReadFile(a, &size, 4, nullptr));
    ASSERT_TRUE(archive.OpenFile("coded.txt", &c));
    // The lowest free number is taken first: 0 was given back while 1 is still open, so the next
    // open gets 0 and the one after it 2.
    EXPECT_EQ(c, 0u);
    ASSERT_TRUE(archive.OpenFile("small.txt", &d));
    EXPECT_EQ(d, 2u);
    EXPECT_TRUE(archive.Close());
    // Closing the archive also ends files still open, so their numbers stop working.
    EXPECT_FALSE(archive.GetFileSize(c, &size));
}

TEST_F(PackArchiveTest, FilesSpreadOverSeveralVolumes) {
    options_.maxFilesPerVolume = 2;
    const pack::Image image = Write();
    // Five sources at two per volume make volumes of 2, 2 and 1 files, so lookups have to pick the
    // right volume as well as the right record.
    ASSERT_EQ(image.volumes.size(), 3u);
    CPackArchiveHandle archive;
    ASSERT_TRUE(archive.Open(base_.c_str()));
    for (const auto& source : sources_)
        EXPECT_EQ(ReadInPieces(&archive, source.name.c_str(), 50000), source.data) << source.name;
}

// Damage applied to a freshly written archive; every case must be refused.
struct Damage {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*apply)(pack::Image*);
    bool indexFails;     // Open itself refuses the index
    const char* victim;  // file whose open or read fails otherwise
};

void BreakIndexBlock(pack::Image* image) {
    // The index file has its own 16-byte header, followed by a coded stream laid out like a coded
    // file. Stream fields are thus found at 16 plus their usual offset, and the data offset again
    // counts from the stream's start.
    const uint32_t dataOffset = GetU32(image->index, 16 + 12);
    for (int i = 0; i < 64; ++i)
        image->index[16 + dataOffset + i] = 0xFF;
}

void DamageStored(pack::Image* image, uint32_t record, size_t offset, uint32_t value) {
    // The offset counts from the start of the stored file: 4 is the block count, 8 the block size,
    // 12 the data offset. Entry n starts at 16 + n * 12, so 16 + 5 * 12 + 8 = 84 is the offset of
    // block 5.
    PutU32(&image->volumes[0], StoredAt(image->volumes[0], record) + offset, value);
}

// Each row breaks one thing. Rows marked true must fail in Open and need no victim; the others
// leave the index readable and must fail when the victim is opened or read. Victims have to be
// names from sources_, as their data is looked up there.
const Damage kDamages[] = {
    {"truncated index", [](pack::Image* i) { i->index.resize(i->index.size() / 2); }, true,
     nullptr},
    {"index shorter than its header", [](pack::Image* i) { i->index.resize(10); }, true, nullptr},
    {"index packed size past the end", [](pack::Image* i) { PutU32(&i->index, 4, 0xFFFFFF00); },
     true, nullptr},
    {"unpacked size larger than the blocks",
     [](pack::Image* i) { PutU32(&i->index, 8, GetU32(i->index, 8) + 1); }, true, nullptr},
    {"unpacked size below the tables", [](pack::Image* i) { PutU32(&i->index, 8, 100); }, true,
     nullptr},
    {"index block past the end", [](pack::Image* i) { PutU32(&i->index, 16 + 16 + 8, 0x7FFFFFF0); },
     true, nullptr},
    {"index block count past the end",
     [](pack::Image* i) { PutU32(&i->index, 16 + 4, 0x0FFFFFFF); }, true, nullptr},
    {"broken index code table", BreakIndexBlock, true, nullptr},
    // The last block claims far more bytes than its bits can code (the zero bits
    // past its end would decode to them): refused before anything is decoded.
    {"index block claiming more than its bits hold",
     [](pack::Image* i) {
         const uint32_t count = GetU32(i->index, 16 + 4);
         const size_t last = 16 + 16 + (count - 1) * 12;
         // The block's size and the header's total grow by the same amount. If they disagreed, the
         // simpler size check of the earlier rows would already refuse the index and this case
         // would test nothing new.
         PutU32(&i->index, last, GetU32(i->index, last) + 0x30000);
         PutU32(&i->index, 8, GetU32(i->index, 8) + 0x30000);
     },
     true, nullptr},
    {"bucket past the entry table",
     [](pack::Image* i) {
         std::vector<uint8_t> unpacked = pack::BuildUnpackedIndex({{"raw.bin", 2}});
         // The unpacked index has a 16-byte header and then 8-byte buckets, reached by the hash of
         // the entry name. Damaging another bucket would not affect the lookup of raw.bin.
         const size_t bucket = 16 + size_t{pack::EntryNameHash("raw.bin")} * 8;
         PutU32(&unpacked, bucket + 4, 0x40000000);
         i->index = pack::EncodeIndexFile(unpacked, 0x40000);
     },
     false, "raw.bin"},
    {"file id past the volume's records",
     [](pack::Image* i) {
         // An entry's number holds the record in its low 16 bits, here 77 in a volume with far
         // fewer records.
         i->index = pack::EncodeIndexFile(pack::BuildUnpackedIndex({{"raw.bin", 77}}), 0x40000);
     },
     false, "raw.bin"},
    {"missing volume",
     [](pack::Image* i) {
         // The volume number sits above bit 16, so this entry points to record 0 of volume 5,
         // which five sources never produce.
         i->index =
             pack::EncodeIndexFile(pack::BuildUnpackedIndex({{"raw.bin", 5u << 16}}), 0x40000);
     },
     false, "raw.bin"},
    {"record count past the volume", [](pack::Image* i) { PutU32(&i->volumes[0], 12, 0x00FFFFFF); },
     false, "raw.bin"},
    {"stored offset past the volume",
     [](pack::Image* i) { PutU32(&i->volumes[0], RecordFields(2) + 12, 0x7FFFFF00); }, false,
     "raw.bin"},
    {"stored size past the volume",
     [](pack::Image* i) { PutU32(&i->volumes[0], RecordFields(2), 0x10000000); }, false, "raw.bin"},
    {"truncated volume", [](pack::Image* i) { i->volumes[0].resize(i->volumes[0].size() - 10); },
     false, "small.txt"},
    {"coded file block count", [](pack::Image* i) { DamageStored(i, 1, 4, 0x7FFFFFFF); }, false,
     "coded.txt"},
    {"coded file block size", [](pack::Image* i) { DamageStored(i, 1, 8, 3); }, false, "coded.txt"},
    {"coded file zero block size", [](pack::Image* i) { DamageStored(i, 1, 8, 0); }, false,
     "coded.txt"},
    {"coded file data offset", [](pack::Image* i) { DamageStored(i, 1, 12, 0xFFFFFFF0); }, false,
     "coded.txt"},
    {"coded file block offset",
     [](pack::Image* i) { DamageStored(i, 1, 16 + 5 * 12 + 8, 0x7FFFFFF0); }, false, "coded.txt"},
    {"coded file block unpacked size",
     [](pack::Image* i) { DamageStored(i, 1, 16 + 7 * 12, kBlock + 1); }, false, "coded.txt"},
    {"coded file broken code table",
     [](pack::Image* i) {
         std::vector<uint8_t>& v = i->volumes[0];
         const size_t stored = StoredAt(v, 1);
         // Same sum as for block 1 earlier, here for entry 9. The reads in the damage test include
         // block 9 for this reason.
         const size_t block = stored + GetU32(v, stored + 12) + GetU32(v, stored + 16 + 9 * 12 + 8);
         for (size_t k = 0; k < 64; ++k)
             v[block + k] = 0xFF;
     },
     false, "coded.txt"},
    {"small coded file block larger than the file",
     [](pack::Image* i) { DamageStored(i, 3, 16, 11); }, false, "small.txt"},
};

// Every byte of a volume lies below 2 GiB: a file may end exactly there. The volume
// is sparse, so it takes no room on disk.
TEST_F(PackArchiveTest, FileEndingAtTheTwoGigabyteLimitReads) {
    pack::Image image = Write();
    std::vector<uint8_t>& volume = image.volumes[0];
    const uint64_t dataArea = 20 + uint64_t{GetU32(volume, 12)} * 288;
    const uint64_t end = uint64_t{1} << 31;
    // The first round ends at 2^31, so its last byte is at 2^31 - 1 and must be readable. One byte
    // further must already be refused by OpenFile.
    for (uint64_t fileEnd : {end, end + 1}) {
        SCOPED_TRACE(fileEnd);
        // Solves the stored offset from the wanted end. With five records the data area starts at
        // 1460, so the 12411 bytes of raw.bin get offset 2147483648 - 12411 - 1460 = 2147469777.
        PutU32(&volume, RecordFields(2) + 12,
               static_cast<uint32_t>(fileEnd - noise_.size() - dataArea));
        Rewrite(image);
        const std::string path = base_ + "00000.pac";
        // Rewrite has just put the volume back at its short length; this stretches it to the
        // wanted end. The file is then opened with r+b, since w mode would cut it to nothing
        // again.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(fileEnd)), 0);
        FILE* out = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(fseeko(out, static_cast<off_t>(fileEnd - noise_.size()), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(noise_.data(), 1, noise_.size(), out), noise_.size());
        std::fclose(out);

        CPackArchiveHandle archive;
        ASSERT_TRUE(archive.Open(base_.c_str()));
        uint32_t file = 0;
        if (fileEnd > end) {
            EXPECT_FALSE(archive.OpenFile("raw.bin", &file));
            continue;
        }
        ASSERT_TRUE(archive.OpenFile("raw.bin", &file));
        std::vector<uint8_t> read(noise_.size());
        uint32_t got = 0;
        ASSERT_TRUE(archive.ReadFile(file, read.data(), static_cast<uint32_t>(read.size()), &got));
        EXPECT_EQ(got, noise_.size());
        EXPECT_TRUE(read == noise_);
    }
}

TEST_F(PackArchiveTest, DamagedArchivesAreRefused) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // A fresh archive for each case, so that damage from one row never carries over to the
        // next.
        pack::Image image = Write();
        damage.apply(&image);
        Rewrite(image);
        CPackArchiveHandle archive;
        const bool opened = archive.Open(base_.c_str());
        uint32_t file = 0;
        if (damage.indexFails) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(archive.LastError(), kPackErrorIndex);
            EXPECT_FALSE(archive.OpenFile("raw.bin", &file));
            continue;
        }
        ASSERT_TRUE(opened);
        // Refusal at opening already counts as a pass, so the read checks below are for damage
        // that shows up later.
        if (!archive.OpenFile(damage.victim, &file)) continue;
        // Reads fail, or (where the damage is in a field that only block-wise reads
        // use) return the right bytes; none touches memory past its buffer (the
        // sanitizers watch this), and some read is refused.
        uint32_t size = 0;
        ASSERT_TRUE(archive.GetFileSize(file, &size));
        std::vector<uint8_t> out(size);
        uint32_t got = 0;
        if (archive.ReadFile(file, out.data(), size, &got)) {
            const auto& source =
                *std::find_if(sources_.begin(), sources_.end(), [&](const pack::Source& s) {
                    // Both names are normalised because the source is called Coded.txt while the
                    // victim is written coded.txt.
                    return pack::NormalizeEntryName(s.name) ==
                           pack::NormalizeEntryName(damage.victim);
                });
            EXPECT_EQ(out, source.data);
        } else {
            EXPECT_EQ(got, 0u);
            EXPECT_EQ(archive.LastError(), kPackErrorVolume);
        }
        bool anyFailed = false;
        // The 8193-byte reads cover blocks 0 to 3, 9 to 11 and 200 to 202 of coded.txt. Blocks 5
        // and 7, damaged in two of the rows, lie outside them, yet those rows must be refused as
        // well.
        for (uint32_t at : {0u, kBlock + 7, 9 * kBlock + 1, 200 * kBlock}) {
            archive.SeekFile(file, at);
            anyFailed |=
                !archive.ReadFile(file, out.data(), std::min<uint32_t>(size, 2 * kBlock + 1), &got);
        }
        EXPECT_TRUE(anyFailed);
    }
}

}  // namespace

namespace {

// Random damage anywhere in a small archive: every read stays inside its buffer
// and ends (the sanitizers and the test's time limit watch this).
TEST(PackArchiveFuzz, RandomDamageNeverOverrunsOrHangs) {
    InitializeProcessLocks();
    testpack::TempFolder folder;
    const std::string base = folder / "FUZZ";
    const std::vector<pack::Source> sources = {
        {"coded.txt", testpack::TextLike(3000, 9), pack::Coding::Huffman},
        {"raw.bin", testpack::Noise(700, 4), pack::Coding::Raw},
        {"one.txt", testpack::Bytes("x"), pack::Coding::Huffman},
    };
    pack::Options options;
    // Tiny blocks keep many boundaries in small files: 3000 bytes of text make 12 blocks, the last
    // one partly filled.
    options.blockSize = 256;
    options.indexBlockSize = 0x10000;
    pack::Image good;
    std::string error;
    ASSERT_TRUE(pack::BuildPack(sources, options, &good, &error)) << error;

    // A fixed seed gives the same damage on each run, so a failing round can be repeated. The low
    // 8 bits are dropped because the low bits of such a generator repeat after short periods.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        pack::Image image = good;
        // About one round in four damages the index, the others the volume, which holds the file
        // data and its tables.
        std::vector<uint8_t>& target = next() % 4 == 0 ? image.index : image.volumes[0];
        // One to four bytes are changed. The XOR value is 1 to 255, never 0, so each single change
        // really alters its byte.
        const uint32_t flips = 1 + next() % 4;
        for (uint32_t i = 0; i < flips; ++i)
            target[next() % target.size()] ^= static_cast<uint8_t>(1 + next() % 255);
        ASSERT_TRUE(pack::WritePack(base, image, &error)) << error;

        CPackArchiveHandle archive;
        // The result is ignored on purpose: after a refused index the lookups below must still
        // return without harm, and the loop then skips each file.
        archive.Open(base.c_str());
        for (const auto& source : sources) {
            uint32_t file = 0, size = 0;
            if (!archive.OpenFile(source.name.c_str(), &file) || !archive.GetFileSize(file, &size))
                continue;
            if (size > (1u << 20)) continue;  // a damaged record may claim any size
            std::vector<uint8_t> out(size);
            uint32_t got = 0;
            archive.ReadFile(file, out.data(), size, &got);
            EXPECT_LE(got, size);
            // Positions around the 256-byte block edge and at the last byte of the text. From 255,
            // a 300-byte piece touches blocks 0, 1 and 2. For the one-byte file all but the first
            // position lie past the end.
            for (uint32_t at : {0u, 100u, 255u, 256u, 2999u}) {
                uint8_t piece[300];
                archive.SeekFile(file, at);
                archive.ReadFile(file, piece, sizeof(piece), &got);
                // Read results are not compared with the source, since damage may go unnoticed in
                // raw data; what counts is that the reported length fits the buffer.
                EXPECT_LE(got, sizeof(piece));
            }
            archive.CloseFile(file);
        }
    }
}

}  // namespace
