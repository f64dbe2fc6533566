/*
 * Collects labels, actions, calls, blocks, texts and bytes as a list of items and turns that list
 * into a binary script image. Program's adding methods only append; Build hands the list to a
 * Builder, which fixes every offset first and then writes the bytes in one run. The image holds
 * the header, the items in program order, the pooled literals, the export table and an optional
 * link table. Because offsets are settled before writing, a call or address may name something
 * defined later. Sizes reckoned while placing must equal the bytes written, or later references
 * point wrong.
 */
#include "stcm2/Stcm2Writer.h"

#include <cstring>
#include <map>
#include <utility>

#include "SystemLayer/highend/zel/Stcm2Image.h"
#include "common/ByteWriter.h"
#include "common/StrictConvert.h"

namespace stcm2 {

Operand Int(int64_t value) {
    Operand o;
    o.kind = OperandKind::Integer;
    o.number = value;
    return o;
}
Operand Real(float value) {
    Operand o;
    o.kind = OperandKind::Float;
    o.real = value;
    return o;
}
Operand Reg(int n) {
    Operand o;
    o.kind = OperandKind::Register;
    o.number = n;
    return o;
}
Operand Arg(int n) {
    Operand o;
    o.kind = OperandKind::CallerParam;
    o.number = n;
    return o;
}
// The builder reads index[0] of a Local, and index[0] and index[1] of a Global, without checking
// the size, so an operand of these kinds must carry its one or two index operands even when they
// are zero.
Operand Local(int k, Operand element) {
    Operand o;
    o.kind = OperandKind::Local;
    o.number = k;
    o.index.push_back(std::move(element));
    return o;
}
Operand Global(std::string block, Operand column, Operand row) {
    Operand o;
    o.kind = OperandKind::Global;
    o.name = std::move(block);
    o.index.push_back(std::move(column));
    o.index.push_back(std::move(row));
    return o;
}
// The name field carries the text itself here, while Addr puts the name of a symbol there. The
// data flag picks which of two reference words the operand gets when it is encoded.
Operand Text(std::string utf8, bool data) {
    Operand o;
    o.kind = OperandKind::Text;
    o.name = std::move(utf8);
    o.data = data;
    return o;
}
Operand Addr(std::string name, bool data) {
    Operand o;
    o.kind = OperandKind::Address;
    o.name = std::move(name);
    o.data = data;
    return o;
}
Operand Link(int n) {
    Operand o;
    o.kind = OperandKind::Link;
    o.number = n;
    return o;
}
Operand Raw(uint32_t w0, uint32_t w1, uint32_t w2) {
    Operand o;
    o.kind = OperandKind::Raw;
    o.raw[0] = w0;
    o.raw[1] = w1;
    o.raw[2] = w2;
    return o;
}

void Program::Label(std::string name, int line) {
    // The initializers here and below are positional: type, line, name, opcode, operands, words,
    // bytes. A change to the order of Item's fields has to be made in all of them.
    items_.push_back({Item::Type::Label, line, std::move(name), 0, {}, {}, {}});
}
void Program::Export(std::string name, int line) {
    items_.push_back({Item::Type::Export, line, std::move(name), 0, {}, {}, {}});
}
void Program::Action(uint32_t opcode, std::vector<Operand> operands, int line) {
    items_.push_back({Item::Type::Action, line, {}, opcode, std::move(operands), {}, {}});
}
void Program::Call(std::string target, std::vector<Operand> operands, int line) {
    items_.push_back({Item::Type::Call, line, std::move(target), 0, std::move(operands), {}, {}});
}
void Program::GlobalBlock(std::string name, uint32_t type, uint32_t width, std::vector<uint32_t> elements,
                          int line) {
    // Type and width go in front of the elements, so words has at least two entries, which the
    // size reckoning and the writing of blocks both count on.
    std::vector<uint32_t> words = {type, width};
    words.insert(words.end(), elements.begin(), elements.end());
    items_.push_back({Item::Type::Global, line, std::move(name), 0, {}, std::move(words), {}});
}
void Program::TextItem(std::string name, std::string utf8, int line) {
    items_.push_back({Item::Type::Text, line, std::move(name), 0, {}, {}, std::move(utf8)});
}
void Program::Bytes(std::string name, std::vector<uint8_t> bytes, int line) {
    // The string serves as a plain byte container; its length is kept, so zero bytes inside
    // survive.
    items_.push_back({Item::Type::Bytes, line, std::move(name), 0, {}, {},
                      std::string(bytes.begin(), bytes.end())});
}

namespace {

// Rounds up to a multiple of four: 5 becomes 8, while 8 and 0 stay as they are.
size_t AlignUp4(size_t n) { return (n + 3) & ~size_t{3}; }

bool FitsImmediate(int64_t value) { return value >= 0 && value <= kStcm2ValueMask; }
// Accepts both signed and unsigned spellings of a 32-bit word: -1 and 4294967295 pass and end up
// as the same word, 0xFFFFFFFF.
bool FitsWord(int64_t value) { return value >= INT32_MIN && value <= int64_t{UINT32_MAX}; }
bool IsIndexZero(const Operand& o) { return o.kind == OperandKind::Integer && o.number == 0; }

// The immediate tag with a value of zero; or-ing in a number that passed FitsImmediate gives its
// word, so 5 becomes 0x40000005.
constexpr uint32_t kImmediateZero = 0x40000000;

// A literal of the pool: a one-element global block or a text.
struct PoolEntry {
    bool text = false;
    uint32_t type = 0;  // block type word
    uint32_t word = 0;  // block element
    std::string cp932;  // text bytes, without the NUL
    uint32_t offset = 0;
    // Must agree with what Emit writes for the entry. A text of 5 bytes takes 6 with its NUL and 8
    // after padding; a number takes a block header and one word.
    size_t Size() const { return text ? AlignUp4(cp932.size() + 1) : kStcm2BlockHeaderSize + 4; }
};

struct Symbol {
    uint32_t offset = 0;
    bool block = false;  // a global block (usable as $name)
};

// Good for one Run, since the symbols, pool and offsets pile up in its members. The passes depend
// on their order: Place sets the end of the items, FillPool puts literals behind it, PlaceTables
// puts the tables behind those, and Emit relies on all three.
class Builder {
public:
    Builder(const Program& program, const std::vector<Program::Item>& items)
        : program_(program), items_(items) {}

