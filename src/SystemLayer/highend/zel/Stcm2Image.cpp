/*
 * Checks a compiled script in place and hands out addresses into it, copying only header and
 * action words. Lookups by label, export number or link number first run the header reader, which
 * proves that both tables lie inside the image; a failure there makes them return null. The action
 * reader instead takes a header that the caller has already read from the same image, because link
 * references are tested against its table fields. No state is kept between calls, so each lookup
 * validates the header again.
 */
#include "SystemLayer/highend/zel/Stcm2Image.h"

#include <bit>
#include <cstring>

#include "platform/base/ByteReader.h"

namespace {

ByteReader View(const Stcm2Image& image) { return ByteReader(image.bytes, image.size); }

// An index word of kinds 0 and 2 evaluates to the first element of a global block
// when it is of kind 0 itself: that element must be inside the image. Other words
// evaluate to a thread's value or to 0, which the VM checks.
Stcm2Fault CheckIndexWord(const Stcm2Image& image, uint32_t word) {
    // Kind 0 means the top two bits are clear, so the word is itself the block's offset. The 4
    // extra bytes cover the first element: in a 100-byte image, 80 passes and 81 does not.
    if (Stcm2Kind(word) == kStcm2KindGlobal &&
        !RangeFits(word, kStcm2BlockHeaderSize + 4, image.size))
        return Stcm2Fault::GlobalBlockPastEnd;
    return Stcm2Fault::None;
}

// A link reference must name a whole entry of the image's link table: word 2 of
// anything else would be read as a live-object id.
bool IsLinkEntry(const Stcm2Header& header, uint32_t offset) {
    // Refusing smaller offsets first keeps the subtraction below from wrapping.
    if (header.linkTableOffset == 0 || offset < header.linkEntriesOffset) return false;
    const uint64_t distance = uint64_t{offset} - header.linkEntriesOffset;
    // With entries at 100 and a count of 3, offset 164 is entry 2 and passes; 168 falls inside an
    // entry, and 196 would be entry 3, so both are refused.
    return distance % kStcm2LinkEntrySize == 0 && distance / kStcm2LinkEntrySize < header.linkCount;
}

Stcm2Fault CheckSpecial(const Stcm2Image& image, const Stcm2Header& header, const Stcm2Param& p) {
    // The unsigned subtraction tests both ends of the range at once, since a smaller w0 wraps to a
    // huge number. 0xFFFFFF0F gives 15 and passes; 0xFFFFFF10 gives 16 and falls through.
    if (p.w0 - kStcm2CallerParam < kStcm2MaxParams) return Stcm2Fault::None;
    if (p.w0 - kStcm2Register < kStcm2RegisterCount) return Stcm2Fault::None;
    if (p.w0 == kStcm2ImageText || p.w0 == kStcm2ImageData)
        return p.w1 < image.size ? Stcm2Fault::None : Stcm2Fault::DataPastEnd;
    if (p.w0 == kStcm2LinkRef)
        return IsLinkEntry(header, p.w1) ? Stcm2Fault::None : Stcm2Fault::LinkEntryNotInTable;
    return Stcm2Fault::BadSpecialValue;
}

Stcm2Fault CheckParam(const Stcm2Image& image, const Stcm2Header& header, const Stcm2Param& p) {
    switch (Stcm2Kind(p.w0)) {
        case kStcm2KindGlobal: {
            // Only the block header is required here, because which element is used depends on
            // index words that are evaluated at run time.
            if (!RangeFits(p.w0, kStcm2BlockHeaderSize, image.size))
                return Stcm2Fault::GlobalBlockPastEnd;
            const Stcm2Fault column = CheckIndexWord(image, p.w1);
            return column != Stcm2Fault::None ? column : CheckIndexWord(image, p.w2);
        }
        case kStcm2KindImmediate:
            return Stcm2Fault::None;
        case kStcm2KindLocal:
            return CheckIndexWord(image, p.w2);
        // A kind is two bits wide, so only kind 3 is left for this branch.
        default:
            return CheckSpecial(image, header, p);
    }
}

bool IsValidOpcode(uint32_t opcode) {
    // The two high ranges adjoin: operators are 0xFFFFFF00 to 0xFFFFFF09, assignments 0xFFFFFF0A
    // to 0xFFFFFF14.
    return opcode < kStcm2CommandCount || IsStcm2Operator(opcode) || IsStcm2Assignment(opcode);
}

// The export table's view, or a failed one when the header is damaged.
ByteReader ExportTable(const Stcm2Image& image, Stcm2Header* header) {
    // On a fault the header is left unwritten, so callers test the returned reader before trusting
    // the header's fields.
    if (ReadStcm2Header(image, header) != Stcm2Fault::None) {
        ByteReader failed;
        failed.fail();
        return failed;
    }
    return View(image).table(header->exportOffset, header->exportCount, kStcm2ExportSize);
}

// The code address of export entry n, or null when its action header is not inside.
const uint8_t* ExportCode(const Stcm2Image& image, ByteReader& table, uint32_t n) {
    // The index is widened before multiplying so that the product cannot wrap at 32 bits.
    const uint32_t code = table.u32At(uint64_t{n} * kStcm2ExportSize + kStcm2ExportCodeOffset);
    if (table.failed() || !RangeFits(code, kStcm2ActionHeaderSize, image.size)) return nullptr;
    return image.bytes + code;
}

}  // namespace

