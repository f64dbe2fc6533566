// The lister: finds the actions of an image (from the start of the code, the exports
// and every call and address target that reads as an action), treats the rest of
// the area before the tables as data items split at the offsets that parameters
// refer to, and prints everything in image order in the source form.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "platform/base/ByteReader.h"
#include "stcm2/Stcm2Assembler.h"
#include "stcm2/Stcm2Names.h"

namespace stcm2 {
namespace {

// Eight digits whatever the value: 0x1A0 gives 0x000001A0, which with its terminator takes 11 of
// the 16 bytes.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}
// Four digits are a minimum, not a limit: 0x1A0 gives L_01A0 and 0x12345 gives L_12345, so two
// offsets cannot share a name under one prefix.
std::string OffsetName(const char* prefix, uint32_t offset) {
    char text[32];
    std::snprintf(text, sizeof text, "%s_%04X", prefix, offset);
    return text;
}

// A float printed so that it reads back as the same float (and as a float).
std::string FloatText(float value) {
    char text[32];
    // Nine significant digits are enough to tell any two 32-bit floats apart. 1.0f comes out as
    // "1" and needs the ".0" to remain a float; 1e10f comes out as "1e+10" and is left alone.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// Decides whether an export can be written and referred to by its bare name. Digits and dots are
// accepted from the second character on, so "ev.01" passes while "01ev" and the empty name do not.
bool IsIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '.'))) return false;
    }
    return true;
}

// A UTF-8 text as a quoted source literal; false when it holds a character that the
// literal cannot carry.
bool QuoteText(std::string_view utf8, std::string* out) {
    // The literal is built aside, so *out stays unchanged when a character is refused.
    std::string q = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (c == '\n') {
            q += "\\n";
        } else if (c == '\t') {
            q += "\\t";
        } else if (c == '\r') {
            q += "\\r";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        } else {
            q += c;
        }
    }
    *out = q + "\"";
    return true;
}

// Code-page-932 bytes as a literal, when they convert both ways to the same bytes.
bool Cp932Literal(std::string_view cp932, std::string* out) {
    // Code page 932 has more than one code for some characters, so a text can convert to UTF-8 and
    // come back as different bytes. Comparing back with the input refuses such a text, and its
    // item is then listed as bytes.
    std::string utf8, back;
    return Cp932ToUtf8(cp932, &utf8) && Utf8ToCp932(utf8, &back) && back == cp932 && QuoteText(utf8, out);
}

// Lists one image in passes, each filling the members that later ones read. The header and the
// export table give the walk its limit and starting points; the walk fills actions_ and targets_;
// the parameters of those actions and the gaps between them fill dataStarts_; classification turns
// these into items_, printedBlocks_ and texts_; then printing appends to out_. Offsets count from
// the start of the image, and items lie in [kStcm2HeaderSize, tables_). An object serves one Run,
// since nothing empties the containers.
class Lister {
public:
    // The image bytes are not copied, so data has to outlive the object. The cast is there because
    // Stcm2Image takes a non-const pointer; the lister itself only reads through it.
    Lister(const uint8_t* data, size_t size) : image_{const_cast<uint8_t*>(data), size}, in_(data, size) {}

    // The order of the calls is fixed by what they need: Walk stops at tables_, FindCode starts
    // from exports_, NoteData asks InsideAction about the finished actions_, and NameAt picks its
    // prefix from printedBlocks_. On a damaged header only *error is written.
    bool Run(std::string* listing, std::string* error) {
        const Stcm2Fault fault = ReadStcm2Header(image_, &header_);
        if (fault != Stcm2Fault::None) {
            *error = Stcm2FaultText(fault);
            return false;
        }
        FindTablesStart();
        ReadExports();
        FindCode();
        FindDataStarts();
        ClassifyData();
        PrintHeader();
        PrintBody();
        *listing = out_;
        return true;
    }

private:
    // The items lie between the header and the first table.
    void FindTablesStart() {
        // An offset below the header size, such as 0 for an absent table, does not count. With a
        // size of 0x400, exports at 0x300 and links at 0x340, tables_ becomes 0x300.
        tables_ = image_.size;
        if (header_.exportOffset >= kStcm2HeaderSize) tables_ = std::min<uint64_t>(tables_, header_.exportOffset);
        if (header_.linkTableOffset >= kStcm2HeaderSize)
            tables_ = std::min<uint64_t>(tables_, header_.linkTableOffset);
    }

