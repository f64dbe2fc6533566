#include "ApplicationLayer/Win32/IniFile.h"

// The one place SimpleIni's member definitions are compiled; the document type is
// instantiated here for every user of IniDocument.h.
#define SI_IMPLEMENTATION
#include "ApplicationLayer/Win32/IniDocument.h"

#include <climits>
#include <cstring>
#include <string>

#include "ApplicationLayer/Win32/CloudStorage.h"
#include "SystemLayer/highend/zel/TextConvert.h"

template class CSimpleIniTempl<char16_t, SI_GenericNoCase<char16_t>, IniStoreConverter>;

namespace {

constexpr size_t kFailed = static_cast<size_t>(-1);

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// A document as each call builds it: UTF-16, no UTF-8 store, no multi-keys, no
// multi-line values.
struct FreshDocument {
    IniDocument ini{false, false, false};
};

}  // namespace

// --- Store conversion -------------------------------------------------------

size_t IniStoreConverter::SizeFromStore(const char* data, size_t bytes) {
    std::u16string text(bytes + 1, u'\0');
    if (!ConvertFromStore(data, bytes, text.data(), text.size())) return kFailed;
    return std::char_traits<char16_t>::length(text.c_str()) + (std::memchr(data, 0, bytes) ? 1 : 0);
}

bool IniStoreConverter::ConvertFromStore(const char* data, size_t bytes, char16_t* out,
                                         size_t outChars) {
    // Every stored byte gives at most one UTF-16 unit.
    std::u16string text(bytes + 1, u'\0');
    size_t outBytes = text.size() * sizeof(char16_t);
    bool ok = utf8_ ? Utf8ToUtf16(text.data(), outBytes, data, bytes)
                    : SjisToUtf16(text.data(), outBytes, data, bytes);
    if (!ok) return false;
    size_t length = std::char_traits<char16_t>::length(text.c_str());
    if (length > outChars) return false;
    std::memcpy(out, text.data(), length * sizeof(char16_t));
    if (length < outChars) out[length] = 0;
    return true;
}

size_t IniStoreConverter::SizeToStore(const char16_t* text) {
    // A UTF-16 unit needs at most three bytes of UTF-8 and two of code page 932.
    size_t units = std::char_traits<char16_t>::length(text);
    std::string stored(units * 3 + 1, '\0');
    if (!ConvertToStore(text, stored.data(), stored.size())) return kFailed;
    return std::strlen(stored.c_str()) + 1;
}

bool IniStoreConverter::ConvertToStore(const char16_t* text, char* out, size_t outBytes) {
    size_t textBytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    return utf8_ ? Utf16ToUtf8(out, outBytes, text, textBytes)
                 : Utf16ToSjis(out, outBytes, text, textBytes);
}

// --- Cloud load and store ---------------------------------------------------

bool IniParseStored(const char* data, size_t bytes, IniDocument& ini) {
    ini.Reset();
    if (ini.LoadData(data, bytes) >= 0) return true;
    ini.Reset();
    return false;
}

bool IniLoadFromCloud(const char16_t* path, IniDocument& ini) {
    ini.Reset();
    uint8_t* data = nullptr;
    int32_t bytes = 0;
    if (CloudReadWhole(path, &data, &bytes, kIniFileCap)) {
        const bool parsed =
            IniParseStored(reinterpret_cast<const char*>(data), static_cast<size_t>(bytes), ini);
        delete[] data;
        return parsed;
    }
    // Nothing was read: that is only right for a file that is absent or empty.
    if (!CloudExists(path)) return true;
    char probe;
    return CloudGetFileSize(path) == 0 && CloudRead(path, &probe, 1) == 0;
}

bool IniSaveToCloud(const char16_t* path, const IniDocument& ini) {
    std::string text;
    if (ini.Save(text, ini.IsUnicode()) < 0 || text.size() > INT32_MAX) return false;
    return CloudWrite(path, text.data(), static_cast<int32_t>(text.size()));
}

// --- The wrapper ------------------------------------------------------------

const char16_t* IniGetFilePath() {
    return kIniFileName;
}

bool IniGetFilePath(char16_t* out, size_t outChars) {
    constexpr size_t kLength = std::char_traits<char16_t>::length(kIniFileName);
    if (!out || outChars == 0) return false;
    if (outChars <= kLength) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, kIniFileName, sizeof(kIniFileName));
    return true;
}

int32_t IniReadInt(const char16_t* section, const char16_t* key, int32_t defaultValue,
                   const char16_t* path) {
    if (!section || !key) return defaultValue;
    FreshDocument document;
    IniLoadFromCloud(path, document.ini);
    // Read as the 32-bit platform's strtol would: out-of-range values saturate.
    long value = document.ini.GetLongValue(section, key, defaultValue);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

size_t IniReadString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                     char16_t* out, size_t outChars, const char16_t* path) {
    if (!out || outChars == 0) return 0;
    const char16_t* value = nullptr;
    FreshDocument document;
    if (section && key) {
        IniLoadFromCloud(path, document.ini);
        value = document.ini.GetValue(section, key, nullptr);
    }
    if (!value) value = defaultValue ? defaultValue : u"";

    size_t length = std::char_traits<char16_t>::length(value);
    size_t copied = length < outChars - 1 ? length : outChars - 1;
    // A cut never leaves the first half of a surrogate pair alone.
    if (copied < length && copied > 0 && IsHighSurrogate(value[copied - 1])) --copied;
    std::memcpy(out, value, copied * sizeof(char16_t));
    out[copied] = 0;
    return copied;
}

bool IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                    const char16_t* path) {
    if (!section || !key || !value || !path) return false;
    FreshDocument document;
    // A stored file that could not be read must not be replaced by this one key.
    if (!IniLoadFromCloud(path, document.ini)) return false;
    if (document.ini.SetValue(section, key, value) < 0) return false;
    return IniSaveToCloud(path, document.ini);
}
