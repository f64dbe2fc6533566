/*
 * Carries a filter's state changes to its pins, agrees connections between pins and passes samples
 * and stream events downstream. Connect runs AttemptConnection for a type, which calls
 * ReceiveConnection on the other pin; once both accept, an output pin settles on an allocator in
 * CompleteConnect. Pause then commits that allocator through Active, and Stop decommits it through
 * Inactive. State changes and connections run under the lock passed in, while the delivery calls
 * take no lock of their own.
 */
#include "platform/dshow/BaseClasses.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// A snapshot of a filter's pins, handed out one by one.
class PinEnumerator final : public CUnknown, public IEnumPins {
public:
    explicit PinEnumerator(std::vector<IPin*> pins) : CUnknown(nullptr), pins_(std::move(pins)) {
        // A CBasePin counts its references on its filter, so a live enumerator keeps the filter
        // alive.
        for (IPin* pin : pins_) pin->AddRef();
    }
    ~PinEnumerator() override {
        for (IPin* pin : pins_) pin->Release();
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IEnumPins) return GetInterface(static_cast<IEnumPins*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    }

    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
        if (!pins) return E_POINTER;
        ULONG n = 0;
        // With 3 pins, asking for 2 gives 2 and S_OK, and asking for 2 again gives 1 and S_FALSE.
        // Each pin handed out carries a reference that the caller has to release.
        while (n < count && next_ < pins_.size()) {
            pins[n] = pins_[next_++];
            pins[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        next_ = std::min(pins_.size(), next_ + count);
        return next_ < pins_.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumPins** copy) override {
        if (!copy) return E_POINTER;
        PinEnumerator* other = new (std::nothrow) PinEnumerator(pins_);
        if (!other) return E_OUTOFMEMORY;
        other->next_ = next_;
        return GetInterface(static_cast<IEnumPins*>(other), reinterpret_cast<void**>(copy));
    }

private:
    std::vector<IPin*> pins_;
    size_t next_ = 0;
};

}  // namespace

// ---- the base filter --------------------------------------------------------

CBaseFilter::CBaseFilter(LPUNKNOWN outer, CRITICAL_SECTION* lock, const CLSID& clsid)
    : CUnknown(outer), lock_(lock), clsid_(clsid) {}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
    // The three interfaces form one inheritance chain, so the IBaseFilter pointer serves for each.
    if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseFilter::GetClassID(CLSID* id) {
    if (!id) return E_POINTER;
    *id = clsid_;
    return S_OK;
}

HRESULT CBaseFilter::Stop() {
    CriticalSectionGuard guard(lock_);
    HRESULT result = S_OK;
    if (state_ != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Inactive();
                // The first failure is the one reported, but the remaining pins are still made
                // inactive and the filter ends up stopped.
                if (FAILED(hr) && SUCCEEDED(result)) result = hr;
            }
        }
    }
    state_ = State_Stopped;
    return result;
}

HRESULT CBaseFilter::Pause() {
    CriticalSectionGuard guard(lock_);
    // From paused or running the pins are active already, so only the state changes.
    if (state_ == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Active();
                if (FAILED(hr)) return hr;
            }
        }
    }
    state_ = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
    CriticalSectionGuard guard(lock_);
    if (state_ == State_Stopped) {
        // Going through Pause makes the pins active before the filter runs. Pause enters the same
        // lock again, which a critical section allows its owning thread.
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    start_ = start;
    state_ = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    std::vector<IPin*> list;
    {
        CriticalSectionGuard guard(lock_);
        for (int i = 0; i < GetPinCount(); ++i) {
            if (CBasePin* pin = GetPin(i)) list.push_back(pin);
        }
    }
    PinEnumerator* enumerator = new (std::nothrow) PinEnumerator(std::move(list));
    if (!enumerator) return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumPins*>(enumerator), reinterpret_cast<void**>(pins));
}

HRESULT CBaseFilter::FindPin(LPCWSTR16 id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    CriticalSectionGuard guard(lock_);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && candidate->Name() == id) {
            return GetInterface(static_cast<IPin*>(candidate), reinterpret_cast<void**>(pin));
        }
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR16) {
    CriticalSectionGuard guard(lock_);
    graph_ = graph;
    sink_ = nullptr;
    if (graph) {
        // The sink lives as long as the graph; holding a count would keep the graph alive.
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink_)))) {
            sink_->Release();
        } else {
            sink_ = nullptr;
        }
    }
    return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, uintptr_t param1, uintptr_t param2) {
    IMediaEventSink* sink = sink_;
    return sink ? sink->Notify(code, param1, param2) : E_NOTIMPL;
}