    bool Run(std::vector<uint8_t>* image, std::string* error) {
        if (!Place() || !FillPool() || !PlaceTables()) {
            *error = error_;
            return false;
        }
        // The bytes gather in a local writer, so the caller's image is left untouched when an
        // operand turns out wrong halfway through.
        ByteWriter out;
        if (!Emit(out)) {
            *error = error_;
            return false;
        }
        *image = out.take();
        return true;
    }

private:
    // Returns false so that callers can return its result directly. An index equal to the item
    // count marks an error of the program as a whole; an item without a positive line number is
    // reported by its position, counted from 1.
    bool Fail(size_t item, const std::string& reason) {
        if (item >= items_.size()) {
            error_ = "program: " + reason;
            return false;
        }
        const int line = items_[item].line;
        error_ = (line > 0 ? "line " + std::to_string(line) : "item " + std::to_string(item + 1)) + ": " +
                 reason;
        return false;
    }

    bool Define(size_t item, uint32_t offset, bool block) {
        const std::string& name = items_[item].name;
        if (name.empty()) return Fail(item, "a name is missing");
        // Labels, exports, blocks, texts and bytes share one set of names, so a label and a block
        // of the same name clash. The first definition stays in the map.
        if (!symbols_.emplace(name, Symbol{offset, block}).second)
            return Fail(item, "\"" + name + "\" is defined twice");
        return true;
    }

    // Gives every item its offset and size, converts the texts and defines the names.
    bool Place() {
        // Kept in 64 bits so that adding a large item cannot wrap before the limit is tested; that
        // test after each item also makes the narrowing to 32 bits for the next one lossless.
        uint64_t offset = kStcm2HeaderSize;
        offsets_.resize(items_.size());
        texts_.resize(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            const Program::Item& item = items_[i];
            offsets_[i] = static_cast<uint32_t>(offset);
            using Type = Program::Item::Type;
            switch (item.type) {
                case Type::Export: {
                    std::string label;
                    if (!Utf8ToCp932(item.name, &label))
                        return Fail(i, "export name does not convert to code page 932");
                    // The label field needs room for the closing NUL, and the length is that of
                    // the converted text, where one character may take two bytes.
                    if (label.size() >= kStcm2LabelSize)
                        return Fail(i, "export name longer than 31 bytes");
                    // Stores the item's index, not its offset; the export table looks the offset
                    // up when it is written. The export then falls through to be defined as an
                    // ordinary label as well.
                    exports_.push_back({std::move(label), i});
                    [[fallthrough]];
                }
                case Type::Label:
                    // Labels and exports take no room, so the name gets the offset of whatever
                    // comes next. Several in a row share one offset, and one at the very end
                    // points just past the last item.
                    if (!Define(i, offsets_[i], false)) return false;
                    break;
                case Type::Action:
                case Type::Call:
                    if (item.operands.size() > kStcm2MaxParams)
                        return Fail(i, "more than 16 operands");
                    offset += kStcm2ActionHeaderSize + kStcm2ParamSize * item.operands.size();
                    break;
                case Type::Global:
                    if (!Define(i, offsets_[i], true)) return false;
                    offset += kStcm2BlockHeaderSize + 4 * (item.words.size() - 2);
                    break;
                case Type::Text:
                    if (!Define(i, offsets_[i], false)) return false;
                    if (!ConvertText(i, item.bytes, &texts_[i])) return false;
                    offset += AlignUp4(texts_[i].size() + 1);
                    break;
                case Type::Bytes:
                    if (!Define(i, offsets_[i], false)) return false;
                    offset += AlignUp4(item.bytes.size());
                    break;
            }
            if (offset > kStcm2ValueMask) return Fail(i, "image larger than 1 GiB");
        }
        end_ = offset;
        return true;
    }

