/*
 * Splits an ASF byte stream into video and audio output pins by means of the Windows Media reader.
 * Connecting the input wraps the upstream pin's asynchronous reader as a stream, opens the reader
 * on it and makes one output pin for each video or audio stream found. While it runs, the reader
 * takes its buffers from a pin's allocator through AllocateForStream and returns them filled to
 * OnStreamSample, which stamps the time and passes them to that pin's queue. Reader calls arrive
 * through WMFReaderCallbacks, which can be cut off from the filter, so the pins can be deleted
 * once no call is inside. filterLock_ is held across state changes and seeks, stateLock_ briefly
 * around the reader pointers, positions and the awaited status, and each pin's queueLock_ around
 * its queue.
 */
#include "DeviceLayer/WMFDemuxFilter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/DebugPrint.h"
#include "platform/win32/Win32Thread.h"

// ---- registration data --------------------------------------------------------

const char16_t kWMFDemuxFilterName[] = u"ASF Demultiplexer";
const REGPINTYPES kWMFDemuxInputTypes[1] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_Asf}};
// GUID_NULL as the subtype stands for any: the real subtype is known only once a file has been
// opened.
const REGPINTYPES kWMFDemuxVideoTypes[1] = {{&MEDIATYPE_Video, &GUID_NULL}};
const REGPINTYPES kWMFDemuxAudioTypes[1] = {{&MEDIATYPE_Audio, &GUID_NULL}};
// The flags after each name are bRendered, bOutput, bZero and bMany. The outputs set bZero, since
// a file may lack video or audio.
const REGFILTERPINS kWMFDemuxPins[3] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kWMFDemuxInputTypes},
    {u"Video Output", FALSE, TRUE, TRUE, FALSE, &GUID_NULL, nullptr, 1, kWMFDemuxVideoTypes},
    {u"Audio Output", FALSE, TRUE, TRUE, FALSE, &GUID_NULL, nullptr, 1, kWMFDemuxAudioTypes},
};
// The pin count must match the length of kWMFDemuxPins.
const AMOVIESETUP_FILTER kWMFDemuxSetup = {&CLSID_WMFDemuxFilter, kWMFDemuxFilterName, kWMFDemuxMerit, 3,
                                           kWMFDemuxPins};

namespace {

// Buffers of each output pin's allocator; more than a full output queue, so the
// reader can fill the next sample while a batch waits.
constexpr LONG kOutputBuffers = kOutputQueueMaxQueued + 6;
constexpr LONG kMinBufferBytes = 64 * 1024;
constexpr LONG kMaxBufferBytes = static_cast<LONG>(kWmMaxSampleBytes);

HRESULT DefaultReader(IWMReader** reader) { return WMCreateReader(nullptr, 0, reader); }

// Both settings are atomic, so they can be changed while another thread connects or waits.
std::atomic<WMFDemuxReaderFactory> gReaderFactory{DefaultReader};
std::atomic<DWORD> gReaderWaitMs{kWMFDemuxReaderWaitMs};

// The largest sample a stream of this type can need: the format's own sample
// size, or an uncompressed picture.
LONG BufferBytesFor(const CMediaType& type) {
    int64_t bytes = type.lSampleSize;
    // The size is checked before the block is read as a video header, because a format block may
    // be shorter than its type claims.
    if (type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        VIDEOINFOHEADER info;
        // Copied out, since the format block is plain bytes with no alignment promised.
        std::memcpy(&info, type.pbFormat, sizeof(info));
        // Four bytes a pixel covers the widest usual format: 640 by 480 gives 1228800 bytes. A
        // negative height only marks a top-down picture, hence the absolute value, while a
        // negative width counts as 0. The product is formed in 64 bits, so large dimensions do not
        // overflow before the clamp.
        bytes = std::max<int64_t>(bytes, int64_t{info.bmiHeader.biWidth < 0 ? 0 : info.bmiHeader.biWidth} *
                                             std::abs(int64_t{info.bmiHeader.biHeight}) * 4);
    }
    return static_cast<LONG>(std::clamp<int64_t>(bytes, kMinBufferBytes, kMaxBufferBytes));
}

}  // namespace

void WMFDemuxSetReaderFactory(WMFDemuxReaderFactory factory) {
    // A null factory brings the system's reader back.
    gReaderFactory = factory ? factory : DefaultReader;
}

void WMFDemuxSetReaderWaitMs(DWORD milliseconds) { gReaderWaitMs = milliseconds; }

// ---- the stream over the asynchronous reader -----------------------------------

StreamOnAsyncReader::StreamOnAsyncReader(IAsyncReader* reader, ULONGLONG position)
    : CUnknown(nullptr), reader_(reader), position_(position) {
    // The stream holds its own reference, so ConnectReader can release its pointer right after
    // construction.
    reader_->AddRef();
}

StreamOnAsyncReader::~StreamOnAsyncReader() { reader_->Release(); }

HRESULT StreamOnAsyncReader::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IStream) return GetInterface(static_cast<IStream*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Reads from the current position and moves it by what was read. At length 100 and position 90, a
// request for 32 bytes gives 10 bytes, S_FALSE and position 100; the next gives 0 bytes and
// S_FALSE. A request for 0 bytes answers S_OK.
HRESULT StreamOnAsyncReader::Read(void* buffer, ULONG count, ULONG* read) {
    // Cleared first, so that every failure below reports no bytes read.
    if (read) *read = 0;
    if (!buffer) return E_POINTER;
    LONGLONG total = 0;
    LONGLONG available = 0;
    if (FAILED(reader_->Length(&total, &available)) || total < 0) return STG_E_READFAULT;
    const ULONGLONG length = static_cast<ULONGLONG>(total);
    // Only what lies between the position and the end, at most a LONG at a time.
    const ULONGLONG left = position_ < length ? length - position_ : 0;
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>({left, count, static_cast<ULONGLONG>(INT32_MAX)}));
    if (n > 0) {
        const HRESULT hr = reader_->SyncRead(static_cast<LONGLONG>(position_), static_cast<LONG>(n),
                                             static_cast<uint8_t*>(buffer));
        // A success code other than S_OK also counts as a failure, since it means fewer bytes than
        // asked. The position then stays where it was.
        if (hr != S_OK) return STG_E_READFAULT;
        position_ += n;
    }
    if (read) *read = n;
    return n == count ? S_OK : S_FALSE;
}

