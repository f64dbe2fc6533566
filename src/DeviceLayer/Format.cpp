/*
 * Formats text with a small printf-like subset and appends strings within a given size. FormatText
 * and FormatTextUnbounded both run BoundedFormat, which walks the format and sends each piece
 * through an Output that tracks the room left. FormatStringsOnly is separate: it knows only "%s",
 * takes its arguments as an array and cuts at whole UTF-8 characters, where the others cut at
 * bytes. Results that do not fit are shortened, and the returned count is what was produced, not
 * what would have been needed.
 */
#include "DeviceLayer/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A numeric field is built in a buffer of this many characters, so no width
// may exceed it.
constexpr int kNumericFieldSize = 36;
// Fields this wide or wider are reported on the standard output.
constexpr int kNumericFieldWarnWidth = 32;
// A "%f" sequence, "%" to "f" included, must be shorter than this.
constexpr size_t kFloatSequenceLimit = 16;
constexpr int kFloatPrecisionLimit = 64;

// Where characters go: the destination (or nowhere) and what room is left.
struct Output {
    char* destination;
    // Counts the terminator: a size of 8 is full at 7 characters. Since produced never passes size
    // - 1, the subtraction in Room cannot wrap.
    size_t size;  // 0: no limit
    size_t produced = 0;

    bool Full() const { return size != 0 && produced >= size - 1; }
    // Characters a field may still use.
    size_t Room() const { return size == 0 ? SIZE_MAX : size - 1 - produced; }

    // Does not check the room itself; callers test Full first.
    void Put(char c) {
        if (destination) destination[produced] = c;
        ++produced;
    }
    // Puts a field, cut to the room that is left.
    void PutField(const char* text, size_t length) {
        size_t room = Room();
        if (length > room) length = room;
        if (destination) std::memcpy(destination + produced, text, length);
        produced += length;
    }
};

// Reads decimal digits, saturating far above any width a buffer can hold.
int ReadNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        // Further digits are still consumed but no longer added, so the result never exceeds
        // 999999 and the int cannot overflow.
        if (value < 100000) value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

void PutNumeric(Output& out, bool negative, uint32_t magnitude, unsigned base, bool upper,
                bool zeroFill, int width) {
    if (width >= kNumericFieldWarnWidth) std::fputs("error!!!", stdout);
    // The cap keeps the padding inside field, whose 16 extra characters leave space for the sign
    // and digits.
    if (width > kNumericFieldSize) width = kNumericFieldSize;

    char digits[16];
    int count = 0;
    const char* letters = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are copied back in reverse below. Testing at the end makes
    // a value of 0 print as "0".
    do {
        digits[count++] = letters[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);

    char field[kNumericFieldSize + 16];
    int length = 0;
    int signWidth = negative ? 1 : 0;
    int fill = width - count - signWidth;
    // The sign goes before zeros but after spaces: -42 in width 5 has a fill of 2, giving "-0042"
    // or "  -42".
    if (zeroFill) {
        if (negative) field[length++] = '-';
        for (; fill > 0; --fill)
            field[length++] = '0';
    } else {
        for (; fill > 0; --fill)
            field[length++] = ' ';
        if (negative) field[length++] = '-';
    }
    while (count > 0)
        field[length++] = digits[--count];
    out.PutField(field, static_cast<size_t>(length));
}

void PutString(Output& out, const char* text, int width) {
    if (!text) text = "";
    size_t length = std::strlen(text);
    // The width is not capped here, so Full is what ends the padding in a bounded buffer. "abc" in
    // width 5 gets two spaces in front.
    for (size_t pad = length; pad < static_cast<size_t>(width) && !out.Full(); ++pad)
        out.Put(' ');
    out.PutField(text, length);
}

void PutFloat(Output& out, double value, bool zeroFill, int width, bool hasPrecision,
              int precision) {
    if (width > kNumericFieldSize) width = kNumericFieldSize;
    if (precision > kFloatPrecisionLimit) precision = kFloatPrecisionLimit;
    char sequence[48];
    // The sequence is rebuilt with the capped numbers, so "%099.80f" is run as "%036.64f". A width
    // of 0 comes out as a bare zero flag, which pads nothing.
    if (hasPrecision)
        std::snprintf(sequence, sizeof sequence, "%%%s%d.%df", zeroFill ? "0" : "", width,
                      precision);
    else
        std::snprintf(sequence, sizeof sequence, "%%%s%df", zeroFill ? "0" : "", width);

    // The widest double in "%f" with the precision limit fits comfortably.
    char field[512];
    int length = std::snprintf(field, sizeof field, sequence, value);
    if (length < 0) return;
    out.PutField(field, static_cast<size_t>(length) < sizeof field ? static_cast<size_t>(length)
                                                                   : sizeof field - 1);
}

}  // namespace