    void ReadExports() {
        for (uint32_t n = 0; n < header_.exportCount; ++n) {
            const uint64_t entry = header_.exportOffset + uint64_t{n} * kStcm2ExportSize;
            ByteReader field = in_.sub(entry + kStcm2LabelOffset, kStcm2LabelSize);
            const std::string_view label = field.fixedString(kStcm2LabelSize);
            const uint32_t code = in_.u32At(entry + kStcm2ExportCodeOffset);
            exports_.emplace_back(std::string(label), code);
        }
    }

    // Walks actions from each start until one does not read as an action or would
    // reach into the tables.
    void Walk(uint64_t start) {
        // Reaching a recorded action ends the walk, since whatever follows it was walked when it
        // was recorded. This also ends walks through loops in the script and keeps each offset
        // from being read in twice.
        for (uint64_t at = start; at >= kStcm2HeaderSize && at < tables_ && !actions_.count(at);) {
            Stcm2Action action;
            if (ReadStcm2Action(image_, header_, at, &action) != Stcm2Fault::None ||
                at + action.length > tables_)
                return;
            actions_.emplace(at, action);
            // In a call the opcode field holds the offset of the called code, not a command
            // number.
            if (action.callFlag != 0) Target(action.opcode);
            for (uint32_t i = 0; i < action.paramCount; ++i) {
                const Stcm2Param& p = action.params[i];
                // An address parameter may point at code or at data. It is tried as code here; if
                // nothing there reads as an action, Walk records nothing and the offset is left
                // for the data passes.
                if (p.w0 == kStcm2ImageText || p.w0 == kStcm2ImageData) Target(p.w1);
            }
            at += action.length;
        }
    }

    // An offset already walked may be queued again; Walk then returns at once. As this is called
    // only for newly recorded actions, the queue in FindCode runs dry.
    void Target(uint32_t offset) {
        pending_.insert(offset);
        targets_.insert(offset);
    }

    void FindCode() {
        pending_.insert(kStcm2HeaderSize);
        for (const auto& e : exports_) pending_.insert(e.second);
        // The start is copied out and erased before the walk, because Walk adds to pending_ while
        // it runs.
        while (!pending_.empty()) {
            const uint64_t start = *pending_.begin();
            pending_.erase(pending_.begin());
            Walk(start);
        }
    }

    // True when offset lies inside an action (its start included).
    bool InsideAction(uint64_t offset) const {
        // upper_bound finds the first action behind offset, so the one before it is the last that
        // starts at or before offset. An action at 0x80 of length 0x20 contains 0x9F but not 0xA0.
        auto after = actions_.upper_bound(offset);
        if (after == actions_.begin()) return false;
        --after;
        return offset < after->first + after->second.length;
    }

    // Records a start of a data item, ignoring offsets outside the item area and those within
    // actions. The block mark sticks: an offset referred to both as a plain address and as a
    // global block stays a block, whichever reference comes first.
    void NoteData(uint32_t offset, bool block) {
        if (offset < kStcm2HeaderSize || offset >= tables_ || InsideAction(offset)) return;
        auto& isBlock = dataStarts_[offset];
        isBlock = isBlock || block;
    }
    // An index may itself be read from a global; its word is then the offset of another block,
    // which needs a start of its own.
    void NoteIndexWord(uint32_t word) {
        if (Stcm2Kind(word) == kStcm2KindGlobal) NoteData(word, true);
    }

    void FindDataStarts() {
        for (const auto& [at, action] : actions_) {
            for (uint32_t i = 0; i < action.paramCount; ++i) {
                const Stcm2Param& p = action.params[i];
                switch (Stcm2Kind(p.w0)) {
                    // For this kind w0 is the offset of the block itself, and w1 and w2 are its
                    // column and row.
                    case kStcm2KindGlobal:
                        NoteData(p.w0, true);
                        NoteIndexWord(p.w1);
                        NoteIndexWord(p.w2);
                        break;
                    case kStcm2KindLocal:
                        NoteIndexWord(p.w2);
                        break;
                    case kStcm2KindSpecial:
                        if (p.w0 == kStcm2ImageText || p.w0 == kStcm2ImageData) NoteData(p.w1, false);
                        break;
                    default:
                        break;
                }
            }
        }
        // The gaps between actions start data items too.
        uint64_t at = kStcm2HeaderSize;
        // Since actions_ is ordered by offset, at trails as the end of the previous action. With
        // actions at 0x80 to 0xA0 and 0xC0 to 0xE0, the gap gives a start at 0xA0. Without this,
        // bytes that no parameter refers to would be missing from the listing.
        for (const auto& [start, action] : actions_) {
            if (start > at) NoteData(static_cast<uint32_t>(at), false);
            at = start + action.length;
        }
        if (at < tables_) NoteData(static_cast<uint32_t>(at), false);
    }