    bool ConvertText(size_t item, const std::string& utf8, std::string* cp932) {
        // Texts are stored with a closing NUL, so one inside would cut the text short for a
        // reader.
        if (utf8.find('\0') != std::string::npos) return Fail(item, "text holds a NUL character");
        if (!Utf8ToCp932(utf8, cp932)) return Fail(item, "text does not convert to code page 932");
        return true;
    }

    // Equal literals are not merged: using 1.5 twice makes two entries. Merging them here would
    // break NextPool, which hands entries out strictly in the order they were added.
    bool AddPool(size_t item, PoolEntry entry) {
        entry.offset = static_cast<uint32_t>(end_);
        end_ += entry.Size();
        if (end_ > kStcm2ValueMask) return Fail(item, "image larger than 1 GiB");
        pool_.push_back(std::move(entry));
        return true;
    }

    // Pools the literals of an operand and of its index words, in encoding order.
    bool PoolOperand(size_t item, const Operand& o) {
        switch (o.kind) {
            case OperandKind::Integer:
                if (!FitsWord(o.number)) return Fail(item, "integer does not fit 32 bits");
                // A number such as -7 cannot be an immediate, so it becomes a one-element int
                // block holding 0xFFFFFFF9, and the operand refers to that block.
                if (!FitsImmediate(o.number))
                    return AddPool(item, {false, kStcm2TypeInt, static_cast<uint32_t>(o.number), {}, 0});
                return true;
            case OperandKind::Float: {
                uint32_t bits;
                // Copies the bit pattern instead of converting the value: 1.5 is stored as
                // 0x3FC00000.
                std::memcpy(&bits, &o.real, sizeof bits);
                return AddPool(item, {false, kStcm2TypeFloat, bits, {}, 0});
            }
            case OperandKind::Text: {
                PoolEntry entry;
                entry.text = true;
                if (!ConvertText(item, o.name, &entry.cp932)) return false;
                return AddPool(item, std::move(entry));
            }
            default:
                // Literals can also sit inside an index, as in $table[-1, 0]. Columns are visited
                // before rows, just as Param encodes them; operands with no index add nothing.
                for (const Operand& index : o.index)
                    if (!PoolOperand(item, index)) return false;
                return true;
        }
    }

    bool FillPool() {
        for (size_t i = 0; i < items_.size(); ++i)
            for (const Operand& o : items_[i].operands)
                if (!PoolOperand(i, o)) return false;
        return true;
    }

    bool PlaceTables() {
        exportOffset_ = static_cast<uint32_t>(end_);
        end_ += kStcm2ExportSize * exports_.size();
        if (program_.linkCount >= 0) {
            // Tested before the multiplication below, so an oversized count is refused before it
            // enters the size. A negative count means no link table at all, whereas zero still
            // yields a table with a header and no entries.
            if (program_.linkCount > int64_t{1} << 24) return Fail(items_.size(), "link count above 16777216");
            linkTable_ = static_cast<uint32_t>(end_);
            end_ += kStcm2LinkHeaderSize + kStcm2LinkEntrySize * program_.linkCount;
        }
        if (end_ > kStcm2ValueMask) return Fail(items_.size(), "image larger than 1 GiB");
        return true;
    }

    const Symbol* Find(size_t item, const std::string& name) {
        const auto found = symbols_.find(name);
        if (found == symbols_.end()) {
            Fail(item, "\"" + name + "\" is not defined");
            return nullptr;
        }
        return &found->second;
    }

    // There is no bounds check: the entry is right only because encoding visits the operands in
    // the same order as FillPool and takes one entry for each literal pooled. Any change to what
    // is pooled, or when, must be made on both sides.
    const PoolEntry& NextPool() { return pool_[nextPool_++]; }

