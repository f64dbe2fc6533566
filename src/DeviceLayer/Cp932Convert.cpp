/*
 * Wraps the shared text conversions in one process-wide lock and passes them sizes in bytes.
 */
#include "DeviceLayer/Cp932Convert.h"

#include <cstring>
#include <string>

#include "DeviceLayer/ProcessLocks.h"
#include "platform/base/TextConvert.h"

bool Cp932Convert(char16_t* out, size_t outChars, const char* text) {
    // The size test keeps the multiplication below from wrapping. The added 1 converts the
    // terminator too.
    if (!text || outChars > SIZE_MAX / sizeof(char16_t)) return false;
    CriticalSectionGuard guard(&Cp932Lock);
    return SjisToUtf16(out, outChars * sizeof(char16_t), text, std::strlen(text) + 1);
}

bool Cp932Convert(char* out, size_t outBytes, const char16_t* text) {
    if (!text) return false;
    size_t units = std::char_traits<char16_t>::length(text);
    CriticalSectionGuard guard(&Cp932Lock);
    return Utf16ToSjisExact(out, outBytes, text, (units + 1) * sizeof(char16_t));
}
