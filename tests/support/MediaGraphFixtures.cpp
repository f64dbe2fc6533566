/*
 * Implements a source that serves bytes from memory, a sink that records what is delivered to it,
 * and a graph that records events. Data is pulled out through SourcePin::SyncRead and ends in
 * SinkPin::ReceiveMultiple, which adds to a SinkRecord. The sink pin and the graph each guard
 * their records with a mutex and set an event when something a wait looks at has changed.
 * WaitUntil joins the two, so a test can block until streaming threads have got far enough. Each
 * filter owns its single pin and shares its critical section with it.
 */
#include "support/MediaGraphFixtures.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32Thread.h"

namespace mediagraph {

namespace {

// Waits up to milliseconds until done() holds, checked under mutex; changed
// (a manual-reset event) is set whenever what done() reads changes.
template <typename Done>
bool WaitUntil(std::mutex& mutex, HANDLE changed, DWORD milliseconds, Done done) {
    // The wait is counted in steps: for 25 milliseconds the counter goes 0, 10, 20, 30, and done()
    // is checked one last time at 30 before giving up. With 0 it is checked once, without waiting.
    const DWORD step = 10;
    for (DWORD waited = 0;; waited += step) {
        {
            // The check and the reset share one hold of the mutex. A change made after it sets the
            // event again, so the wait below cannot miss it.
            std::lock_guard<std::mutex> hold(mutex);
            if (done()) return true;
            ResetEvent(changed);
        }
        if (waited >= milliseconds) return false;
        WaitForSingleObject(changed, step);
    }
}

// The source's output pin: any type the other pin takes, and the reader over the bytes.
class SourcePin final : public CBasePin, public IAsyncReader {
public:
    SourcePin(MemorySource* filter, CRITICAL_SECTION* lock)
        : CBasePin(filter, lock, u"Output", PINDIR_OUTPUT), source_(filter) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        // Without the reader the query goes on to the base pin, as for an interface this class
        // does not know.
        if (iid == IID_IAsyncReader && source_->WithReader()) {
            return GetInterface(static_cast<IAsyncReader*>(this), object);
        }
        return CBasePin::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int position, CMediaType* type) override {
        if (position != 0) return VFW_S_NO_MORE_ITEMS;
        *type = CMediaType();
        type->majortype = MEDIATYPE_Stream;
        type->subtype = MEDIASUBTYPE_Asf;
        return S_OK;
    }
    HRESULT SyncRead(LONGLONG position, LONG length, uint8_t* buffer) override {
        const std::vector<uint8_t>& bytes = source_->Bytes();
        if (position < 0 || length < 0) return E_INVALIDARG;
        // Reads are cut at the end of the bytes. Of 100 bytes, 20 asked for at 90 give 10 and
        // S_FALSE; a position past the end copies nothing.
        const size_t from = std::min<size_t>(static_cast<size_t>(position), bytes.size());
        const size_t n = std::min<size_t>(static_cast<size_t>(length), bytes.size() - from);
        std::memcpy(buffer, bytes.data() + from, n);
        return n == static_cast<size_t>(length) ? S_OK : S_FALSE;
    }
    // All bytes are in memory from the start, so the available length equals the total.
    HRESULT Length(LONGLONG* total, LONGLONG* available) override {
        *total = *available = static_cast<LONGLONG>(source_->Bytes().size());
        return S_OK;
    }

private:
    // Not counted: the source owns this pin and deletes it.
    MemorySource* source_;
};

}  // namespace

