#pragma once

// Shared pieces of the tools' text forms (the descriptions that the writers read and the
// listings they print back): a tokenised line with typed reads that throw the tool's own
// error with the line number, an appending printf, and the shortest float text that
// reads back as the same float.

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// One line of a description, split at white space; "#" starts a comment. Every failed
// read throws Error("line N: ...").
template <typename Error>
class TextLine {
public:
    TextLine(std::string_view line, int number) : number_(number) {
        std::istringstream in{std::string(line)};
        for (std::string token; in >> token;) {
            if (token[0] == '#') break;
            tokens_.push_back(token);
        }
    }

    bool Empty() const { return tokens_.empty(); }
    int Number() const { return number_; }
    bool AtEnd() const { return next_ >= tokens_.size(); }
    const std::string& Peek() const { return tokens_[next_]; }

    const std::string& Word(const char* what) {
        if (AtEnd()) Fail(std::string("missing ") + what);
        return tokens_[next_++];
    }
    bool Accept(const char* word) {
        if (AtEnd() || tokens_[next_] != word) return false;
        ++next_;
        return true;
    }
    // A 32-bit integer, signed or unsigned, in any base strtoll reads.
    uint32_t Int(const char* what) {
        const std::string& token = Word(what);
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(token.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || value < INT32_MIN || value > UINT32_MAX)
            Fail(std::string("bad ") + what + ": " + token);
        return static_cast<uint32_t>(value);
    }
    float Float(const char* what) {
        const std::string& token = Word(what);
        char* end = nullptr;
        const float value = std::strtof(token.c_str(), &end);
        if (end == token.c_str() || *end != '\0') Fail(std::string("bad ") + what + ": " + token);
        return value;
    }
    bool NextIsNumber() const {
        if (AtEnd()) return false;
        const char c = Peek()[0];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }
    [[noreturn]] void Fail(const std::string& message) const {
        throw Error("line " + std::to_string(number_) + ": " + message);
    }

private:
    std::vector<std::string> tokens_;
    size_t next_ = 0;
    int number_;
};

// Calls fn(line) for each line of text, numbered from 1.
template <typename Error, typename Fn>
void ForEachTextLine(std::string_view text, Fn fn) {
    int number = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        TextLine<Error> line(text.substr(at, end - at), ++number);
        at = end + 1;
        if (!line.Empty()) fn(line);
    }
}

inline void TextPrint(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends the formatted text, however long.
inline void TextPrint(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(length) + 1, format, again);
        out.resize(at + static_cast<size_t>(length));
    }
    va_end(again);
}

// The shortest text that reads back as the same float, always with a point or exponent.
inline std::string FloatText(float value) {
    char buffer[48];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    std::string text = buffer;
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}
