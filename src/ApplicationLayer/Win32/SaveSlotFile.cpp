/*
 * Turns slot records into the bytes of a slot header and back, working only on the caller's
 * buffers. Building encodes the record first and then digests the encoded bytes. Checking digests
 * the stored bytes in the same way and decodes the texts only once both digests match. Encoding
 * and decoding must therefore agree on every offset and on the field order.
 */
#include "ApplicationLayer/Win32/SaveSlotFile.h"

#include <cstring>

#include "DeviceLayer/Md5.h"
#include "platform/base/ByteReader.h"

namespace {

// Shifting the bytes out one by one gives little-endian output on any host and puts no alignment
// demand on the target: 0x07E8 is stored as E8 07.
void PutU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies a text into its field, cut so that the field keeps a zero byte.
void PutText(uint8_t* field, size_t fieldSize, const char* text) {
    // No terminator is written here, so the field must already be zeroed. A 70-byte name in a
    // 64-byte field keeps 63 bytes.
    const size_t length = strnlen(text, fieldSize - 1);
    std::memcpy(field, text, length);
}

// Copies a field's text out, terminated, cut one byte short of a full field.
void GetText(ByteReader& reader, char* out, size_t fieldSize) {
    const std::string_view text = reader.fixedString(fieldSize);
    // A text that fills all 64 bytes of its field gives length 63, which leaves room for the
    // terminator at out[63].
    const size_t length = text.size() < fieldSize ? text.size() : fieldSize - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The record digest of the given slot-file version.
void RecordDigest(const uint8_t* record, bool version0, uint8_t out[kMd5DigestSize]) {
    // The 40 bytes are the record's leading u32 and the first 36 bytes of the name; the tag is not
    // mixed in.
    if (version0) {
        Md5Digest(record, kSlotRecordDigestV0Bytes, out);
        return;
    }
    Md5Context context;
    Md5Init(&context);
    // The digest depends on the order, record before tag; feeding them in two updates saves
    // joining them in a buffer.
    Md5Update(&context, record, kSlotRecordSize);
    Md5Update(&context, kSlotDigestTag, sizeof kSlotDigestTag);
    Md5Final(&context, out);
}

}  // namespace

const char* SlotCheckName(SlotCheck check) {
    switch (check) {
        case SlotCheck::kValid:
            return "valid";
        case SlotCheck::kBadSize:
            return "slot file size";
        case SlotCheck::kBadMagic:
            return "slot file magic";
        case SlotCheck::kBadVersion:
            return "slot file version";
        case SlotCheck::kRecordDigest:
            return "record digest";
        case SlotCheck::kDataDigest:
            return "data digest";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

void SlotRecordEncode(const SlotRecord& record, uint8_t out[kSlotRecordSize]) {
    // Supplies the terminators that PutText leaves out and the record's zero gaps, so equal
    // records encode to equal bytes and equal digests.
    std::memset(out, 0, kSlotRecordSize);
    PutText(out + kSlotRecNameAt, kSlotNameSize, record.name);
    PutText(out + kSlotRecTitleAt, kSlotTitleSize, record.title);
    PutText(out + kSlotRecDetailAt, kSlotDetailSize, record.detail);
    PutText(out + kSlotRecThirdAt, kSlotThirdSize, record.third);
    const SlotSaveTime& t = record.time;
    // This is the file order, which SlotRecordDecode repeats; the seconds land at 780 + 2 * 5 =
    // 790, just before the milliseconds at 792.
    const uint16_t fields[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    for (size_t i = 0; i < 6; ++i)
        PutU16(out + kSlotRecTimeAt + 2 * i, fields[i]);
    PutU32(out + kSlotRecMillisAt, t.millisecondsX1000);
}

void SlotRecordDecode(const uint8_t bytes[kSlotRecordSize], SlotRecord* record) {
    ByteReader reader(bytes, kSlotRecordSize);
    // The four texts adjoin, so one seek serves them all; the time needs its own seek past the
    // eight zero bytes after the third text.
    reader.at(kSlotRecNameAt);
    GetText(reader, record->name, kSlotNameSize);
    GetText(reader, record->title, kSlotTitleSize);
    GetText(reader, record->detail, kSlotDetailSize);
    GetText(reader, record->third, kSlotThirdSize);
    reader.at(kSlotRecTimeAt);
    SlotSaveTime& t = record->time;
    for (uint16_t* field : {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second})
        *field = reader.u16();
    t.millisecondsX1000 = reader.u32();
}

void SlotHeaderBuild(const SlotRecord& record, const void* data, size_t dataSize,
                     uint8_t out[kSlotHeaderSize]) {
    std::memcpy(out, "SAVE0001", 8);
    uint8_t* recordBytes = out + kSlotRecordOffset;
    SlotRecordEncode(record, recordBytes);
    // Must follow the encoding, since it reads the bytes just written into the header.
    RecordDigest(recordBytes, false, out + kSlotRecordDigestOffset);
    Md5Digest(data, dataSize, out + kSlotDataDigestOffset);
}

SlotCheck SlotHeaderCheck(const uint8_t* header, size_t headerSize, const void* data,
                          size_t dataSize, SlotRecord* record) {
    // Comes before anything else because the later steps read at fixed offsets up to byte 884.
    if (header == nullptr || headerSize != kSlotHeaderSize) return SlotCheck::kBadSize;
    ByteReader reader(header, headerSize);
    if (reader.fixedString(4) != "SAVE") return SlotCheck::kBadMagic;
    const std::string_view digits = reader.fixedString(4);
    if (digits.size() != 4) return SlotCheck::kBadVersion;  // a zero byte among the digits
    uint32_t version = 0;
    for (char digit : digits) {
        if (digit < '0' || digit > '9') return SlotCheck::kBadVersion;
        // "0012" gives 12. Every four-digit version is accepted, and only 0 selects the older
        // record digest.
        version = version * 10 + static_cast<uint32_t>(digit - '0');
    }

    const uint8_t* recordBytes = header + kSlotRecordOffset;
    uint8_t digest[kMd5DigestSize];
    RecordDigest(recordBytes, version == 0, digest);
    if (std::memcmp(digest, header + kSlotRecordDigestOffset, kMd5DigestSize) != 0)
        return SlotCheck::kRecordDigest;
    // Hashing the data comes last, so a slot with both digests wrong is reported as kRecordDigest.
    Md5Digest(data, dataSize, digest);
    if (std::memcmp(digest, header + kSlotDataDigestOffset, kMd5DigestSize) != 0)
        return SlotCheck::kDataDigest;
    // On any failure the caller's record is left untouched.
    if (record != nullptr) SlotRecordDecode(recordBytes, record);
    return SlotCheck::kValid;
}
