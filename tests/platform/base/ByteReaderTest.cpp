/*
 * Pins down how the byte reader and writer treat the edges of their buffers. The reader reports
 * trouble through its state: a read that does not fit answers zero or an empty string, and the
 * failure sticks, so later reads fail as well. That is why several tests start a new reader after
 * a refused range. The writer throws instead.
 */
#include "platform/base/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ByteWriter.h"

namespace {

// The reads in the next test must follow this order and these widths. The record is 42 bytes long,
// counting the padding of the 8-byte name and the final zero.
std::vector<uint8_t> SampleRecord() {
    ByteWriter w;
    w.u8(0x12).u16(0x3456).u32(0x789ABCDE).u64(0x0102030405060708ull);
    w.u16be(0xA1B2).u32be(0xC1D2E3F4).f32(1.5f).s32(-7);
    w.fixedString("name", 8).cString("zero");
    return w.take();
}

TEST(ByteReader, ReadsEveryWidthInBothByteOrders) {
    const std::vector<uint8_t> bytes = SampleRecord();
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u8(), 0x12);
    EXPECT_EQ(r.u16(), 0x3456);
    EXPECT_EQ(r.u32(), 0x789ABCDEu);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_EQ(r.u16be(), 0xA1B2);
    EXPECT_EQ(r.u32be(), 0xC1D2E3F4u);
    EXPECT_FLOAT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.s32(), -7);
    EXPECT_EQ(r.fixedString(8), "name");
    EXPECT_EQ(r.cString(), "zero");
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, AReadPastTheEndFailsReturnsZeroAndStaysFailed) {
    const uint8_t bytes[] = {1, 2, 3};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u16(), 0);  // one byte left
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.u8(), 0);  // even what would fit fails once failed
    // Filled with nines so that the zeros below prove a failed read clears the buffer.
    uint8_t out[2] = {9, 9};
    EXPECT_FALSE(r.bytes(out, 2));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(ByteReader, RefusesRangesThatDoNotFitWithoutOverflow) {
    const uint8_t bytes[16] = {};
    struct Case {
        uint64_t offset, length;
        bool fits;
    } cases[] = {
        {0, 16, true},
        {16, 0, true},
        {15, 2, false},
        {17, 0, false},
        {1, UINT64_MAX, false},
        {UINT64_MAX, 1, false},
        {8, UINT64_MAX - 7, false},
    };
    // An empty range may start at 16, the end, but not at 17. For 1 + UINT64_MAX and 8 +
    // (UINT64_MAX - 7) the sum wraps to 0, which a plain check of offset plus length would let
    // through.
    for (const Case& c : cases) {
        ByteReader r(bytes, sizeof bytes);
        ByteReader view = r.sub(c.offset, c.length);
        EXPECT_EQ(view.ok(), c.fits) << c.offset << "+" << c.length;
        EXPECT_EQ(r.ok(), c.fits) << c.offset << "+" << c.length;
        if (c.fits) {
            EXPECT_EQ(view.size(), c.length);
        }
    }
    ByteReader r(bytes, sizeof bytes);
    EXPECT_FALSE(r.table(0, UINT64_MAX / 2 + 1, 2).ok());  // count x size wraps
    ByteReader again(bytes, sizeof bytes);
    // 4 + 3 x 4 is exactly 16, while a fourth entry would end at 20.
    EXPECT_TRUE(again.table(4, 3, 4).ok());
    EXPECT_FALSE(again.table(4, 4, 4).ok());
}

TEST(ByteReader, StringsStayWithinTheirField) {
    const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.fixedString(4), "abcd");  // a full field needs no terminator
    EXPECT_EQ(r.cString(), "");           // no zero before the end
    EXPECT_TRUE(r.failed());
}

TEST(ByteReader, SeeksSkipsAlignsAndTakesSubViews) {
    const uint8_t bytes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_TRUE(r.at(3));
    // Aligning moves the cursor from 3 to 4; take then hands out bytes 4 to 6 and leaves it at 7.
    EXPECT_TRUE(r.align(4));
    EXPECT_EQ(r.offset(), 4u);
    ByteReader block = r.take(3);
    EXPECT_EQ(block.u8(), 4);
    EXPECT_EQ(r.u8(), 7);
    EXPECT_EQ(r.u16At(0), 0x0100);  // peeking leaves the cursor alone
    EXPECT_EQ(r.offset(), 8u);
    EXPECT_TRUE(r.at(10));  // the end itself
    EXPECT_FALSE(r.at(11));
    EXPECT_TRUE(r.failed());

    ByteReader empty;
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(empty.u8(), 0);
    EXPECT_TRUE(empty.failed());
}

TEST(ByteWriter, PatchesAlignsAndRefusesWritesOutsideTheBuffer) {
    ByteWriter w;
    w.u32(0).u8(1).align(4, 0xEE);
    EXPECT_EQ(w.size(), 8u);
    w.patchU32(0, 0xDEADBEEF);
    w.patchU32be(4, 0x01020304);
    EXPECT_EQ(w.bytes()[0], 0xEF);
    EXPECT_EQ(w.bytes()[4], 0x01);
    // Four bytes from offset 5 would end at 9, one past the 8 written.
    EXPECT_THROW(w.patchU32(5, 1), std::out_of_range);
    EXPECT_THROW(w.fixedString("toolong", 4), std::length_error);
    w.fixedString("toolong", 4, false);
    EXPECT_EQ(std::string(w.bytes().end() - 4, w.bytes().end()), "tool");
}

}  // namespace
