// A save slot's two files: the input is the slot file (its first 884 bytes, or all of
// a shorter input) followed by the data file. The pair is checked as loaded; a record
// that passes, and the record of any file of full size, must decode with every text
// terminated inside its field, and encoding it must decode to the same record. The
// file is then sealed again (both digests made for its bytes, as the version digits
// ask), and the check must pass and decode the same record: so the checks behind the
// digests and the decoder run on every mutation, not only on the few that keep a
// digest whole. Seeds come from the slot writer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ApplicationLayer/Win32/SaveSlotFile.h"
#include "DeviceLayer/Md5.h"
#include "FuzzTarget.h"
#include "save/SaveWriter.h"

namespace {

// A text is terminated inside its field.
bool Terminated(const char* text, size_t fieldSize) {
    return std::memchr(text, 0, fieldSize) != nullptr;
}

void CheckRecord(const SlotRecord& record) {
    if (!Terminated(record.name, sizeof record.name) ||
        !Terminated(record.title, sizeof record.title) ||
        !Terminated(record.detail, sizeof record.detail) ||
        !Terminated(record.third, sizeof record.third))
        __builtin_trap();
}

bool SameRecord(const SlotRecord& a, const SlotRecord& b) {
    const SlotSaveTime& s = a.time;
    const SlotSaveTime& t = b.time;
    return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.title, b.title) == 0 &&
           std::strcmp(a.detail, b.detail) == 0 && std::strcmp(a.third, b.third) == 0 &&
           s.year == t.year && s.month == t.month && s.day == t.day && s.hour == t.hour &&
           s.minute == t.minute && s.second == t.second &&
           s.millisecondsX1000 == t.millisecondsX1000;
}

// A record filled with a byte that no decoder writes, so that a field left untouched
// shows as unterminated.
SlotRecord Unset() {
    SlotRecord record;
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

// Writes both digests of the slot file for its record and the data: the record digest
// over the first 40 record bytes for version "0000", over the record and the tag for
// any other version.
void Seal(uint8_t* header, const std::vector<uint8_t>& body) {
    const uint8_t* record = header + kSlotRecordOffset;
    if (std::memcmp(header + 4, "0000", 4) == 0) {
        Md5Digest(record, kSlotRecordDigestV0Bytes, header + kSlotRecordDigestOffset);
    } else {
        Md5Context context;
        Md5Init(&context);
        Md5Update(&context, record, kSlotRecordSize);
        Md5Update(&context, kSlotDigestTag, sizeof kSlotDigestTag);
        Md5Final(&context, header + kSlotRecordDigestOffset);
    }
    Md5Digest(body.data(), body.size(), header + kSlotDataDigestOffset);
}

bool VersionDigits(const uint8_t* header) {
    return std::all_of(header + 4, header + 8, [](uint8_t c) { return c >= '0' && c <= '9'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copies of exactly their size, so that a read past either shows.
    const size_t headerSize = std::min(size, kSlotHeaderSize);
    std::vector<uint8_t> header(data, data + headerSize);
    const std::vector<uint8_t> body(data + headerSize, data + size);

    SlotRecord record = Unset();
    const SlotCheck check =
        SlotHeaderCheck(header.data(), header.size(), body.data(), body.size(), &record);
    if (check == SlotCheck::kValid) CheckRecord(record);
    if (SlotCheckName(check) == nullptr) __builtin_trap();
    if (SlotHeaderCheck(header.data(), header.size(), body.data(), body.size(), nullptr) != check)
        __builtin_trap();
    if (headerSize < kSlotHeaderSize) {
        if (check != SlotCheck::kBadSize) __builtin_trap();
        return 0;
    }

    const std::vector<uint8_t> recordBytes(header.begin() + kSlotRecordOffset, header.end());
    SlotRecord decoded = Unset();
    SlotRecordDecode(recordBytes.data(), &decoded);
    CheckRecord(decoded);
    if (check == SlotCheck::kValid && !SameRecord(record, decoded)) __builtin_trap();
    std::vector<uint8_t> encoded(kSlotRecordSize);
    SlotRecordEncode(decoded, encoded.data());
    SlotRecord again = Unset();
    SlotRecordDecode(encoded.data(), &again);
    if (!SameRecord(decoded, again)) __builtin_trap();

    if (std::memcmp(header.data(), "SAVE", 4) != 0 || !VersionDigits(header.data())) return 0;
    Seal(header.data(), body);
    SlotRecord sealed = Unset();
    if (SlotHeaderCheck(header.data(), header.size(), body.data(), body.size(), &sealed) !=
            SlotCheck::kValid ||
        !SameRecord(sealed, decoded))
        __builtin_trap();
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::vector<uint8_t> data = {'s', 'a', 'v', 'e', 0, 1, 2, 3, 0xff};
    SaveSlotSpec spec;
    spec.title = "Chapter 2";
    spec.detail = "By the river";
    spec.third = "Aoi";
    spec.year = 2026;
    spec.month = 12;
    spec.day = 24;
    spec.hour = 21;
    spec.minute = 5;
    spec.second = 59;
    spec.milliseconds = 999;
    for (int version : {1, 0}) {
        spec.version = version;
        std::vector<uint8_t> seed = BuildSaveSlotFile(spec, data);
        seed.insert(seed.end(), data.begin(), data.end());
        seeds->push_back(seed);
    }
    // Texts that fill their fields (cut one byte short by the writer), and no data.
    SaveSlotSpec full;
    full.recordPrefix = std::string(80, 'n');
    full.title = std::string(200, 't');
    full.detail = std::string(600, 'd');
    full.third = std::string(70, 'h');
    seeds->push_back(BuildSaveSlotFile(full, {}));
    // A slot file cut short.
    const std::vector<uint8_t> whole = BuildSaveSlotFile(spec, data);
    seeds->push_back(std::vector<uint8_t>(whole.begin(), whole.begin() + 100));
}
