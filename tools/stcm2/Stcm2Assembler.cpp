/*
 * Turns assembly text into the bytes of a program image. ParseSource cuts the source into lines,
 * and ParseLine strips the comment, takes an optional label and passes the rest to a directive, an
 * export, a call or an action. These add to one shared Program, and Assemble calls its Build only
 * after the whole source has parsed. LineParser holds the position in a line and the first error;
 * its steps answer false on failure so that they can be chained. The first bad line ends the
 * parse, with the items of earlier lines already added.
 */
#include "stcm2/Stcm2Assembler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "stcm2/Stcm2Names.h"

namespace stcm2 {
namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// A point may stand inside a name but not begin one, which keeps names apart from directives such
// as ".text".
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }
// The carriage return counts as space, so sources with CR LF line ends parse the same.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A cursor over one source line; every parse step reports its own error.
class LineParser {
public:
    // Only a view is kept, so the text must outlive the parser.
    explicit LineParser(std::string_view text) : s_(text) {}

    const std::string& error() const { return error_; }
    // The first reason stays, so the innermost step explains the failure and later calls on the
    // way out change nothing. Answering false lets a caller write "return Fail(...)".
    bool Fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }

    void SkipSpace() {
        while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
    }
    // Skips white space first, so trailing blanks count as the end of the line.
    bool AtEnd() {
        SkipSpace();
        return pos_ >= s_.size();
    }
    bool Accept(char c) {
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Looks without taking the character; the end of the line reads as a zero.
    char Peek() {
        SkipSpace();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }
    bool Expect(char c) { return Accept(c) || Fail(std::string("'") + c + "' expected"); }

    // A run of characters up to white space or a comma.
    std::string_view Word() {
        // The word is empty at a comma or at the end of the line, and the position then stays
        // there. Callers that loop must treat an empty word as an error, or they would not move
        // on.
        SkipSpace();
        const size_t start = pos_;
        while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != ',') ++pos_;
        return s_.substr(start, pos_ - start);
    }
    std::string_view Ident() {
        SkipSpace();
        const size_t start = pos_;
        // When the next character cannot begin a name, nothing is taken and the result is empty;
        // callers turn that into their own error.
        if (pos_ < s_.size() && IsIdentStart(s_[pos_]))
            while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // A quoted text with the escapes \" \\ \n \t \r.
    bool Quoted(std::string* out) {
        if (!Expect('"')) return false;
        out->clear();
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c == '\\') {
                // A backslash at the very end leaves the loop and is reported below as a text not
                // closed.
                if (pos_ >= s_.size()) break;
                const char e = s_[pos_++];
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                if (e != 'n' && e != 't' && e != 'r' && e != '"' && e != '\\')
                    return Fail(std::string("unknown escape \\") + e);
            }
            out->push_back(c);
        }
        if (pos_ >= s_.size()) return Fail("text not closed");
        // Steps over the closing quote, so the next step starts behind the text.
        ++pos_;
        return true;
    }

    // A number: an integer (decimal or 0x hex, with an optional sign) or a float
    // (with a point or an exponent).
    bool Number(bool* isFloat, int64_t* integer, float* real) {
        // strtof and strtoll need a zero-terminated text, which a view into the line does not
        // give.
        const std::string word(NumberText());
        if (word.empty()) return Fail("number expected");
        // Hex is tested first because "e" is also a hex digit: 0x1E is the integer 30, while 1e3
        // is a float.
        const bool hex = word.find("0x") != std::string::npos || word.find("0X") != std::string::npos;
        *isFloat = !hex && word.find_first_of(".eE") != std::string::npos;
        char* end = nullptr;
        // Cleared because the conversions set errno on a range error but do not reset it on
        // success.
        errno = 0;
        if (*isFloat) {
            *real = std::strtof(word.c_str(), &end);
        } else {
            const long long value = std::strtoll(word.c_str(), &end, 0);
            *integer = value;
        }
        // The whole word must be used up. A lone "-" converts nothing, so end still points at it
        // and the word is refused like "12x".
        if (end == nullptr || *end != '\0' || errno == ERANGE) return Fail("bad number \"" + word + "\"");
        return true;
    }
    // An integer that must fit a 32-bit word, signed or not.
    bool Word32(uint32_t* word) {
        bool isFloat = false;
        int64_t integer = 0;
        float real = 0;
        if (!Number(&isFloat, &integer, &real)) return false;
        // A float is stored as its bit pattern, not rounded to an integer: 1.0 gives 0x3F800000.
        if (isFloat) {
            std::memcpy(word, &real, sizeof *word);
            return true;
        }
        // Signed and unsigned forms are both accepted, so -1 and 4294967295 give the same word
        // 0xFFFFFFFF.
        if (integer < INT32_MIN || integer > int64_t{UINT32_MAX}) return Fail("number does not fit 32 bits");
        *word = static_cast<uint32_t>(integer);
        return true;
    }
    // A float is refused even when it has a whole value, so 2.0 is an error where 2 is accepted.
    bool Integer(int64_t* value) {
        bool isFloat = false;
        float real = 0;
        if (!Number(&isFloat, value, &real)) return false;
        return !isFloat || Fail("integer expected");
    }

    // The first character decides the kind of operand: a quote, "@", "&", "$" or a letter.
    // Anything else is read as a number.
    bool Operand(stcm2::Operand* out) {
        SkipSpace();
        if (pos_ >= s_.size()) return Fail("operand expected");
        const char c = s_[pos_];
        // "&" has two uses, before a quoted text and before a name, so the character behind it is
        // looked at before anything is taken.
        if (c == '"' || (c == '&' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '"')) {
            const bool data = Accept('&');
            std::string text;
            if (!Quoted(&text)) return false;
            *out = Text(std::move(text), data);
            return true;
        }
        if (c == '@' || c == '&') {
            ++pos_;
            const std::string_view name = Ident();
            if (name.empty()) return Fail("name expected after @ or &");
            *out = Addr(std::string(name), c == '&');
            return true;
        }
        if (c == '$') {
            ++pos_;
            const std::string_view name = Ident();
            if (name.empty()) return Fail("block name expected after $");
            // A missing index counts as 0, so "$tbl" means the same as "$tbl[0, 0]", and "$tbl[2]"
            // leaves the row at 0.
            stcm2::Operand column = Int(0), row = Int(0);
            if (Accept('[')) {
                // An index is a full operand parsed by this same method, so it may be a register
                // or another block element, not just a number.
                if (!Operand(&column)) return false;
                if (Accept(',') && !Operand(&row)) return false;
                if (!Expect(']')) return false;
            }
            *out = Global(std::string(name), std::move(column), std::move(row));
            return true;
        }
        if (IsIdentStart(c)) return NamedOperand(out);
        bool isFloat = false;
        int64_t integer = 0;
        float real = 0;
        if (!Number(&isFloat, &integer, &real)) return false;
        *out = isFloat ? Real(real) : Int(integer);
        return true;
    }

    // The operand list after an action's name: operands separated by commas.
    bool Operands(std::vector<stcm2::Operand>* out) {
        // An action without operands is valid; *out is then left as it was.
        if (AtEnd()) return true;
        // After each comma another operand must follow, so "1, 2," fails with "operand expected".
        do {
            stcm2::Operand o;
            if (!Operand(&o)) return false;
            out->push_back(std::move(o));
        } while (Accept(','));
        return AtEnd() || Fail("',' or the end of the line expected");
    }

