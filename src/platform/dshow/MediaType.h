// The media-type record of the media graph and the format records it carries:
// what a pin connection agrees on (major type, subtype, format block) and what
// the Windows Media reader reports for each stream of a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dshow/Com.h"
#include "platform/win32/Win32Window.h"

// Major types, subtypes and format types. A subtype made from a four-character
// code or a wave format tag is that number in the first field of the base GUID
// {xxxxxxxx-0000-0010-8000-00AA00389B71}.
constexpr GUID MEDIATYPE_Stream = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID MEDIASUBTYPE_Asf = {0x6B6D0801, 0x9ADA, 0x11D0, {0xA5, 0x20, 0x00, 0xA0, 0xD1, 0x01, 0x29, 0xC0}};
constexpr GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr GUID FORMAT_None = {0x0F6417D6, 0xC318, 0x11D0, {0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// The subtype of a four-character code (video) or a wave format tag (audio).
constexpr GUID SubtypeOfCode(uint32_t code) {
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;   // never used here: always null
    ULONG cbFormat;   // bytes at pbFormat
    uint8_t* pbFormat;
};
// The reader's media type is the graph's.
using WM_MEDIA_TYPE = AM_MEDIA_TYPE;

// A media type that owns its format block (allocated with new[]); copies copy it.
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const AM_MEDIA_TYPE& type);
    CMediaType(const CMediaType& type);
    CMediaType& operator=(const AM_MEDIA_TYPE& type);
    CMediaType& operator=(const CMediaType& type);
    ~CMediaType();

    // Replaces the format block with a copy of size bytes; false when out of memory.
    bool SetFormat(const void* format, size_t size);
    void ResetFormat();
    bool MatchesMajorAndSub(const GUID& major, const GUID& sub) const {
        return majortype == major && subtype == sub;
    }
};

// A copy of type (format block included) in memory of its own; the caller frees
// it with DeleteMediaType. Null when out of memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* type);
// Frees a media type made by CreateMediaType.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Frees the format block of a media type whose block was allocated with new[].
void FreeMediaType(AM_MEDIA_TYPE& type);

// The format records, laid out as the graph's consumers read them.
// RECT: Win32Window.h.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;  // the four-character code of the video codec
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Video: the rectangles, rates and the bitmap header, the codec's private data after it.
struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);

#pragma pack(push, 1)
// Audio: the wave format, the codec's private data (cbSize bytes) after it.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
