#include "SystemLayer/highend/loader/GbnTable.h"

#include <cstring>
#include <vector>

#include "platform/base/ByteReader.h"

namespace {

struct GbnField {
    uint16_t type;
    uint16_t offset;
};

// Reads an unsigned value of width bytes (1, 2, 4 or 8) in the given order.
uint64_t ReadWidth(ByteReader& in, uint32_t width, bool big) {
    switch (width) {
        case 1: return in.u8();
        case 2: return big ? in.u16be() : in.u16();
        case 4: return big ? in.u32be() : in.u32();
        case 8: return big ? in.u64be() : in.u64();
        default: in.fail(); return 0;
    }
}

// Reverses width bytes in place.
void ReverseBytes(uint8_t* at, uint32_t width) {
    for (uint32_t i = 0; i < width / 2; ++i) {
        const uint8_t byte = at[i];
        at[i] = at[width - 1 - i];
        at[width - 1 - i] = byte;
    }
}

// The footer's numbers in the given order.
GbnFooter ReadFooter(ByteReader footer, bool big) {
    GbnFooter out = {};
    footer.at(kGbnFooterByteOrder);
    out.byteOrder = footer.u8();
    out.word4 = static_cast<uint16_t>(ReadWidth(footer, 2, big));
    out.state = footer.u8();
    footer.at(kGbnFooterWord8);
    uint32_t* const words[] = {&out.word8,       &out.elementSize, &out.flags,
                               &out.firstRecord, &out.recordCount, &out.recordSize,
                               &out.fieldCount,  &out.fieldTable,  &out.word40,
                               &out.stringPool};
    for (uint32_t* word : words)
        *word = static_cast<uint32_t>(ReadWidth(footer, 4, big));
    out.fieldCount &= 0xFFFF;
    return out;
}

// The records, the field table and the pool start all lie before the footer, the
// field table lies apart from the records (which the conversion rewrites), and
// every field fits the stride with a width the table allows. Records take at least
// a byte each, so no walk over them is longer than the bytes the table holds (a
// stride of 0 would let four billion records fit in none).
bool LayoutFits(const GbnFooter& footer, uint64_t body, const std::vector<GbnField>& fields) {
    if (footer.recordSize == 0 && footer.recordCount != 0) return false;
    uint64_t records = 0;
    if (!CheckedMul(footer.recordCount, footer.recordSize, &records)) return false;
    if (!RangeFits(footer.firstRecord, records, body)) return false;
    const uint64_t table = uint64_t{footer.fieldCount} * kGbnFieldEntrySize;
    if (records != 0 && table != 0 && footer.fieldTable < footer.firstRecord + records &&
        footer.firstRecord < footer.fieldTable + table)
        return false;
    if (footer.stringPool > body) return false;
    const uint32_t element = footer.elementSize;
    if (element != 1 && element != 2 && element != 4 && element != 8) return false;
    for (const GbnField& field : fields) {
        if (field.type == kGbnFieldString && element != 4) return false;
        if (!RangeFits(field.offset, GbnFieldWidth(field.type, element), footer.recordSize))
            return false;
    }
    return true;
}

// The field table in the given order; empty and failed when it does not fit.
std::vector<GbnField> ReadFields(ByteReader& body, const GbnFooter& footer, bool big) {
    ByteReader table = body.table(footer.fieldTable, footer.fieldCount, kGbnFieldEntrySize);
    std::vector<GbnField> fields;
    if (table.failed()) return fields;
    fields.resize(footer.fieldCount);
    for (GbnField& field : fields) {
        field.type = static_cast<uint16_t>(ReadWidth(table, 2, big));
        field.offset = static_cast<uint16_t>(ReadWidth(table, 2, big));
    }
    return fields;
}

// True when a zero-terminated text starts at offset and ends before the footer.
bool TextFits(const uint8_t* image, uint64_t body, uint64_t offset) {
    return offset < body && std::memchr(image + offset, 0, static_cast<size_t>(body - offset));
}

// Every string field of every record is none or a text inside the pool region.
bool StringsFit(ByteReader& body, const GbnFooter& footer, const std::vector<GbnField>& fields,
                bool big) {
    if (!(footer.flags & kGbnFlagStrings)) return true;
    for (uint32_t r = 0; r < footer.recordCount; ++r) {
        const uint64_t record = footer.firstRecord + uint64_t{r} * footer.recordSize;
        for (const GbnField& field : fields) {
            if (field.type != kGbnFieldString) continue;
            body.at(record + field.offset);
            const uint64_t value = ReadWidth(body, 4, big);
            if (body.failed()) return false;
            if (value == kGbnNoString) continue;
            if (!TextFits(body.data(), body.size(), footer.stringPool + value)) return false;
        }
    }
    return true;
}

// Brings the footer's numbers, the field table and every record to host order.
void ConvertInPlace(uint8_t* image, uint64_t body, const GbnFooter& footer,
                    const std::vector<GbnField>& fields) {
    uint8_t* end = image + body;
    ReverseBytes(end + kGbnFooterWord4, 2);
    for (size_t at = kGbnFooterWord8; at <= kGbnFooterStringPool; at += 4)
        ReverseBytes(end + at, 4);
    for (uint32_t i = 0; i < footer.fieldCount; ++i) {
        uint8_t* entry = image + footer.fieldTable + uint64_t{i} * kGbnFieldEntrySize;
        ReverseBytes(entry, 2);
        ReverseBytes(entry + 2, 2);
    }
    for (uint32_t r = 0; r < footer.recordCount; ++r) {
        uint8_t* record = image + footer.firstRecord + uint64_t{r} * footer.recordSize;
        for (const GbnField& field : fields)
            ReverseBytes(record + field.offset, GbnFieldWidth(field.type, footer.elementSize));
    }
}

}  // namespace