    // The name of a code or data offset for @name operands, or empty.
    std::string NameAt(uint32_t offset) const {
        // An export's own name comes before the generated one, and the first identifier wins when
        // several exports share the offset. PrintAction compares against this result to decide
        // whether a label line is needed.
        for (const auto& e : exports_)
            if (e.second == offset && IsIdentifier(e.first)) return e.first;
        if (actions_.count(offset)) return OffsetName("L", offset);
        if (!dataStarts_.count(offset)) return {};
        return OffsetName(printedBlocks_.count(offset) ? "g" : "d", offset);
    }
    // Empty for a block that cannot be printed as .global, which makes the operands that use it
    // fall back to raw words.
    std::string BlockAt(uint32_t offset) const {
        return printedBlocks_.count(offset) ? OffsetName("g", offset) : std::string{};
    }

    // An index word in source form, or empty when only raw words can carry it.
    std::string IndexText(uint32_t word) const {
        switch (Stcm2Kind(word)) {
            case kStcm2KindImmediate:
                return std::to_string(word & kStcm2ValueMask);
            case kStcm2KindLocal:
                return "local" + std::to_string(word & kStcm2ValueMask);
            case kStcm2KindGlobal: {
                const std::string block = BlockAt(word);
                return block.empty() ? std::string{} : "$" + block;
            }
            default:
                // The subtraction is unsigned, so one comparison checks both ends:
                // kStcm2CallerParam + 3 gives arg3, while a word below the base wraps to a huge
                // number and fails.
                if (word - kStcm2CallerParam < kStcm2MaxParams) return "arg" + std::to_string(word - kStcm2CallerParam);
                if (word - kStcm2Register < kStcm2RegisterCount) return "r" + std::to_string(word - kStcm2Register);
                return {};
        }
    }

    // Carries the three words unchanged, for any operand the readable forms cannot express.
    std::string RawText(const Stcm2Param& p) const {
        return "raw(" + Hex(p.w0) + ", " + Hex(p.w1) + ", " + Hex(p.w2) + ")";
    }

    // One operand in source form, with a note on what it refers to.
    std::string OperandText(const Stcm2Param& p, std::string* note) const {
        // Each readable form is used only when the words it has no place for are zero, or when
        // every part of it has a name. Any other case breaks out of the switch to RawText, so no
        // bits of the operand are dropped silently.
        switch (Stcm2Kind(p.w0)) {
            case kStcm2KindImmediate:
                if (p.w1 == 0 && p.w2 == 0) return std::to_string(p.w0 & kStcm2ValueMask);
                break;
            case kStcm2KindLocal: {
                const std::string element = IndexText(p.w2);
                if (p.w1 == 0 && !element.empty())
                    return "local" + std::to_string(p.w0 & kStcm2ValueMask) + "[" + element + "]";
                break;
            }
            case kStcm2KindGlobal: {
                const std::string block = BlockAt(p.w0), column = IndexText(p.w1), row = IndexText(p.w2);
                if (!block.empty() && !column.empty() && !row.empty()) {
                    *note = BlockNote(p);
                    return "$" + block + "[" + column + ", " + row + "]";
                }
                break;
            }
            default:
                if (p.w1 == 0 && p.w2 == 0) {
                    if (p.w0 - kStcm2CallerParam < kStcm2MaxParams) return "arg" + std::to_string(p.w0 - kStcm2CallerParam);
                    if (p.w0 - kStcm2Register < kStcm2RegisterCount) return "r" + std::to_string(p.w0 - kStcm2Register);
                }
                if ((p.w0 == kStcm2ImageText || p.w0 == kStcm2ImageData) && p.w2 == 0) {
                    const std::string name = NameAt(p.w1);
                    if (!name.empty()) {
                        const auto text = texts_.find(p.w1);
                        // The note repeats the text an address points to, so a reader of the
                        // listing need not look up the d_ item.
                        if (text != texts_.end()) *note = text->second;
                        return (p.w0 == kStcm2ImageData ? "&" : "@") + name;
                    }
                }
                if (p.w0 == kStcm2LinkRef && p.w2 == 0 && p.w1 >= header_.linkEntriesOffset)
                    return "link" + std::to_string((p.w1 - header_.linkEntriesOffset) / kStcm2LinkEntrySize);
                break;
        }
        return RawText(p);
    }