// A target past the end is accepted, and reads there give no bytes. One before the start, or one
// that overflows, is refused with the position unchanged.
HRESULT StreamOnAsyncReader::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) {
    LONGLONG base;
    switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        // Clamped so that the unsigned position fits the signed base.
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(std::min<ULONGLONG>(position_, INT64_MAX)); break;
        case STREAM_SEEK_END: {
            LONGLONG total = 0;
            LONGLONG available = 0;
            if (FAILED(reader_->Length(&total, &available))) return STG_E_READFAULT;
            base = total;
            break;
        }
        default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target;
    if (__builtin_add_overflow(base, move, &target) || target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (newPosition) *newPosition = position_;
    return S_OK;
}

// The name is always null, whatever the flag asks, so the caller has no string to free.
HRESULT StreamOnAsyncReader::Stat(STATSTG* stat, DWORD) {
    if (!stat) return E_POINTER;
    LONGLONG total = 0;
    LONGLONG available = 0;
    if (FAILED(reader_->Length(&total, &available)) || total < 0) return STG_E_READFAULT;
    *stat = STATSTG{nullptr, STGTY_STREAM, static_cast<ULONGLONG>(total)};
    return S_OK;
}

// The copy shares the asynchronous reader but keeps a position of its own, which starts where this
// one stands.
HRESULT StreamOnAsyncReader::Clone(IStream** copy) {
    if (!copy) return E_POINTER;
    StreamOnAsyncReader* other = new (std::nothrow) StreamOnAsyncReader(reader_, position_);
    if (!other) return E_OUTOFMEMORY;
    // A new object starts with a count of zero; the reference taken here is its first and belongs
    // to the caller.
    return GetInterface(static_cast<IStream*>(other), reinterpret_cast<void**>(copy));
}

// The stream serves reading only: writing, resizing, copying, committing and locking are refused.
HRESULT StreamOnAsyncReader::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT StreamOnAsyncReader::SetSize(ULONGLONG) { return E_NOTIMPL; }
HRESULT StreamOnAsyncReader::CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) { return E_NOTIMPL; }
HRESULT StreamOnAsyncReader::Commit(DWORD) { return E_NOTIMPL; }
HRESULT StreamOnAsyncReader::Revert() { return E_NOTIMPL; }
HRESULT StreamOnAsyncReader::LockRegion(ULONGLONG, ULONGLONG, DWORD) { return E_NOTIMPL; }
HRESULT StreamOnAsyncReader::UnlockRegion(ULONGLONG, ULONGLONG, DWORD) { return E_NOTIMPL; }

// ---- a media sample as a reader buffer -------------------------------------------

EncapsulateSample::EncapsulateSample(IMediaSample* sample) : CUnknown(nullptr), sample_(sample) {
    // Keeps the sample out of its allocator's free list for as long as the reader holds this
    // wrapper.
    sample_->AddRef();
}

EncapsulateSample::~EncapsulateSample() { sample_->Release(); }

