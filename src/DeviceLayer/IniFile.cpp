#include "DeviceLayer/IniFile.h"

// The one place SimpleIni's member definitions are compiled; the document type is
// instantiated here for every user of IniDocument.h.
#define SI_IMPLEMENTATION
#include "DeviceLayer/IniDocument.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "DeviceLayer/CloudStorage.h"
#include "platform/base/TextConvert.h"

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

namespace {

// Decodes a piece of stored text that holds no zero byte; false when it is not
// valid text.
bool DecodePiece(const char* data, size_t bytes, bool utf8, std::u16string* out) {
    // Every stored byte gives at most one UTF-16 unit.
    std::u16string text(bytes + 1, u'\0');
    const size_t outBytes = text.size() * sizeof(char16_t);
    if (!(utf8 ? Utf8ToUtf16(text.data(), outBytes, data, bytes)
               : SjisToUtf16(text.data(), outBytes, data, bytes)))
        return false;
    out->append(text.c_str());
    return true;
}

// A line that does not decode: each character that does is kept, each byte that
// begins none becomes "?".
void DecodeLeniently(const char* data, size_t bytes, bool utf8, std::u16string* out) {
    const size_t longest = utf8 ? 4 : 2;
    size_t at = 0;
    while (at < bytes) {
        // ASCII is the same in both encodings.
        if (static_cast<unsigned char>(data[at]) < 0x80) {
            out->push_back(static_cast<char16_t>(data[at++]));
            continue;
        }
        size_t length = 1;
        while (length <= longest && at + length <= bytes &&
               !DecodePiece(data + at, length, utf8, out))
            ++length;
        if (length > longest || at + length > bytes) {
            out->push_back(u'?');
            length = 1;
        }
        at += length;
    }
}

bool IsLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r';
}

// The parser takes a line that opens a section name ("[") as a section header even
// when the name is never closed ("]") on it, and keeps that unterminated name: it
// runs on over the following lines, which the parser then moves and cuts, so the
// keys after it land in a section whose name holds line breaks, and every save
// stores those lines once more. Such a line is no section header: it becomes a
// comment (";" before its "["), which keeps its text and leaves the keys after it
// in the section before it. A stored comment stays one, so this holds across saves.
std::u16string CommentOutUnclosedSectionNames(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size() + 16);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        size_t first = start;
        while (first < end && (text[first] == u' ' || text[first] == u'\t'))
            ++first;
        out.append(text, start, first - start);
        const std::u16string_view line(text.data() + first, end - first);
        if (!line.empty() && line.front() == u'[' && line.find(u']') == line.npos)
            out.push_back(u';');
        // The line with the break that ends it ("\r\n" is two breaks, the second
        // ending an empty line).
        const size_t next = end < text.size() ? end + 1 : end;
        out.append(text, first, next - first);
        start = next;
    }
    return out;
}

// The stored bytes as text. A zero byte counts as a line break, so that nothing
// after it is lost; a line that is not valid text is decoded leniently on its own,
// so one bad byte costs neither the keys around it nor later writes.
std::u16string DecodeText(const char* data, size_t bytes, bool utf8) {
    std::string stored(data, bytes);
    for (char& c : stored)
        if (c == '\0') c = '\n';
    std::u16string text;
    if (DecodePiece(stored.data(), stored.size(), utf8, &text)) return text;
    text.clear();
    size_t start = 0;
    while (start <= stored.size()) {
        size_t end = stored.find('\n', start);
        if (end == std::string::npos) end = stored.size();
        if (!DecodePiece(stored.data() + start, end - start, utf8, &text))
            DecodeLeniently(stored.data() + start, end - start, utf8, &text);
        if (end < stored.size()) text.push_back(u'\n');
        start = end + 1;
    }
    return text;
}

// The stored bytes as the parser is given them.
std::u16string DecodeStored(const char* data, size_t bytes, bool utf8) {
    return CommentOutUnclosedSectionNames(DecodeText(data, bytes, utf8));
}

}  // namespace

size_t IniStoreConverter::SizeFromStore(const char* data, size_t bytes) {
    return DecodeStored(data, bytes, utf8_).size();
}

bool IniStoreConverter::ConvertFromStore(const char* data, size_t bytes, char16_t* out,
                                         size_t outChars) {
    const std::u16string text = DecodeStored(data, bytes, utf8_);
    if (text.size() > outChars) return false;
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    if (text.size() < outChars) out[text.size()] = 0;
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

IniStoreResult IniStoreToCloud(const char16_t* path, const IniDocument& ini) {
    std::string text;
    if (ini.Save(text, ini.IsUnicode()) < 0) return IniStoreResult::kRefused;
    if (text.size() > static_cast<size_t>(kIniFileCap)) return IniStoreResult::kTooLarge;
    return CloudWrite(path, text.data(), static_cast<int32_t>(text.size()))
               ? IniStoreResult::kStored
               : IniStoreResult::kRefused;
}

bool IniSaveToCloud(const char16_t* path, const IniDocument& ini) {
    return IniStoreToCloud(path, ini) == IniStoreResult::kStored;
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

namespace {

// Set once a write failed and said so; a write that succeeds clears it, so each run
// of failures is said once on standard error, not at every setting.
std::atomic<bool> gWriteFailureSaid{false};
// Set once a write was refused for the file's size. That file stays as it is, and
// every later write that adds to it is refused too, whatever succeeds between them:
// said once for the whole run.
std::atomic<bool> gTooLargeSaid{false};

void SayWriteFailure(const char* reason) {
    std::fprintf(stderr,
                 "settings: VelmoraMiro.ini cannot be written (%s); settings changed now "
                 "last only until the game ends\n",
                 reason);
}

bool WriteOutcome(bool stored, const char* reason) {
    if (stored)
        gWriteFailureSaid.store(false);
    else if (!gWriteFailureSaid.exchange(true))
        SayWriteFailure(reason);
    return stored;
}

bool StoreOutcome(const char16_t* path, const IniDocument& ini) {
    const IniStoreResult result = IniStoreToCloud(path, ini);
    if (result != IniStoreResult::kTooLarge)
        return WriteOutcome(result == IniStoreResult::kStored, "the storage refused the file");
    if (!gTooLargeSaid.exchange(true))
        SayWriteFailure("it would grow past the 1 MiB a start reads, so it is left as it is");
    return false;
}

}  // namespace

bool IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value,
                    const char16_t* path) {
    if (!section || !key || !value || !path) return false;
    FreshDocument document;
    // A stored file that could not be read must not be replaced by this one key.
    if (!IniLoadFromCloud(path, document.ini))
        return WriteOutcome(false, "the stored file cannot be read, so it is left as it is");
    if (document.ini.SetValue(section, key, value) < 0) return false;
    return StoreOutcome(path, document.ini);
}

bool IniWriteStrings(const IniEntry* entries, size_t count, const char16_t* path) {
    if (!path || (count > 0 && !entries)) return false;
    FreshDocument document;
    if (!IniLoadFromCloud(path, document.ini))
        return WriteOutcome(false, "the stored file cannot be read, so it is left as it is");
    bool set = true;
    for (size_t i = 0; i < count; ++i) {
        const IniEntry& entry = entries[i];
        if (!entry.section || !entry.key || !entry.value ||
            document.ini.SetValue(entry.section, entry.key, entry.value) < 0)
            set = false;
    }
    return StoreOutcome(path, document.ini) && set;
}
