// Stand-in for the text conversions of the engine layer and Cp932Convert until
// they land: the same declarations (Cp932Convert.h, TextConvert.h), done with
// iconv without the real module's care for unmappable characters. Delete this
// file when the real ones arrive.
#include <iconv.h>

#include <cstring>
#include <string>

#include "ApplicationLayer/Win32/Cp932Convert.h"
#include "ApplicationLayer/Win32/ProcessLocks.h"
#include "SystemLayer/highend/zel/TextConvert.h"

namespace {

// Converts `bytes` bytes and adds a terminator of `unit` bytes; nothing is written
// unless the whole result fits.
bool Convert(const char* to, const char* from, const char* in, size_t bytes, char* out,
             size_t outBytes, size_t unit) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure with the value -1 rather than null; there is no descriptor to
    // close then.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Four output bytes for each input byte cover the conversions here, such as one ASCII byte
    // becoming two in UTF-16 or a two-byte unit becoming three in UTF-8. One iconv call is
    // therefore enough, with no loop to enlarge the buffer.
    std::string result(bytes * 4 + 16, '\0');
    char* src = const_cast<char*>(in);
    size_t srcLeft = bytes;
    char* dst = result.data();
    size_t dstLeft = result.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // Invalid or incomplete input makes iconv return -1. The whole conversion then fails, and the
    // caller's buffer stays as it was.
    if (rc == static_cast<size_t>(-1) || srcLeft != 0) return false;
    size_t produced = result.size() - dstLeft;
    // Sizes are in bytes: "A" as UTF-16 produces 2 and needs 2 more for the terminator, so
    // outBytes must be at least 4.
    if (produced + unit > outBytes) return false;
    std::memcpy(out, result.data(), produced);
    std::memset(out + produced, 0, unit);
    return true;
}

// Counts units up to the terminator or the limit, so text that fills its buffer without a
// terminator is not read past its end.
size_t Length16(const char16_t* text, size_t maxUnits) {
    size_t n = 0;
    while (n < maxUnits && text[n])
        ++n;
    return n;
}

size_t Length8(const char* text, size_t maxBytes) {
    size_t n = 0;
    while (n < maxBytes && text[n])
        ++n;
    return n;
}

}  // namespace

bool Utf8ToUtf16(char16_t* out, size_t outBytes, const char* text) {
    // The null check must come before strlen. The terminator is counted in the size, but Length8
    // stops in front of it and Convert adds its own.
    return text && Utf8ToUtf16(out, outBytes, text, std::strlen(text) + 1);
}

// The little-endian encoding is named outright, so iconv puts no byte order mark in front of the
// result.
bool Utf8ToUtf16(char16_t* out, size_t outBytes, const char* text, size_t textBytes) {
    return text && Convert("UTF-16LE", "UTF-8", text, Length8(text, textBytes),
                           reinterpret_cast<char*>(out), outBytes, 2);
}

bool Utf16ToUtf8(char* out, size_t outBytes, const char16_t* text, size_t textBytes) {
    // textBytes is halved to limit the count in units, and the length found is doubled again
    // because Convert takes bytes. An odd last byte is ignored.
    return text && Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text),
                           Length16(text, textBytes / 2) * 2, out, outBytes, 1);
}

bool Utf16ToSjis(char* out, size_t outBytes, const char16_t* text, size_t textBytes) {
    return text && Convert("CP932", "UTF-16LE", reinterpret_cast<const char*>(text),
                           Length16(text, textBytes / 2) * 2, out, outBytes, 1);
}

bool SjisToUtf16(char16_t* out, size_t outBytes, const char* text, size_t textBytes) {
    return text && Convert("UTF-16LE", "CP932", text, Length8(text, textBytes),
                           reinterpret_cast<char*>(out), outBytes, 2);
}

bool Cp932Convert(char16_t* out, size_t outChars, const char* text) {
    if (!text) return false;
    // The guard holds Cp932Lock until the return, so calls of both overloads run one at a time.
    // Null text is turned away before the lock is taken.
    CriticalSectionGuard guard(&Cp932Lock);
    // outChars counts UTF-16 units and SjisToUtf16 expects bytes, so 260 units are passed as 520.
    return SjisToUtf16(out, outChars * sizeof(char16_t), text, std::strlen(text) + 1);
}

bool Cp932Convert(char* out, size_t outBytes, const char16_t* text) {
    if (!text) return false;
    CriticalSectionGuard guard(&Cp932Lock);
    // The limit is only nominal, so the text must be terminated. The size passed on is in bytes
    // and includes the terminator: two characters give (2 + 1) x 2 = 6.
    return Utf16ToSjis(out, outBytes, text, (Length16(text, SIZE_MAX / 2) + 1) * 2);
}