HRESULT EncapsulateSample::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_INSSBuffer) return GetInterface(static_cast<INSSBuffer*>(this), object);
    // Hands out the wrapped sample itself, not this object. OnStreamSample relies on this to get
    // back the sample that AllocateForStream wrapped.
    if (iid == IID_IMediaSample) return GetInterface(sample_, object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT EncapsulateSample::GetLength(DWORD* length) {
    if (!length) return E_POINTER;
    *length = static_cast<DWORD>(std::max<LONG>(0, sample_->GetActualDataLength()));
    return S_OK;
}

HRESULT EncapsulateSample::SetLength(DWORD length) {
    // The length may not exceed the sample's buffer. A negative size counts as 0, as a plain cast
    // would turn it into a huge limit.
    if (length > static_cast<DWORD>(std::max<LONG>(0, sample_->GetSize()))) return E_INVALIDARG;
    return sample_->SetActualDataLength(static_cast<LONG>(length));
}

HRESULT EncapsulateSample::GetMaxLength(DWORD* length) {
    if (!length) return E_POINTER;
    *length = static_cast<DWORD>(std::max<LONG>(0, sample_->GetSize()));
    return S_OK;
}

HRESULT EncapsulateSample::GetBuffer(BYTE** buffer) {
    if (!buffer) return E_POINTER;
    return sample_->GetPointer(buffer);
}

HRESULT EncapsulateSample::GetBufferAndLength(BYTE** buffer, DWORD* length) {
    if (!buffer || !length) return E_POINTER;
    const HRESULT hr = sample_->GetPointer(buffer);
    if (FAILED(hr)) return hr;
    return GetLength(length);
}

// ---- the input pin ---------------------------------------------------------------

StreamInput::StreamInput(WMFDemuxFilter* filter, CRITICAL_SECTION* lock)
    : CBasePin(filter, lock, u"Input", PINDIR_INPUT), demux_(filter) {}

HRESULT StreamInput::CheckMediaType(const CMediaType* type) {
    return type->MatchesMajorAndSub(MEDIATYPE_Stream, MEDIASUBTYPE_Asf) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT StreamInput::GetMediaType(int position, CMediaType* type) {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    *type = CMediaType();
    type->majortype = MEDIATYPE_Stream;
    type->subtype = MEDIASUBTYPE_Asf;
    return S_OK;
}

// The file is opened as part of the connection, so the output pins exist when it returns, and a
// file that does not open fails the connection.
HRESULT StreamInput::CompleteConnect(IPin* receivePin) { return demux_->ConnectReader(receivePin); }

// The output pins came from the file behind this connection, so they go with it.
HRESULT StreamInput::BreakConnect() {
    demux_->DisconnectReader();
    return S_OK;
}

// ---- the output pins -------------------------------------------------------------

WMFOutputPin::WMFOutputPin(WMFDemuxFilter* filter, CRITICAL_SECTION* lock, WORD stream, const CMediaType& type)
    : CBaseOutputPin(filter, lock, type.majortype == MEDIATYPE_Video ? u"Video Output" : u"Audio Output"),
      demux_(filter),
      stream_(stream),
      type_(type) {
    InitializeCriticalSection(&queueLock_);
}

WMFOutputPin::~WMFOutputPin() {
    // Needed before the lock is deleted, because StopQueue takes it, and it does nothing when no
    // queue is left.
    StopQueue();
    DeleteCriticalSection(&queueLock_);
}

HRESULT WMFOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT WMFOutputPin::CheckMediaType(const CMediaType* type) {
    return type->MatchesMajorAndSub(type_.majortype, type_.subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT WMFOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    *type = type_;
    return S_OK;
}

HRESULT WMFOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // The request is only ever raised, so a downstream pin that wants more or larger buffers gets
    // them.
    request->cBuffers = std::max(request->cBuffers, kOutputBuffers);
    request->cbBuffer = std::max(request->cbBuffer, BufferBytesFor(type_));
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    // Fewer or smaller buffers than asked would stall the queue or refuse samples.
    return actual.cBuffers >= request->cBuffers && actual.cbBuffer >= request->cbBuffer ? S_OK : E_FAIL;
}

HRESULT WMFOutputPin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    CriticalSectionGuard guard(&queueLock_);
    // A queue that is already there is kept, so a repeated activation does not start a second
    // thread.
    if (queue_) return S_OK;
    queue_ = new (std::nothrow) COutputQueue(connected_, &hr);
    if (!queue_) return E_OUTOFMEMORY;
    // The constructor reports failure through hr, so an object can exist and still be unusable. It
    // is dropped here, and queue_ stays null for QueueSample to see.
    if (FAILED(hr)) {
        delete queue_;
        queue_ = nullptr;
    }
    return hr;
}

HRESULT WMFOutputPin::Inactive() {
    // The base class decommits the allocator first, which wakes a reader waiting for a buffer;
    // only then is the queue taken down.
    const HRESULT hr = CBaseOutputPin::Inactive();
    StopQueue();
    return hr;
}

// Can be called any number of times: Inactive, ReleaseDeliveries, RemoveOutputPins and the
// destructor all do so, and a call that finds no queue returns at once.
void WMFOutputPin::StopQueue() {
    COutputQueue* queue;
    {
        CriticalSectionGuard guard(&queueLock_);
        queue = queue_;
    }
    if (!queue) return;
    // Wakes a producer blocked in the queue (it holds the queue lock), then joins the thread.
    queue->Shutdown();
    // Taking the lock again waits until the producer that Shutdown woke has left QueueSample.
    // Deleting the queue without it would pull the object from under that producer.
    CriticalSectionGuard guard(&queueLock_);
    delete queue_;
    queue_ = nullptr;
}

HRESULT WMFOutputPin::QueueSample(IMediaSample* sample) {
    // Held through Receive, even while that blocks, so the queue cannot be deleted during the
    // call. Whoever wants to stop it must wake it first, as StopQueue does.
    CriticalSectionGuard guard(&queueLock_);
    return queue_ ? queue_->Receive(sample) : VFW_E_WRONG_STATE;
}

void WMFOutputPin::QueueEndOfStream() {
    CriticalSectionGuard guard(&queueLock_);
    // The mark goes through the queue and not straight to the connected pin, so it arrives behind
    // the samples already queued.
    if (queue_) queue_->EOS();
}

// Flushes come from the thread that holds the filter lock, as Active and
// StopQueue do, so the queue cannot go meanwhile; the queue lock is not taken,
// since the reader may hold it while it waits in Receive for the flush to free room.
void WMFOutputPin::FlushBegin() {
    if (queue_) queue_->BeginFlush();
}

void WMFOutputPin::FlushEnd() {
    if (queue_) queue_->EndFlush();
}

HRESULT WMFOutputPin::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

// Leaves in the argument only the bits that are supported: S_OK when nothing was dropped, S_FALSE
// when some bits remain, E_FAIL when none do. Asking for absolute seeking and backward play gives
// S_FALSE with the absolute bit left.
HRESULT WMFOutputPin::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD ours = 0;
    GetCapabilities(&ours);
    const DWORD asked = *capabilities;
    *capabilities &= ours;
    if (*capabilities == asked) return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT WMFOutputPin::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    // Media time, in units of 100 nanoseconds, is the one format the pin knows; the other format
    // methods follow from that.
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT WMFOutputPin::QueryPreferredFormat(GUID* format) { return GetTimeFormat(format); }

HRESULT WMFOutputPin::GetTimeFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT WMFOutputPin::IsUsingTimeFormat(const GUID* format) { return IsFormatSupported(format); }

HRESULT WMFOutputPin::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT WMFOutputPin::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    *duration = demux_->Duration();
    return S_OK;
}

HRESULT WMFOutputPin::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    *stop = demux_->StopPosition();
    return S_OK;
}

HRESULT WMFOutputPin::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    *current = demux_->CurrentPosition();
    return S_OK;
}

HRESULT WMFOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                        const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    // A null format means the one in use, which is media time here as well, so a conversion that
    // is accepted copies the value unchanged.
    const bool targetOk = !targetFormat || *targetFormat == TIME_FORMAT_MEDIA_TIME;
    const bool sourceOk = !sourceFormat || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
    if (!targetOk || !sourceOk) return E_INVALIDARG;
    *target = source;
    return S_OK;
}

HRESULT WMFOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    // Positions and rate belong to the filter, not to the pin. The pin passes itself along so that
    // the filter can tell which of its pins is asking.
    return demux_->SeekSetPositions(this, current, currentFlags, stop, stopFlags);
}

HRESULT WMFOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
    if (current) *current = demux_->CurrentPosition();
    if (stop) *stop = demux_->StopPosition();
    return S_OK;
}

HRESULT WMFOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    if (earliest) *earliest = 0;
    if (latest) *latest = demux_->Duration();
    return S_OK;
}

HRESULT WMFOutputPin::SetRate(double rate) { return demux_->SeekSetRate(this, rate); }

HRESULT WMFOutputPin::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = demux_->Rate();
    return S_OK;
}

HRESULT WMFOutputPin::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}

// ---- the filter ------------------------------------------------------------------

CUnknown* WMFDemuxFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    WMFDemuxFilter* filter = new (std::nothrow) WMFDemuxFilter(outer);
    // The constructor cannot return an error, so what it may have failed to create is checked
    // here, before anyone gets the filter.
    if (!filter || !filter->input_ || !filter->readerEvent_) {
        delete filter;
        if (result) *result = E_OUTOFMEMORY;
        return nullptr;
    }
    if (result) *result = S_OK;
    return filter;
}

WMFDemuxFilter::WMFDemuxFilter(LPUNKNOWN outer)
    : CBaseFilter(outer, &filterLock_, CLSID_WMFDemuxFilter), input_(nullptr) {
    InitializeCriticalSection(&filterLock_);
    InitializeCriticalSection(&stateLock_);
    // A manual-reset event: it stays set until ArmWaitLocked resets it, so a status reported
    // before the wait begins is not lost.
    readerEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    input_ = new (std::nothrow) StreamInput(this, &filterLock_);
}

