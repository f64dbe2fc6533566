/*
 * Reads mark-up byte by byte and keeps no state between calls. One path cuts a single character
 * from a terminated string; the other walks a bracketed list and runs both number readers at the
 * start of each argument. The readers answer only a value, not where they stopped, so the walk
 * looks for the next comma or bracket itself.
 */
#include "SystemLayer/highend/zel/window/WindowTextMarkup.h"

#include <cstring>
#include <limits>

namespace {

bool Continuation(uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of a valid UTF-8 sequence at p, or 0.
uint32_t Utf8Length(const uint8_t* p) {
    const uint8_t b0 = p[0];
    uint32_t length = 0;
    if (b0 <= 0x7F) return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) length = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF7) length = 4;
    else return 0;
    // A terminator fails Continuation, so the walk stops at it.
    for (uint32_t i = 1; i < length; ++i)
        if (!Continuation(p[i])) return 0;
    return length;
}

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int32_t wndTextReadInteger(const char* p) {
    while (Blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    // One past the i32 maximum, which is the magnitude of the minimum, so -2147483648 reads
    // exactly. Once value reaches it, further digits only set it back here: 99999999999 ends as
    // 2147483648 and is then clamped to 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; Digit(*p); ++p) value = value >= kLimit ? kLimit : value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

float wndTextReadDecimal(const char* p) {
    while (Blank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    double value = 0.0;
    // Digits after value has reached 1e30 are dropped, so a long run stays near 1e31 at most, well
    // inside float range.
    for (; Digit(*p); ++p) value = value < 1e30 ? value * 10.0 + (*p - '0') : value;
    if (*p == '.') {
        double scale = 0.1;
        for (++p; Digit(*p); ++p, scale *= 0.1) value += (*p - '0') * scale;
    }
    if (value > std::numeric_limits<float>::max()) value = std::numeric_limits<float>::max();
    return static_cast<float>(negative ? -value : value);
}

TextChar wndTextCutChar(const char* text, bool utf8Mode) {
    TextChar out{};
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (p == nullptr || p[0] == 0) return out;
    uint32_t length = Utf8Length(p);
    if (length == 0) {
        // p[0] is not the terminator here, so reading p[1] stays within the string.
        const uint8_t b0 = p[0], b1 = p[1];
        if (utf8Mode) {
            length = b0 > 0x7F && b1 != 0 ? 2 : 1;
        } else {
            const bool lead = (b0 >= 0x81 && b0 <= 0x9F) || (b0 >= 0xE0 && b0 <= 0xFC);
            // The lower bound 0x40 also rules out the terminator as second byte: 0x82 0xA0 gives
            // 2, but 0x82 at the end of the text gives 1.
            length = lead && b1 >= 0x40 && b1 <= 0xFC ? 2 : 1;
        }
    }
    std::memcpy(out.bytes, p, length);
    out.length = length;
    return out;
}

const char* wndTextReadArguments(const char* text, TagArgument* out, uint32_t count, bool* present) {
    // Cleared before any return, so callers find zeros even when there is no bracket.
    for (uint32_t i = 0; i < count; ++i) out[i] = TagArgument{};
    if (present != nullptr) *present = text != nullptr && *text == '[';
    if (text == nullptr || *text != '[') return text;
    const char* p = text + 1;
    for (uint32_t i = 0; i < count; ++i) {
        if (*p == '@') {
            out[i].at = true;
            ++p;
        }
        // Both readers start at the same byte: 2.5 gives integer 2 and decimal 2.5.
        out[i].integer = wndTextReadInteger(p);
        out[i].decimal = wndTextReadDecimal(p);
        // On to the next argument, or stop at the closing bracket or the end.
        while (*p != '\0' && *p != ',' && *p != ']') ++p;
        if (*p != ',') break;
        ++p;
    }
    while (*p != '\0' && *p != ']') ++p;
    return *p == ']' ? p + 1 : p;
}