    // The word of an index operand (a column, row or element index).
    bool IndexWord(size_t item, const Operand& o, uint32_t* word) {
        switch (o.kind) {
            // The range of the number was already checked when it was pooled, so this only chooses
            // between the immediate word and the offset of the pooled block.
            case OperandKind::Integer:
                *word = FitsImmediate(o.number) ? kImmediateZero | static_cast<uint32_t>(o.number)
                                                : NextPool().offset;
                return true;
            case OperandKind::Register:
                if (o.number < 0 || o.number >= kStcm2RegisterCount) return Fail(item, "register outside r0 to r7");
                *word = kStcm2Register + static_cast<uint32_t>(o.number);
                return true;
            case OperandKind::CallerParam:
                if (o.number < 0 || o.number >= kStcm2MaxParams) return Fail(item, "parameter outside arg0 to arg15");
                *word = kStcm2CallerParam + static_cast<uint32_t>(o.number);
                return true;
            case OperandKind::Local:
                // An index has a single word, with no space for an index of its own. A local or
                // global block is therefore accepted here only with zero indexes, and the word
                // names just its first element.
                if (!IsIndexZero(o.index[0])) return Fail(item, "an index cannot itself be indexed");
                if (o.number < 0 || o.number > kStcm2ValueMask) return Fail(item, "local number out of range");
                *word = 0x80000000u | static_cast<uint32_t>(o.number);
                return true;
            case OperandKind::Global: {
                if (!IsIndexZero(o.index[0]) || !IsIndexZero(o.index[1]))
                    return Fail(item, "an index cannot itself be indexed");
                const Symbol* block = Find(item, o.name);
                if (block == nullptr) return false;
                if (!block->block) return Fail(item, "\"" + o.name + "\" is not a global block");
                *word = block->offset;
                return true;
            }
            case OperandKind::Raw:
                *word = o.raw[0];
                return true;
            default:
                return Fail(item, "a float, text, address or link cannot be an index");
        }
    }

    // Encodes one operand as three words. Each kind that uses indexes keeps its base in w0: a
    // local has its element in w2, a global its column in w1 and its row in w2.
    bool Param(size_t item, const Operand& o, Stcm2Param* p) {
        switch (o.kind) {
            case OperandKind::Integer:
                if (FitsImmediate(o.number)) {
                    *p = {kImmediateZero | static_cast<uint32_t>(o.number), 0, 0};
                    return true;
                }
                // An integer too big or negative for an immediate is encoded like a float, as
                // element [0, 0] of its own pooled block.
                [[fallthrough]];
            case OperandKind::Float:
                *p = {NextPool().offset, kImmediateZero, kImmediateZero};
                return true;
            case OperandKind::Register:
            case OperandKind::CallerParam:
                if (!IndexWord(item, o, &p->w0)) return false;
                p->w1 = p->w2 = 0;
                return true;
            case OperandKind::Local:
                if (o.number < 0 || o.number > kStcm2ValueMask) return Fail(item, "local number out of range");
                p->w0 = 0x80000000u | static_cast<uint32_t>(o.number);
                p->w1 = 0;
                return IndexWord(item, o.index[0], &p->w2);
            case OperandKind::Global: {
                const Symbol* block = Find(item, o.name);
                if (block == nullptr) return false;
                if (!block->block) return Fail(item, "\"" + o.name + "\" is not a global block");
                p->w0 = block->offset;
                return IndexWord(item, o.index[0], &p->w1) && IndexWord(item, o.index[1], &p->w2);
            }
            case OperandKind::Text:
                *p = {o.data ? kStcm2ImageData : kStcm2ImageText, NextPool().offset, 0};
                return true;
            case OperandKind::Address: {
                const Symbol* target = Find(item, o.name);
                if (target == nullptr) return false;
                *p = {o.data ? kStcm2ImageData : kStcm2ImageText, target->offset, 0};
                return true;
            }
            case OperandKind::Link:
                // Without a link table the count is negative, so this test refuses every link
                // number and linkTable_ is not used while still zero.
                if (o.number < 0 || o.number >= program_.linkCount)
                    return Fail(item, "link " + std::to_string(o.number) + " is not in the link table");
                *p = {kStcm2LinkRef,
                      linkTable_ + static_cast<uint32_t>(kStcm2LinkHeaderSize + kStcm2LinkEntrySize * o.number), 0};
                return true;
            case OperandKind::Raw:
                *p = {o.raw[0], o.raw[1], o.raw[2]};
                return true;
        }
        return Fail(item, "unknown operand");
    }

