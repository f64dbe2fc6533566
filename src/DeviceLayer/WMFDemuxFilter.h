// The demultiplexer filter that the executable exports for programs that load
// it as a filter library: it takes an ASF file from the upstream pin's
// asynchronous reader, parses it with the Windows Media reader, and puts each
// stream's compressed samples out on an output pin of its own. Nothing in the
// game builds a media graph or makes this filter; CreateInstance is its only
// entry point.
#pragma once

#include <vector>

#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/OutputQueue.h"
#include "platform/dshow/WmReader.h"

// Registration data.
constexpr CLSID CLSID_WMFDemuxFilter = {0x81CD7609, 0x9B1A, 0x45C9, {0xA9, 0xF2, 0x11, 0x92, 0xA9, 0xBA, 0x57, 0x9D}};
constexpr DWORD kWMFDemuxMerit = 0x00600000;
extern const char16_t kWMFDemuxFilterName[];
extern const REGPINTYPES kWMFDemuxInputTypes[1];   // stream / ASF
extern const REGPINTYPES kWMFDemuxVideoTypes[1];   // video, any subtype
extern const REGPINTYPES kWMFDemuxAudioTypes[1];   // audio, any subtype
extern const REGFILTERPINS kWMFDemuxPins[3];       // "Input", "Video Output", "Audio Output"
extern const AMOVIESETUP_FILTER kWMFDemuxSetup;

// How long the connecting thread waits for the reader's opened, stopped and
// closed statuses before it gives up (and logs it).
constexpr DWORD kWMFDemuxReaderWaitMs = 10000;

// Where the filter gets its reader from; the Windows Media reader by default.
using WMFDemuxReaderFactory = HRESULT (*)(IWMReader** reader);
// Tests supply a reader of their own (null restores the default) and a shorter wait.
void WMFDemuxSetReaderFactory(WMFDemuxReaderFactory factory);
void WMFDemuxSetReaderWaitMs(DWORD milliseconds);

class WMFDemuxFilter;

// A read-only byte stream over the upstream pin's asynchronous reader, with a
// 64-bit position of its own (clones start where their original stands).
class StreamOnAsyncReader final : public CUnknown, public IStream {
public:
    StreamOnAsyncReader(IAsyncReader* reader, ULONGLONG position);
    ~StreamOnAsyncReader() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override;
    HRESULT Stat(STATSTG* stat, DWORD flags) override;
    HRESULT Clone(IStream** copy) override;
    // Not implemented: the stream is read-only and unlocked.
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT SetSize(ULONGLONG size) override;
    HRESULT CopyTo(IStream* to, ULONGLONG count, ULONGLONG* read, ULONGLONG* written) override;
    HRESULT Commit(DWORD flags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULONGLONG offset, ULONGLONG count, DWORD type) override;
    HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG count, DWORD type) override;

private:
    IAsyncReader* reader_;  // counted
    ULONGLONG position_;
};

// One media sample of the graph seen as a Windows Media buffer, so that the
// reader writes a stream sample straight into a downstream allocator's buffer.
// QueryInterface for IID_IMediaSample hands out the wrapped sample.
class EncapsulateSample final : public CUnknown, public INSSBuffer {
public:
    explicit EncapsulateSample(IMediaSample* sample);
    ~EncapsulateSample() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT GetLength(DWORD* length) override;
    HRESULT SetLength(DWORD length) override;
    HRESULT GetMaxLength(DWORD* length) override;
    HRESULT GetBuffer(BYTE** buffer) override;
    HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) override;

private:
    IMediaSample* sample_;  // counted
};

// The input pin, "Input": it takes stream/ASF only.
class StreamInput final : public CBasePin {
public:
    StreamInput(WMFDemuxFilter* filter, CRITICAL_SECTION* lock);

    // VFW_E_TYPE_NOT_ACCEPTED for anything but stream/ASF.
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    // Opens the reader on the upstream pin's asynchronous reader.
    HRESULT CompleteConnect(IPin* receivePin) override;
    // Closes the reader and removes the output pins.
    HRESULT BreakConnect() override;

private:
    WMFDemuxFilter* demux_;
};

// An output pin of one stream ("Video Output" or "Audio Output" by its type),
// delivering through an output queue while the filter runs. Its seeking calls
// go to the filter.
class WMFOutputPin final : public CBaseOutputPin, public IMediaSeeking {
public:
    WMFOutputPin(WMFDemuxFilter* filter, CRITICAL_SECTION* lock, WORD stream, const CMediaType& type);
    ~WMFOutputPin() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // Only the pin's own major type and subtype.
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Commits the allocator and makes the output queue.
    HRESULT Active() override;
    // Decommits the allocator, then stops the output queue and waits for its thread.
    HRESULT Inactive() override;

    // The filter's delivery side.
    HRESULT QueueSample(IMediaSample* sample);
    void QueueEndOfStream();
    void FlushBegin();
    void FlushEnd();
    void StopQueue();
    WORD StreamNumber() const { return stream_; }

    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID* format) override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                              const GUID* sourceFormat) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

private:
    WMFDemuxFilter* demux_;
    WORD stream_;
    CMediaType type_;
    COutputQueue* queue_ = nullptr;
    CRITICAL_SECTION queueLock_;  // guards queue_ between the reader's thread and the pin's state changes
};