private:
    // Stops at "]" and ")" as well, which Word does not. In "$tbl[3]" the number is therefore "3",
    // and the bracket is left for Expect.
    std::string_view NumberText() {
        SkipSpace();
        const size_t start = pos_;
        while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != ',' && s_[pos_] != ']' && s_[pos_] != ')')
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // r0..r7, arg0..arg15, local<k>[index], link<n>, raw(w0, w1, w2).
    bool NamedOperand(stcm2::Operand* out) {
        // Digits belong to a name, so "arg12" arrives whole and is split into prefix and number
        // below.
        const std::string_view name = Ident();
        auto numbered = [&](std::string_view prefix, int64_t* n) {
            if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return false;
            const std::string digits(name.substr(prefix.size()));
            // Only digits may follow the prefix, so "r1x" is not a register, and at most nine of
            // them, so the value fits an int.
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return false;
            *n = std::strtoll(digits.c_str(), nullptr, 10);
            return true;
        };
        int64_t n = 0;
        // The three words go through Word32, so each may be a signed or unsigned integer or a
        // float taken as its bits.
        if (name == "raw") {
            uint32_t w[3];
            if (!Expect('(') || !Word32(&w[0]) || !Expect(',') || !Word32(&w[1]) || !Expect(',') ||
                !Word32(&w[2]) || !Expect(')'))
                return false;
            *out = Raw(w[0], w[1], w[2]);
            return true;
        }
        if (numbered("arg", &n)) {
            *out = Arg(static_cast<int>(n));
            return true;
        }
        if (numbered("link", &n)) {
            *out = Link(static_cast<int>(n));
            return true;
        }
        if (numbered("local", &n)) {
            // "local2" without brackets is element 0; with brackets the index may be any operand.
            stcm2::Operand element = Int(0);
            if (Accept('[') && (!Operand(&element) || !Expect(']'))) return false;
            *out = Local(static_cast<int>(n), std::move(element));
            return true;
        }
        if (numbered("r", &n)) {
            *out = Reg(static_cast<int>(n));
            return true;
        }
        return Fail("unknown operand \"" + std::string(name) + "\"");
    }

    std::string_view s_;
    size_t pos_ = 0;
    // Empty as long as no step has failed.
    std::string error_;
};

