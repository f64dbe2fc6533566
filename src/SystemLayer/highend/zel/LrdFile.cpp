// Frame-animation files read in place: the section table, the animation, key, resource
// and event records, bounded key-chain walks, and the resource file names.
#include "SystemLayer/highend/zel/LrdFile.h"

#include <cstring>

#include "platform/base/ByteReader.h"
#include "platform/base/TextConvert.h"

namespace {

// Record offsets within the records.
constexpr uint32_t kAnimKindAt = 4;
constexpr uint32_t kAnimNameAt = 8;
constexpr uint32_t kAnimFlagsAt = 72;
// The 32 heads take 128 bytes and end at 240, where the priority starts.
constexpr uint32_t kAnimTrackHeadsAt = 112;
constexpr uint32_t kAnimPriorityAt = 240;
constexpr uint32_t kAnimLayerClassAt = 256;
constexpr uint32_t kKeyFrameAt = 4;
constexpr uint32_t kKeyEventAt = 12;
// The previous link is the word right after this one, at 24.
constexpr uint32_t kKeyNextAt = 20;
constexpr uint32_t kKeyValuesAt = 28;
constexpr uint32_t kKeyFlagsAt = 44;
// The 512-byte field ends at 580, exactly where the keep-extension word starts, so a longer write
// would change that flag.
constexpr uint32_t kResourceFileNameAt = 68;
constexpr uint32_t kResourceKeepAt = 580;
constexpr uint32_t kTweenEventType = 5;
constexpr uint32_t kTweenShortParamBytes = 52;

ByteReader View(LrdImage image) {
    return ByteReader(image.data, image.size);
}

// A fixed text field copied out with its terminator; the whole field when it has none.
void CopyField(ByteReader& r, size_t fieldSize, char* out) {
    // out must hold fieldSize + 1 bytes, since a field without a terminator is copied whole and
    // one is added.
    const std::string_view text = r.fixedString(fieldSize);
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

// The records of a counted section when they all lie inside the file: their offset and
// count. Absent gives a count of 0; a negative count or a range outside the file, -1.
int32_t SectionRecords(LrdImage image, int32_t n, uint32_t recordSize, uint32_t* offset) {
    // When the entry cannot be read, *offset is left unset, so callers may use it only with a
    // count above 0.
    LrdSectionEntry entry;
    if (!LrdReadSectionEntry(image, n, &entry)) return -1;
    *offset = entry.offset;
    if (entry.present == 0) return 0;
    if (entry.count < 0) return -1;
    ByteReader view = View(image);
    // The whole section is checked here, not one record: 2 animations need 632 bytes from the
    // offset. One record too many makes the section count as damaged.
    return view.table(entry.offset, static_cast<uint32_t>(entry.count), recordSize).ok() ? entry.count : -1;
}

// Record index of a counted section as a view of its bytes, with its offset in the file;
// a failed view for an index outside the section.
ByteReader RecordView(LrdImage image, int32_t section, uint32_t recordSize, int32_t index, uint64_t* at) {
    uint32_t offset = 0;
    const int32_t count = SectionRecords(image, section, recordSize, &offset);
    ByteReader view = View(image);
    // A count of 0 or -1 lets no index through, so absent and damaged sections both end here.
    if (index < 0 || index >= count) {
        view.fail();
        return view;
    }
    *at = offset + uint64_t{recordSize} * static_cast<uint32_t>(index);
    // The product is formed in 64 bits, so it cannot wrap. Animation 2 of a section at 1000 lies
    // at 1000 + 2 * 316 = 1632.
    return view.sub(*at, recordSize);
}

// The positions of the file-name part of path and of its extension's dot (npos without
// one). A lead byte of a double-byte character takes the byte after it along.
struct NameParts {
    size_t start;
    size_t dot;
    size_t end;
};

NameParts SplitPath(std::string_view path) {
    // Text after an embedded zero is ignored, so the end is the first zero or the end of the view.
    const size_t zero = path.find('\0');
    NameParts parts{0, std::string_view::npos, zero == std::string_view::npos ? path.size() : zero};
    for (size_t i = 0; i < parts.end; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // The second byte of a double-byte character can have the value of a backslash, so it is
        // skipped before the separator test. A lead byte with nothing after it counts as a plain
        // character.
        if (IsCp932LeadByte(c) && i + 1 < parts.end) {
            ++i;
        } else if (c == '/' || c == '\\') {
            parts.start = i + 1;
            // A dot seen so far belonged to a directory. For "a.b/c" the result is start 4, no
            // dot, end 5.
            parts.dot = std::string_view::npos;
        } else if (c == '.') {
            parts.dot = i;
        }
    }
    return parts;
}

// path[from, to) into out, at most size - 1 bytes; bytes from upperFrom on that are ASCII
// letters (not trail bytes) turn upper case.
void CopyName(std::string_view path, size_t from, size_t to, size_t upperFrom, char* out,
              size_t size) {
    if (size == 0) return;
    size_t written = 0;
    if (size >= 2) {
        for (size_t i = from; i < to && written + 1 < size; ++i) {
            const unsigned char c = static_cast<unsigned char>(path[i]);
            if (IsCp932LeadByte(c) && i + 1 < to) {
                // Both bytes and the terminator must fit: with size 4 and 2 bytes written, 2 + 2
                // reaches 4 and the copy stops at 2 bytes.
                if (written + 2 >= size) break;  // never half a character
                out[written++] = static_cast<char>(c);
                out[written++] = path[++i];
                continue;
            }
            out[written++] = static_cast<char>(i >= upperFrom && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    out[written] = '\0';
}

}  // namespace

int32_t LrdCheckMagic(const void* data, size_t size) {
    if (data == nullptr || size < 3) return 1;
    return std::memcmp(data, "LRD", 3) == 0 ? 0 : 1;
}

bool LrdReadDesignSize(LrdImage image, float* width, float* height) {
    ByteReader view = View(image);
    ByteReader r = view.sub(64, 8);
    const float w = r.f32();
    const float h = r.f32();
    if (!r.ok()) return false;
    *width = w;
    *height = h;
    return true;
}

bool LrdReadSectionEntry(LrdImage image, int32_t n, LrdSectionEntry* entry) {
    if (n < 0 || n >= kLrdSectionCount) return false;
    ByteReader view = View(image);
    // Entry 2 starts at 352 + 2 * 44 = 440. All 44 bytes must lie in the file, though only the
    // first three words are read.
    ByteReader r = view.sub(kLrdSectionTableOffset + uint64_t{kLrdSectionSize} * static_cast<uint32_t>(n),
                            kLrdSectionSize);
    LrdSectionEntry read;
    read.count = r.s32();
    read.present = r.u32();
    read.offset = r.u32();
    if (!r.ok()) return false;
    *entry = read;
    return true;
}

const uint8_t* LrdGetSection(LrdImage image, int32_t n) {
    LrdSectionEntry entry;
    // An offset equal to the file size is refused, because no first byte exists there. The record
    // count is not looked at, so the caller must bound its own reads.
    if (!LrdReadSectionEntry(image, n, &entry) || entry.present == 0 || entry.offset >= image.size)
        return nullptr;
    return image.data + entry.offset;
}

int32_t LrdAnimationCount(LrdImage image) {
    uint32_t offset;
    return SectionRecords(image, kLrdSectionAnimations, kLrdAnimationSize, &offset);
}

bool LrdReadAnimation(LrdImage image, int32_t index, LrdAnimation* animation) {
    uint64_t at = 0;
    ByteReader r = RecordView(image, kLrdSectionAnimations, kLrdAnimationSize, index, &at);
    if (!r.ok()) return false;
    // The record is built in a local and copied out only after the last check, so the caller's
    // animation is unchanged on failure.
    LrdAnimation read{};
    read.kind = static_cast<int32_t>(r.u32At(kAnimKindAt));
    read.flags = r.u32At(kAnimFlagsAt);
    read.priority = static_cast<int32_t>(r.u32At(kAnimPriorityAt));
    read.layerClass = static_cast<int32_t>(r.u32At(kAnimLayerClassAt));
    for (int32_t t = 0; t < kLrdTrackCount; ++t)
        read.trackHeads[t] = static_cast<int32_t>(r.u32At(kAnimTrackHeadsAt + 4u * static_cast<uint32_t>(t)));
    r.at(kAnimNameAt);
    CopyField(r, kLrdNameSize, read.name);
    if (!r.ok()) return false;
    *animation = read;
    return true;
}

int32_t LrdResourceCount(LrdImage image) {
    uint32_t offset;
    return SectionRecords(image, kLrdSectionResources, kLrdResourceSize, &offset);
}

bool LrdReadResource(LrdImage image, int32_t index, LrdResource* resource) {
    uint64_t at = 0;
    ByteReader r = RecordView(image, kLrdSectionResources, kLrdResourceSize, index, &at);
    if (!r.ok()) return false;
    LrdResource read{};
    // Kept so that LrdRewriteResourceFileNames can find the record's bytes again when it writes
    // the new name.
    read.offset = static_cast<uint32_t>(at);
    // The name opens the record, so it is read from the fresh view before the position is moved to
    // the file name.
    CopyField(r, kLrdNameSize, read.name);
    r.at(kResourceFileNameAt);
    CopyField(r, kLrdFileNameSize, read.fileName);
    read.keepExtension = r.u32At(kResourceKeepAt);
    read.kind = r.u32At(kResourceKeepAt + 4);
    read.handle = r.u32At(kLrdResourceHandleOffset);
    if (!r.ok()) return false;
    *resource = read;
    return true;
}

int32_t LrdKeyCapacity(LrdImage image) {
    LrdSectionEntry entry;
    if (!LrdReadSectionEntry(image, kLrdSectionKeys, &entry) || entry.present == 0 ||
        entry.offset > image.size)
        return 0;
    // Only whole records count: a file of 1000 bytes with keys from 700 has 300 / 76 = 3 of them,
    // and the last 72 bytes are ignored. An offset at the very end gives 0.
    const uint64_t capacity = (image.size - entry.offset) / kLrdKeySize;
    return capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
}

bool LrdReadKey(LrdImage image, int32_t index, LrdKey* key) {
    // This test also ends key chains, since a link of -1 is refused like any other index out of
    // range.
    if (index < 0 || index >= LrdKeyCapacity(image)) return false;
    LrdSectionEntry entry;
    // The result needs no test: a capacity above the index means this same entry has just been
    // read successfully.
    LrdReadSectionEntry(image, kLrdSectionKeys, &entry);
    ByteReader view = View(image);
    ByteReader r = view.sub(entry.offset + uint64_t{kLrdKeySize} * static_cast<uint32_t>(index), kLrdKeySize);
    LrdKey read{};
    read.frame = static_cast<int32_t>(r.u32At(kKeyFrameAt));
    read.eventOffset = r.u32At(kKeyEventAt);
    read.next = static_cast<int32_t>(r.u32At(kKeyNextAt));
    read.previous = static_cast<int32_t>(r.u32At(kKeyNextAt + 4));
    r.at(kKeyValuesAt);
    for (float& value : read.values) value = r.f32();
    read.flags = r.u32At(kKeyFlagsAt);
    if (!r.ok()) return false;
    *key = read;
    return true;
}

int32_t LrdEventParamWords(uint32_t type, uint32_t paramSize) {
    // No case may return more than kLrdMaxEventWords (18), because LrdReadEvent fills an array of
    // that size without a further check.
    switch (type) {
        case 1: return 18;  // spawn: animation index and flags after 64 unread bytes
        case 2: return 5;   // branch
        case 3: return 17;  // attach: value and resource after 60 unread bytes
        // 52 bytes are exactly 13 words; any larger stated size selects the 16-word form.
        case kTweenEventType: return paramSize > kTweenShortParamBytes ? 16 : 13;
        case 6: return 3;   // select
        case 7: return 10;  // oscillate
        case 8: return 10;  // velocity
        case 9: return 3;   // kill
        case 10: return 9;  // sound
        case 11: return 16; // trail
        case 13: return 10; // shake
        case 14: return 5;  // variable
        default: return 0;
    }
}

bool LrdReadEvent(LrdImage image, uint32_t offset, LrdEvent* event) {
    ByteReader view = View(image);
    ByteReader r = view.sub(offset, kLrdEventHeaderSize);
    LrdEvent read{};
    read.offset = offset;
    read.type = r.u32();
    read.paramSize = r.u32();
    if (!r.ok()) return false;
    const uint64_t params = uint64_t{offset} + kLrdEventHeaderSize;
    // The sum is 64-bit, so a large offset cannot wrap round and pass. For other types the stated
    // size is not compared with anything.
    if (read.type == kTweenEventType && !RangeFits(params, read.paramSize, image.size)) return false;
    // A type without a handler gets 0 words, so it is read from its header alone and its
    // parameters stay zero.
    read.paramCount = LrdEventParamWords(read.type, read.paramSize);
    ByteReader words = view.sub(params, 4u * static_cast<uint32_t>(read.paramCount));
    for (int32_t i = 0; i < read.paramCount; ++i) read.params[i] = words.u32();
    if (!words.ok()) return false;
    *event = read;
    return true;
}

int32_t LrdEventInt(const LrdEvent& event, int32_t word) {
    // A word the event does not have reads as 0, so callers can ask for it without checking the
    // type first.
    if (word < 0 || word >= event.paramCount) return 0;
    return static_cast<int32_t>(event.params[word]);
}

float LrdEventFloat(const LrdEvent& event, int32_t word) {
    if (word < 0 || word >= event.paramCount) return 0.0f;
    float value;
    // The bits are copied, not converted: the word 0x3F800000 becomes 1.0.
    std::memcpy(&value, &event.params[word], sizeof value);
    return value;
}

LrdKeyWalk::LrdKeyWalk(LrdImage image, int32_t first, bool backward)
    : image_(image), current_(first), budget_(LrdKeyCapacity(image)), backward_(backward) {}

bool LrdKeyWalk::Next(LrdKey* key, int32_t* index) {
    // The budget starts at the key capacity. Where the section can hold 5 keys, a chain 0, 1, 0
    // and so on gives 5 keys and then ends.
    if (budget_ <= 0 || !LrdReadKey(image_, current_, key)) return false;
    --budget_;
    if (index != nullptr) *index = current_;
    // The link is taken before returning, so the caller may change its key without affecting the
    // walk.
    current_ = backward_ ? key->previous : key->next;
    return true;
}

void LrdResourceName(std::string_view path, char* out, size_t size) {
    const NameParts parts = SplitPath(path);
    // Upper case starts at the dot, so "dir/icon.tga" gives "icon.TGA"; without a dot it starts at
    // the end and changes nothing.
    CopyName(path, parts.start, parts.end, parts.dot == std::string_view::npos ? parts.end : parts.dot,
             out, size);
}

void LrdResourceBaseName(std::string_view path, char* out, size_t size) {
    const NameParts parts = SplitPath(path);
    const size_t end = parts.dot == std::string_view::npos ? parts.end : parts.dot;
    // Only the last extension goes: "icon.v2.tga" becomes "icon.v2". Passing end twice leaves the
    // case of the name alone.
    CopyName(path, parts.start, end, end, out, size);
}

// Run this once per image: where the keep flag is clear, a second pass would cut "icon.v2" down to
// "icon".
int32_t LrdRewriteResourceFileNames(uint8_t* image, size_t size) {
    const LrdImage view{image, size};
    const int32_t count = LrdResourceCount(view);
    if (count < 0) return -1;
    for (int32_t i = 0; i < count; ++i) {
        LrdResource resource;
        if (!LrdReadResource(view, i, &resource)) return -1;
        // With the terminator this is 512 bytes, the size of the field, so a name filling the
        // whole field loses its last character.
        char name[kLrdMaxFileNameLength + 1];
        if (resource.keepExtension != 0)
            LrdResourceName(resource.fileName, name, sizeof name);
        else
            LrdResourceBaseName(resource.fileName, name, sizeof name);
        // Never longer than the name it replaces, so it stays within the field.
        std::memcpy(image + resource.offset + kResourceFileNameAt, name, std::strlen(name) + 1);
    }
    return count;
}