    bool EmitAction(ByteWriter& out, size_t i) {
        const Program::Item& item = items_[i];
        uint32_t opcode = item.opcode;
        if (item.type == Program::Item::Type::Call) {
            const Symbol* target = Find(i, item.name);
            if (target == nullptr) return false;
            if (target->block) return Fail(i, "\"" + item.name + "\" is a global block, not code");
            // A call has no opcode of its own: the target's offset takes that place, and the first
            // word of the action, 1 instead of 0, tells the two apart.
            opcode = target->offset;
        }
        const uint32_t count = static_cast<uint32_t>(item.operands.size());
        out.u32(item.type == Program::Item::Type::Call ? 1 : 0)
            .u32(opcode)
            .u32(count)
            .u32(static_cast<uint32_t>(kStcm2ActionHeaderSize + kStcm2ParamSize * count));
        for (const Operand& o : item.operands) {
            Stcm2Param p;
            if (!Param(i, o, &p)) return false;
            out.u32(p.w0).u32(p.w1).u32(p.w2);
        }
        return true;
    }

    bool Emit(ByteWriter& out) {
        out.raw("STCM2", kStcm2MagicSize).u8(static_cast<uint8_t>(program_.format));
        // Pads up to the export fields. The four words that follow must end exactly at
        // kStcm2HeaderSize, where Place put the first item, because nothing is padded after them.
        out.fill(kStcm2ExportOffsetField - out.size());
        out.u32(exportOffset_).u32(static_cast<uint32_t>(exports_.size())).u32(program_.startWord).u32(linkTable_);
        for (size_t i = 0; i < items_.size(); ++i) {
            const Program::Item& item = items_[i];
            using Type = Program::Item::Type;
            switch (item.type) {
                case Type::Label:
                case Type::Export:
                    break;
                case Type::Action:
                case Type::Call:
                    if (!EmitAction(out, i)) return false;
                    break;
                case Type::Global:
                    // The block header is type, width and two zero words; the elements follow it
                    // directly.
                    out.u32(item.words[0]).u32(item.words[1]).u32(0).u32(0);
                    for (size_t w = 2; w < item.words.size(); ++w) out.u32(item.words[w]);
                    break;
                case Type::Text:
                    out.cString(texts_[i]).align(4);
                    break;
                case Type::Bytes:
                    out.raw(item.bytes.data(), item.bytes.size()).align(4);
                    break;
            }
        }
        // The pool is written in the order it was filled, directly after the items, which is where
        // AddPool reckoned the offsets. A number is written as a block of width 1.
        for (const PoolEntry& entry : pool_) {
            if (entry.text)
                out.cString(entry.cp932).align(4);
            else
                out.u32(entry.type).u32(1).u32(0).u32(0).u32(entry.word);
        }
        for (const auto& [label, item] : exports_)
            out.u32(0).fixedString(label, kStcm2LabelSize).u32(offsets_[item]);
        if (program_.linkCount >= 0) {
            // The header points at its own first entry, just behind it, and gives the count. The
            // entries are only reserved, as zeros.
            out.u32(0).u32(linkTable_ + static_cast<uint32_t>(kStcm2LinkHeaderSize))
                .u32(static_cast<uint32_t>(program_.linkCount));
            out.fill(kStcm2LinkEntrySize * program_.linkCount);
        }
        return true;
    }

    const Program& program_;
    const std::vector<Program::Item>& items_;
    std::vector<uint32_t> offsets_;
    std::vector<std::string> texts_;  // converted Text items
    std::vector<std::pair<std::string, size_t>> exports_;
    std::map<std::string, Symbol> symbols_;
    std::vector<PoolEntry> pool_;
    // Index of the next literal to hand out; it moves only while operands are being encoded.
    size_t nextPool_ = 0;
    // End of everything placed so far: set after the items, then moved on by the pool and the
    // tables.
    uint64_t end_ = 0;
    uint32_t exportOffset_ = 0;
    uint32_t linkTable_ = 0;
    std::string error_;
};

}  // namespace

bool Program::Build(std::vector<uint8_t>* image, std::string* error) const {
    // A new builder for every call keeps the program unchanged, so it can be built again or
    // extended and rebuilt.
    Builder builder(*this, items_);
    return builder.Run(image, error);
}

bool Utf8ToCp932(std::string_view utf8, std::string* cp932) { return ConvertStrict("CP932", "UTF-8", utf8, cp932); }
bool Cp932ToUtf8(std::string_view cp932, std::string* utf8) { return ConvertStrict("UTF-8", "CP932", cp932, utf8); }

}  // namespace stcm2
