// The Huffman decoders: the input's first four bytes give the decoded count of a
// single coded stream (up to 64 KiB), the rest is that stream; the whole input is
// also decoded as a divided stream.
#include <algorithm>
#include <string>
#include <vector>

#include "DeviceLayer/Huffman.h"
#include "FuzzTarget.h"
#include "common/ByteWriter.h"
#include "pack/PackWriter.h"

namespace {

constexpr uint32_t kOutputCap = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t count =
        std::min<uint32_t>(static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                 static_cast<uint32_t>(data[3]) << 24),
                           kOutputCap);
    static std::vector<uint8_t> output(kOutputCap);
    CHuffman single;
    single.Decode(data + 4, size - 4, output.data(), count, count);
    CDivideHuffman divided;
    divided.DecodeDivided(data, size, output.data(), output.size());
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    std::string text;
    for (int i = 0; text.size() < 2000; ++i)
        text += "word" + std::to_string(i % 37) + (i % 5 ? " " : "\r\n");
    std::vector<std::vector<uint8_t>> samples = {
        std::vector<uint8_t>(text.begin(), text.end()),
        std::vector<uint8_t>(100, 'a'),
        {1, 2},
    };
    std::vector<uint8_t> skewed;
    for (int i = 0; i < 64; ++i)
        skewed.insert(skewed.end(), size_t{1} << (i % 13), static_cast<uint8_t>(i));
    samples.push_back(skewed);
    for (const auto& sample : samples) {
        ByteWriter single;
        single.u32(static_cast<uint32_t>(sample.size()))
            .raw(pack::HuffmanEncode(sample.data(), sample.size()));
        seeds->push_back(single.take());
        seeds->push_back(pack::HuffmanEncodeDivided(sample.data(), sample.size(), 512));
    }
}
