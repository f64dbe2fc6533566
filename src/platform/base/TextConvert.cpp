/*
 * Converts text between UTF-8, UTF-16 and code page 932; UTF-8 is coded by hand, the code page
 * goes through iconv. Input ends at its first zero or at the given size, and sizes are in bytes
 * for UTF-16 too. Converters that fill a caller's buffer build the whole result first and hand it
 * to CopyOut, so a false return leaves that buffer untouched.
 */
#include "platform/base/TextConvert.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The byte order is named because plain "UTF-16" lets iconv write or interpret a byte order mark.
constexpr const char* kUtf16Code =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kSjisCode = "CP932";
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence of at most `left` bytes; kInvalid for overlong
// forms, surrogates, values above U+10FFFF and cut or malformed sequences.
char32_t DecodeUtf8(const unsigned char* p, size_t left, size_t& length) {
    // Needs at least one byte. E3 81 82 takes 3 from the lead, then 0xC1, then 0x3042. On failure
    // the length may be unset, so callers must test the result before using it.
    unsigned char lead = p[0];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    char32_t value;
    char32_t minimum;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return kInvalid;
    }
    if (length > left) return kInvalid;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return kInvalid;
        value = value << 6 | (p[i] & 0x3F);
    }
    // The minimum catches the remaining overlong forms: E0 80 80 decodes to 0, below 0x800. The
    // upper limit catches F4 90 80 80, which gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kInvalid;
    return value;
}

// Decodes one code point of UTF-16; kInvalid for an unpaired surrogate.
char32_t DecodeUtf16(const char16_t* p, size_t left, size_t& length) {
    char16_t unit = p[0];
    // Set before the checks, so even an invalid unit reports a length of 1.
    length = 1;
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit > 0xDBFF || left < 2 || p[1] < 0xDC00 || p[1] > 0xDFFF) return kInvalid;
    length = 2;
    // D83D DE00 gives 0x3D << 10 | 0x200 = 0xF600, plus 0x10000 = U+1F600.
    return 0x10000 + ((char32_t{unit} - 0xD800) << 10 | (char32_t{p[1]} - 0xDC00));
}

size_t Utf16Length(const char16_t* text, size_t maxUnits) {
    size_t n = 0;
    while (n < maxUnits && text[n] != 0)
        ++n;
    return n;
}

bool IsValidUtf16(const char16_t* text, size_t units) {
    for (size_t i = 0; i < units;) {
        size_t length;
        if (DecodeUtf16(text + i, units - i, length) == kInvalid) return false;
        i += length;
    }
    return true;
}

// All or nothing: a result that doesn't fit is refused, never cut.
bool CopyOut(void* out, size_t outBytes, const void* data, size_t dataBytes) {
    if (dataBytes > outBytes) return false;
    std::memcpy(out, data, dataBytes);
    return true;
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Iconv() {
        // A failed iconv_open returns -1, which must not be closed.
        if (Ok()) iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return handle_; }

private:
    iconv_t handle_;
};

// Converts valid UTF-16 to code page 932, putting "?" for each code point that
// the code page has no character for.
bool EncodeSjis(const char16_t* text, size_t units, std::string& result, bool substitute) {
    // The text must already be valid UTF-16, which ToSjis checks; the substitution step relies on
    // it to find the length of a code point.
    Iconv cd(kSjisCode, kUtf16Code);
    if (!cd.Ok()) return false;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
    size_t inLeft = units * sizeof(char16_t);
    result.assign(units * 2 + 16, '\0');
    size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = result.data() + used;
        size_t outLeft = result.size() - used;
        size_t rc = iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
        // iconv advances the input and output even when it stops with an error, so what it wrote
        // before stopping is kept and the next round continues from there.
        used = result.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            // Growing may move the string, which is why the output pointer is rebuilt from the
            // used count in each round.
            result.resize(result.size() * 2);
        } else if (errno == EILSEQ && substitute) {
            size_t length;
            // The input now points at the character that was refused. A surrogate pair is skipped
            // as a whole, so it yields one "?" and not two.
            DecodeUtf16(reinterpret_cast<const char16_t*>(in), inLeft / sizeof(char16_t), length);
            if (used == result.size()) result.resize(result.size() * 2);
            result[used++] = '?';
            in += length * sizeof(char16_t);
            inLeft -= length * sizeof(char16_t);
            // Puts the converter back in its initial state before it goes on after the skipped
            // character.
            iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
        } else {
            return false;
        }
    }
    result.resize(used);
    return true;
}

}  // namespace

