// The Windows Media reader of the stand-in: it parses an ASF file from a byte
// stream (libavformat's ASF demuxer does the parsing) and hands its streams'
// compressed samples to a callback, in stream time order. Everything it reports
// arrives on its own thread: the status of each operation (opened, started,
// stopped, closed, end of file, end of streaming, error), the samples, and,
// with a clock provided by the user, the time up to which it has delivered.
#pragma once

#include "platform/dshow/Com.h"
#include "platform/dshow/MediaType.h"

// Statuses of IWMStatusCallback::OnStatus.
enum WMT_STATUS : int32_t {
    WMT_ERROR = 0,             // result: why the reader gave up (a damaged file, a failed allocation)
    WMT_OPENED = 1,            // result: whether Open found a file it can read
    WMT_EOF = 4,               // every sample of the file has been delivered
    WMT_END_OF_STREAMING = 6,  // follows WMT_EOF: the reader delivers nothing more
    WMT_STARTED = 11,          // Start took effect; samples follow
    WMT_STOPPED = 12,          // Stop took effect; no sample follows
    WMT_CLOSED = 13,           // Close took effect; the file and the callbacks are let go
};

enum WMT_ATTR_DATATYPE : int32_t {
    WMT_TYPE_DWORD = 0,
    WMT_TYPE_STRING = 1,
    WMT_TYPE_BINARY = 2,
    WMT_TYPE_BOOL = 3,
    WMT_TYPE_QWORD = 4,
    WMT_TYPE_WORD = 5,
    WMT_TYPE_GUID = 6,
};

enum WMT_STREAM_SELECTION : int32_t { WMT_OFF = 0, WMT_CLEANPOINT_ONLY = 1, WMT_ON = 2 };

// Flags of a delivered sample.
constexpr DWORD WM_SF_CLEANPOINT = 0x1;      // a key frame: decoding can start here
constexpr DWORD WM_SF_DISCONTINUITY = 0x2;   // the first sample of its stream after a start
constexpr DWORD WM_SF_DATALOSS = 0x4;

// Results of the reader.
constexpr HRESULT NS_E_INVALID_INPUT_FORMAT = AsResult(0xC00D0BBB);  // not an ASF file it can read
constexpr HRESULT NS_E_INVALID_DATA = AsResult(0xC00D002F);          // damaged or truncated data
constexpr HRESULT NS_E_INVALID_REQUEST = AsResult(0xC00D002B);       // not allowed in this state
constexpr HRESULT NS_E_NO_STREAM = AsResult(0xC00D0FB0);             // no stream the reader can describe

// The largest sample the reader hands out; a larger size in a file is damage.
constexpr DWORD kWmMaxSampleBytes = 16u << 20;
// The largest ASF header the reader reads.
constexpr uint64_t kWmMaxHeaderBytes = 16u << 20;