WMFDemuxFilter::~WMFDemuxFilter() {
    // A filter released while connected still lets its reader and pins go.
    DisconnectReader();
    delete input_;
    CloseHandle(readerEvent_);
    DeleteCriticalSection(&stateLock_);
    DeleteCriticalSection(&filterLock_);
}

HRESULT WMFDemuxFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
    // IWMReaderCallback derives from IWMStatusCallback, so one pointer answers for both.
    if (iid == IID_IWMReaderCallback || iid == IID_IWMStatusCallback) {
        return GetInterface(static_cast<IWMReaderCallback*>(this), object);
    }
    if (iid == IID_IWMReaderCallbackAdvanced) {
        return GetInterface(static_cast<IWMReaderCallbackAdvanced*>(this), object);
    }
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

int WMFDemuxFilter::GetPinCount() { return 1 + static_cast<int>(outputs_.size()); }

// Pin 0 is the input, and output n sits at index n - 1. With two outputs, 0, 1 and 2 are valid and
// 3 gives null.
CBasePin* WMFDemuxFilter::GetPin(int n) {
    if (n == 0) return input_;
    if (n < 0 || n > static_cast<int>(outputs_.size())) return nullptr;
    return outputs_[static_cast<size_t>(n - 1)];
}

// Callers hold stateLock_, under which RemoveOutputPins empties the list.
WMFOutputPin* WMFDemuxFilter::FindOutputPin(WORD stream) {
    for (WMFOutputPin* pin : outputs_) {
        if (pin->StreamNumber() == stream) return pin;
    }
    return nullptr;
}

// ---- the reader's callback object ------------------------------------------------

namespace {
// The calls of the reader's callback objects that the current thread is inside,
// innermost first, so that a filter detached from within one of its own (a graph
// stopped from an event) does not wait for its own thread, while one detached from
// within another filter's call still waits for every other thread inside its own.
struct CallLink {
    // Only compared as an address, never followed.
    const void* owner;
    const CallLink* outer;
};
// Heads a list whose links lie in the Call objects on this thread's stack, so it needs no
// allocation and no lock.
thread_local const CallLink* tInnermostCall = nullptr;

// How many of the calls the current thread is inside are the owner's.
int CallsOfThisThread(const void* owner) {
    int calls = 0;
    for (const CallLink* link = tInnermostCall; link != nullptr; link = link->outer)
        calls += link->owner == owner ? 1 : 0;
    return calls;
}
}  // namespace

// One call handed on to the filter: counted from before it reaches the filter until
// after it has left it.
class WMFReaderCallbacks::Call {
public:
    explicit Call(WMFReaderCallbacks* owner) : owner_(owner), link_{owner, tInnermostCall} {
        // Reading filter_ and raising the count happen under one lock. A call therefore either
        // gets the filter and is seen by Detach, or comes later and gets null.
        CriticalSectionGuard guard(&owner_->lock_);
        filter = owner_->filter_;
        if (filter) {
            ++owner_->calls_;
            tInnermostCall = &link_;
        }
    }
    ~Call() {
        // A call that found no filter was neither counted nor linked, so there is nothing to undo.
        if (!filter) return;
        CriticalSectionGuard guard(&owner_->lock_);
        --owner_->calls_;
        // Calls on one thread end in the reverse of the order they began, so restoring the outer
        // link puts the list back as it was.
        tInnermostCall = link_.outer;
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    WMFDemuxFilter* filter;

private:
    WMFReaderCallbacks* owner_;
    CallLink link_;
};

WMFReaderCallbacks::WMFReaderCallbacks(WMFDemuxFilter* filter) : CUnknown(nullptr), filter_(filter) {
    InitializeCriticalSection(&lock_);
}

WMFReaderCallbacks::~WMFReaderCallbacks() { DeleteCriticalSection(&lock_); }

HRESULT WMFReaderCallbacks::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IWMReaderCallback || iid == IID_IWMStatusCallback) {
        return GetInterface(static_cast<IWMReaderCallback*>(this), object);
    }
    if (iid == IID_IWMReaderCallbackAdvanced) {
        return GetInterface(static_cast<IWMReaderCallbackAdvanced*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Clears the pointer first, so that no new call can reach the filter, and then waits for those
// inside. If this thread is in one of its own calls while another thread is in OnStreamSample,
// calls_ is 2 and own is 1, and the loop ends when the other call leaves. Waiting for 0 would hang
// such a thread on itself.
void WMFReaderCallbacks::Detach() {
    CriticalSectionGuard guard(&lock_);
    filter_ = nullptr;
    const int own = CallsOfThisThread(this);
    while (calls_ > own) {
        // The lock is given up during the sleep because a call that ends needs it to lower the
        // count.
        LeaveCriticalSection(&lock_);
        SleepEx(1, FALSE);
        EnterCriticalSection(&lock_);
    }
}

HRESULT WMFReaderCallbacks::OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE type, BYTE* value,
                                     void* context) {
    Call call(this);
    // After Detach the notifications answer S_OK, so a reader still winding down sees no error.
    return call.filter ? call.filter->OnStatus(status, result, type, value, context) : S_OK;
}

HRESULT WMFReaderCallbacks::OnSample(DWORD output, QWORD time, QWORD duration, DWORD flags, INSSBuffer* sample,
                                     void* context) {
    Call call(this);
    return call.filter ? call.filter->OnSample(output, time, duration, flags, sample, context) : S_OK;
}

HRESULT WMFReaderCallbacks::OnStreamSample(WORD stream, QWORD time, QWORD duration, DWORD flags,
                                           INSSBuffer* sample, void* context) {
    Call call(this);
    return call.filter ? call.filter->OnStreamSample(stream, time, duration, flags, sample, context) : S_OK;
}

HRESULT WMFReaderCallbacks::OnTime(QWORD time, void* context) {
    Call call(this);
    return call.filter ? call.filter->OnTime(time, context) : S_OK;
}

HRESULT WMFReaderCallbacks::OnStreamSelection(WORD count, WORD* streams, WMT_STREAM_SELECTION* selections,
                                              void* context) {
    Call call(this);
    return call.filter ? call.filter->OnStreamSelection(count, streams, selections, context) : S_OK;
}

HRESULT WMFReaderCallbacks::OnOutputPropsChanged(DWORD output, WM_MEDIA_TYPE* type, void* context) {
    Call call(this);
    return call.filter ? call.filter->OnOutputPropsChanged(output, type, context) : S_OK;
}

HRESULT WMFReaderCallbacks::AllocateForStream(WORD stream, DWORD size, INSSBuffer** buffer, void* context) {
    Call call(this);
    if (call.filter) return call.filter->AllocateForStream(stream, size, buffer, context);
    // Unlike the notifications, an allocation must fail after Detach, because S_OK would promise
    // the reader a buffer. The pointer is cleared for the same reason.
    if (buffer) *buffer = nullptr;
    return VFW_E_NOT_CONNECTED;
}

HRESULT WMFReaderCallbacks::AllocateForOutput(DWORD output, DWORD size, INSSBuffer** buffer, void* context) {
    Call call(this);
    if (call.filter) return call.filter->AllocateForOutput(output, size, buffer, context);
    if (buffer) *buffer = nullptr;
    return VFW_E_NOT_CONNECTED;
}

// ---- waiting for the reader ------------------------------------------------------

void WMFDemuxFilter::ArmWaitLocked(WaitCode code) {
    waitCode_ = code;
    waitResult_ = E_FAIL;
    ResetEvent(readerEvent_);
}

// Must be called without stateLock_, since OnStatus needs it to record the result and set the
// event.
HRESULT WMFDemuxFilter::WaitForStatus(const char* what) {
    if (WaitForSingleObject(readerEvent_, gReaderWaitMs) != WAIT_OBJECT_0) {
        CriticalSectionGuard guard(&stateLock_);
        // Disarmed after a timeout, so that a late status no longer sets the event.
        waitCode_ = kWaitNone;
        DebugPrint("WMFDemuxFilter: the reader did not report %s in time\n", what);
        return VFW_E_TIMEOUT;
    }
    CriticalSectionGuard guard(&stateLock_);
    return waitResult_;
}

// ---- connecting and disconnecting the input --------------------------------------

HRESULT WMFDemuxFilter::ConnectReader(IPin* upstream) {
    IAsyncReader* async = nullptr;
    if (FAILED(upstream->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&async))) || !async) {
        return VFW_E_NO_TRANSPORT;
    }
    StreamOnAsyncReader* stream = new (std::nothrow) StreamOnAsyncReader(async, 0);
    async->Release();
    if (!stream) return E_OUTOFMEMORY;
    // The object starts with a count of zero. This reference keeps it alive through OpenStream and
    // is given up right after, when the reader holds what it needs.
    stream->NonDelegatingAddRef();

    IWMReader* reader = nullptr;
    HRESULT hr = gReaderFactory.load()(&reader);
    IWMReaderAdvanced2* advanced = nullptr;
    if (SUCCEEDED(hr) && reader) {
        hr = reader->QueryInterface(IID_IWMReaderAdvanced2, reinterpret_cast<void**>(&advanced));
    } else if (SUCCEEDED(hr)) {
        // A factory that succeeds without giving a reader is treated as an error, so that no later
        // step meets a null pointer.
        hr = E_POINTER;
    }
    if (FAILED(hr)) {
        SafeRelease(&reader);
        stream->NonDelegatingRelease();
        return hr;
    }
    WMFReaderCallbacks* callbacks = new (std::nothrow) WMFReaderCallbacks(this);
    if (!callbacks) {
        SafeRelease(&advanced);
        SafeRelease(&reader);
        stream->NonDelegatingRelease();
        return E_OUTOFMEMORY;
    }
    // This reference belongs to the filter, next to any the reader takes, and lasts until
    // DisconnectReader has detached the object.
    callbacks->NonDelegatingAddRef();
    {
        CriticalSectionGuard guard(&stateLock_);
        // The members are set before OpenStream because callbacks may come from another thread
        // while it is still running.
        reader_ = reader;
        readerAdvanced_ = advanced;
        callbacks_ = callbacks;
        ArmWaitLocked(kWaitOpened);
    }
    hr = advanced->OpenStream(stream, callbacks, nullptr);
    stream->NonDelegatingRelease();
    if (SUCCEEDED(hr)) hr = WaitForStatus("opened");
    if (SUCCEEDED(hr)) hr = CreateOutputPins();
    // Also covers a failure midway through CreateOutputPins, whose finished pins are already in
    // outputs_.
    if (FAILED(hr)) DisconnectReader();
    return hr;
}