const char* Stcm2FaultText(Stcm2Fault fault) {
    // There is no default case, so a compiler can warn when a new fault lacks a text; the return
    // after the switch serves values outside the enum.
    switch (fault) {
        case Stcm2Fault::None: return "no fault";
        case Stcm2Fault::NotStcm2: return "not an STCM2 image";
        case Stcm2Fault::HeaderTruncated: return "header shorter than 48 bytes";
        case Stcm2Fault::ExportCountNegative: return "negative export count";
        case Stcm2Fault::ExportTablePastEnd: return "export table past the end of the image";
        case Stcm2Fault::LinkHeaderPastEnd: return "link table header past the end of the image";
        case Stcm2Fault::LinkEntriesPastEnd: return "link entries past the end of the image";
        case Stcm2Fault::ActionPastEnd: return "action header past the end of the image";
        case Stcm2Fault::ParamCountOutOfRange: return "parameter count outside 0 to 16";
        case Stcm2Fault::ActionTooShort: return "action length shorter than its parameters";
        case Stcm2Fault::ActionEndPastImage: return "action ends past the end of the image";
        case Stcm2Fault::BadOpcode: return "opcode is neither a command nor an operator";
        case Stcm2Fault::BadSpecialValue: return "parameter with an unknown special value";
        case Stcm2Fault::GlobalBlockPastEnd: return "global block past the end of the image";
        case Stcm2Fault::DataPastEnd: return "text or data reference past the end of the image";
        case Stcm2Fault::LinkEntryNotInTable: return "link reference outside the link table";
    }
    return "unknown fault";
}

bool IsStcm2Image(const void* data, size_t size) {
    // The null and size tests must come first, as memcmp reads all five bytes.
    return data != nullptr && size >= kStcm2MagicSize && std::memcmp(data, "STCM2", kStcm2MagicSize) == 0;
}

Stcm2Fault ReadStcm2Header(const Stcm2Image& image, Stcm2Header* header) {
    if (!IsStcm2Image(image.bytes, image.size)) return Stcm2Fault::NotStcm2;
    ByteReader in = View(image);
    if (!in.has(kStcm2HeaderSize)) return Stcm2Fault::HeaderTruncated;
    // Fields are gathered in a local and copied out only at the end, so a fault leaves the
    // caller's header as it was.
    Stcm2Header h;
    h.format = static_cast<char>(in.u8At(kStcm2FormatOffset));
    h.exportOffset = in.u32At(kStcm2ExportOffsetField);
    const int32_t exportCount = static_cast<int32_t>(in.u32At(kStcm2ExportCountField));
    h.startWord = in.u32At(kStcm2StartWordField);
    h.linkTableOffset = in.u32At(kStcm2LinkTableField);
    // A stored 0xFFFFFFFF reads as -1 and is refused here, before the count is made unsigned and
    // used to size the table.
    if (exportCount < 0) return Stcm2Fault::ExportCountNegative;
    h.exportCount = static_cast<uint32_t>(exportCount);
    if (View(image).table(h.exportOffset, h.exportCount, kStcm2ExportSize).failed())
        return Stcm2Fault::ExportTablePastEnd;
    if (h.linkTableOffset != 0) {
        ByteReader link = View(image).sub(h.linkTableOffset, kStcm2LinkHeaderSize);
        link.skip(4);
        h.linkEntriesOffset = link.u32();
        h.linkCount = link.u32();
        // One test covers the skip and both reads; it must precede any use of the entries offset
        // and count, which would mean nothing after a failed read.
        if (link.failed()) return Stcm2Fault::LinkHeaderPastEnd;
        if (View(image).table(h.linkEntriesOffset, h.linkCount, kStcm2LinkEntrySize).failed())
            return Stcm2Fault::LinkEntriesPastEnd;
    }
    *header = h;
    return Stcm2Fault::None;
}