// The sink's input pin.
class SinkPin final : public CBasePin, public IMemInputPin {
public:
    SinkPin(CountingSink* filter, CRITICAL_SECTION* lock) : CBasePin(filter, lock, u"In", PINDIR_INPUT) {
        changed_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~SinkPin() override {
        SafeRelease(&allocator_);
        CloseHandle(changed_);
    }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
        return CBasePin::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // The allocator belongs to one connection and is let go with it.
    HRESULT BreakConnect() override {
        SafeRelease(&allocator_);
        return S_OK;
    }

    // Having none to offer leaves the output pin to supply an allocator, which it then announces
    // through NotifyAllocator.
    HRESULT GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL) override {
        std::lock_guard<std::mutex> hold(mutex_);
        SafeRelease(&allocator_);
        allocator_ = allocator;
        // The pin's own reference, held until the next allocator, the disconnect or the
        // destructor.
        allocator_->AddRef();
        return S_OK;
    }
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    // Goes through the batch path, so a single sample is recorded as a batch of 1.
    HRESULT Receive(IMediaSample* sample) override {
        LONG done = 0;
        return ReceiveMultiple(&sample, 1, &done);
    }
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override {
        {
            // Counted and signalled before the delay, so WaitForFirstDelivery can return while the
            // delivery is still under way.
            std::lock_guard<std::mutex> hold(mutex_);
            ++record_.batchesEntered;
            SetEvent(changed_);
        }
        // Sleeps without the mutex, so that flushes, Record and the waits can go on during a slow
        // delivery.
        if (delayMs_) Sleep(delayMs_);
        std::lock_guard<std::mutex> hold(mutex_);
        ++record_.batchesReturned;
        record_.batches.push_back(count);
        for (LONG i = 0; i < count; ++i) {
            REFERENCE_TIME start = 0;
            REFERENCE_TIME end = 0;
            samples[i]->GetTime(&start, &end);
            record_.starts.push_back(start);
            // Pushed together with the start time, so both lists share their indexes.
            record_.syncPoints.push_back(samples[i]->IsSyncPoint() == S_OK);
            // Judged when the samples are recorded, not when the call began: a delivery that slept
            // through an EndFlush counts as after it.
            if (record_.endFlush > 0) {
                ++record_.samplesAfterFlush;
                record_.startsAfterFlush.push_back(start);
            }
        }
        *processed = count;
        SetEvent(changed_);
        return S_OK;
    }
    HRESULT ReceiveCanBlock() override { return S_FALSE; }
    HRESULT EndOfStream() override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++record_.endOfStream;
        if (record_.endFlush > 0) ++record_.endOfStreamAfterFlush;
        SetEvent(changed_);
        return S_OK;
    }
    // The flush calls set no event, because no wait below looks at their counters.
    HRESULT BeginFlush() override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++record_.beginFlush;
        return S_OK;
    }
    HRESULT EndFlush() override {
        std::lock_guard<std::mutex> hold(mutex_);
        ++record_.endFlush;
        return S_OK;
    }

    // Returns a copy, which stays steady while deliveries go on.
    SinkRecord Record() {
        std::lock_guard<std::mutex> hold(mutex_);
        return record_;
    }
    // Waits until done() holds for the record.
    template <typename Done>
    bool WaitFor(DWORD milliseconds, Done done) {
        // done() runs with the mutex held, so it must not call Record, which would lock it again.
        return WaitUntil(mutex_, changed_, milliseconds, [&] { return done(record_); });
    }
    // Atomic because it is read outside the mutex while a test may be setting it.
    std::atomic<DWORD> delayMs_{0};

private:
    std::mutex mutex_;
    HANDLE changed_;
    SinkRecord record_;
    IMemAllocator* allocator_ = nullptr;
};

// ---- the source ------------------------------------------------------------------

MemorySource* MemorySource::Create(std::vector<uint8_t> bytes, bool withReader) {
    MemorySource* source = new MemorySource(std::move(bytes), withReader);
    // This reference belongs to the caller, who ends the object's life by releasing it.
    source->NonDelegatingAddRef();
    return source;
}

MemorySource::MemorySource(std::vector<uint8_t> bytes, bool withReader)
    : CBaseFilter(nullptr, &lock_, GUID_NULL), bytes_(std::move(bytes)), withReader_(withReader) {
    // Must come before the pin is made, which is given the same lock.
    InitializeCriticalSection(&lock_);
    pin_ = new SourcePin(this, &lock_);
}

MemorySource::~MemorySource() {
    // The pin goes first, while the lock it shares still exists.
    delete pin_;
    DeleteCriticalSection(&lock_);
}

CBasePin* MemorySource::GetPin(int n) { return n == 0 ? pin_ : nullptr; }
// Handed out without an added reference, so the caller must not release it.
IPin* MemorySource::OutputPin() { return pin_; }

// ---- the sink --------------------------------------------------------------------

CountingSink* CountingSink::Create() {
    CountingSink* sink = new CountingSink();
    sink->NonDelegatingAddRef();
    return sink;
}