    // The value of a block element whose indices are immediates.
    std::string BlockNote(const Stcm2Param& p) const {
        // An index held in a local, register, argument or global is known only at run time, so
        // such an element gets no note.
        if (Stcm2Kind(p.w1) != kStcm2KindImmediate || Stcm2Kind(p.w2) != kStcm2KindImmediate) return {};
        // A copy of the reader, so that reading outside the image leaves in_ as it was.
        ByteReader block = in_;
        const uint32_t type = block.u32At(p.w0), width = block.u32At(uint64_t{p.w0} + 4);
        // Rows follow one another, width elements each: column 2 of row 3 in a block of width 4 is
        // element 2 + 3 * 4 = 14, 56 bytes behind the block header. The 64-bit product keeps a
        // large row and width from wrapping.
        const uint64_t element = (p.w1 & kStcm2ValueMask) + uint64_t{p.w2 & kStcm2ValueMask} * width;
        const uint32_t word = block.u32At(p.w0 + kStcm2BlockHeaderSize + element * 4);
        if (block.failed()) return "outside the image";
        if ((type & 0xFF) == kStcm2TypeFloat) {
            float value;
            std::memcpy(&value, &word, sizeof value);
            return "= " + FloatText(value);
        }
        // Signed, so the word 0xFFFFFFFF is noted as -1.
        return "= " + std::to_string(static_cast<int32_t>(word));
    }

    void Line(const std::string& text, const std::string& note = {}) {
        out_ += text;
        if (!note.empty()) out_ += "  ; " + note;
        out_ += "\n";
    }

    void PrintHeader() {
        char text[200];
        std::snprintf(text, sizeof text,
                      "; STCM2 image of %zu bytes: format 0x%02X, start word %" PRIu32
                      ", %" PRIu32 " exports at 0x%X, link table at 0x%X (%" PRIu32 " entries)",
                      image_.size, static_cast<unsigned char>(header_.format), header_.startWord,
                      header_.exportCount, header_.exportOffset, header_.linkTableOffset, header_.linkCount);
        Line(text);
        const char f = header_.format;
        // The source form starts a comment with ';', so that character is written as its number,
        // 59. A space, control characters and bytes from 0x7F up are written as numbers too.
        Line(".format " + (f > ' ' && f < 0x7F && f != ';' ? std::string(1, f)
                                                          : std::to_string(static_cast<unsigned char>(f))));
        Line(".start " + std::to_string(header_.startWord));
        // Printed for a count of 0 as well, so a link table without entries is still told apart
        // from no table.
        if (header_.linkTableOffset != 0) Line(".links " + std::to_string(header_.linkCount));
        if (!InAssemblerLayout())
            Line("; the header or the tables are not laid out as the assembler writes them: "
                 "this listing assembles to a different image");
    }

    // Header bytes 6..31 zero, the export table right after the items, the link table
    // (header and zeroed entries) right after it, nothing behind.
    bool InAssemblerLayout() const {
        ByteReader in = in_;
        for (size_t at = kStcm2FormatOffset + 1; at < kStcm2ExportOffsetField; ++at)
            if (in.u8At(at) != 0) return false;
        uint64_t end = uint64_t{header_.exportOffset} + kStcm2ExportSize * header_.exportCount;
        // tables_ is the lower of the two table offsets, so this also fails when the link table
        // comes before the exports.
        if (header_.exportOffset != tables_) return false;
        for (uint32_t n = 0; n < header_.exportCount; ++n)
            if (in.u32At(header_.exportOffset + uint64_t{n} * kStcm2ExportSize) != 0) return false;
        if (header_.linkTableOffset != 0) {
            if (header_.linkTableOffset != end || in.u32At(end) != 0 ||
                header_.linkEntriesOffset != end + kStcm2LinkHeaderSize)
                return false;
            end = header_.linkEntriesOffset + uint64_t{kStcm2LinkEntrySize} * header_.linkCount;
            for (uint64_t at = header_.linkEntriesOffset; at < end; ++at)
                if (in.u8At(at) != 0) return false;
        }
        // By now end has moved past each table that is present, so bytes behind the last one make
        // the layout differ.
        return end == image_.size;
    }