namespace {

// A little-endian word of a span the reader has checked.
uint32_t WordOf(const uint8_t* checked, size_t at) {
    uint32_t word;
    // Copied bytewise because an offset taken from the image need not be aligned for a 32-bit
    // load.
    std::memcpy(&word, checked + at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

}  // namespace

// The checks run in dependency order, each making the next one's arithmetic valid. On a fault the
// action may be partly filled, so its contents count only when None is returned.
Stcm2Fault ReadStcm2Action(const Stcm2Image& image, const Stcm2Header& header, uint64_t offset,
                           Stcm2Action* action) {
    ByteReader in = View(image);
    if (!in.at(offset)) return Stcm2Fault::ActionPastEnd;
    const uint8_t* head = in.span(kStcm2ActionHeaderSize);
    if (head == nullptr) return Stcm2Fault::ActionPastEnd;
    Stcm2Action& a = *action;  // filled in place: a slice reads one action after another
    a.offset = static_cast<uint32_t>(offset);
    a.callFlag = WordOf(head, 0);
    a.opcode = WordOf(head, 4);
    a.paramCount = WordOf(head, 8);
    a.length = WordOf(head, 12);
    // Must precede the length test and the loop: it bounds the writes into params and keeps the
    // size product small, at most 16 + 12 x 16 = 208.
    if (a.paramCount > kStcm2MaxParams) return Stcm2Fault::ParamCountOutOfRange;
    // Two parameters need at least 40 bytes. A longer action is accepted, and its extra bytes are
    // not examined here.
    if (a.length < kStcm2ActionHeaderSize + kStcm2ParamSize * a.paramCount)
        return Stcm2Fault::ActionTooShort;
    // The header has already been consumed, so only the remainder is tested; the previous check
    // keeps this subtraction from wrapping.
    if (!in.has(a.length - kStcm2ActionHeaderSize)) return Stcm2Fault::ActionEndPastImage;
    // With the call flag set, this word is a code offset rather than an opcode, so the opcode
    // ranges do not apply.
    if (a.callFlag == 0 && !IsValidOpcode(a.opcode)) return Stcm2Fault::BadOpcode;
    // The parameters lie inside the action, which the reader has checked whole.
    const uint32_t count = a.paramCount;  // held apart: the parameter stores may alias it
    const uint8_t* params = in.span(kStcm2ParamSize * count);
    // Slots from count upward keep whatever an earlier action left there, so users of the action
    // must stop at paramCount.
    for (uint32_t i = 0; i < count; ++i) {
        Stcm2Param& p = a.params[i];
        p.w0 = WordOf(params, kStcm2ParamSize * i);
        p.w1 = WordOf(params, kStcm2ParamSize * i + 4);
        p.w2 = WordOf(params, kStcm2ParamSize * i + 8);
        const Stcm2Fault fault = CheckParam(image, header, p);
        if (fault != Stcm2Fault::None) return fault;
    }
    return Stcm2Fault::None;
}

const uint8_t* FindScriptExport(const Stcm2Image& image, const char* label) {
    if (label == nullptr) return nullptr;
    const size_t length = std::strlen(label);
    if (length >= kStcm2LabelSize) return nullptr;  // could never match within the field
    Stcm2Header header;
    ByteReader table = ExportTable(image, &header);
    for (uint32_t n = 0; table.ok() && n < header.exportCount; ++n) {
        ByteReader entry = table.sub(uint64_t{n} * kStcm2ExportSize + kStcm2LabelOffset, kStcm2LabelSize);
        const std::string_view name = entry.fixedString(kStcm2LabelSize);
        // Lengths are compared first, so a label that is only a prefix of the name does not match.
        // The first match decides the result, even when its code offset makes that null.
        if (name.size() == length && std::memcmp(name.data(), label, length) == 0)
            return ExportCode(image, table, n);
    }
    return nullptr;
}

const uint8_t* GetScriptExportParams(const Stcm2Image& image, int32_t n) {
    Stcm2Header header;
    ByteReader table = ExportTable(image, &header);
    // The sign test comes before the cast, which would turn a negative n into a large index.
    if (table.failed() || header.format != kStcm2ThreadFormat || n < 0 ||
        static_cast<uint32_t>(n) >= header.exportCount)
        return nullptr;
    const uint8_t* code = ExportCode(image, table, static_cast<uint32_t>(n));
    // For an action without parameters at the very end of the image, this address equals the
    // image's end.
    return code == nullptr ? nullptr : code + kStcm2ActionHeaderSize;
}

uint32_t GetScriptWordBefore(const Stcm2Image& image, const uint8_t* address) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(image.bytes);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // An address equal to the image's end is allowed, since the word before it is still inside.
    // With base 1000 and size 100, address 1100 reads offset 96, while 1003 yields 0.
    if (image.bytes == nullptr || at < base + 4 || at - base > image.size) return 0;
    ByteReader in = View(image);
    return in.u32At(at - base - 4);
}

uint8_t* GetScriptCollectionLink(const Stcm2Image& image, uint32_t n) {
    Stcm2Header header;
    if (ReadStcm2Header(image, &header) != Stcm2Fault::None || header.linkTableOffset == 0 ||
        n >= header.linkCount)
        return nullptr;
    return image.bytes + header.linkEntriesOffset + uint64_t{n} * kStcm2LinkEntrySize;
}
