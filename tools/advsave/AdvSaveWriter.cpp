/*
 * Builds, edits and dumps two kinds of save image, game and system, held as plain byte vectors.
 * The write functions lay out a header followed by its parts, and the header's sizes and offsets
 * are what the other functions use to find things again. AdvSaveKindOf tells the kind from the
 * header; setters return false when the kind, index or range does not fit. Variable access goes
 * through BlockOf, shared by the setter and the dump, so both agree on where a switch or parameter
 * lies. A layout change has to reach the writers, the setters and the dump together.
 */
#include "advsave/AdvSaveWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/ByteWriter.h"
#include "platform/base/ByteReader.h"

namespace {

// The fixed parts of the two layouts.
constexpr uint32_t kGameHeaderSize = 40;
// Bytes of the state part that come before its variable blocks; BlockOf adds this to the state
// offset to reach the game variables.
constexpr uint32_t kSnapshotFixedSize = 28308;
constexpr uint32_t kSnapshotPosition = 8;  // script id, label (60), key bytes, page (u16)
// The 13 header words take 52 bytes and the configuration 440, which makes 492; the variables
// start right after.
constexpr uint32_t kSystemHeaderSize = 492;
constexpr uint32_t kConfigOffset = 52;
constexpr uint32_t kConfigSize = 440;
// An entry is script id (4), label (60), two single bytes, page (2) and choices (2), which makes
// 70; the last two bytes are not written by AdvSaveSetReadEntry.
constexpr uint32_t kReadEntrySize = 72;
constexpr uint32_t kLabelSize = 60;

// The order is the header's own: the name at index i labels the word at byte i * 4, so "state
// offset" at index 5 is byte 20.
const char* const kGameWords[] = {
    "reserved",     "total size",    "extra size",      "state size",      "extra offset",
    "state offset", "game switches", "game parameters", "system switches", "system parameters"};
const char* const kSystemWords[] = {
    "reserved",        "total size",        "variable size",     "read table size", "extra size",
    "tail size",       "variable offset",   "read table offset", "extra offset",    "tail offset",
    "system switches", "system parameters", "read entries"};

// Named configuration bytes for the dump.
struct ConfigName {
    // Counted from the start of the configuration, not of the image: text speed at 262 is image
    // byte 52 + 262 = 314.
    uint32_t offset;
    const char* name;
};
constexpr ConfigName kConfigNames[] = {
    {0, "music volume"},
    {1, "sound-effect volume"},
    {2, "voice volume"},
    {3, "movie volume"},
    {260, "window opacity"},
    {262, "text speed"},
    {263, "auto speed"},
    {264, "auto stops at choices"},
    {265, "skip mode"},
    {266, "skip speed (read)"},
    {267, "read skip stops at choices"},
    {268, "skip speed (all)"},
    {269, "all skip stops at choices"},
    {270, "character display"},
    {272, "effect switch"},
};

// Switches are packed 32 to a word, rounded up, and a block keeps one word even with no switches:
// 0 and 32 give 1, 33 gives 2. The 64-bit sum keeps the + 31 from wrapping for a large count read
// from a header.
uint64_t SwitchWords(uint64_t switches) {
    const uint64_t words = (switches + 31) / 32;
    return words == 0 ? 1 : words;
}

// Switch words come first, then one word for each parameter: 40 switches and 10 parameters take (2
// + 10) * 4 = 48 bytes.
uint32_t BlockSize(uint32_t switches, uint32_t params) {
    return static_cast<uint32_t>((SwitchWords(switches) + params) * 4);
}

uint32_t Word(const AdvSaveBytes& image, uint32_t offset) {
    ByteReader reader(image.data(), image.size());
    return reader.u32At(offset);
}

// Writes the lowest byte first, so 0x0102 with width 2 becomes 02 01. The range is checked before
// the first byte, so a false result leaves the image as it was.
bool Patch(AdvSaveBytes& image, uint64_t offset, uint64_t value, unsigned width) {
    if (!RangeFits(offset, width, image.size())) return false;
    for (unsigned i = 0; i < width; ++i)
        image[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

bool PatchText(AdvSaveBytes& image, uint64_t offset, const std::string& text, uint32_t field) {
    if (!RangeFits(offset, field, image.size())) return false;
    // One byte of the field is kept for the ending zero: in a field of 60, a text of 59 bytes fits
    // whole and a longer one is cut to 59. The field must not be 0, or field - 1 would wrap.
    const size_t length = text.size() < field ? text.size() : field - 1;
    // Clearing the whole field first removes the tail of a longer old text.
    std::memset(image.data() + offset, 0, field);
    std::memcpy(image.data() + offset, text.data(), length);
    return true;
}

// Where a variable kind's block lies in the image, by its header.
struct Block {
    // Counted from the start of the image. The counts come straight from the header, so each
    // access still needs its own range check.
    uint64_t offset = 0;
    uint32_t switches = 0;
    uint32_t params = 0;
    bool found = false;
};

// Kinds 0 and 1 are the switches and parameters of a system image, 2 and 3 those of a game image.
// Any other pairing leaves found false and the counts 0, so the dump loops over nothing.
Block BlockOf(const AdvSaveBytes& image, uint32_t kind) {
    Block block;
    const AdvSaveKind imageKind = AdvSaveKindOf(image);
    if ((kind == 0 || kind == 1) && imageKind == AdvSaveKind::System) {
        block = {Word(image, 24), Word(image, 40), Word(image, 44), true};
    } else if ((kind == 2 || kind == 3) && imageKind == AdvSaveKind::Game) {
        block = {static_cast<uint64_t>(Word(image, 20)) + kSnapshotFixedSize, Word(image, 24),
                 Word(image, 28), true};
    }
    return block;
}

void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // Text past 255 characters is cut, but the line break is added afterwards and so is kept.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += '\n';
}

// An unreadable field and an empty one both give an empty string, so a caller that must tell them
// apart has to check the range itself.
std::string FieldText(const AdvSaveBytes& image, uint64_t offset, uint32_t field) {
    ByteReader reader(image.data(), image.size());
    if (!reader.at(offset)) return "";
    const std::string_view text = reader.fixedString(field);
    return reader.ok() ? std::string(text) : std::string();
}

// N is taken from the name table, so the number of words printed follows the table's length.
template <size_t N>
void DumpHeader(std::string& out, const AdvSaveBytes& image, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        Line(out, "header %2zu %-18s %u", i * 4, names[i],
             Word(image, static_cast<uint32_t>(i * 4)));
}

void DumpVariables(std::string& out, const AdvSaveBytes& image, uint32_t switchKind) {
    const Block block = BlockOf(image, switchKind);
    ByteReader reader(image.data(), image.size());
    for (uint32_t i = 0; i < block.switches; ++i) {
        const uint32_t word = reader.u32At(block.offset + i / 32 * 4);
        // Stopping at the first read outside the image also keeps a huge count in a damaged header
        // from running the loop to its end.
        if (!reader.ok()) break;
        if ((word >> (i % 32)) & 1) Line(out, "var %u %u 1", switchKind, i);
    }
    // A new reader, so that a failed read among the switches does not carry over to the
    // parameters.
    reader = ByteReader(image.data(), image.size());
    for (uint32_t i = 0; i < block.params; ++i) {
        const int32_t value = static_cast<int32_t>(
            reader.u32At(block.offset + (SwitchWords(block.switches) + i) * 4));
        if (!reader.ok()) break;
        if (value != 0) Line(out, "var %u %u %d", switchKind + 1, i, value);
    }
}

}  // namespace

// The order is header, extra part, state, and the state ends with the game and system variable
// blocks. With all counts 0 each block is still 4 bytes, so the state is 28308 + 8 = 28316 and the
// image 28356. The header size goes in as the fifth word, byte 16, where AdvSaveKindOf looks for
// it.
AdvSaveBytes AdvSaveWriteGame(const AdvGameImageCounts& c) {
    const uint32_t state = kSnapshotFixedSize + BlockSize(c.gameSwitches, c.gameParams) +
                           BlockSize(c.systemSwitches, c.systemParams);
    const uint32_t stateOffset = kGameHeaderSize + c.extraSize;
    ByteWriter writer;
    writer.u32(0).u32(stateOffset + state).u32(c.extraSize).u32(state).u32(kGameHeaderSize);
    writer.u32(stateOffset).u32(c.gameSwitches).u32(c.gameParams).u32(c.systemSwitches);
    writer.u32(c.systemParams).fill(c.extraSize).fill(state);
    return writer.take();
}

// Each offset is the end of the part before it, so the fill calls must keep the same order. With
// 32 switches, 1 parameter and 2 read entries, the variables take 8 bytes, the read table starts
// at 500 and the extra part at 500 + 144 = 644.
AdvSaveBytes AdvSaveWriteSystem(const AdvSystemImageCounts& c) {
    const uint32_t variables = BlockSize(c.systemSwitches, c.systemParams);
    const uint32_t table = c.readEntries * kReadEntrySize;
    const uint32_t tableOffset = kSystemHeaderSize + variables;
    const uint32_t extraOffset = tableOffset + table;
    const uint32_t tailOffset = extraOffset + c.extraSize;
    ByteWriter writer;
    writer.u32(0).u32(tailOffset + c.tailSize).u32(variables).u32(table).u32(c.extraSize);
    writer.u32(c.tailSize).u32(kSystemHeaderSize).u32(tableOffset).u32(extraOffset);
    writer.u32(tailOffset).u32(c.systemSwitches).u32(c.systemParams).u32(c.readEntries);
    writer.fill(kConfigSize).fill(variables).fill(table).fill(c.extraSize).fill(c.tailSize);
    return writer.take();
}

// The kind is told by the offset of the first part after the header, which equals that kind's
// header size. The size test comes first so that the word read lies inside the image.
AdvSaveKind AdvSaveKindOf(const AdvSaveBytes& image) {
    if (image.size() >= kSystemHeaderSize && Word(image, 24) == kSystemHeaderSize)
        return AdvSaveKind::System;
    if (image.size() >= kGameHeaderSize && Word(image, 16) == kGameHeaderSize)
        return AdvSaveKind::Game;
    return AdvSaveKind::Unknown;
}

// Takes aligned offsets only, up to 48 in a system image, which leaves out the configuration, and
// up to 36 otherwise. Changing byte 16 or 24 can change the kind that later calls see, and a
// changed offset or count moves where they read and write.
bool AdvSaveSetHeaderWord(AdvSaveBytes& image, uint32_t offset, uint32_t value) {
    const uint32_t header = AdvSaveKindOf(image) == AdvSaveKind::System ? 52 : kGameHeaderSize;
    return offset % 4 == 0 && offset < header && Patch(image, offset, value, 4);
}

bool AdvSaveSetConfigByte(AdvSaveBytes& image, uint32_t offset, uint8_t value) {
    return AdvSaveKindOf(image) == AdvSaveKind::System && offset < kConfigSize &&
           Patch(image, kConfigOffset + offset, value, 1);
}

bool AdvSaveSetVariable(AdvSaveBytes& image, uint32_t kind, uint32_t index, int32_t value) {
    // Clearing the lowest bit maps a parameter kind to the switch kind of its pair, 3 to 2.
    const Block block = BlockOf(image, kind & ~1u);
    if (!block.found) return false;
    if (kind % 2 == 0) {
        if (index >= block.switches) return false;
        const uint64_t offset = block.offset + index / 32 * 4;
        uint32_t word = 0;
        ByteReader reader(image.data(), image.size());
        word = reader.u32At(offset);
        if (!reader.ok()) return false;
        // Switch 40 is bit 8 of the second word. The word is read and written back whole so that
        // its other 31 switches keep their values.
        const uint32_t bit = 1u << (index % 32);
        return Patch(image, offset, value != 0 ? word | bit : word & ~bit, 4);
    }
    if (index >= block.params) return false;
    // Parameters follow the switch words: with 40 switches, parameter 3 lies (2 + 3) * 4 = 20
    // bytes into the block.
    return Patch(image, block.offset + (SwitchWords(block.switches) + index) * 4,
                 static_cast<uint32_t>(value), 4);
}

bool AdvSaveSetReadEntry(AdvSaveBytes& image, uint32_t entry, uint32_t scriptId,
                         const std::string& label, uint8_t keyByte, uint16_t page,
                         uint16_t choices) {
    if (AdvSaveKindOf(image) != AdvSaveKind::System || entry >= Word(image, 48)) return false;
    const uint64_t at = static_cast<uint64_t>(Word(image, 28)) + uint64_t{entry} * kReadEntrySize;
    // Checking the full entry first means the chain of patches below cannot stop halfway and leave
    // a mixed entry.
    if (!RangeFits(at, kReadEntrySize, image.size())) return false;
    return Patch(image, at, scriptId, 4) && PatchText(image, at + 4, label, kLabelSize) &&
           Patch(image, at + 64, 0, 1) && Patch(image, at + 65, keyByte, 1) &&
           Patch(image, at + 66, page, 2) && Patch(image, at + 68, choices, 2);
}

bool AdvSaveSetPosition(AdvSaveBytes& image, uint32_t scriptId, const std::string& label) {
    if (AdvSaveKindOf(image) != AdvSaveKind::Game) return false;
    const uint64_t at = uint64_t{Word(image, 20)} + kSnapshotPosition;
    // The 68 bytes cover id, label, key bytes and page, though only the first 64 are written; the
    // page is set by AdvSaveSetPage.
    return RangeFits(at, 68, image.size()) && Patch(image, at, scriptId, 4) &&
           PatchText(image, at + 4, label, kLabelSize);
}

bool AdvSaveSetPage(AdvSaveBytes& image, uint16_t page) {
    if (AdvSaveKindOf(image) != AdvSaveKind::Game) return false;
    // The page follows the id (4), label (60) and two key bytes, hence 66.
    return Patch(image, uint64_t{Word(image, 20)} + kSnapshotPosition + 66, page, 2);
}

std::string AdvSaveDump(const AdvSaveBytes& image) {
    std::string out;
    switch (AdvSaveKindOf(image)) {
        case AdvSaveKind::Game: {
            Line(out, "game image, %zu bytes", image.size());
            DumpHeader(out, image, kGameWords);
            const uint64_t position = uint64_t{Word(image, 20)} + kSnapshotPosition;
            ByteReader reader(image.data(), image.size());
            const uint32_t scriptId = reader.u32At(position);
            const uint16_t page = reader.u16At(position + 66);
            // One check after both reads; on failure the break leaves the switch, so the dump ends
            // after the header.
            if (!reader.ok()) {
                Line(out, "snapshot outside the image");
                break;
            }
            Line(out, "snapshot script %u \"%s\" page %u", scriptId,
                 FieldText(image, position + 4, kLabelSize).c_str(), page);
            DumpVariables(out, image, 2);
            break;
        }
        case AdvSaveKind::System: {
            Line(out, "system image, %zu bytes", image.size());
            DumpHeader(out, image, kSystemWords);
            // The image is indexed directly here: the system kind guarantees at least 492 bytes,
            // and the highest listed offset is 52 + 272 = 324.
            for (const ConfigName& field : kConfigNames)
                Line(out, "config %3u %-27s %u", field.offset, field.name,
                     image[kConfigOffset + field.offset]);
            for (uint32_t slot = 0; slot < 9; ++slot)
                Line(out, "config key %u %u", slot, Word(image, kConfigOffset + 276 + slot * 4));
            DumpVariables(out, image, 0);
            ByteReader reader(image.data(), image.size());
            const uint32_t entries = Word(image, 48);
            for (uint32_t i = 0; i < entries; ++i) {
                const uint64_t at = uint64_t{Word(image, 28)} + uint64_t{i} * kReadEntrySize;
                const uint32_t id = reader.u32At(at);
                if (!reader.ok()) {
                    Line(out, "read table outside the image");
                    break;
                }
                const std::string label = FieldText(image, at + 4, kLabelSize);
                // The first entry with no id and no label ends the list, so entries set after a
                // gap are not shown.
                if (id == 0 && label.empty()) break;
                Line(out, "read %u script %u \"%s\" block %u page %u choices %u", i, id,
                     label.c_str(), reader.u8At(at + 65), reader.u16At(at + 66),
                     reader.u16At(at + 68));
            }
            break;
        }
        case AdvSaveKind::Unknown:
            Line(out, "not a save image (%zu bytes)", image.size());
            break;
    }
    return out;
}