    // The mnemonic of a command whose first operand is an immediate naming one of its
    // sub-operations, or null.
    static const char* SubOperationName(const Stcm2Action& action) {
        // Only a plain command with an immediate first operand qualifies, because the name
        // replaces that operand. Opcode 520 with a first operand of 1 becomes set_flag, and
        // ActionText sets *first to 1 so that the 1 is not printed again.
        if (action.callFlag != 0 || action.paramCount == 0) return nullptr;
        const Stcm2Param& p = action.params[0];
        if (Stcm2Kind(p.w0) != kStcm2KindImmediate || p.w1 != 0 || p.w2 != 0) return nullptr;
        return NameOfSubOperation(action.opcode, p.w0 & kStcm2ValueMask);
    }

    // The action's mnemonic or call; first is the first operand to print after it.
    std::string ActionText(const Stcm2Action& action, uint32_t* first) const {
        std::string text;
        *first = 0;
        if (action.callFlag != 0) {
            const std::string target = NameAt(action.opcode);
            text = "    call " + (target.empty() ? Hex(action.opcode) : target);
            // The target takes the place of a first operand, hence the comma: "call L_0120, 5".
            if (action.paramCount > 0) text += ",";
        } else if (const char* sub = SubOperationName(action)) {
            text = std::string("    ") + sub;
            *first = 1;
        } else {
            // Reached for a sub-operation without a name too: 520 with a first operand of 9 prints
            // as "flag 9, ...". An opcode without any name prints as a decimal number.
            const char* name = NameOfOpcode(action.opcode);
            text = "    " + (name != nullptr ? std::string(name) : std::to_string(action.opcode));
        }
        return text;
    }

    void PrintAction(const Stcm2Action& action) {
        // Exports may share an offset, and each then gets its own line before the action.
        for (const auto& e : exports_) {
            if (e.second != action.offset) continue;
            std::string quoted;
            if (IsIdentifier(e.first)) {
                Line("export " + e.first);
            } else if (Cp932Literal(e.first, &quoted)) {
                Line("export " + quoted);
            }
        }
        // The label is left out when an export name already serves the operands that point here,
        // and when nothing refers to the action.
        if (targets_.count(action.offset) && NameAt(action.offset) == OffsetName("L", action.offset))
            Line(OffsetName("L", action.offset) + ":");
        uint32_t first = 0;
        std::string text = ActionText(action, &first), notes = Hex(action.offset);
        for (uint32_t i = first; i < action.paramCount; ++i) {
            std::string note;
            text += (i == first ? " " : ", ") + OperandText(action.params[i], &note);
            if (!note.empty()) notes += ", " + note;
        }
        Line(text, notes);
    }

    // A data item [start, end): a global block, a text, or bytes.
    void PrintData(uint32_t start, uint64_t end) {
        // Offsets in this reader count from the start of the item, not of the image.
        ByteReader item = in_.sub(start, end - start);
        const uint64_t length = end - start;
        if (printedBlocks_.count(start)) {
            const uint32_t type = item.u32At(0);
            std::string text = ".global " + OffsetName("g", start) + " " +
                               (type == 0 ? "int" : type == 1 ? "float" : Hex(type)) + " " +
                               std::to_string(item.u32At(4));
            // IsPrintableBlock has made sure that the length is a multiple of 4, so the last read
            // is a whole word.
            for (uint64_t at = kStcm2BlockHeaderSize; at < length; at += 4) {
                const uint32_t word = item.u32At(at);
                float value;
                std::memcpy(&value, &word, sizeof value);
                // Infinities and NaNs have no decimal form that would keep their bits, so they are
                // printed as the integer with the same bits: 0x7F800000 appears as 2139095040.
                const bool real = (type & 0xFF) == kStcm2TypeFloat && std::isfinite(value);
                text += " " + (real ? FloatText(value) : std::to_string(static_cast<int32_t>(word)));
            }
            Line(text);
            return;
        }
        const auto quoted = texts_.find(start);
        if (quoted != texts_.end()) {
            Line(".text " + OffsetName("d", start) + " " + quoted->second);
            return;
        }
        std::string text = ".bytes " + OffsetName("d", start);
        // A space, two digits and the terminator.
        char hex[4];
        for (uint64_t i = 0; i < length; ++i) {
            std::snprintf(hex, sizeof hex, " %02x", item.data()[i]);
            text += hex;
        }
        Line(text);
    }

