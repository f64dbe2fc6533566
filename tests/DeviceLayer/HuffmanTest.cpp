#include "DeviceLayer/Huffman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PackFixtures.h"

namespace {

// Packs a string of '0' and '1' characters into bytes, most significant bit first.
std::vector<uint8_t> Bits(const std::string& bits) {
    std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

// The decoder as plainly as it can be written: one bit at a time, bits past the
// end reading as 0, at most 255 inner nodes. The tables of the real one must give
// the same bytes for any input.
class ReferenceDecoder {
public:
    ReferenceDecoder(const std::vector<uint8_t>& input) : input_(input) {}

    // The count bytes, or nothing when the tree is refused.
    bool Decode(uint32_t count, std::vector<uint8_t>* out) {
        uint32_t root = 0;
        if (!Tree(&root, 0)) return false;
        out->clear();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t node = root;
            while (node >= 256)
                node = Bit() ? right_[node - 256] : left_[node - 256];
            out->push_back(static_cast<uint8_t>(node));
        }
        return true;
    }

private:
    uint32_t Bit() {
        const size_t byte = position_ / 8;
        const uint32_t bit = byte < input_.size() ? input_[byte] >> (7 - position_ % 8) & 1 : 0;
        ++position_;
        return bit;
    }
    bool Tree(uint32_t* node, uint32_t depth) {
        if (Bit() == 0) {
            *node = 0;
            for (int i = 0; i < 8; ++i)
                *node = *node << 1 | Bit();
            return true;
        }
        if (next_ >= 511 || depth >= 255) return false;
        const uint32_t self = next_++;
        uint32_t left = 0, right = 0;
        if (!Tree(&left, depth + 1) || !Tree(&right, depth + 1)) return false;
        left_[self - 256] = left;
        right_[self - 256] = right;
        *node = self;
        return true;
    }

    const std::vector<uint8_t>& input_;
    size_t position_ = 0;
    uint32_t next_ = 256;
    uint32_t left_[255] = {};
    uint32_t right_[255] = {};
};

std::string Decode(const std::vector<uint8_t>& input, uint32_t count) {
    CHuffman decoder;
    std::string out(count, '\0');
    EXPECT_EQ(decoder.Decode(input.data(), input.size(), reinterpret_cast<uint8_t*>(out.data()),
                             out.size(), count),
              count);
    return out;
}

TEST(Huffman, OneLeafTreeRepeatsItsSymbol) {
    EXPECT_EQ(Decode(Bits("0"
                          "01000001"
                          "1111111111"),
                     6),
              "AAAAAA");
}

TEST(Huffman, TwoLeafTreeDecodesCodes) {
    const std::vector<uint8_t> abba = Bits(
        "1"
        "0"
        "01100001"
        "0"
        "01100010"
        "0110");
    EXPECT_EQ(Decode(abba, 4), "abba");
    // Past the end of the input every bit reads as 0, which selects the left leaf.
    EXPECT_EQ(Decode(abba, 9), "abbaaaaaa");
}

TEST(Huffman, ZeroCountReadsTheTreeAndWritesNothing) {
    CHuffman decoder;
    const std::vector<uint8_t> abba = Bits(
        "1"
        "0"
        "01100001"
        "0"
        "01100010"
        "0110");
    EXPECT_EQ(decoder.Decode(abba.data(), abba.size(), nullptr, 0, 0), 0u);
}

TEST(Huffman, RefusesCountBeyondCapacityAndOversizedTrees) {
    CHuffman decoder;
    const std::vector<uint8_t> abba = Bits(
        "1"
        "0"
        "01100001"
        "0"
        "01100010"
        "0110");
    uint8_t out[4] = {};
    EXPECT_EQ(decoder.Decode(abba.data(), abba.size(), out, 3, 4), 0u);
    // Nothing but 1 bits asks for ever more inner nodes.
    const std::vector<uint8_t> ones(64, 0xFF);
    EXPECT_EQ(decoder.Decode(ones.data(), ones.size(), out, 4, 4), 0u);
    // The same after the input is used up: the zeros that follow are leaves, so a
    // deep tree of 255 inner nodes is still accepted.
    std::vector<uint8_t> deep = Bits(std::string(255, '1'));
    EXPECT_EQ(decoder.Decode(deep.data(), deep.size(), out, 4, 4), 4u);
    deep = Bits(std::string(256, '1'));
    EXPECT_EQ(decoder.Decode(deep.data(), deep.size(), out, 4, 4), 0u);
}

TEST(Huffman, EncoderRoundTrips) {
    std::vector<uint8_t> allSymbols(70000);
    for (size_t i = 0; i < allSymbols.size(); ++i)
        allSymbols[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    // Fibonacci counts give codes far longer than the decoder's lookup width.
    std::vector<uint8_t> skewed;
    uint32_t a = 1, b = 1;
    for (int symbol = 0; symbol < 24; ++symbol) {
        skewed.insert(skewed.end(), a, static_cast<uint8_t>(symbol * 3));
        const uint32_t c = a + b;
        a = b;
        b = c;
    }
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {0x5A},
        std::vector<uint8_t>(1000, 9),
        testpack::Bytes("abracadabra"),
        testpack::TextLike(300000),
        testpack::Noise(100000),
        allSymbols,
        skewed,
    };
    for (const auto& data : cases) {
        const std::vector<uint8_t> coded = pack::HuffmanEncode(data.data(), data.size());
        std::vector<uint8_t> out(data.size() + 1, 0xEE);
        CHuffman decoder;
        ASSERT_EQ(decoder.Decode(coded.data(), coded.size(), out.data(), data.size(),
                                 static_cast<uint32_t>(data.size())),
                  data.size());
        out.pop_back();
        EXPECT_EQ(out, data) << "size " << data.size();
    }
}

TEST(Huffman, DividedStreamDecodesEveryBlock) {
    const std::vector<uint8_t> data = testpack::TextLike(100000, 3);
    const std::vector<uint8_t> coded = pack::HuffmanEncodeDivided(data.data(), data.size(), 4096);
    std::vector<uint8_t> out(data.size());
    CDivideHuffman decoder;
    EXPECT_EQ(decoder.DecodeDivided(coded.data(), coded.size(), out.data(), out.size()),
              static_cast<int64_t>(data.size()));
    EXPECT_EQ(out, data);

    // Many blocks, decoded on several threads: the same bytes.
    const std::vector<uint8_t> large = testpack::TextLike(3 << 20, 4);
    const std::vector<uint8_t> blocks =
        pack::HuffmanEncodeDivided(large.data(), large.size(), 0x8000);
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<uint8_t> decoded(large.size());
        decoder.SetThreadCount(threads);
        EXPECT_EQ(
            decoder.DecodeDivided(blocks.data(), blocks.size(), decoded.data(), decoded.size()),
            static_cast<int64_t>(large.size()));
        EXPECT_TRUE(decoded == large) << threads << " threads";
    }

