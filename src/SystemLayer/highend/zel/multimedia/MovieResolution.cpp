/*
 * Keeps the movie resolution setting in memory and in the ini file, and builds the file name of a
 * low-resolution movie from it. Loading replaces an unusable stored value with 0 and writes the
 * result back. Setting a value changes memory alone until it is saved. The path function follows
 * the value in memory, so load or set it first.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "DeviceLayer/IniFile.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"

namespace {

constexpr char16_t kSection[] = u"GRAPHICS";
constexpr char16_t kKey[] = u"MovieResolution";
constexpr size_t kValueChars = 256;

uint16_t gResolution = 0;

// A stored value as a resolution: a whole number 0..2, anything else 0.
uint16_t ParseResolution(const char16_t* text) {
    uint32_t value = 0;
    size_t digits = 0;
    for (; text[digits] != 0; ++digits) {
        // At most five digits pass, so the value stays at 99999 or below and cannot overflow.
        // Leading zeros are accepted: "002" gives 2.
        if (text[digits] < u'0' || text[digits] > u'9' || digits > 4) return 0;
        value = value * 10 + static_cast<uint32_t>(text[digits] - u'0');
    }
    return digits > 0 && value < kUtilMovieResolutionCount ? static_cast<uint16_t>(value) : 0;
}

void WriteResolution() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", gResolution);
    char16_t wide[16] = {};
    for (size_t i = 0; text[i] != 0; ++i) wide[i] = static_cast<char16_t>(text[i]);
    IniWriteString(kSection, kKey, wide, IniGetFilePath());
}

}  // namespace

uint16_t UtilMovieGetResolution() {
    return gResolution;
}

bool UtilMovieSetResolution(int32_t value) {
    if (value < 0 || value >= kUtilMovieResolutionCount) return false;
    gResolution = static_cast<uint16_t>(value);
    return true;
}

void UtilMovieLoadResolution() {
    gResolution = kUtilMovieResolutionLow;
    char16_t value[kValueChars] = {};
    IniReadString(kSection, kKey, u"0", value, kValueChars, IniGetFilePath());
    // An unreadable or out-of-range value becomes 0, and is written back so.
    gResolution = ParseResolution(value);
    WriteResolution();
}

void UtilMovieSaveResolution() {
    WriteResolution();
}

bool UtilMovieMakeLowPath(char* destination, const char* source, size_t size) {
    if (destination == nullptr || source == nullptr || size == 0) return false;
    if (gResolution != kUtilMovieResolutionLow) {
        std::snprintf(destination, size, "%s", source);
        return true;
    }
    const size_t length = std::strlen(source);
    // Room for the four characters of "_Low" and the terminator: an 8-character source needs 13
    // bytes.
    if (size < length + 5) return false;
    const char* dot = std::strrchr(source, '.');
    const char* slash = std::strrchr(source, '/');
    // A dot before the last slash belongs to a folder, so "v1.0/intro" becomes "v1.0/intro_Low",
    // while "mv/a.xyz" becomes "mv/a_Low.xyz".
    if (dot == nullptr || (slash != nullptr && dot < slash)) dot = source + length;
    const std::string extension(dot, std::min<size_t>(std::strlen(dot), kUtilMovieMaxExtension));
    const std::string base(source, static_cast<size_t>(dot - source));
    std::snprintf(destination, size, "%s_Low%s", base.c_str(), extension.c_str());
    return true;
}