    // A global block the lister can print: its header, whole words, words 2 and 3 zero.
    bool IsPrintableBlock(uint32_t start, uint64_t end) const {
        ByteReader in = in_;
        // The .global line has room for the type, the width and the elements only. Nonzero header
        // words 2 and 3 would be lost, so such a block goes out as text or bytes.
        return end - start >= kStcm2BlockHeaderSize && (end - start) % 4 == 0 && in.u32At(uint64_t{start} + 8) == 0 &&
               in.u32At(uint64_t{start} + 12) == 0;
    }

    // The length of the text item at start: a NUL-terminated text that converts,
    // padded with zeros to 4 bytes, within end; 0 when the bytes hold no such text.
    size_t PaddedTextLength(uint32_t start, uint64_t end, std::string* quoted) const {
        const uint8_t* bytes = image_.bytes + start;
        const size_t length = static_cast<size_t>(end - start);
        const void* zero = std::memchr(bytes, 0, length);
        if (zero == nullptr) return 0;
        const size_t textLength = static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes);
        // Rounds up while leaving room for at least one zero: a text of 3 bytes takes 4, one of 4
        // bytes takes 8.
        const size_t padded = (textLength + 4) & ~size_t{3};
        if (padded > length) return 0;
        for (size_t i = textLength; i < padded; ++i)
            if (bytes[i] != 0) return 0;
        return Cp932Literal({reinterpret_cast<const char*>(bytes), textLength}, quoted) ? padded : 0;
    }

    // Splits the data area into items (a text ends its item, so unreferenced items
    // behind it get their own) and finds which print as blocks and as texts, so that
    // operands can name them.
    void ClassifyData() {
        // The loop adds starts to the map it runs over. That works because inserting into a
        // std::map keeps iterators valid and the new key lies behind the current one, so it is
        // visited next.
        for (auto it = dataStarts_.begin(); it != dataStarts_.end(); ++it) {
            const uint32_t start = it->first;
            uint64_t end = tables_;
            const auto next = std::next(it);
            if (next != dataStarts_.end()) end = next->first;
            const auto action = actions_.lower_bound(start);
            // An item ends at the next start, the next action or the tables, whichever comes
            // first.
            if (action != actions_.end()) end = std::min<uint64_t>(end, action->first);
            std::string quoted;
            // A block has to be both referred to as one and printable. Anything else is tried as
            // text, and what fails that too is printed as bytes.
            if (it->second && IsPrintableBlock(start, end)) {
                printedBlocks_.insert(start);
            } else if (const size_t padded = PaddedTextLength(start, end, &quoted); padded != 0) {
                texts_[start] = quoted;
                // An item from 0x100 to 0x120 that begins with "abc" and a zero ends at 0x104, and
                // the rest becomes a new item there.
                if (padded < end - start) {
                    end = start + padded;
                    dataStarts_.emplace(static_cast<uint32_t>(end), false);
                }
            }
            items_.emplace_back(start, end);
        }
    }

    // Merges two lists that are both in ascending order, so output follows the image: the items
    // before an action first, then the action, and the items behind the last action at the end.
    void PrintBody() {
        auto item = items_.begin();
        for (const auto& [at, action] : actions_) {
            for (; item != items_.end() && item->first < at; ++item)
                PrintData(item->first, item->second);
            PrintAction(action);
        }
        for (; item != items_.end(); ++item) PrintData(item->first, item->second);
    }

    Stcm2Image image_;
    ByteReader in_;
    Stcm2Header header_;
    // The end, exclusive, of the area that holds actions and data items.
    uint64_t tables_ = 0;
    std::vector<std::pair<std::string, uint32_t>> exports_;
    std::map<uint64_t, Stcm2Action> actions_;
    // Offsets still to be walked as code.
    std::set<uint64_t> pending_;
    std::set<uint64_t> targets_;  // call and address targets
    std::vector<std::pair<uint32_t, uint64_t>> items_;  // data items: start, end
    std::map<uint32_t, bool> dataStarts_;  // offset -> referred to as a global block
    std::set<uint32_t> printedBlocks_;
    // Holds finished literals, quotes and escapes included, used for both .text lines and operand
    // notes.
    std::map<uint32_t, std::string> texts_;
    std::string out_;
};

}  // namespace

bool ListImage(const uint8_t* data, size_t size, std::string* listing, std::string* error) {
    Lister lister(data, size);
    return lister.Run(listing, error);
}

}  // namespace stcm2
