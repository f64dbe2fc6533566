/*
 * Turns code-page 932 names into UTF-8 or UTF-16 through one shared iconv helper and opens host
 * files by the result. ASCII names skip iconv, and with it the lock. A failed UTF-8 conversion
 * leaves the caller's string unchanged, while a failed UTF-16 one leaves an empty string.
 */
#include "SystemLayer/highend/loader/HostPath.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ApplicationLayer/Win32/ProcessLocks.h"

namespace {

constexpr size_t kMaxConvertedUnits = 10240;

bool IsAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

// Converts with iconv into out (at most capacity bytes); the length written or -1.
ptrdiff_t Convert(const char* to, const char* text, char* out, size_t capacity) {
    CriticalSectionGuard guard(&Cp932Lock);
    iconv_t cd = iconv_open(to, "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char* in = const_cast<char*>(text);
    // The terminator is not counted, so the output carries none and callers go by the returned
    // length.
    size_t inLeft = std::strlen(text);
    char* outPtr = out;
    size_t outLeft = capacity;
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv reports invalid input, a cut-off character and a full output buffer alike as -1.
    if (result == static_cast<size_t>(-1) || inLeft != 0) return -1;
    return outPtr - out;
}

}  // namespace

bool HostPathFromCp932(const char* cp932, std::string* utf8) {
    if (cp932 == nullptr) return false;
    if (std::strlen(cp932) >= kMaxConvertedUnits) return false;
    if (IsAscii(cp932)) {
        utf8->assign(cp932);
        return true;
    }
    // Three bytes per input byte suffice: a one-byte half-width katakana takes three in UTF-8, a
    // two-byte character no more than three.
    std::vector<char> buffer(kMaxConvertedUnits * 3);
    const ptrdiff_t length = Convert("UTF-8", cp932, buffer.data(), buffer.size());
    if (length < 0) return false;
    utf8->assign(buffer.data(), static_cast<size_t>(length));
    return true;
}

bool Utf16FromCp932(const char* cp932, char16_t* destination, size_t capacity) {
    if (cp932 == nullptr || destination == nullptr || capacity == 0) return false;
    std::vector<char> buffer(capacity * sizeof(char16_t));
    const ptrdiff_t length = Convert("UTF-16LE", cp932, buffer.data(), buffer.size());
    const size_t units = length < 0 ? 0 : static_cast<size_t>(length) / 2;
    // One unit must stay free for the terminator: with capacity 4, three units fit and four are
    // refused.
    if (length < 0 || units >= capacity) {
        destination[0] = 0;
        return false;
    }
    for (size_t i = 0; i < units; ++i)
        destination[i] = static_cast<char16_t>(static_cast<unsigned char>(buffer[2 * i]) |
                                               static_cast<unsigned char>(buffer[2 * i + 1]) << 8);
    destination[units] = 0;
    return true;
}

int OpenHostFileForRead(const char* cp932) {
    std::string path;
    if (!HostPathFromCp932(cp932, &path) || path.empty()) return -1;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
