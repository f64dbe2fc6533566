// Writer of compiled script images: a program of labels, exports, actions and data
// items, assembled into an STCM2 image laid out as
//   header (48 bytes) | the items in program order | the literal pool |
//   export table | link table header and entries.
// Literals that no parameter word can hold (integers outside 0..2^30-1, floats,
// texts) go into the pool as one-element global blocks and NUL-terminated texts in
// the order they are met. Anything that cannot be encoded (an undefined name, a text
// that code page 932 cannot hold, more than 16 operands...) fails the build with
// the item's source line instead of producing a damaged image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stcm2 {

enum class OperandKind : uint8_t {
    Integer,      // an immediate, pooled when it is outside 0..2^30-1
    Float,        // pooled in a float block
    Register,     // r0..r7
    CallerParam,  // arg0..arg15: the calling action's parameter
    Local,        // local k with an element index
    Global,       // element (column, row) of a named global block
    Text,         // a NUL-terminated text, pooled
    Address,      // the image offset of a label or data item (jump targets, data)
    Link,         // link-table entry n
    Raw,          // three parameter words as given
};

struct Operand {
    OperandKind kind = OperandKind::Integer;
    int64_t number = 0;         // Integer value; register, parameter, local or link number
    float real = 0;             // Float
    std::string name;           // Global or Address target; Text: the UTF-8 text
    bool data = false;          // Text and Address: special value 0xFFFFFF41 (type 3), not ...40
    std::vector<Operand> index; // Local: {element}; Global: {column, row}; index words
    uint32_t raw[3] = {0, 0, 0};
};

Operand Int(int64_t value);
Operand Real(float value);
Operand Reg(int n);
Operand Arg(int n);
Operand Local(int k, Operand element = Int(0));
Operand Global(std::string block, Operand column = Int(0), Operand row = Int(0));
Operand Text(std::string utf8, bool data = false);
Operand Addr(std::string name, bool data = false);
Operand Link(int n);
Operand Raw(uint32_t w0, uint32_t w1, uint32_t w2);

class Program {
public:
    // Header switches: the format letter, the start word, and the link table's entry
    // count (-1: no link table; 0 and more: a table with that many zeroed entries).
    char format = 'L';
    uint32_t startWord = 1;
    int64_t linkCount = -1;

    // line is the source line reported with an error (0: the item's number instead).
    void Label(std::string name, int line = 0);
    // A label that is also an entry of the export table.
    void Export(std::string name, int line = 0);
    void Action(uint32_t opcode, std::vector<Operand> operands, int line = 0);
    void Call(std::string target, std::vector<Operand> operands, int line = 0);
    // A global block: type word, row width and the element words.
    void GlobalBlock(std::string name, uint32_t type, uint32_t width, std::vector<uint32_t> elements,
                     int line = 0);
    // A named NUL-terminated text (UTF-8, written in code page 932), padded to 4 bytes.
    void TextItem(std::string name, std::string utf8, int line = 0);
    // Named raw bytes, padded to 4.
    void Bytes(std::string name, std::vector<uint8_t> bytes, int line = 0);

    // Assembles the image; false with "line N: reason" in *error.
    bool Build(std::vector<uint8_t>* image, std::string* error) const;

    struct Item;

private:
    std::vector<Item> items_;
};

struct Program::Item {
    enum class Type : uint8_t { Label, Export, Action, Call, Global, Text, Bytes } type;
    int line = 0;
    std::string name;             // label, export, call target or data item name
    uint32_t opcode = 0;
    std::vector<Operand> operands;
    std::vector<uint32_t> words;  // Global: type, width, elements
    std::string bytes;            // Text: UTF-8; Bytes: the bytes
};

// Code page 932 conversions that fail instead of substituting a character.
bool Utf8ToCp932(std::string_view utf8, std::string* cp932);
bool Cp932ToUtf8(std::string_view cp932, std::string* utf8);

}  // namespace stcm2
