// The state snapshot: the captured state of a whole scene (its lines, voices, process
// parameters, and every presentation manager's region), taken for each backlog line
// and stored as the state area of the game save image. It is stored data, so it is a
// byte image of a fixed little-endian layout, read and written field by field at the
// offsets of one table; no record is overlaid on it and no pointer is stored in it.
#pragma once

#include <cstddef>
#include <cstdint>

// A snapshot is only ever handled through a pointer to its first byte.
struct AdvStateSnapshot;

inline uint8_t* AdvSnapBytes(AdvStateSnapshot* snapshot) {
    return reinterpret_cast<uint8_t*>(snapshot);
}
inline const uint8_t* AdvSnapBytes(const AdvStateSnapshot* snapshot) {
    return reinterpret_cast<const uint8_t*>(snapshot);
}
inline AdvStateSnapshot* AdvSnapOf(uint8_t* bytes) {
    return reinterpret_cast<AdvStateSnapshot*>(bytes);
}

// The rows of the layout, in byte order.
enum class AdvSnapField : uint8_t {
    Reserved0,
    Flags,           // entry flags below
    ScriptPosition,  // a script position record; its page is the batch number (low 16 bits)
    Reserved76,
    WindowType,      // window type of the entry's text (0 talk, 1 novel page)
    TextSlots,       // 4 text slots
    Voices,          // 4 voice ids (i32; -1 when empty)
    PageFlags,       // of the batch
    UiRequestFlags,  // of the batch
    Restriction,     // restriction bits of the novel process
    ProcWindowType,  // window type of the novel process
    TextBlock,       // text-block number of the novel process
    SaveName,
    SaveIcon,     // low 16 bits
    PlayerNames,  // 8 names
    Reserved2458,
    ScreenEffect,  // from here on: the presentation managers' regions
    Blackouts,
    Charas,
    Pictures,
    Windows,
    Effects,
    Cameras,
    Sounds,
    NovelBlocks,
    NovelPage,
    Glossary,  // glossary words shown
    Count,
};

struct AdvSnapRow {
    const char* name;
    uint32_t offset;
    uint32_t size;     // of the whole row
    uint32_t records;  // records in the row (1 for a plain field)
};

inline constexpr AdvSnapRow kAdvSnapshotLayout[] = {
    {"reserved", 0, 4, 1},
    {"entry flags", 4, 4, 1},
    {"script position", 8, 68, 1},
    {"reserved", 76, 4, 1},
    {"window type of the text", 80, 4, 1},
    {"text slots", 84, 1568, 4},
    {"voice ids", 1652, 16, 4},
    {"page flags", 1668, 4, 1},
    {"UI request flags", 1672, 4, 1},
    {"restriction bits", 1676, 4, 1},
    {"window type of the process", 1680, 4, 1},
    {"text-block number", 1684, 4, 1},
    {"save name", 1688, 256, 1},
    {"save icon", 1944, 2, 1},
    {"player names", 1946, 512, 8},
    {"reserved", 2458, 2, 1},
    {"screen effect", 2460, 24, 1},
    {"blackout layers", 2484, 240, 6},
    {"characters", 2724, 1984, 8},
    {"pictures", 4708, 152, 2},
    {"message windows", 4860, 3000, 6},
    {"effects", 7860, 6720, 20},
    {"cameras", 14580, 7920, 12},
    {"sounds", 22500, 120, 15},
    {"novel text blocks", 22620, 4352, 16},
    {"novel page", 26972, 56, 1},
    {"glossary words shown", 27028, 1280, 1},
};
static_assert(sizeof kAdvSnapshotLayout / sizeof kAdvSnapshotLayout[0] ==
              static_cast<size_t>(AdvSnapField::Count));

constexpr const AdvSnapRow& AdvSnapRowOf(AdvSnapField field) {
    return kAdvSnapshotLayout[static_cast<size_t>(field)];
}
constexpr uint32_t AdvSnapOffset(AdvSnapField field) {
    return AdvSnapRowOf(field).offset;
}
constexpr uint32_t AdvSnapRecordSize(AdvSnapField field) {
    return AdvSnapRowOf(field).size / AdvSnapRowOf(field).records;
}

// The fixed part; the two variable blocks follow it.
constexpr uint32_t kAdvSnapshotFixedSize = 28308;
constexpr uint32_t kAdvSnapshotVariablesOffset = kAdvSnapshotFixedSize;