int32_t BoundedFormat(char* destination, size_t size, const char* format, va_list arguments) {
    Output out{destination, size};
    va_list args;
    // Works on a copy, so the caller's argument list is not advanced.
    va_copy(args, arguments);

    const char* p = format;
    // Once the output is full the rest of the format is not looked at, and its arguments are not
    // read.
    while (*p && !out.Full()) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        const char* start = p++;
        bool zeroFill = false;
        if (*p == '0') {
            zeroFill = true;
            ++p;
        }
        // Only a zero flag, a width and a precision are parsed. A "-" or a length letter such as
        // "l" is taken as the conversion itself and ends in the default case.
        int width = ReadNumber(p);
        bool hasPrecision = false;
        int precision = 0;
        if (*p == '.') {
            ++p;
            hasPrecision = true;
            precision = ReadNumber(p);
        }
        char conversion = *p;
        // A format that ends inside a sequence prints nothing for it: "50%" gives "50".
        if (conversion == '\0') break;
        ++p;
        switch (conversion) {
            case 'd': {
                int value = va_arg(args, int);
                // Subtracting as unsigned also covers the lowest int, whose magnitude 2147483648
                // does not fit in an int.
                uint32_t magnitude =
                    value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
                PutNumeric(out, value < 0, magnitude, 10, false, zeroFill, width);
                break;
            }
            case 'u':
                PutNumeric(out, false, va_arg(args, unsigned), 10, false, zeroFill, width);
                break;
            case 'x':
            case 'X':
                PutNumeric(out, false, va_arg(args, unsigned), 16, conversion == 'X', zeroFill,
                           width);
                break;
            case 'c':
                // Width is ignored here. A zero character is stored and counted like any other, so
                // the text can end before the returned count.
                out.Put(static_cast<char>(va_arg(args, int) & 0xFF));
                break;
            case 's':
                // The precision is not passed on, so "%.3s" still prints the whole string.
                PutString(out, va_arg(args, const char*), width);
                break;
            case 'f': {
                // Taken before the length test, so later conversions still read their own
                // arguments when this sequence is copied out as it stands.
                double value = va_arg(args, double);
                if (static_cast<size_t>(p - start) >= kFloatSequenceLimit)
                    out.PutField(start, static_cast<size_t>(p - start));
                else
                    PutFloat(out, value, zeroFill, width, hasPrecision, precision);
                break;
            }
            default:
                // Prints the character without reading an argument, which is how "%%" gives "%".
                out.Put(conversion);
                break;
        }
    }
    va_end(args);
    // In range because produced is at most size - 1. With no size limit the destination needs one
    // byte more than the returned count; with a null destination the text is only counted.
    if (destination) destination[out.produced] = '\0';
    return static_cast<int32_t>(out.produced);
}

int32_t FormatText(char* destination, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t produced = BoundedFormat(destination, size, format, args);
    va_end(args);
    return produced;
}

// A size of 0 means no limit, so the caller must provide a destination that holds the whole result
// and its terminator.
int32_t FormatTextUnbounded(char* destination, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t produced = BoundedFormat(destination, 0, format, args);
    va_end(args);
    return produced;
}

namespace {

// The length of the UTF-8 character that begins with the byte (1 for a stray byte).
size_t CharacterLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

// Each "%s" uses up one entry of the array; a null or absent entry prints nothing. Other
// sequences, such as "%d", are copied unchanged.
int32_t FormatStringsOnly(char* destination, size_t size, const char* format,
                          const char* const* arguments, size_t count) {
    if (destination == nullptr || size == 0) return 0;
    size_t used = 0, next = 0;
    bool full = false;
    // Copies the text's characters while each fits whole before the terminator.
    auto put = [&](const char* text, size_t length) {
        for (size_t at = 0; at < length && !full;) {
            // The minimum keeps a character broken off at the end of the text from being read past
            // its terminator.
            const size_t n = std::min(CharacterLength(static_cast<unsigned char>(text[at])), length - at);
            // The first character that does not fit ends all output, even if a later one is
            // shorter. With size 6 and 2 bytes used, one 3-byte character fits (5) and a second
            // does not.
            if (used + n > size - 1) {
                full = true;
                break;
            }
            std::memcpy(destination + used, text + at, n);
            used += n;
            at += n;
        }
    };
    for (const char* p = format != nullptr ? format : ""; *p != '\0' && !full;) {
        if (p[0] == '%' && p[1] == 's') {
            const char* argument = next < count && arguments != nullptr ? arguments[next] : nullptr;
            ++next;
            if (argument != nullptr) put(argument, std::strlen(argument));
            p += 2;
            continue;
        }
        // Starting one past p copies a "%" that begins no "%s" as plain text and makes sure the
        // loop moves on.
        const char* end = p + 1;
        while (*end != '\0' && *end != '%') ++end;
        put(p, static_cast<size_t>(end - p));
        p = end;
    }
    destination[used] = '\0';
    return static_cast<int32_t>(used);
}

// Has no size to check against: the destination must already be terminated and have room for the
// whole source.
char* AppendText(char* destination, const char* source) {
    if (source && *source) std::strcat(destination, source);
    return destination;
}

// The size is that of the whole buffer, not of the room left in it.
char* AppendText(char* destination, size_t size, const char* source) {
    if (!source || !*source || size == 0) return destination;
    size_t used = strnlen(destination, size);
    // No terminator was found within size, so the text is cut to size - 1 characters and nothing
    // is appended.
    if (used == size) {
        destination[size - 1] = '\0';
        return destination;
    }
    size_t length = std::strlen(source);
    // With size 8 and 5 characters used, at most 2 are appended, leaving the last byte for the
    // terminator.
    if (length > size - 1 - used) length = size - 1 - used;
    std::memcpy(destination + used, source, length);
    destination[used + length] = '\0';
    return destination;
}