bool Utf8ToUtf16(char16_t* out, size_t outBytes, const char* text) {
    if (!text) return false;
    return Utf8ToUtf16(out, outBytes, text, std::strlen(text) + 1);
}

bool Utf8ToUtf16(char16_t* out, size_t outBytes, const char* text, size_t textBytes) {
    if (!out || !text) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // The text needs no terminator if textBytes ends it.
    size_t bytes = strnlen(text, textBytes);
    std::u16string result;
    result.reserve(bytes + 1);
    for (size_t i = 0; i < bytes;) {
        size_t length;
        char32_t c = DecodeUtf8(p + i, bytes - i, length);
        if (c == kInvalid) return false;
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its top ten bits give D83D, its low ten DE00.
            result.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    result.push_back(u'\0');
    return CopyOut(out, outBytes, result.data(), result.size() * sizeof(char16_t));
}

std::string Utf16ForMessage(const char16_t* text) {
    if (!text) return {};
    const size_t units = std::char_traits<char16_t>::length(text);
    // Three bytes per unit are enough: a unit outside a surrogate pair needs at most three, and a
    // pair needs four for its two units.
    std::string shown(units * 3 + 1, '\0');
    if (!Utf16ToUtf8(shown.data(), shown.size(), text, (units + 1) * sizeof(char16_t)))
        return "(not valid UTF-16)";
    shown.resize(std::strlen(shown.c_str()));
    for (char& c : shown) {
        // Control characters, line breaks included, become "?" so the message stays on one line.
        // Without the unsigned cast, bytes of multi-byte characters could compare as negative and
        // be replaced too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return shown;
}

bool Utf16ToUtf8(char* out, size_t outBytes, const char16_t* text, size_t textBytes) {
    if (!out || !text) return false;
    // The division drops an odd last byte.
    size_t units = Utf16Length(text, textBytes / sizeof(char16_t));
    std::string result;
    result.reserve(units * 3 + 1);
    for (size_t i = 0; i < units;) {
        size_t length;
        char32_t c = DecodeUtf16(text + i, units - i, length);
        if (c == kInvalid) return false;
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | c >> 6));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+3042 splits into 3, 1 and 2, giving E3 81 82.
            result.push_back(static_cast<char>(0xE0 | c >> 12));
            result.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | c >> 18));
            result.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        i += length;
    }
    result.push_back('\0');
    return CopyOut(out, outBytes, result.data(), result.size());
}

namespace {

// UTF-16 to terminated code page 932; substitute: "?" for what the code page lacks.
bool ToSjis(char* out, size_t outBytes, const char16_t* text, size_t textBytes, bool substitute) {
    if (!out || !text) return false;
    size_t units = Utf16Length(text, textBytes / sizeof(char16_t));
    // Malformed input fails in both modes; "?" stands only for valid characters that the code page
    // lacks.
    if (!IsValidUtf16(text, units)) return false;
    std::string result;
    if (!EncodeSjis(text, units, result, substitute)) return false;
    result.push_back('\0');
    return CopyOut(out, outBytes, result.data(), result.size());
}

}  // namespace

bool Utf16ToSjis(char* out, size_t outBytes, const char16_t* text, size_t textBytes) {
    return ToSjis(out, outBytes, text, textBytes, true);
}

bool Utf16ToSjisExact(char* out, size_t outBytes, const char16_t* text, size_t textBytes) {
    return ToSjis(out, outBytes, text, textBytes, false);
}

bool SjisToUtf16(char16_t* out, size_t outBytes, const char* text, size_t textBytes) {
    if (!out || !text) return false;
    size_t bytes = strnlen(text, textBytes);
    Iconv cd(kUtf16Code, kSjisCode);
    if (!cd.Ok()) return false;
    // Each byte of code page 932 gives at most one UTF-16 unit.
    std::u16string result(bytes + 1, u'\0');
    char* in = const_cast<char*>(text);
    size_t inLeft = bytes;
    char* outPtr = reinterpret_cast<char*>(result.data());
    // Leaves out the last unit, which is kept for the terminator.
    size_t outLeft = bytes * sizeof(char16_t);
    if (iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    // A call without input flushes any output the converter still holds.
    if (iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return false;
    // For a one-byte and a two-byte character, bytes is 3 and 2 of the 6 output bytes stay free,
    // so 3 - 1 = 2 units.
    size_t units = bytes - outLeft / sizeof(char16_t);
    result[units] = u'\0';
    return CopyOut(out, outBytes, result.data(), (units + 1) * sizeof(char16_t));
}