// The line without its comment (a ';' outside quotes).
std::string_view StripComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // An escaped character inside quotes is passed over, so \" does not end the text. In
        // "a\";b" the semicolon still belongs to the text.
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ';' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

bool HexByte(std::string_view text, uint8_t* byte) {
    // Exactly two characters are taken, so the value cannot exceed 0xFF, and 5 must be written as
    // "05".
    if (text.size() != 2) return false;
    char* end = nullptr;
    const std::string digits(text);
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (*end != '\0') return false;
    *byte = static_cast<uint8_t>(value);
    return true;
}

// One directive: .format, .start, .links, .global, .text, .bytes.
bool Directive(LineParser& in, std::string_view name, Program* program, int line) {
    if (name == ".format") {
        const std::string_view value = in.Word();
        // One character is stored as it is and a longer word is read as a number: ".format 7"
        // stores the character '7', while ".format 0x07" stores the byte 7.
        if (value.size() == 1) {
            program->format = value[0];
        } else {
            // The word gets a parser of its own, whose error is dropped, so the message comes from
            // the line's parser and names what was expected.
            LineParser number(value);
            int64_t code = 0;
            if (!number.Integer(&code) || code < 0 || code > 255) return in.Fail("format letter or byte expected");
            program->format = static_cast<char>(code);
        }
        return true;
    }
    if (name == ".start") {
        uint32_t word = 0;
        if (!in.Word32(&word)) return false;
        program->startWord = word;
        return true;
    }
    if (name == ".links") {
        int64_t count = 0;
        // If the number itself does not parse, its own message stays; this one appears for a
        // float-free value below -1.
        if (!in.Integer(&count) || count < -1) return in.Fail("link count expected (-1 for none)");
        program->linkCount = count;
        return true;
    }
    // All remaining directives begin with an item name. It is read before the directive is
    // matched, so an unknown one without a name reports the missing name.
    const std::string item(in.Ident());
    if (item.empty()) return in.Fail("item name expected");
    if (name == ".global") {
        const std::string_view type = in.Word();
        uint32_t typeWord = 0;
        if (type == "int") {
            typeWord = 0;
        } else if (type == "float") {
            typeWord = 1;
        } else {
            LineParser number(type);
            // Types other than the two named ones are given by their number, which goes into the
            // block unchanged.
            if (!number.Word32(&typeWord)) return in.Fail("block type expected (int, float or a number)");
        }
        uint32_t width = 0;
        if (!in.Word32(&width)) return false;
        std::vector<uint32_t> elements;
        while (!in.AtEnd()) {
            // Commas between the elements are optional, so "1 2" and "1, 2" give the same two
            // words.
            in.Accept(',');
            uint32_t word = 0;
            if (!in.Word32(&word)) return false;
            elements.push_back(word);
        }
        program->GlobalBlock(item, typeWord, width, std::move(elements), line);
        return true;
    }
    if (name == ".text") {
        std::string text;
        if (!in.Quoted(&text)) return false;
        program->TextItem(item, std::move(text), line);
        return true;
    }
    if (name == ".bytes") {
        std::vector<uint8_t> bytes;
        while (!in.AtEnd()) {
            uint8_t byte = 0;
            // The bytes are separated by white space only. A comma gives an empty word, which
            // fails here and so ends the loop.
            if (!HexByte(in.Word(), &byte)) return in.Fail("two hex digits expected");
            bytes.push_back(byte);
        }
        program->Bytes(item, std::move(bytes), line);
        return true;
    }
    return in.Fail("unknown directive " + std::string(name));
}

