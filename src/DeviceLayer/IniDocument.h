// The parsed form of the settings file, for the wrapper in IniFile.h: SimpleIni
// over UTF-16 text, without multi-keys or multi-line values. The stored bytes are
// code page 932 (UTF-8 when the file starts with the UTF-8 signature).
#pragma once

#include <cstddef>

// SimpleIni's own converters assume wchar_t; this system converts itself.
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#include <SimpleIni.h>

// Converts between the stored bytes and UTF-16, as SimpleIni asks its converter.
class IniStoreConverter {
public:
    explicit IniStoreConverter(bool storeIsUtf8) : utf8_(storeIsUtf8) {}

    // UTF-16 units the bytes give. Reading never fails on the text: a zero byte
    // is a line break, in a line that is not valid text each byte that begins no
    // character becomes "?", and a line that opens a section name ("[") without
    // closing it ("]") reads as a comment (";" put before its "[").
    size_t SizeFromStore(const char* data, size_t bytes);
    bool ConvertFromStore(const char* data, size_t bytes, char16_t* out, size_t outChars);
    // Bytes the terminated text needs, terminator included; (size_t)-1 on failure.
    size_t SizeToStore(const char16_t* text);
    bool ConvertToStore(const char16_t* text, char* out, size_t outBytes);

protected:
    IniStoreConverter() = default;

private:
    bool utf8_ = false;
};

using IniDocument = CSimpleIniTempl<char16_t, SI_GenericNoCase<char16_t>, IniStoreConverter>;

// Parses the stored bytes of a settings file into ini (left empty on failure).
// Every section name parsed is one closed line's, so saving writes each stored
// line once.
bool IniParseStored(const char* data, size_t bytes, IniDocument& ini);
// Reads the stored file into ini (left empty when nothing could be read). True
// when ini holds the stored settings or there are none (no file, or an empty
// one); false when a stored file could not be read or parsed.
bool IniLoadFromCloud(const char16_t* path, IniDocument& ini);
// What IniStoreToCloud made of a document.
enum class IniStoreResult {
    kStored,
    kTooLarge,  // larger than a read takes (kIniFileCap): the stored file is kept
    kRefused,   // not serialised, or the storage refused it
};
// Serialises ini and stores it whole, unless the text is larger than the next read
// would take: such a file would leave every later start on the defaults.
IniStoreResult IniStoreToCloud(const char16_t* path, const IniDocument& ini);
// The same, true when the file was stored.
bool IniSaveToCloud(const char16_t* path, const IniDocument& ini);