constexpr IID IID_INSSBuffer = {0xE1CD3524, 0x03D7, 0x11D2, {0x9E, 0xED, 0x00, 0x60, 0x97, 0xD2, 0xD7, 0xCF}};
constexpr IID IID_IWMStatusCallback = {0x6D7CDC70, 0x9888, 0x11D3, {0x8E, 0xDC, 0x00, 0xC0, 0x4F, 0x61, 0x09, 0xCF}};
constexpr IID IID_IWMReaderCallback = {0x96406BD8, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMReaderCallbackAdvanced = {0x96406BEB, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMReader = {0x96406BD6, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMReaderAdvanced = {0x96406BEA, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMReaderAdvanced2 = {0xAE14A945, 0xB90C, 0x4D0D, {0x91, 0x27, 0x80, 0xD6, 0x65, 0xF7, 0xD7, 0x3E}};
constexpr IID IID_IWMProfile = {0x96406BDB, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMStreamConfig = {0x96406BDC, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMMediaProps = {0x96406BCE, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};
constexpr IID IID_IWMHeaderInfo = {0x96406BDA, 0x2B2B, 0x11D3, {0xB3, 0x6B, 0x00, 0xC0, 0x4F, 0x61, 0x08, 0xFF}};

// A buffer that holds one sample.
struct INSSBuffer : IUnknown {
    virtual HRESULT GetLength(DWORD* length) = 0;
    // E_INVALIDARG past the maximum length.
    virtual HRESULT SetLength(DWORD length) = 0;
    virtual HRESULT GetMaxLength(DWORD* length) = 0;
    virtual HRESULT GetBuffer(BYTE** buffer) = 0;
    virtual HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) = 0;

protected:
    ~INSSBuffer() = default;
};

struct IWMStatusCallback : IUnknown {
    virtual HRESULT OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE type, BYTE* value,
                             void* context) = 0;

protected:
    ~IWMStatusCallback() = default;
};

struct IWMReaderCallback : IWMStatusCallback {
    // Decoded output samples: this reader delivers stream samples only, so it never calls this.
    virtual HRESULT OnSample(DWORD output, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                             void* context) = 0;

protected:
    ~IWMReaderCallback() = default;
};

// The advanced callback, found on the callback object through QueryInterface.
struct IWMReaderCallbackAdvanced : IUnknown {
    // One compressed sample of a stream whose stream samples were asked for.
    virtual HRESULT OnStreamSample(WORD stream, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                                   void* context) = 0;
    // With the user's clock: every sample before time has been delivered.
    virtual HRESULT OnTime(QWORD time, void* context) = 0;
    virtual HRESULT OnStreamSelection(WORD count, WORD* streams, WMT_STREAM_SELECTION* selections,
                                      void* context) = 0;
    virtual HRESULT OnOutputPropsChanged(DWORD output, WM_MEDIA_TYPE* type, void* context) = 0;
    // The buffer for the next sample of a stream set to allocate through the
    // callback, at least size bytes long.
    virtual HRESULT AllocateForStream(WORD stream, DWORD size, INSSBuffer** buffer, void* context) = 0;
    virtual HRESULT AllocateForOutput(DWORD output, DWORD size, INSSBuffer** buffer, void* context) = 0;

protected:
    ~IWMReaderCallbackAdvanced() = default;
};

struct IWMReader : IUnknown {
    // Closes the file; WMT_CLOSED follows (and the file's callbacks are released).
    virtual HRESULT Close() = 0;
    // Starts delivering at start (100-ns units); WMT_STARTED follows. The
    // duration (0: to the end) and the rate are kept but not used.
    virtual HRESULT Start(QWORD start, QWORD duration, float rate, void* context) = 0;
    virtual HRESULT Stop() = 0;

protected:
    ~IWMReader() = default;
};

struct IWMReaderAdvanced : IUnknown {
    // With the user's clock the reader delivers only up to the time given with DeliverTime.
    virtual HRESULT SetUserProvidedClock(BOOL userClock) = 0;
    virtual HRESULT DeliverTime(QWORD time) = 0;
    virtual HRESULT SetReceiveStreamSamples(WORD stream, BOOL receive) = 0;
    virtual HRESULT SetAllocateForStream(WORD stream, BOOL allocate) = 0;

protected:
    ~IWMReaderAdvanced() = default;
};

struct IWMReaderAdvanced2 : IWMReaderAdvanced {
    // Opens the file in stream; WMT_OPENED follows with the result.
    virtual HRESULT OpenStream(IStream* stream, IWMReaderCallback* callback, void* context) = 0;

protected:
    ~IWMReaderAdvanced2() = default;
};

struct IWMMediaProps : IUnknown {
    virtual HRESULT GetType(GUID* type) = 0;
    // The media type with its format block right after the record: a first call
    // with a null type answers the size, a second fills a buffer of that size.
    virtual HRESULT GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) = 0;

protected:
    ~IWMMediaProps() = default;
};

// One stream of the open file; its media properties through QueryInterface.
struct IWMStreamConfig : IUnknown {
    virtual HRESULT GetStreamType(GUID* type) = 0;
    virtual HRESULT GetStreamNumber(WORD* number) = 0;

protected:
    ~IWMStreamConfig() = default;
};

// The streams of the open file, found on the reader through QueryInterface.
struct IWMProfile : IUnknown {
    virtual HRESULT GetStreamCount(DWORD* count) = 0;
    virtual HRESULT GetStream(DWORD index, IWMStreamConfig** config) = 0;

protected:
    ~IWMProfile() = default;
};

// The file's attributes, found on the reader through QueryInterface: "Duration"
// (a QWORD of 100-ns units) for stream 0.
struct IWMHeaderInfo : IUnknown {
    // A first call with a null value answers the length.
    virtual HRESULT GetAttributeByName(WORD* stream, LPCWSTR16 name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                       WORD* length) = 0;

protected:
    ~IWMHeaderInfo() = default;
};
constexpr HRESULT ASF_E_NOTFOUND = AsResult(0xC00D07F0);
constexpr HRESULT ASF_E_BUFFERTOOSMALL = AsResult(0xC00D07D2);

// Makes a reader (counted once). The reserved object and the rights are not used.
HRESULT WMCreateReader(IUnknown* reserved, DWORD rights, IWMReader** reader);