    const std::vector<uint8_t> empty = pack::HuffmanEncodeDivided(nullptr, 0, 4096);
    uint8_t sentinel = 0x77;
    EXPECT_EQ(decoder.DecodeDivided(empty.data(), empty.size(), &sentinel, 1), 0);
    EXPECT_EQ(sentinel, 0x77);
}

TEST(Huffman, DamagedDividedStreamsAreRefused) {
    const std::vector<uint8_t> data = testpack::TextLike(20000, 5);
    const std::vector<uint8_t> good = pack::HuffmanEncodeDivided(data.data(), data.size(), 4096);
    const uint32_t count = testpack::GetU32(good, 4);
    ASSERT_EQ(count, 5u);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>*);
    };
    const Case cases[] = {
        {"truncated header", [](std::vector<uint8_t>* s) { s->resize(12); }},
        {"block table past the end",
         [](std::vector<uint8_t>* s) { testpack::PutU32(s, 4, 0x10000000); }},
        {"data offset past the end",
         [](std::vector<uint8_t>* s) { testpack::PutU32(s, 12, 0xFFFFFFF0); }},
        {"block past the end",
         [](std::vector<uint8_t>* s) { testpack::PutU32(s, 16 + 2 * 12 + 8, 0x7FFFFFFF); }},
        {"packed size past the end",
         [](std::vector<uint8_t>* s) { testpack::PutU32(s, 16 + 4 * 12 + 4, 0xFFFFFFFF); }},
        {"more output than the buffer",
         [](std::vector<uint8_t>* s) { testpack::PutU32(s, 16 + 1 * 12, 0x100000); }},
        {"broken code table",
         [](std::vector<uint8_t>* s) {
             const uint32_t at = testpack::GetU32(*s, 12) + testpack::GetU32(*s, 16 + 3 * 12 + 8);
             for (uint32_t i = 0; i < 40; ++i)
                 (*s)[at + i] = 0xFF;
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = good;
        c.damage(&stream);
        std::vector<uint8_t> out(data.size());
        CDivideHuffman decoder;
        EXPECT_EQ(decoder.DecodeDivided(stream.data(), stream.size(), out.data(), out.size()), -1)
            << c.what;
    }
}

// Random trees (a first bit of 1 and random bits after it) and random codes: the
// bytes equal the plain decoder's, and nothing is written past the output.
TEST(Huffman, RandomStreamsDecodeAsThePlainDecoderDoes) {
    uint32_t seed = 1;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> input = testpack::Noise(1 + round % 97, ++seed);
        if (round % 2 == 0) input[0] |= 0x80;
        const uint32_t count = static_cast<uint32_t>(round * 37 % 1500);
        std::vector<uint8_t> out(count);  // exactly the capacity: the sanitizers see any overrun
        CHuffman decoder;
        const uint32_t got =
            decoder.Decode(input.data(), input.size(), out.data(), out.size(), count);
        std::vector<uint8_t> expected;
        if (!ReferenceDecoder(input).Decode(count, &expected) || count == 0) {
            EXPECT_EQ(got, 0u) << "round " << round;
            continue;
        }
        ASSERT_EQ(got, count) << "round " << round;
        EXPECT_EQ(out, expected) << "round " << round;
    }
}

// A chain of 255 inner nodes: codes up to 255 bits long, far past the first
// lookup, decode through the further tables to the same bytes.
TEST(Huffman, DeepestTreeDecodesLongCodes) {
    std::string bits;
    for (int symbol = 0; symbol < 255; ++symbol) {
        bits +=
            "1"
            "0";
        for (int b = 7; b >= 0; --b)
            bits += (symbol >> b & 1) ? '1' : '0';
    }
    bits += "011111111";  // the last leaf, symbol 255, on the right of the deepest node
    uint32_t state = 5;
    std::vector<uint8_t> expected;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t symbol =
            (state >> 24) % 4 == 0 ? 200 + (state >> 8) % 56 : (state >> 8) % 20;
        expected.push_back(static_cast<uint8_t>(symbol));
        bits += std::string(symbol, '1') + (symbol < 255 ? "0" : "");
    }
    const std::vector<uint8_t> input = Bits(bits);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(ReferenceDecoder(input).Decode(3000, &reference));
    ASSERT_EQ(reference, expected);
    std::vector<uint8_t> out(3000);
    CHuffman decoder;
    ASSERT_EQ(decoder.Decode(input.data(), input.size(), out.data(), out.size(), 3000), 3000u);
    EXPECT_EQ(out, expected);
}

}  // namespace