uint32_t GbnFieldWidth(uint16_t type, uint32_t elementSize) {
    switch (type) {
        case kGbnFieldElement:
        case kGbnFieldElement4:
        case kGbnFieldString: return elementSize;
        case kGbnField16: return 2;
        case kGbnField32:
        case kGbnField32b: return 4;
        case kGbnField64: return 8;
        default: return 1;
    }
}

int32_t GbnOpen(void* image, size_t size, GbnFooter* footer) {
    if (image == nullptr || size < kGbnFooterSize) return kGbnRefused;
    auto* bytes = static_cast<uint8_t*>(image);
    const uint64_t body = size - kGbnFooterSize;
    ByteReader file(bytes, size);
    ByteReader tail = file.sub(body, kGbnFooterSize);
    if (std::memcmp(tail.data(), "GBN", 3) != 0) return kGbnRefused;

    const uint8_t state = tail.u8At(kGbnFooterState);
    const bool swap = tail.u8At(kGbnFooterByteOrder) == 'B' && !(state & kGbnStateConverted);
    const GbnFooter read = ReadFooter(tail, swap);
    ByteReader records = file.sub(0, body);
    const std::vector<GbnField> fields = ReadFields(records, read, swap);
    if (records.failed() || !LayoutFits(read, body, fields)) return kGbnRefused;

    if (!(state & kGbnStateOpened)) {
        if (!StringsFit(records, read, fields, swap)) return kGbnRefused;
        if (swap) ConvertInPlace(bytes, body, read, fields);
        bytes[body + kGbnFooterState] = state | kGbnStateConverted | kGbnStateOpened;
    }
    if (footer != nullptr) {
        *footer = read;
        footer->state = bytes[body + kGbnFooterState];
    }
    return kGbnOk;
}

uint32_t GbnGetRecordCount(const GbnFooter* footer) {
    return footer == nullptr ? 0 : footer->recordCount;
}

const char* GbnFieldText(const void* image, size_t size, uint32_t record, uint32_t fieldOffset) {
    if (image == nullptr || size < kGbnFooterSize) return nullptr;
    const uint64_t body = size - kGbnFooterSize;
    ByteReader file(image, size);
    const GbnFooter footer = ReadFooter(file.sub(body, kGbnFooterSize), false);
    if (!(footer.flags & kGbnFlagStrings) || record >= footer.recordCount) return nullptr;
    if (footer.elementSize != 4 || !RangeFits(fieldOffset, 4, footer.recordSize)) return nullptr;
    ByteReader records = file.sub(0, body);
    uint64_t length = 0;
    if (!CheckedMul(footer.recordCount, footer.recordSize, &length) ||
        !RangeFits(footer.firstRecord, length, body))
        return nullptr;

    // Only a field the table declares as a string holds a pool offset.
    ByteReader table = records.table(footer.fieldTable, footer.fieldCount, kGbnFieldEntrySize);
    bool declared = false;
    for (uint32_t i = 0; i < footer.fieldCount && !declared; ++i) {
        const uint16_t type = table.u16();
        const uint16_t offset = table.u16();
        declared = type == kGbnFieldString && offset == fieldOffset;
    }
    if (!declared || table.failed()) return nullptr;

    records.at(footer.firstRecord + uint64_t{record} * footer.recordSize + fieldOffset);
    const uint32_t value = records.u32();
    if (records.failed() || value == kGbnNoString) return nullptr;
    const uint64_t text = uint64_t{footer.stringPool} + value;
    if (!TextFits(records.data(), body, text)) return nullptr;
    return reinterpret_cast<const char*>(records.data() + text);
}
