// Reader of ".gbin" tables: an array of fixed-size records, a field table and a
// string pool, described by a 64-byte footer at the end of the file. GbnOpen
// checks the whole layout against the file's size first, then brings the records to
// host byte order in place, so readers take fields with plain unaligned-safe loads.
//
// String fields keep their 32-bit offsets into the pool (0xFFFFFFFF for none); the
// text behind one is found with GbnFieldText, which checks it again, so a table
// whose strings were never validated can still not make a reader run off its end.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kGbnFooterSize = 64;
constexpr size_t kGbnFieldEntrySize = 4;  // u16 type, u16 offset within a record
constexpr uint32_t kGbnNoString = 0xFFFFFFFF;

// Offsets of the footer's fields, from the footer's start.
enum : size_t {
    kGbnFooterMagic = 0,       // "GBN"
    kGbnFooterByteOrder = 3,   // 'B' big-endian; anything else is host order
    kGbnFooterWord4 = 4,       // u16, converted, not used
    kGbnFooterState = 6,       // written by the reader (kGbnState*)
    kGbnFooterWord8 = 8,       // u32, converted, not used
    kGbnFooterElementSize = 12,
    kGbnFooterFlags = 16,
    kGbnFooterFirstRecord = 20,
    kGbnFooterRecordCount = 24,
    kGbnFooterRecordSize = 28,
    kGbnFooterFieldCount = 32,  // its low 16 bits
    kGbnFooterFieldTable = 36,
    kGbnFooterWord40 = 40,  // u32, converted, not used
    kGbnFooterStringPool = 44,
};

// State bits of the footer.
enum : uint8_t {
    kGbnStateConverted = 1,  // the byte order has been brought to host order
    kGbnStateOpened = 2,     // GbnOpen has finished with the image
};

// Footer flags.
enum : uint32_t {
    kGbnFlagStrings = 1,  // the records hold string fields
};

// Field types and the width each has in a record.
enum : uint16_t {
    kGbnFieldElement = 0,   // element-size value
    kGbnFieldBytes = 1,     // bytes, never converted
    kGbnField16 = 2,        // 16-bit value
    kGbnField32 = 3,        // 32-bit value
    kGbnFieldElement4 = 4,  // element-size value
    kGbnFieldString = 5,    // u32 offset into the string pool, kGbnNoString for none
    kGbnField64 = 6,        // 64-bit value
    kGbnField32b = 7,       // 32-bit value
};

// Results of GbnOpen.
enum : int32_t {
    kGbnOk = 0,
    kGbnRefused = 1,  // no "GBN" footer, or a damaged layout; the image is unchanged
};

// The footer's numbers, in host order.
struct GbnFooter {
    uint8_t byteOrder;
    uint8_t state;
    uint16_t word4;
    uint32_t word8;
    uint32_t elementSize;
    uint32_t flags;
    uint32_t firstRecord;
    uint32_t recordCount;
    uint32_t recordSize;
    uint32_t fieldCount;  // the low 16 bits of the stored word
    uint32_t fieldTable;
    uint32_t word40;
    uint32_t stringPool;
};

// Width in a record of a field of the type; types without a width count one byte.
uint32_t GbnFieldWidth(uint16_t type, uint32_t elementSize);

// Opens the image in place: checks its layout and every string, converts a
// big-endian image to host order and marks it opened. kGbnOk (also for an image
// opened before, which is not converted or checked again), or kGbnRefused with
// the image untouched. The footer is copied out when asked.
int32_t GbnOpen(void* image, size_t size, GbnFooter* footer);
uint32_t GbnGetRecordCount(const GbnFooter* footer);

// The text of string field fieldOffset of record `record` of an opened image, or
// null: for a record past the count, a field the field table does not declare as a
// string, an image without string fields, kGbnNoString, or a text that does not
// end before the footer.
const char* GbnFieldText(const void* image, size_t size, uint32_t record, uint32_t fieldOffset);