constexpr bool AdvSnapLayoutIsContiguous() {
    uint32_t next = 0;
    for (const AdvSnapRow& row : kAdvSnapshotLayout) {
        if (row.offset != next || row.records == 0 || row.size % row.records != 0) return false;
        next = row.offset + row.size;
    }
    return next == kAdvSnapshotFixedSize;
}
static_assert(AdvSnapLayoutIsContiguous());

// Entry flags.
enum : uint32_t {
    kAdvSnapInitialised = 1,
    kAdvSnapListed = 2,      // listed in the backlog screen
    kAdvSnapJumpTarget = 4,  // offered as a backlog jump target
    kAdvSnapNamed = 8,       // a speaker name was set
    kAdvSnapVoiced = 16,     // a voice was added
    kAdvSnapChoiceLine = 32,
    kAdvSnapSystemLine = 64,
};

// The script position record (68 bytes), in the global data, in snapshots and in
// read-text entries.
constexpr uint32_t kAdvPosScriptId = 0;  // u32
constexpr uint32_t kAdvPosLabel = 4;     // 60 characters
constexpr uint32_t kAdvPosLabelSize = 60;
constexpr uint32_t kAdvPosSecondKey = 64;  // u8, always 0 here
constexpr uint32_t kAdvPosTextBlock = 65;  // u8
constexpr uint32_t kAdvPosPage = 66;       // u16
constexpr uint32_t kAdvPosSize = 68;

// The same record in memory.
struct AdvScriptPosition {
    uint32_t scriptId;
    char label[kAdvPosLabelSize];
    uint8_t secondKey;  // always 0 here
    uint8_t textBlock;
    uint16_t page;
};

// One text slot (392 bytes).
constexpr uint32_t kAdvSlotWindowId = 0;   // u32
constexpr uint32_t kAdvSlotAttribute = 4;  // u32
constexpr uint32_t kAdvSlotText = 8;       // 320 characters, lines joined by "#n"
constexpr uint32_t kAdvSlotTextSize = 320;
constexpr uint32_t kAdvSlotName = 328;  // 64 characters
constexpr uint32_t kAdvSlotNameSize = 64;
constexpr uint32_t kAdvSlotCount = 4;
constexpr uint32_t kAdvVoiceCount = 4;
constexpr uint32_t kAdvPlayerNameCount = 8;
constexpr uint32_t kAdvPlayerNameSize = 64;
constexpr uint32_t kAdvSaveNameSize = 256;
static_assert(kAdvSlotName + kAdvSlotNameSize == AdvSnapRecordSize(AdvSnapField::TextSlots));

// Bytes of text that a field of fieldSize bytes keeps: at most fieldSize - 1, never
// splitting a double-byte character.
size_t AdvFieldTextLength(const char* text, size_t fieldSize);

// Little-endian fields of a byte image of known size. Every access is checked
// against the image's size: a read outside answers 0 and a write outside does
// nothing, so a bad offset can never reach beyond the image.
class AdvImage {
public:
    AdvImage(uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    uint8_t U8(size_t offset) const;
    uint16_t U16(size_t offset) const;
    uint32_t U32(size_t offset) const;
    int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    void PutU8(size_t offset, uint8_t value);
    void PutU16(size_t offset, uint16_t value);
    void PutU32(size_t offset, uint32_t value);
    void PutS32(size_t offset, int32_t value) { PutU32(offset, static_cast<uint32_t>(value)); }

    // The text of a field of fieldSize bytes: at most fieldSize - 1 characters, cut at
    // a character boundary of the bytes as they are (Shift-JIS is copied, never
    // converted), the rest of the field zero-filled. A null text clears the field.
    void PutText(size_t offset, size_t fieldSize, const char* text);
    // The field's text into out (at most outSize - 1 characters, terminated), read no
    // further than the field; answers the length copied.
    size_t GetText(size_t offset, size_t fieldSize, char* out, size_t outSize) const;
    // The field's text in place. Its last byte is made the terminator first, so a
    // field loaded from a file without one still ends inside the field.
    const char* Text(size_t offset, size_t fieldSize);
    // Length of the field's text, no further than the field.
    size_t TextLength(size_t offset, size_t fieldSize) const;
    void Clear(size_t offset, size_t length);
    void Copy(size_t offset, const uint8_t* from, size_t length);

    // A script position record at offset, field by field.
    void PutPosition(size_t offset, const AdvScriptPosition& position);
    AdvScriptPosition GetPosition(size_t offset) const;

private:
    bool Fits(size_t offset, size_t length) const;

    uint8_t* data_;
    size_t size_;
};