CountingSink::CountingSink() : CBaseFilter(nullptr, &lock_, GUID_NULL) {
    InitializeCriticalSection(&lock_);
    pin_ = new SinkPin(this, &lock_);
}

CountingSink::~CountingSink() {
    delete pin_;
    DeleteCriticalSection(&lock_);
}

CBasePin* CountingSink::GetPin(int n) { return n == 0 ? pin_ : nullptr; }
IPin* CountingSink::InputPin() { return pin_; }
// The cast holds because the constructor makes no other kind of pin. The header knows it only as a
// CBasePin, since SinkPin is defined here.
SinkRecord CountingSink::Record() { return static_cast<SinkPin*>(pin_)->Record(); }

bool CountingSink::WaitForEndOfStream(DWORD milliseconds, bool afterFlush) {
    return static_cast<SinkPin*>(pin_)->WaitFor(milliseconds, [afterFlush](const SinkRecord& r) {
        // With afterFlush, an end of stream seen before the flush does not satisfy the wait.
        return (afterFlush ? r.endOfStreamAfterFlush : r.endOfStream) > 0;
    });
}

bool CountingSink::WaitForFirstSample(DWORD milliseconds) {
    // Samples are recorded after the delivery delay, so this returns later than
    // WaitForFirstDelivery when one is set.
    return static_cast<SinkPin*>(pin_)->WaitFor(milliseconds, [](const SinkRecord& r) { return !r.starts.empty(); });
}

bool CountingSink::WaitForFirstDelivery(DWORD milliseconds) {
    return static_cast<SinkPin*>(pin_)->WaitFor(milliseconds, [](const SinkRecord& r) { return r.batchesEntered > 0; });
}

// A delivery already asleep keeps its old delay; later ones take the new value.
void CountingSink::SetDeliveryDelayMs(DWORD milliseconds) { static_cast<SinkPin*>(pin_)->delayMs_ = milliseconds; }

// ---- the graph -------------------------------------------------------------------

RecordingGraph* RecordingGraph::Create() {
    RecordingGraph* graph = new RecordingGraph();
    graph->NonDelegatingAddRef();
    return graph;
}

RecordingGraph::RecordingGraph() : CUnknown(nullptr) { changed_ = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
RecordingGraph::~RecordingGraph() { CloseHandle(changed_); }

HRESULT RecordingGraph::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IFilterGraph) return GetInterface(static_cast<IFilterGraph*>(this), object);
    if (iid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT RecordingGraph::Notify(LONG code, uintptr_t param1, uintptr_t) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Only the code and the first parameter are kept.
    events_.emplace_back(code, param1);
    SetEvent(changed_);
    return S_OK;
}

std::vector<std::pair<LONG, uintptr_t>> RecordingGraph::Events() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

bool RecordingGraph::WaitForEvent(LONG code, DWORD milliseconds) {
    return WaitUntil(mutex_, changed_, milliseconds, [&] {
        // Events are never removed, so one that arrived before the call satisfies the wait at
        // once.
        return std::any_of(events_.begin(), events_.end(), [&](const auto& e) { return e.first == code; });
    });
}

// ---- helpers ---------------------------------------------------------------------

std::vector<IPin*> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
    std::vector<IPin*> pins;
    IEnumPins* list = nullptr;
    if (FAILED(filter->EnumPins(&list))) return pins;
    IPin* pin = nullptr;
    while (list->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == direction) {
            // Next hands over a counted pin: a match passes that reference to the caller, and the
            // others are released at once.
            pins.push_back(pin);
        } else {
            pin->Release();
        }
    }
    list->Release();
    return pins;
}

std::u16string PinName(IPin* pin) {
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    // QueryPinInfo adds a reference to the filter it reports, which would otherwise keep the
    // filter alive.
    if (info.pFilter) info.pFilter->Release();
    return info.achName;
}

CMediaType ConnectionType(IPin* pin) {
    AM_MEDIA_TYPE type{};
    pin->ConnectionMediaType(&type);
    // The copy has its own format block, so it outlives the freeing of the original below.
    CMediaType copy(type);
    FreeMediaType(type);
    return copy;
}

}  // namespace mediagraph