bool ParseLine(std::string_view text, Program* program, int line, std::string* error) {
    LineParser in(StripComment(text));
    // Blank lines and lines with only a comment add nothing to the program.
    if (in.AtEnd()) return true;
    bool ok = true;
    std::string_view word = in.Word();
    // "name:" defines a label; an action may follow on the same line.
    if (word.size() > 1 && word.back() == ':') {
        // The label is added before the rest of the line is parsed, so it stays in the program
        // even when the action behind it fails.
        program->Label(std::string(word.substr(0, word.size() - 1)), line);
        if (in.AtEnd()) return true;
        word = in.Word();
    }
    // A line that begins with a comma ends up here, since Word takes nothing at one.
    if (word.empty()) {
        ok = in.Fail("an action, label or directive expected");
    } else if (word[0] == '.') {
        // A directive reads only its own arguments, so text left over is caught here for all of
        // them.
        ok = Directive(in, word, program, line) && (in.AtEnd() || in.Fail("unexpected text after the directive"));
    } else if (word == "export") {
        std::string name;
        // Quotes allow export names with characters that an identifier cannot hold, such as
        // spaces.
        if (in.Peek() == '"') {
            ok = in.Quoted(&name);
        } else {
            name = std::string(in.Ident());
            ok = !name.empty() || in.Fail("export name expected");
        }
        ok = ok && (in.AtEnd() || in.Fail("unexpected text after the export name"));
        if (ok) program->Export(std::move(name), line);
    } else if (word == "call") {
        const std::string target(in.Ident());
        std::vector<Operand> operands;
        // The target may stand alone; operands need a comma after it, as in "call f, 1, arg0".
        ok = (!target.empty() || in.Fail("call target expected")) &&
             (in.AtEnd() || in.Expect(',')) && in.Operands(&operands);
        if (ok) program->Call(target, std::move(operands), line);
    } else {
        uint32_t opcode = 0;
        int32_t subOperation = kNoSubOperation;
        if (!OpcodeByName(word, &opcode, &subOperation)) {
            LineParser number(word);
            // An action without a known mnemonic can be written by its opcode number. The number's
            // own parser is discarded, so a misspelt name is reported as an unknown action.
            ok = number.Word32(&opcode) || in.Fail("unknown action \"" + std::string(word) + "\"");
        }
        // A sub-operation's mnemonic stands for the command with the sub-operation first.
        std::vector<Operand> operands;
        // The sub-operation must go in before the written operands, because it is the command's
        // first operand and the others follow it.
        if (subOperation != kNoSubOperation) operands.push_back(Int(subOperation));
        ok = ok && in.Operands(&operands);
        // The action is added only when the whole line has parsed, so a bad operand leaves no
        // half-built action behind.
        if (ok) program->Action(opcode, std::move(operands), line);
    }
    if (!ok) *error = "line " + std::to_string(line) + ": " + in.error();
    return ok;
}

}  // namespace

bool ParseSource(std::string_view source, Program* program, std::string* error) {
    int line = 0;
    while (!source.empty()) {
        const size_t end = source.find('\n');
        const std::string_view text = source.substr(0, end);
        // After a final newline the rest is empty and the loop ends; a last line without a newline
        // is still parsed.
        source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
        // Counting starts at 1 and includes blank lines, so the number in an error matches a text
        // editor.
        if (!ParseLine(text, program, ++line, error)) return false;
    }
    return true;
}

bool Assemble(std::string_view source, std::vector<uint8_t>* image, std::string* error) {
    Program program;
    // Build runs only when parsing succeeded; either step leaves its reason in the same *error.
    return ParseSource(source, &program, error) && program.Build(image, error);
}

}  // namespace stcm2