// Walks the profile's streams and makes a pin for each one that is video or audio. The first error
// ends the loop; the pins made so far stay in outputs_ for ConnectReader to remove.
HRESULT WMFDemuxFilter::CreateOutputPins() {
    IWMProfile* profile = nullptr;
    HRESULT hr = reader_->QueryInterface(IID_IWMProfile, reinterpret_cast<void**>(&profile));
    if (FAILED(hr)) return hr;
    DWORD count = 0;
    profile->GetStreamCount(&count);
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
        IWMStreamConfig* config = nullptr;
        IWMMediaProps* props = nullptr;
        WORD number = 0;
        DWORD size = 0;
        hr = profile->GetStream(i, &config);
        if (SUCCEEDED(hr)) hr = config->GetStreamNumber(&number);
        if (SUCCEEDED(hr)) hr = config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props));
        // The first call, without a buffer, asks for the size; the second one below fills the
        // storage.
        if (SUCCEEDED(hr)) hr = props->GetMediaType(nullptr, &size);
        // A block smaller than the fixed record could not be read as one.
        if (SUCCEEDED(hr) && size < sizeof(WM_MEDIA_TYPE)) hr = NS_E_INVALID_DATA;
        // Kept in eight-byte words, rounded up: a size of 90 takes 12 words, or 96 bytes.
        std::vector<uint64_t> storage;
        if (SUCCEEDED(hr)) {
            // Aligned for the record at its start.
            storage.resize((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
            hr = props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(storage.data()), &size);
        }
        if (SUCCEEDED(hr)) {
            const CMediaType type(*reinterpret_cast<WM_MEDIA_TYPE*>(storage.data()));
            // Only video and audio streams get a pin.
            if (type.majortype == MEDIATYPE_Video || type.majortype == MEDIATYPE_Audio) {
                WMFOutputPin* pin = new (std::nothrow) WMFOutputPin(this, &filterLock_, number, type);
                if (!pin) {
                    hr = E_OUTOFMEMORY;
                } else {
                    outputs_.push_back(pin);
                    // Asks for the stream's samples still compressed, through OnStreamSample, in
                    // buffers that come from AllocateForStream.
                    readerAdvanced_->SetReceiveStreamSamples(number, TRUE);
                    readerAdvanced_->SetAllocateForStream(number, TRUE);
                }
            }
        }
        // Released on every pass, failed ones included; SafeRelease is given null pointers when an
        // earlier step did not succeed.
        SafeRelease(&props);
        SafeRelease(&config);
    }
    profile->Release();
    // A file with neither video nor audio refuses the connection instead of leaving a filter
    // without outputs.
    if (SUCCEEDED(hr) && outputs_.empty()) hr = VFW_E_INVALIDMEDIATYPE;
    // With its own clock off, the reader moves on only as far as DeliverTime allows, so OnStatus
    // and OnTime set its pace.
    if (SUCCEEDED(hr)) hr = readerAdvanced_->SetUserProvidedClock(TRUE);
    return hr;
}

