#include "platform/dshow/AsfLayout.h"

#include <cstring>

#include "platform/base/ByteReader.h"

namespace {

// The identifiers of the header object and the data object, as stored.
constexpr uint8_t kAsfHeaderId[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfDataId[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfFilePropertiesId[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// Offsets in the file properties object: the play duration (100 ns) and the preroll (ms).
constexpr uint64_t kPlayDurationOffset = 64;
constexpr uint64_t kPrerollOffset = 80;
// Bytes of an object's identifier and size.
constexpr uint64_t kAsfObjectPrefixBytes = 24;

// True when the view's next 16 bytes are id.
bool ReadId(ByteReader& in, const uint8_t (&id)[16]) {
    const uint8_t* at = in.span(16);
    return at && std::memcmp(at, id, 16) == 0;
}

// The play duration without the preroll, from the file properties object among
// the header's objects; 0 when there is none or it does not fit.
uint64_t PlayDuration(ByteReader header) {
    const uint32_t count = header.u32At(24);
    if (!header.at(kAsfHeaderFieldBytes)) return 0;
    for (uint32_t i = 0; i < count && header.has(kAsfObjectPrefixBytes); ++i) {
        const size_t start = header.offset();
        const bool properties = ReadId(header, kAsfFilePropertiesId);
        const uint64_t size = header.u64();
        if (header.failed() || size < kAsfObjectPrefixBytes || !RangeFits(start, size, header.size())) return 0;
        if (properties) {
            ByteReader object(header.data() + start, static_cast<size_t>(size));
            object.at(kPlayDurationOffset);
            const uint64_t duration = object.u64();
            object.at(kPrerollOffset);
            const uint64_t preroll = object.u64();
            if (object.failed()) return 0;
            uint64_t prerollUnits = 0;
            if (!CheckedMul(preroll, 10000, &prerollUnits)) return 0;
            return duration > prerollUnits ? duration - prerollUnits : 0;
        }
        if (!header.at(start + size)) return 0;
    }
    return 0;
}

}  // namespace

uint64_t AsfHeaderSize(const uint8_t* bytes, size_t size) {
    ByteReader in(bytes, size);
    if (!ReadId(in, kAsfHeaderId)) return 0;
    const uint64_t headerSize = in.u64();
    if (in.failed() || headerSize < kAsfHeaderFieldBytes) return 0;
    return headerSize;
}

bool ReadAsfLayout(const uint8_t* bytes, size_t size, AsfLayout* layout) {
    *layout = AsfLayout{};
    const uint64_t headerSize = AsfHeaderSize(bytes, size);
    if (headerSize == 0 || !RangeFits(0, headerSize, size)) return false;
    layout->headerSize = headerSize;
    layout->playDuration = PlayDuration(ByteReader(bytes, static_cast<size_t>(headerSize)));
    // The data object follows the header; its size covers its fields and packets.
    ByteReader in(bytes, size);
    if (!in.at(headerSize) || !ReadId(in, kAsfDataId)) return true;
    const uint64_t dataSize = in.u64();
    uint64_t end = 0;
    if (in.ok() && dataSize >= kAsfDataFieldBytes && CheckedAdd(headerSize, dataSize, &end)) {
        layout->declaredLength = end;
    }
    return true;
}