// What the reader calls back, one for each connection: it hands every call on to
// the filter. The reader holds this object, not the filter, so a graph that drops a
// connected filter frees it; and the filter detaches it before its pins go, which
// waits for a reader thread still inside a call (one that came late, after the
// reader's close timed out) and turns every later call away.
class WMFReaderCallbacks final : public CUnknown, public IWMReaderCallback, public IWMReaderCallbackAdvanced {
public:
    explicit WMFReaderCallbacks(WMFDemuxFilter* filter);
    ~WMFReaderCallbacks() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE type, BYTE* value,
                     void* context) override;
    HRESULT OnSample(DWORD output, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                     void* context) override;
    HRESULT OnStreamSample(WORD stream, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                           void* context) override;
    HRESULT OnTime(QWORD time, void* context) override;
    HRESULT OnStreamSelection(WORD count, WORD* streams, WMT_STREAM_SELECTION* selections,
                              void* context) override;
    HRESULT OnOutputPropsChanged(DWORD output, WM_MEDIA_TYPE* type, void* context) override;
    HRESULT AllocateForStream(WORD stream, DWORD size, INSSBuffer** buffer, void* context) override;
    HRESULT AllocateForOutput(DWORD output, DWORD size, INSSBuffer** buffer, void* context) override;

    // Returns once no call of another thread is inside the filter; later calls answer
    // without reaching it (statuses S_OK, buffers VFW_E_NOT_CONNECTED).
    void Detach();

private:
    class Call;
    CRITICAL_SECTION lock_;
    WMFDemuxFilter* filter_;  // not counted; null once detached
    int calls_ = 0;           // calls inside the filter
};

class WMFDemuxFilter final : public CBaseFilter, public IWMReaderCallback, public IWMReaderCallbackAdvanced {
public:
    // The class factory: a new filter, aggregated by outer when given. *result
    // is S_OK, or why no filter was made (null is answered then).
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* result);
    ~WMFDemuxFilter() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Pausing from stopped starts the reader at the current position; stopping
    // stops it before the pins go inactive.
    HRESULT Stop() override;
    HRESULT Pause() override;

    // The reader's callbacks.
    HRESULT OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE type, BYTE* value,
                     void* context) override;
    HRESULT OnSample(DWORD output, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                     void* context) override;
    HRESULT OnStreamSample(WORD stream, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                           void* context) override;
    HRESULT OnTime(QWORD time, void* context) override;
    HRESULT OnStreamSelection(WORD count, WORD* streams, WMT_STREAM_SELECTION* selections,
                              void* context) override;
    HRESULT OnOutputPropsChanged(DWORD output, WM_MEDIA_TYPE* type, void* context) override;
    HRESULT AllocateForStream(WORD stream, DWORD size, INSSBuffer** buffer, void* context) override;
    HRESULT AllocateForOutput(DWORD output, DWORD size, INSSBuffer** buffer, void* context) override;

    // The input pin's connection (Algorithms of connecting and disconnecting).
    HRESULT ConnectReader(IPin* upstream);
    void DisconnectReader();

    // Seeking, for the output pins: the first pin to position becomes the seeking pin.
    HRESULT SeekSetPositions(WMFOutputPin* pin, LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                             DWORD stopFlags);
    HRESULT SeekSetRate(WMFOutputPin* pin, double rate);
    LONGLONG Duration();
    LONGLONG CurrentPosition();
    LONGLONG StopPosition();
    double Rate();

private:
    explicit WMFDemuxFilter(LPUNKNOWN outer);

    // What the connecting thread waits for.
    enum WaitCode : int32_t { kWaitNone = 0, kWaitOpened = 1, kWaitStopped = 2, kWaitClosed = 3 };

    // Arms the wait for a status (with the state lock).
    void ArmWaitLocked(WaitCode code);
    // Waits for the armed status; VFW_E_TIMEOUT (logged) when it never came,
    // else the status's result.
    HRESULT WaitForStatus(const char* what);
    // Makes one output pin per stream of the open file.
    HRESULT CreateOutputPins();
    void RemoveOutputPins();
    // Starts the reader at the current position (the filter is paused or running).
    HRESULT StartReader();
    // Stops the reader and waits for it, its deliveries released meanwhile.
    void StopReader();
    // Decommits every pin's allocator and stops its queue, so a reader waiting
    // for a buffer or for room in a queue lets go.
    void ReleaseDeliveries();
    // End of stream on every output pin, once per start.
    void SendEndOfStreamLocked();
    WMFOutputPin* FindOutputPin(WORD stream);

    CRITICAL_SECTION filterLock_;
    CRITICAL_SECTION stateLock_;
    StreamInput* input_;
    std::vector<WMFOutputPin*> outputs_;  // owned, in stream order
    IWMReader* reader_ = nullptr;                    // counted
    IWMReaderAdvanced2* readerAdvanced_ = nullptr;   // counted
    WMFReaderCallbacks* callbacks_ = nullptr;        // counted; what the reader calls
    HANDLE readerEvent_;  // manual-reset: the awaited status came
    WaitCode waitCode_ = kWaitNone;
    HRESULT waitResult_ = S_OK;
    REFERENCE_TIME userClock_ = 0;
    REFERENCE_TIME current_ = 0;
    REFERENCE_TIME stop_ = -1;  // -1: none
    double rate_ = 1.0;
    WMFOutputPin* seekingPin_ = nullptr;
    bool endOfStreamSent_ = false;
    bool readerRunning_ = false;
};

// The playback object of the older movie playback: the graph's control,
// seeking and event interfaces with the loop point. Nothing makes one.
struct DShowPlayback {
    IMediaControl* control;
    IMediaSeeking* seeking;
    IMediaEventEx* events;
    bool loop;
    LONGLONG loopPoint;  // 100-ns units
};

// The playback object, or null (always, in the game).
DShowPlayback* DShowGetPlayback();
// Takes every waiting event of the playback's graph, freeing each one's
// parameters; on completion loops (back to the loop point, running again) or stops.
void DShowHandleGraphEvent(DShowPlayback* playback);