// Takes everything down in an order that matters: close the reader, free whatever its thread is
// blocked on, wait for the closed status, cut off the callbacks, and only then delete the pins. It
// also serves when no reader is there, and then only the pins are removed.
void WMFDemuxFilter::DisconnectReader() {
    IWMReader* reader;
    {
        CriticalSectionGuard guard(&stateLock_);
        reader = reader_;
        ArmWaitLocked(kWaitClosed);
    }
    if (reader) {
        const HRESULT hr = reader->Close();
        // The queues stop and their threads are joined before any pin goes.
        ReleaseDeliveries();
        // The result is not needed: if the status does not come, Detach below still waits for the
        // calls in progress.
        if (SUCCEEDED(hr)) WaitForStatus("closed");
        IWMReaderAdvanced2* advanced;
        WMFReaderCallbacks* callbacks;
        {
            CriticalSectionGuard guard(&stateLock_);
            // The pointers are taken out under the lock but released outside it, as a release can
            // call into the reader.
            advanced = readerAdvanced_;
            callbacks = callbacks_;
            reader_ = nullptr;
            readerAdvanced_ = nullptr;
            callbacks_ = nullptr;
            readerRunning_ = false;
            seekingPin_ = nullptr;
        }
        // A reader that did not report closed in time may still be calling: the pins
        // go only once none of its calls is inside the filter, and none can come later.
        if (callbacks) {
            callbacks->Detach();
            callbacks->NonDelegatingRelease();
        }
        SafeRelease(&advanced);
        reader->Release();
    }
    RemoveOutputPins();
}

void WMFDemuxFilter::RemoveOutputPins() {
    std::vector<WMFOutputPin*> pins;
    {
        CriticalSectionGuard guard(&stateLock_);
        // Once swapped out, the pins can no longer be found by FindOutputPin, and they are
        // disconnected and deleted without holding the lock.
        pins.swap(outputs_);
    }
    for (WMFOutputPin* pin : pins) {
        pin->StopQueue();
        if (IPin* other = pin->GetConnected()) {
            // The extra reference keeps the other pin alive through its own Disconnect, which
            // drops the connection's references.
            other->AddRef();
            other->Disconnect();
            other->Release();
        }
        // Each end is disconnected separately, because a pin's Disconnect clears only its own
        // side.
        pin->Disconnect();
        delete pin;
    }
}

// ---- state -----------------------------------------------------------------------

HRESULT WMFDemuxFilter::Pause() {
    CriticalSectionGuard guard(&filterLock_);
    // Read before the base class changes the state. Pausing from running must not start the reader
    // a second time.
    const bool wasStopped = IsStopped();
    // The base class activates the pins here, which commits the allocators and creates the queues;
    // the reader needs both as soon as it starts.
    HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr) && wasStopped && reader_) hr = StartReader();
    return hr;
}

HRESULT WMFDemuxFilter::Stop() {
    CriticalSectionGuard guard(&filterLock_);
    // The reader stops before the base class deactivates the pins, so no sample arrives at a pin
    // that is being taken down.
    if (!IsStopped() && reader_) StopReader();
    return CBaseFilter::Stop();
}

// Callers hold filterLock_. The position and rate are copied under stateLock_, but the reader is
// called without it, since its callbacks take that lock.
HRESULT WMFDemuxFilter::StartReader() {
    REFERENCE_TIME start;
    double rate;
    {
        CriticalSectionGuard guard(&stateLock_);
        // Each start may end once again, so the mark from the previous run is cleared.
        endOfStreamSent_ = false;
        start = current_;
        rate = rate_;
        readerRunning_ = true;
    }
    // Streams whose pin nobody takes are not read: they would find no buffer.
    for (WMFOutputPin* pin : outputs_) {
        readerAdvanced_->SetReceiveStreamSamples(pin->StreamNumber(), pin->IsConnected() ? TRUE : FALSE);
    }
    // A duration of 0 plays to the end of the file; a stop position is watched for in OnTime.
    return reader_->Start(static_cast<QWORD>(start), 0, static_cast<float>(rate), nullptr);
}

void WMFDemuxFilter::StopReader() {
    {
        CriticalSectionGuard guard(&stateLock_);
        ArmWaitLocked(kWaitStopped);
        readerRunning_ = false;
    }
    const HRESULT hr = reader_->Stop();
    // Comes before the wait because the reader's thread may be blocked on a full queue or an empty
    // allocator, and could then never report that it stopped.
    ReleaseDeliveries();
    if (SUCCEEDED(hr)) WaitForStatus("stopped");
}

void WMFDemuxFilter::ReleaseDeliveries() {
    for (WMFOutputPin* pin : outputs_) {
        // Decommitting first makes further requests for a buffer fail, so a thread that StopQueue
        // wakes does not block again in the allocator.
        if (pin->Allocator()) pin->Allocator()->Decommit();
        pin->StopQueue();
    }
}

void WMFDemuxFilter::SendEndOfStreamLocked() {
    // Both end statuses and the stop position in OnTime can lead here, and each pin must see only
    // one end. The caller holds stateLock_, which guards the mark.
    if (endOfStreamSent_) return;
    endOfStreamSent_ = true;
    for (WMFOutputPin* pin : outputs_) pin->QueueEndOfStream();
}

// ---- the reader's callbacks ------------------------------------------------------