// ---- the base pin -----------------------------------------------------------

CBasePin::CBasePin(CBaseFilter* filter, CRITICAL_SECTION* lock, const char16_t* name, PIN_DIRECTION direction)
    : CUnknown(nullptr), filter_(filter), lock_(lock), name_(name ? name : u""), direction_(direction) {}

CBasePin::~CBasePin() { SafeRelease(&connected_); }

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

ULONG CBasePin::NonDelegatingAddRef() { return filter_->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return filter_->Release(); }

// Without an override a pin proposes nothing, so Connect needs a full type from its caller.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CBasePin::SetMediaType(const CMediaType* type) {
    mt_ = *type;
    return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    const HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr)) return hr;
    return other == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }

// The peer is asked only after this side has accepted, and CompleteConnect runs only after the
// peer has. Each failure path calls BreakConnect and leaves this pin unconnected, which lets
// Connect go on with its next type.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(type);
    // S_FALSE is a refusal as well, yet it passes SUCCEEDED, so returning it unchanged would make
    // Connect report a connection that does not exist.
    if (hr != S_OK) {
        BreakConnect();
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    connected_ = receivePin;
    connected_->AddRef();
    SetMediaType(type);
    hr = receivePin->ReceiveConnection(this, type);
    if (SUCCEEDED(hr)) hr = CompleteConnect(receivePin);
    if (FAILED(hr)) {
        // The peer may have accepted before CompleteConnect failed here. If it refused instead, a
        // CBasePin peer is unconnected and just answers S_FALSE.
        receivePin->Disconnect();
        BreakConnect();
        SafeRelease(&connected_);
        mt_ = CMediaType();
    }
    return hr;
}

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (!receivePin) return E_POINTER;
    CriticalSectionGuard guard(lock_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    if (type && !(type->majortype == GUID_NULL) && !(type->subtype == GUID_NULL)) {
        const CMediaType given(*type);
        return AttemptConnection(receivePin, &given);
    }
    // Our own types in order, those that match a partial type given.
    CMediaType candidate;
    // The loop has to compare with S_OK, as VFW_S_NO_MORE_ITEMS is itself a success code.
    for (int i = 0; GetMediaType(i, &candidate) == S_OK; ++i) {
        // Only the major type filters: given a video major type and a null subtype, this pin's
        // audio types are passed over and its video types are tried in turn until one connects.
        if (type && !(type->majortype == GUID_NULL) && !(candidate.majortype == type->majortype)) continue;
        if (SUCCEEDED(AttemptConnection(receivePin, &candidate))) return S_OK;
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

// The receiving half of AttemptConnection. On failure it does not call the connector back, since
// the error it returns makes the connector undo its own side.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    CriticalSectionGuard guard(lock_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType given(*type);
    hr = CheckMediaType(&given);
    if (hr != S_OK) {
        BreakConnect();
        return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
    }
    connected_ = connector;
    connected_->AddRef();
    SetMediaType(&given);
    hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        // Here connected_ is already null when BreakConnect runs, whereas Disconnect clears it
        // afterwards; an override has to cope with both.
        SafeRelease(&connected_);
        BreakConnect();
        mt_ = CMediaType();
    }
    return hr;
}

