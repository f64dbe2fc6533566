/*
 * Checks, converts and reads a container image that stays in memory as raw bytes. CheckLayout
 * walks the section table and what it points to; Cl3IsValid runs that walk on little-endian
 * images, and Cl3ByteOrder uses it to collect the words to reverse and again to confirm the
 * result. The lookups keep no state and read their words from the image on each call.
 * Cl3FindSection, Cl3GetLink and Cl3GetVersion repeat the whole check, while Cl3FindCheckedSection
 * and the per-entry functions test no bounds and depend on an earlier one.
 */
#include "SystemLayer/highend/loader/Cl3Container.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/ByteReader.h"

const char kCl3FileCollection[] = "FILE_COLLECTION";
const char kCl3FileLink[] = "FILE_LINK";

namespace {

// A word read in the image's order.
uint32_t Read(ByteReader& in, uint64_t offset, bool big) {
    // A refused offset reads as 0, which is also a legal value, so CheckLayout looks at the
    // reader's failed state before it relies on the numbers.
    if (!in.at(offset)) return 0;
    return big ? in.u32be() : in.u32();
}

// Notes the offset of a word that a conversion reverses.
void Note(std::vector<uint64_t>* words, uint64_t offset) {
    if (words != nullptr) words->push_back(offset);
}

// A name field holds a zero byte.
bool NameEnds(ByteReader& in, uint64_t offset, size_t field) {
    ByteReader name = in.sub(offset, field);
    return name.ok() && std::memchr(name.data(), 0, field) != nullptr;
}

// What the first pass of CheckLayout keeps of a section for the second one, already in host order;
// data counts from the start of the image.
struct SectionInfo {
    uint64_t at;  // the section record
    uint32_t count;
    uint32_t data;
    bool collection;
    bool link;
};

// Checks the container's whole layout read in the given order: the section table,
// each section's data, and for every FILE_COLLECTION and FILE_LINK its records,
// each file's data and its links inside the first FILE_LINK. With words given it
// also lists every word a byte-order conversion reverses.
bool CheckLayout(const uint8_t* image, size_t size, bool big, std::vector<uint64_t>* words) {
    if (image == nullptr || size < kCl3HeaderSize || std::memcmp(image, "CL3", 3) != 0)
        return false;
    ByteReader in(image, size);
    for (size_t at : {kCl3HeaderWord8, kCl3HeaderSectionCount, kCl3HeaderSectionTable,
                      kCl3HeaderVersion, kCl3HeaderWord24})
        Note(words, at);
    const uint32_t sectionCount = Read(in, kCl3HeaderSectionCount, big);
    const uint32_t table = Read(in, kCl3HeaderSectionTable, big);
    // This comes before the reserve below, so a damaged count is refused before it can ask for a
    // huge vector.
    if (!in.table(table, sectionCount, kCl3SectionSize).ok()) return false;

    std::vector<SectionInfo> sections;
    // firstLink points into this vector. The reserve keeps push_back from reallocating and leaving
    // that pointer dangling.
    sections.reserve(sectionCount);
    const SectionInfo* firstLink = nullptr;
    for (uint32_t s = 0; s < sectionCount; ++s) {
        SectionInfo info = {};
        // Widened to 64 bits so that a large index cannot wrap: table 28 and section 2 give 28 + 2
        // * 80 = 188.
        info.at = table + uint64_t{s} * kCl3SectionSize;
        // The strcmp calls below, and those of later lookups, stop inside the field only because a
        // zero byte was found here.
        if (!NameEnds(in, info.at, kCl3SectionNameSize)) return false;
        const char* name = reinterpret_cast<const char*>(image + info.at);
        info.collection = std::strcmp(name, kCl3FileCollection) == 0;
        info.link = std::strcmp(name, kCl3FileLink) == 0;
        info.count = Read(in, info.at + kCl3SectionCount, big);
        const uint32_t bytes = Read(in, info.at + kCl3SectionBytes, big);
        info.data = Read(in, info.at + kCl3SectionData, big);
        if (in.failed() || !RangeFits(info.data, bytes, size)) return false;
        for (size_t field : {kCl3SectionCount, kCl3SectionBytes, kCl3SectionData})
            Note(words, info.at + field);
        sections.push_back(info);
        if (info.link && firstLink == nullptr) firstLink = &sections.back();
    }
    // Without a FILE_LINK section the limit is 0, so a file that claims links is refused.
    const uint32_t linkCount = firstLink == nullptr ? 0 : firstLink->count;

    // A second pass, because a FILE_COLLECTION may stand before the FILE_LINK whose count limits
    // its files' link ranges.
    for (const SectionInfo& section : sections) {
        if (section.link) {
            if (!in.table(section.data, section.count, kCl3LinkSize).ok()) return false;
            for (uint32_t l = 0; l < section.count; ++l)
                for (size_t field : {kCl3LinkWord0, kCl3LinkTarget, kCl3LinkSlot})
                    Note(words, section.data + uint64_t{l} * kCl3LinkSize + field);
        }
        if (!section.collection) continue;
        if (!in.table(section.data, section.count, kCl3FileEntrySize).ok()) return false;
        for (uint32_t f = 0; f < section.count; ++f) {
            const uint64_t entry = section.data + uint64_t{f} * kCl3FileEntrySize;
            if (!NameEnds(in, entry + kCl3FileName, kCl3FileNameSize)) return false;
            const uint32_t offset = Read(in, entry + kCl3FileDataOffset, big);
            const uint32_t bytes = Read(in, entry + kCl3FileDataSize, big);
            const uint32_t first = Read(in, entry + kCl3FileFirstLink, big);
            const uint32_t links = Read(in, entry + kCl3FileLinkCount, big);
            // A file's offset counts from its collection's data: data 256 and offset 64 put the
            // file at byte 320 of the image. The 64-bit sum cannot wrap.
            if (in.failed() || !RangeFits(uint64_t{section.data} + offset, bytes, size) ||
                !RangeFits(first, links, linkCount))
                return false;
            // Covers the five words at 512, 516, 520, 524 and 528 of the entry.
            for (size_t field = kCl3FileWord512; field <= kCl3FileLinkCount; field += 4)
                Note(words, entry + field);
        }
    }
    return in.ok();
}

// Looks at the four leading bytes only; the layout behind them is still unchecked.
bool IsLittle(const void* image, size_t size) {
    return image != nullptr && size >= 4 && std::memcmp(image, "CL3L", 4) == 0;
}

// Applying it twice restores the word, which is what the undo in Cl3ByteOrder relies on.
void ReverseWord(uint8_t* at) {
    std::swap(at[0], at[3]);
    std::swap(at[1], at[2]);
}

}  // namespace