HRESULT WMFDemuxFilter::OnStatus(WMT_STATUS status, HRESULT result, WMT_ATTR_DATATYPE, BYTE*, void*) {
    switch (status) {
        case WMT_ERROR:
            // Goes through an unsigned 32-bit value first, so that an error code such as
            // 0x80004005 is not sign-extended in a 64-bit parameter.
            NotifyEvent(EC_ERRORABORT, static_cast<uintptr_t>(static_cast<uint32_t>(result)), 0);
            return S_OK;
        case WMT_EOF:
        case WMT_END_OF_STREAMING: {
            CriticalSectionGuard guard(&stateLock_);
            SendEndOfStreamLocked();
            return S_OK;
        }
        case WMT_STARTED: {
            // The reader may run one second ahead of what has gone out.
            CriticalSectionGuard guard(&stateLock_);
            // Media time, as in the rest of the filter: started at 5 seconds, the reader may go on
            // to 6.
            userClock_ = current_ + kUnitsPerSecond;
            if (readerAdvanced_) readerAdvanced_->DeliverTime(static_cast<QWORD>(userClock_));
            return S_OK;
        }
        case WMT_OPENED:
        case WMT_STOPPED:
        case WMT_CLOSED: {
            const WaitCode code = status == WMT_OPENED ? kWaitOpened : status == WMT_STOPPED ? kWaitStopped : kWaitClosed;
            CriticalSectionGuard guard(&stateLock_);
            // A status other than the awaited one is ignored, so a leftover from an earlier step
            // does not end the wait.
            if (waitCode_ == code) {
                waitResult_ = result;
                waitCode_ = kWaitNone;
                SetEvent(readerEvent_);
            }
            return S_OK;
        }
    }
    return S_OK;
}

// Nothing to do, because the streams are received compressed through OnStreamSample.
HRESULT WMFDemuxFilter::OnSample(DWORD, QWORD, QWORD, DWORD, INSSBuffer*, void*) { return S_OK; }

// The reader reports that it has reached the time it was given and gets one second more: from 0
// the clock goes to 1, then 2, then 3 seconds. This goes on until the stop position is reached.
HRESULT WMFDemuxFilter::OnTime(QWORD time, void*) {
    CriticalSectionGuard guard(&stateLock_);
    // A stop of -1 means none is set. Once it is reached, the pins get their end and no further
    // time is delivered, so the reader does not run on.
    if (stop_ != -1 && time >= static_cast<QWORD>(std::max<REFERENCE_TIME>(stop_, 0))) {
        SendEndOfStreamLocked();
        return S_OK;
    }
    userClock_ += kUnitsPerSecond;
    if (readerAdvanced_) readerAdvanced_->DeliverTime(static_cast<QWORD>(userClock_));
    return S_OK;
}

HRESULT WMFDemuxFilter::OnStreamSample(WORD stream, QWORD time, QWORD duration, DWORD flags, INSSBuffer* buffer,
                                       void*) {
    if (!buffer) return E_POINTER;
    WMFOutputPin* pin;
    REFERENCE_TIME origin;
    {
        // The lock covers only the lookup. QueueSample can block on a full queue, and holding
        // stateLock_ that long would shut out OnStatus and OnTime. The pin outlives the lock
        // because Detach waits for this call before the pins are deleted.
        CriticalSectionGuard guard(&stateLock_);
        pin = FindOutputPin(stream);
        origin = current_;
    }
    // A stream without a pin is dropped quietly, which is not an error for the reader.
    if (!pin) return S_OK;
    IMediaSample* sample = nullptr;
    // EncapsulateSample answers this query with the media sample inside it, so the data is passed
    // on without a copy.
    if (FAILED(buffer->QueryInterface(IID_IMediaSample, reinterpret_cast<void**>(&sample))) || !sample) {
        return E_INVALIDARG;
    }
    // Stream time: from the position the reader was started at.
    REFERENCE_TIME start = static_cast<REFERENCE_TIME>(std::min<QWORD>(time, INT64_MAX / 2)) - origin;
    // For a time of 7 seconds, a start position of 5 and a duration of 0.04, the sample runs from
    // 2 to 2.04 seconds. The caps of a half and a quarter of the 64-bit range keep the sum from
    // overflowing.
    REFERENCE_TIME end = start + static_cast<REFERENCE_TIME>(std::min<QWORD>(duration, INT64_MAX / 4));
    sample->SetTime(&start, &end);
    sample->SetSyncPoint((flags & WM_SF_CLEANPOINT) ? TRUE : FALSE);
    sample->SetDiscontinuity((flags & WM_SF_DISCONTINUITY) ? TRUE : FALSE);
    const HRESULT hr = pin->QueueSample(sample);
    // Gives back the reference from the query above, whether or not the queue took the sample.
    sample->Release();
    return hr;
}

HRESULT WMFDemuxFilter::OnStreamSelection(WORD, WORD*, WMT_STREAM_SELECTION*, void*) { return S_OK; }

HRESULT WMFDemuxFilter::OnOutputPropsChanged(DWORD, WM_MEDIA_TYPE*, void*) { return S_OK; }

// Lends the reader a free sample of the stream's pin, wrapped as an INSSBuffer, so the reader
// writes straight into the memory that goes downstream.
HRESULT WMFDemuxFilter::AllocateForStream(WORD stream, DWORD size, INSSBuffer** buffer, void*) {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    WMFOutputPin* pin;
    {
        CriticalSectionGuard guard(&stateLock_);
        pin = FindOutputPin(stream);
    }
    if (!pin) return E_INVALIDARG;
    IMediaSample* sample = nullptr;
    // Waits while all buffers are in use. ReleaseDeliveries ends such a wait by decommitting the
    // allocator.
    HRESULT hr = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    // The allocator's buffers have a fixed size, so a larger request cannot be met, and the sample
    // goes back at once.
    if (sample->GetSize() < 0 || static_cast<DWORD>(sample->GetSize()) < size) {
        sample->Release();
        return VFW_E_BUFFER_OVERFLOW;
    }
    EncapsulateSample* wrapped = new (std::nothrow) EncapsulateSample(sample);
    // The wrapper has a reference of its own. If it could not be made, this release returns the
    // sample to its allocator.
    sample->Release();
    if (!wrapped) return E_OUTOFMEMORY;
    return GetInterface(static_cast<INSSBuffer*>(wrapped), reinterpret_cast<void**>(buffer));
}

HRESULT WMFDemuxFilter::AllocateForOutput(DWORD, DWORD, INSSBuffer**, void*) { return E_NOTIMPL; }

// ---- seeking ---------------------------------------------------------------------

LONGLONG WMFDemuxFilter::Duration() {
    IWMHeaderInfo* header = nullptr;
    {
        // Only the query runs under the lock. Its reference keeps the header interface valid if
        // the reader is disconnected right afterwards.
        CriticalSectionGuard guard(&stateLock_);
        if (!reader_ || FAILED(reader_->QueryInterface(IID_IWMHeaderInfo, reinterpret_cast<void**>(&header)))) {
            return 0;
        }
    }
    // Stream 0 stands for the file as a whole.
    WORD stream = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_QWORD;
    QWORD value = 0;
    WORD length = sizeof(value);
    const HRESULT hr = header->GetAttributeByName(&stream, u"Duration", &type, reinterpret_cast<BYTE*>(&value),
                                                  &length);
    header->Release();
    // The attribute counts only if it really is a 64-bit number, since value would otherwise be
    // filled in part.
    if (FAILED(hr) || type != WMT_TYPE_QWORD || length != sizeof(value)) return 0;
    return static_cast<LONGLONG>(std::min<QWORD>(value, INT64_MAX));
}

