/*
 * Turns code page 932 names into UTF-8, copying plain ASCII directly and sending the rest through
 * two heap buffers, and opens files by the result.
 */
#include "DeviceLayer/HostPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "DeviceLayer/Cp932Convert.h"
#include "platform/base/TextConvert.h"

bool HostPathFromCp932(const char* cp932, std::string* utf8) {
    if (cp932 == nullptr) return false;
    // ASCII names are the same in both; most names are.
    size_t length = 0;
    while (cp932[length] != 0 && static_cast<unsigned char>(cp932[length]) < 0x80)
        ++length;
    // A byte of 0x80 or more, or too long a name, sends the whole name through the conversion
    // below.
    if (cp932[length] == 0 && length < kCp932WideChars) {
        utf8->assign(cp932, length);
        return true;
    }
    auto wide = std::make_unique<char16_t[]>(kCp932WideChars);
    if (!Cp932Convert(wide.get(), kCp932WideChars, cp932)) return false;
    // A UTF-16 unit takes at most three bytes of UTF-8.
    const size_t bytes = kCp932WideChars * 3;
    auto narrow = std::make_unique<char[]>(bytes);
    if (!Utf16ToUtf8(narrow.get(), bytes, wide.get(), kCp932WideChars * sizeof(char16_t)))
        return false;
    // Reached only on success, so a failed call leaves the caller's string unchanged.
    utf8->assign(narrow.get());
    return true;
}

int OpenHostFileForRead(const char* cp932) {
    std::string path;
    // An empty name converts successfully, so it needs its own check.
    if (!HostPathFromCp932(cp932, &path) || path.empty()) return -1;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