// Tests no bounds: the caller must know that the four bytes at the offset belong to the record.
uint32_t Cl3Word(const uint8_t* record, size_t offset) {
    uint32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// The order mark is tested here because CheckLayout compares only "CL3" and takes the order from
// its argument.
bool Cl3IsValid(const void* image, size_t size) {
    return IsLittle(image, size) && CheckLayout(static_cast<const uint8_t*>(image), size, false, nullptr);
}

// An image already marked 'L' is only checked, so a second call does not reverse it again. Any
// other fourth byte is read as big-endian.
bool Cl3ByteOrder(void* image, size_t size) {
    if (IsLittle(image, size)) return Cl3IsValid(image, size);
    auto* bytes = static_cast<uint8_t*>(image);
    std::vector<uint64_t> words;
    if (!CheckLayout(bytes, size, true, &words)) return false;
    // Each word is reversed once; words that overlap one another mean a damaged
    // table (and would make the conversion its own undoing).
    std::sort(words.begin(), words.end());
    // Two sections may share the same data and so list the same word twice; reversing it twice
    // would leave it unconverted.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (size_t i = 1; i < words.size(); ++i)
        if (words[i] - words[i - 1] < 4) return false;
    // Kept because the fourth byte need not have been 'B', and the undo has to put back exactly
    // what was there.
    const uint8_t order = bytes[kCl3HeaderByteOrder];
    for (uint64_t at : words) ReverseWord(bytes + at);
    bytes[kCl3HeaderByteOrder] = 'L';
    // A listed word may also lie inside a name or other bytes that the first check read
    // differently, so the converted image has to pass on its own.
    if (CheckLayout(bytes, size, false, nullptr)) return true;
    // The converted numbers describe another layout than the one checked: undo.
    for (uint64_t at : words) ReverseWord(bytes + at);
    bytes[kCl3HeaderByteOrder] = order;
    return false;
}

// The outputs are cleared before the check, so they read 0 for a refused image too.
const uint8_t* Cl3FindSection(const void* image, size_t size, const char* name, uint32_t* count,
                              uint32_t* bytes) {
    if (count != nullptr) *count = 0;
    if (bytes != nullptr) *bytes = 0;
    if (!Cl3IsValid(image, size)) return nullptr;
    return Cl3FindCheckedSection(image, name, count, bytes);
}

// The image must not be null. Duplicate names are legal, and the first one in table order wins.
const uint8_t* Cl3FindCheckedSection(const void* image, const char* name, uint32_t* count,
                                     uint32_t* bytes) {
    if (count != nullptr) *count = 0;
    if (bytes != nullptr) *bytes = 0;
    if (name == nullptr) return nullptr;
    const auto* data = static_cast<const uint8_t*>(image);
    const uint32_t sections = Cl3Word(data, kCl3HeaderSectionCount);
    const uint32_t table = Cl3Word(data, kCl3HeaderSectionTable);
    for (uint32_t s = 0; s < sections; ++s) {
        const uint8_t* section = data + table + uint64_t{s} * kCl3SectionSize;
        // For FILE_LINK this must pick the same section as firstLink in CheckLayout, since the
        // files' link ranges were checked against that one's count.
        if (std::strcmp(reinterpret_cast<const char*>(section), name) != 0) continue;
        if (count != nullptr) *count = Cl3Word(section, kCl3SectionCount);
        if (bytes != nullptr) *bytes = Cl3Word(section, kCl3SectionBytes);
        return data + Cl3Word(section, kCl3SectionData);
    }
    return nullptr;
}

// Entries are 560 bytes apart, so index 3 starts at byte 1680; the index itself is not tested.
const uint8_t* Cl3GetFileEntry(const uint8_t* collection, uint32_t index) {
    return collection + uint64_t{index} * kCl3FileEntrySize;
}

const uint8_t* Cl3GetFileData(const uint8_t* collection, uint32_t index) {
    return collection + Cl3Word(Cl3GetFileEntry(collection, index), kCl3FileDataOffset);
}

uint32_t Cl3GetFileSize(const uint8_t* collection, uint32_t index) {
    return Cl3Word(Cl3GetFileEntry(collection, index), kCl3FileDataSize);
}

// A file index at or past the collection's count also gives null. The file's links are one run in
// the shared table: first link 10 and n 2 give record 12, at byte 384.
const uint8_t* Cl3GetLink(const void* image, size_t size, uint32_t file, uint32_t n) {
    if (!Cl3IsValid(image, size)) return nullptr;
    uint32_t files = 0;
    const uint8_t* collection = Cl3FindCheckedSection(image, kCl3FileCollection, &files, nullptr);
    const uint8_t* links = Cl3FindCheckedSection(image, kCl3FileLink, nullptr, nullptr);
    if (collection == nullptr || links == nullptr || file >= files) return nullptr;
    const uint8_t* entry = Cl3GetFileEntry(collection, file);
    if (n >= Cl3Word(entry, kCl3FileLinkCount)) return nullptr;
    return links + (uint64_t{Cl3Word(entry, kCl3FileFirstLink)} + n) * kCl3LinkSize;
}

// A sound image may itself hold version 0, so 0 alone does not prove damage.
uint32_t Cl3GetVersion(const void* image, size_t size) {
    return Cl3IsValid(image, size) ? Cl3Word(static_cast<const uint8_t*>(image), kCl3HeaderVersion)
                                   : 0;
}