LONGLONG WMFDemuxFilter::CurrentPosition() {
    CriticalSectionGuard guard(&stateLock_);
    return current_;
}

// Without a stop of its own, the filter plays to the end, so the duration is the answer.
LONGLONG WMFDemuxFilter::StopPosition() {
    {
        CriticalSectionGuard guard(&stateLock_);
        if (stop_ != -1) return stop_;
    }
    return Duration();
}

double WMFDemuxFilter::Rate() {
    CriticalSectionGuard guard(&stateLock_);
    return rate_;
}

// Checks and stores a new current and stop position and, if the reader is running and the current
// position was given, restarts it there. A change of the stop alone needs no restart, as OnTime
// compares with stop_ at each step.
HRESULT WMFDemuxFilter::SeekSetPositions(WMFOutputPin* pin, LONGLONG* current, DWORD currentFlags,
                                         LONGLONG* stop, DWORD stopFlags) {
    const DWORD currentHow = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentHow != AM_SEEKING_NoPositioning && !current) || (stopHow != AM_SEEKING_NoPositioning && !stop)) {
        return E_POINTER;
    }
    // An incremental position counts from the new current one, so it has a meaning for the stop
    // only.
    if (currentHow == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;
    const LONGLONG duration = Duration();
    CriticalSectionGuard filterGuard(&filterLock_);
    bool restart = false;
    {
        CriticalSectionGuard guard(&stateLock_);
        // The first pin to seek becomes the one that counts until the reader is disconnected. A
        // graph passes the same seek to every output pin, and acting on each would restart the
        // reader several times or add a relative move twice.
        if (!seekingPin_) seekingPin_ = pin;
        if (pin != seekingPin_) return S_OK;
        // Relative positions count from the current values (a stop not set: the
        // duration), incremental ones from the new current position.
        LONGLONG newCurrent = current_;
        bool overflow = false;
        if (currentHow == AM_SEEKING_AbsolutePositioning) newCurrent = *current;
        if (currentHow == AM_SEEKING_RelativePositioning) overflow |= __builtin_add_overflow(current_, *current, &newCurrent);
        LONGLONG newStop = stop_;
        // With no stop set, a duration of 60 seconds and a relative stop of -5, the new stop is
        // 55. An incremental stop of 5 after a move to 10 gives 15.
        const LONGLONG stopBase = stop_ != -1 ? stop_ : duration;
        if (stopHow == AM_SEEKING_AbsolutePositioning) newStop = *stop;
        if (stopHow == AM_SEEKING_RelativePositioning) overflow |= __builtin_add_overflow(stopBase, *stop, &newStop);
        if (stopHow == AM_SEEKING_IncrementalPositioning) overflow |= __builtin_add_overflow(newCurrent, *stop, &newStop);
        // Everything is checked before anything is stored, so a refused seek leaves both positions
        // as they were. -1 passes as the mark for no stop.
        if (overflow || newCurrent < 0 || (newStop != -1 && newStop < 0)) return E_INVALIDARG;
        current_ = newCurrent;
        stop_ = newStop;
        // Flag 8 hands the positions back.
        if ((currentFlags & 0x8) && current) *current = current_;
        if ((stopFlags & 0x8) && stop) *stop = stop_;
        restart = currentHow != AM_SEEKING_NoPositioning && readerRunning_;
    }
    if (!restart || !reader_) return S_OK;
    // Restart the reader at the new position: stop it, flush what is on its way, start again.
    {
        CriticalSectionGuard guard(&stateLock_);
        // readerRunning_ stays set, because the reader is only restarted; StopReader is not used
        // here, since it would take the queues down.
        ArmWaitLocked(kWaitStopped);
    }
    HRESULT hr = reader_->Stop();
    // Flushing empties the queues and lets a blocked reader thread go, which it needs to report
    // that it has stopped. The flush ends only after that report, so that samples from the old
    // position do not slip in behind it.
    for (WMFOutputPin* output : outputs_) output->FlushBegin();
    if (SUCCEEDED(hr)) hr = WaitForStatus("stopped");
    for (WMFOutputPin* output : outputs_) output->FlushEnd();
    // Returns only after the flush has ended on every pin, so a failed stop does not leave them
    // refusing samples.
    if (FAILED(hr)) return hr;
    // Takes up the new current_, which also becomes the zero of the sample times in
    // OnStreamSample.
    return StartReader();
}

HRESULT WMFDemuxFilter::SeekSetRate(WMFOutputPin* pin, double rate) {
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // rates.
    if (!(rate > 0.0)) return E_INVALIDARG;
    CriticalSectionGuard guard(&stateLock_);
    if (!seekingPin_) seekingPin_ = pin;
    if (pin != seekingPin_) return S_OK;
    // Takes effect at the next StartReader; a reader that is already running is not told.
    rate_ = rate;
    return S_OK;
}

// ---- the older movie playback ------------------------------------------------------

DShowPlayback* DShowGetPlayback() { return nullptr; }

// Drains the event queue without waiting. At the end of the movie it either seeks back to the loop
// point and runs again or stops the graph; other events are discarded. The interfaces are checked
// one by one, so a playback without seeking or control skips those steps.
void DShowHandleGraphEvent(DShowPlayback* playback) {
    if (!playback || !playback->events) return;
    LONG code = 0;
    uintptr_t param1 = 0;
    uintptr_t param2 = 0;
    // With a timeout of 0, GetEvent fails as soon as the queue is empty, and this ends the loop.
    while (SUCCEEDED(playback->events->GetEvent(&code, &param1, &param2, 0))) {
        // Every event fetched has its parameters freed, including those skipped below, because
        // they may own memory. Nothing reads them afterwards.
        playback->events->FreeEventParams(code, param1, param2);
        if (code != EC_COMPLETE) continue;
        if (playback->loop) {
            LONGLONG position = playback->loopPoint;
            if (playback->seeking) {
                playback->seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                                AM_SEEKING_NoPositioning);
            }
            if (playback->control) playback->control->Run();
        } else if (playback->control) {
            playback->control->Stop();
        }
    }
}