HRESULT CBasePin::Disconnect() {
    CriticalSectionGuard guard(lock_);
    if (!connected_) return S_FALSE;
    // BreakConnect runs while connected_ is still held. Whatever it returns, the connection is
    // dropped, and on this side only: the peer needs its own Disconnect.
    const HRESULT hr = BreakConnect();
    SafeRelease(&connected_);
    mt_ = CMediaType();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    CriticalSectionGuard guard(lock_);
    *pin = connected_;
    if (!connected_) return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    CriticalSectionGuard guard(lock_);
    if (!connected_) {
        *type = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    // A copy whose format block the caller frees with FreeMediaType.
    CMediaType copy(mt_);
    *type = copy;
    // The caller's structure now owns the format block; clearing the pointer keeps the destructor
    // of copy from freeing it.
    copy.pbFormat = nullptr;
    copy.cbFormat = 0;
    return S_OK;
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = filter_;
    filter_->AddRef();
    info->dir = direction_;
    // One place is kept for the terminator, so a longer name is cut to MAX_PIN_NAME - 1
    // characters.
    const size_t n = std::min(name_.size(), MAX_PIN_NAME - 1);
    std::copy_n(name_.data(), n, info->achName);
    info->achName[n] = 0;
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    const CMediaType given(*type);
    return CheckMediaType(&given) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EndOfStream() { return S_OK; }
HRESULT CBasePin::BeginFlush() { return S_OK; }
HRESULT CBasePin::EndFlush() { return S_OK; }

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    segmentStart_ = start;
    segmentStop_ = stop;
    segmentRate_ = rate;
    return S_OK;
}

// ---- the base output pin ----------------------------------------------------

CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, CRITICAL_SECTION* lock, const char16_t* name)
    : CBasePin(filter, lock, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
    SafeRelease(&allocator_);
    SafeRelease(&inputPin_);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    SafeRelease(&inputPin_);
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&inputPin_));
    if (FAILED(hr)) {
        // BreakConnect releases this pointer if it is not null, so nothing a failed query left in
        // it may stay.
        inputPin_ = nullptr;
        return VFW_E_NO_TRANSPORT;
    }
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    SafeRelease(&allocator_);
    // The input pin's interface comes from CheckConnect, which ran earlier in the same attempt. A
    // failure here makes AttemptConnection undo the whole connection.
    return DecideAllocator(inputPin_, &allocator_);
}

HRESULT CBaseOutputPin::BreakConnect() {
    // The input pin may hold the allocator too, so releasing it is not enough: Decommit is what
    // makes waiting GetBuffer calls return. There is no allocator yet when a connection fails
    // early.
    if (allocator_) allocator_->Decommit();
    SafeRelease(&allocator_);
    SafeRelease(&inputPin_);
    return S_OK;
}

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    if (!pin) return VFW_E_NO_TRANSPORT;
    ALLOCATOR_PROPERTIES request{};
    pin->GetAllocatorRequirements(&request);
    if (request.cbAlign == 0) request.cbAlign = 1;

    // First the input pin's own allocator, then one of ours.
    IMemAllocator* candidate = nullptr;
    if (SUCCEEDED(pin->GetAllocator(&candidate)) && candidate) {
        // The candidate has to take the sizes and the pin has to accept the candidate. Otherwise
        // its reference is given back and the second try starts, with request as DecideBufferSize
        // left it. FALSE tells the pin that the samples are not read-only.
        if (SUCCEEDED(DecideBufferSize(candidate, &request)) &&
            SUCCEEDED(pin->NotifyAllocator(candidate, FALSE))) {
            *allocator = candidate;
            return S_OK;
        }
        candidate->Release();
    }
    candidate = CMemAllocator::Create();
    if (!candidate) return E_OUTOFMEMORY;
    HRESULT hr = DecideBufferSize(candidate, &request);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(candidate, FALSE);
    if (FAILED(hr)) {
        candidate->Release();
        return hr;
    }
    *allocator = candidate;
    return S_OK;
}

// A failed Commit makes Pause fail, and the filter then stays in the stopped state.
HRESULT CBaseOutputPin::Active() { return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR; }
HRESULT CBaseOutputPin::Inactive() { return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR; }

// Without AM_GBF_NOWAIT this can block until a sample comes back. The calling thread must not hold
// the filter lock meanwhile: Stop needs that lock to reach Decommit, which ends the wait.
HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                          DWORD flags) {
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    return allocator_->GetBuffer(sample, start, end, flags);
}

// Samples go through inputPin_ and the stream events below through connected_, two interfaces of
// the same peer.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    return inputPin_ ? inputPin_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

// Like Deliver, this calls the peer directly on the caller's thread with no queue between, so the
// peer sees samples and events in the order one thread sends them.
HRESULT CBaseOutputPin::DeliverEndOfStream() {
    return connected_ ? connected_->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    return connected_ ? connected_->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    return connected_ ? connected_->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return connected_ ? connected_->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
