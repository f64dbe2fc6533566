// The two files of a save slot in cloud storage: the data file ".sav" holds the
// game's image as it was given, and the slot file ".savslot" is an 884-byte header
// with the slot's texts, its save time and two MD5 digests, one over the record
// and one over the data file, so that damaged or foreign slots are recognised
// before a byte of them reaches the game.
//
// Slot file (little-endian):
//   0    4  "SAVE"
//   4    4  version, four ASCII digits ("0001" written; "0000" the older form)
//   8   16  record digest: MD5(record || kSlotDigestTag); version 0: MD5(record[0..40))
//   24  16  data digest: MD5 of the whole data file
//   40 844  record: 0 u32 zero, 4 name[64], 68 title[128], 196 detail[512],
//           708 third text[64], 772 zero[8], 780 save time (six u16: year, month,
//           day, hour, minute, second), 792 u32 milliseconds x 1000, 796 zero[48]
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSlotHeaderSize = 884;
constexpr size_t kSlotRecordSize = 844;
constexpr size_t kSlotRecordOffset = 40;
constexpr size_t kSlotRecordDigestOffset = 8;
constexpr size_t kSlotDataDigestOffset = 24;
// The version 0 record digest covers only this much of the record.
constexpr size_t kSlotRecordDigestV0Bytes = 40;
static_assert(kSlotRecordOffset + kSlotRecordSize == kSlotHeaderSize);

// Mixed into every record digest of version 1 and later: the same for every slot
// this system writes and reads.
inline constexpr uint8_t kSlotDigestTag[8] = {'V', 'M', 'S', 'L', 'O', 'T', '0', '1'};

// Field sizes of the record; each text keeps one byte for its terminator.
constexpr size_t kSlotNameSize = 64;
constexpr size_t kSlotTitleSize = 128;
constexpr size_t kSlotDetailSize = 512;
constexpr size_t kSlotThirdSize = 64;

// Field offsets inside the record.
constexpr size_t kSlotRecNameAt = 4;
constexpr size_t kSlotRecTitleAt = 68;
constexpr size_t kSlotRecDetailAt = 196;
constexpr size_t kSlotRecThirdAt = 708;
constexpr size_t kSlotRecTimeAt = 780;
constexpr size_t kSlotRecMillisAt = 792;
static_assert(kSlotRecNameAt + kSlotNameSize == kSlotRecTitleAt);
static_assert(kSlotRecTitleAt + kSlotTitleSize == kSlotRecDetailAt);
static_assert(kSlotRecDetailAt + kSlotDetailSize == kSlotRecThirdAt);
static_assert(kSlotRecThirdAt + kSlotThirdSize + 8 == kSlotRecTimeAt);
static_assert(kSlotRecMillisAt + 4 + 48 == kSlotRecordSize);

struct SlotSaveTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint32_t millisecondsX1000;
};

// Orders save times (the newest slot has the greatest key): seconds since year 0,
// counted on a calendar of 31-day months, in 64 bits.
inline uint64_t SlotSaveTimeKey(const SlotSaveTime& t) {
    return ((((static_cast<uint64_t>(t.year) * 12 + t.month) * 31 + t.day) * 24 + t.hour) * 60 +
            t.minute) *
               60 +
           t.second;
}

// A slot's record as the game uses it: every text terminated within its field
// (a field without a zero byte is cut one byte short of its end).
struct SlotRecord {
    char name[kSlotNameSize];
    char title[kSlotTitleSize];
    char detail[kSlotDetailSize];
    char third[kSlotThirdSize];
    SlotSaveTime time;
};

// What a slot file's checks found.
enum class SlotCheck {
    kValid,
    kBadSize,       // not 884 bytes
    kBadMagic,      // no "SAVE"
    kBadVersion,    // not four ASCII digits
    kRecordDigest,  // the record digest does not match
    kDataDigest,    // the data file's digest does not match
};

// A name for diagnostics ("record digest", "data digest"...).
const char* SlotCheckName(SlotCheck check);

// Encodes a record into its 844 bytes; texts longer than their fields are cut.
void SlotRecordEncode(const SlotRecord& record, uint8_t out[kSlotRecordSize]);
// Decodes 844 record bytes.
void SlotRecordDecode(const uint8_t bytes[kSlotRecordSize], SlotRecord* record);

// Builds a version 1 slot file for the record and the data.
void SlotHeaderBuild(const SlotRecord& record, const void* data, size_t dataSize,
                     uint8_t out[kSlotHeaderSize]);

// Checks a slot file against its data file; the record is decoded on success
// (record may be null).
SlotCheck SlotHeaderCheck(const uint8_t* header, size_t headerSize, const void* data,
                          size_t dataSize, SlotRecord* record);
