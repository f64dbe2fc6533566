// The media-graph interfaces that the demultiplexer filter implements or calls:
// filters and pins, the sample transport (samples, allocators, the input side of
// a pin), the upstream asynchronous reader, seeking, and the graph's event sink
// and the playback interfaces an application drives a graph with.
#pragma once

#include "platform/dshow/Com.h"
#include "platform/dshow/MediaType.h"

struct IBaseFilter;
struct IMediaSample;

// Result codes of the graph.
constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = AsResult(0x80040200);
constexpr HRESULT VFW_E_NOT_CONNECTED = AsResult(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = AsResult(0x8004020A);
constexpr HRESULT VFW_E_NOT_COMMITTED = AsResult(0x80040211);      // the allocator is decommitted
constexpr HRESULT VFW_E_SIZENOTSET = AsResult(0x80040212);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = AsResult(0x80040207);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = AsResult(0x80040204);
constexpr HRESULT VFW_E_NO_TRANSPORT = AsResult(0x80040266);  // the other pin lacks the transport asked for
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = AsResult(0x8004022A);
constexpr HRESULT VFW_E_WRONG_STATE = AsResult(0x80040227);
constexpr HRESULT VFW_E_TIMEOUT = AsResult(0x8004022E);
constexpr HRESULT VFW_E_INVALID_DIRECTION = AsResult(0x80040208);
constexpr HRESULT VFW_E_NOT_FOUND = AsResult(0x80040216);

// Events a filter sends to the graph (IMediaEventSink::Notify) and an
// application takes from it (IMediaEventEx::GetEvent).
constexpr LONG EC_COMPLETE = 0x01;    // every stream has been rendered to its end
constexpr LONG EC_USERABORT = 0x02;
constexpr LONG EC_ERRORABORT = 0x03;  // param1: the failure's result code

enum FILTER_STATE : int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION : int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

constexpr size_t MAX_PIN_NAME = 128;
struct PIN_INFO {
    IBaseFilter* pFilter;  // counted: the caller releases it
    PIN_DIRECTION dir;
    char16_t achName[MAX_PIN_NAME];
};

constexpr IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaFilter = {0x56A86899, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID IID_IMediaSample = {0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMemAllocator = {0x56A8689C, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMemInputPin = {0x56A8689D, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaEventSink = {0x56A868A2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IAsyncReader = {0x56A868AA, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaEventEx = {0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};

// One connection end of a filter.
struct IPin : IUnknown {
    // Output side: connects to receivePin, with type when given, else with the
    // first of this pin's own types that both pins accept.
    virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) = 0;
    // Input side: called by the connecting output pin.
    virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
    // S_FALSE when the pin was not connected.
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
    // S_OK when the pin would accept the type, S_FALSE when not.
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

protected:
    ~IPin() = default;
};

struct IEnumPins : IUnknown {
    // Up to count pins (counted); S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** copy) = 0;

protected:
    ~IEnumPins() = default;
};

// The graph a filter belongs to; its event sink is found through QueryInterface.
struct IFilterGraph : IUnknown {
protected:
    ~IFilterGraph() = default;
};

struct IMediaEventSink : IUnknown {
    virtual HRESULT Notify(LONG code, uintptr_t param1, uintptr_t param2) = 0;

protected:
    ~IMediaEventSink() = default;
};

struct IBaseFilter : IUnknown {
    virtual HRESULT GetClassID(CLSID* id) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    // The state; the time-out is not used (no state change here is ever pending).
    virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    // The pin named id (its pin name), counted.
    virtual HRESULT FindPin(LPCWSTR16 id, IPin** pin) = 0;
    // Joins (graph set) or leaves (null) a graph; the graph is not counted.
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR16 name) = 0;

protected:
    ~IBaseFilter() = default;
};

// One buffer of media data with its times and flags.
struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(uint8_t** buffer) = 0;
    virtual LONG GetSize() = 0;
    // S_OK with both times, VFW_S_NO_STOP_TIME with the start only, else an error.
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    // Null start clears the times; null end sets the start only.
    virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    virtual HRESULT IsSyncPoint() = 0;  // S_OK or S_FALSE
    virtual HRESULT SetSyncPoint(BOOL sync) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL preroll) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG length) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;

protected:
    ~IMediaSample() = default;
};
constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = AsResult(0x80040249);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = AsResult(0x8004020D);

struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};

// A pool of samples: committed it hands out free samples, decommitted it
// refuses (and wakes every waiting GetBuffer), the memory going when the last
// sample comes back.
struct IMemAllocator : IUnknown {
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    // Waits for a free sample (flag AM_GBF_NOWAIT: does not wait).
    virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                              DWORD flags) = 0;
    virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;

protected:
    ~IMemAllocator() = default;
};
constexpr DWORD AM_GBF_NOWAIT = 4;

// The input side of a pin that takes samples.
struct IMemInputPin : IUnknown {
    // The pin's own allocator, or VFW_E_NO_ALLOCATOR to let the output pin bring one.
    virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
    virtual HRESULT Receive(IMediaSample* sample) = 0;
    virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;

protected:
    ~IMemInputPin() = default;
};

// The pull side of an upstream pin that offers a file's bytes.
struct IAsyncReader : IUnknown {
    // Reads length bytes at position; S_FALSE when fewer were there.
    virtual HRESULT SyncRead(LONGLONG position, LONG length, uint8_t* buffer) = 0;
    virtual HRESULT Length(LONGLONG* total, LONGLONG* available) = 0;

protected:
    ~IAsyncReader() = default;
};

// Seeking: capabilities, time formats and positions, all in 100-ns media time.
constexpr DWORD AM_SEEKING_CanSeekAbsolute = 0x1;
constexpr DWORD AM_SEEKING_CanSeekForwards = 0x2;
constexpr DWORD AM_SEEKING_CanSeekBackwards = 0x4;
constexpr DWORD AM_SEEKING_CanGetCurrentPos = 0x8;
constexpr DWORD AM_SEEKING_CanGetStopPos = 0x10;
constexpr DWORD AM_SEEKING_CanGetDuration = 0x20;

// How SetPositions reads each position (the low two bits of its flags).
constexpr DWORD AM_SEEKING_NoPositioning = 0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 1;
constexpr DWORD AM_SEEKING_RelativePositioning = 2;     // to the current value
constexpr DWORD AM_SEEKING_IncrementalPositioning = 3;  // stop only: from the current position
constexpr DWORD AM_SEEKING_PositioningBitsMask = 3;

constexpr GUID TIME_FORMAT_MEDIA_TIME = {0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

struct IMediaSeeking : IUnknown {
    virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT IsFormatSupported(const GUID* format) = 0;
    virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
    virtual HRESULT GetTimeFormat(GUID* format) = 0;
    virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                      const GUID* sourceFormat) = 0;
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                 DWORD stopFlags) = 0;
    virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
    virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;

protected:
    ~IMediaSeeking() = default;
};

// What an application drives a whole graph with.
struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;

protected:
    ~IMediaControl() = default;
};

struct IMediaEventEx : IUnknown {
    // The next event; E_ABORT when none came within the time-out (0: none waiting).
    virtual HRESULT GetEvent(LONG* code, uintptr_t* param1, uintptr_t* param2, LONG milliseconds) = 0;
    // Frees what an event's parameters hold.
    virtual HRESULT FreeEventParams(LONG code, uintptr_t param1, uintptr_t param2) = 0;

protected:
    ~IMediaEventEx() = default;
};
