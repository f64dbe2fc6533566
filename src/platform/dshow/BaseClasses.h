// The base classes a filter is written on: the base filter (state, pins, the
// graph and its event sink), the base pin (connection with media-type agreement)
// and the base output pin (allocator negotiation and delivery downstream).
// A filter derives from them and supplies its pins, the types each pin accepts
// and the buffer sizes its output pins need.
#pragma once

#include <string>

#include "platform/dshow/Allocator.h"
#include "platform/dshow/Interfaces.h"
#include "platform/win32/Win32.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    // lock is the filter lock: state changes and pin connections take it.
    CBaseFilter(LPUNKNOWN outer, CRITICAL_SECTION* lock, const CLSID& clsid);
    ~CBaseFilter() override = default;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // The pins: fixed or changing with the connection; the filter owns them.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;

    HRESULT GetClassID(CLSID* id) override;
    // Stopping makes every connected pin inactive; pausing from stopped makes them active.
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT FindPin(LPCWSTR16 id, IPin** pin) override;
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR16 name) override;

    // Sends an event to the graph's event sink; E_NOTIMPL outside a graph without one.
    HRESULT NotifyEvent(LONG code, uintptr_t param1, uintptr_t param2);
    bool IsStopped() const { return state_ == State_Stopped; }
    CRITICAL_SECTION* FilterLock() const { return lock_; }

protected:
    FILTER_STATE state_ = State_Stopped;
    REFERENCE_TIME start_ = 0;
    CRITICAL_SECTION* lock_;

private:
    CLSID clsid_;
    IFilterGraph* graph_ = nullptr;     // not counted: the graph holds the filter
    IMediaEventSink* sink_ = nullptr;   // not counted, as the graph
};

// A pin: its references count on its filter, which owns and deletes it.
class CBasePin : public CUnknown, public IPin {
public:
    CBasePin(CBaseFilter* filter, CRITICAL_SECTION* lock, const char16_t* name, PIN_DIRECTION direction);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    // S_OK when the pin takes the type; anything else refuses it.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // The pin's own types, in order of preference; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    virtual HRESULT SetMediaType(const CMediaType* type);
    // Checks the other pin before any type is tried (the direction, by default).
    virtual HRESULT CheckConnect(IPin* pin);
    // After the type is agreed; a failure undoes the connection.
    virtual HRESULT CompleteConnect(IPin* receivePin);
    // Undoes what the connection set up.
    virtual HRESULT BreakConnect();
    // The filter starts (paused from stopped) and stops.
    virtual HRESULT Active();
    virtual HRESULT Inactive();

    HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    bool IsConnected() const { return connected_ != nullptr; }
    IPin* GetConnected() const { return connected_; }
    const std::u16string& Name() const { return name_; }
    const CMediaType& CurrentMediaType() const { return mt_; }

protected:
    // Tries one type with receivePin: both sides must take it.
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);

    CBaseFilter* filter_;
    CRITICAL_SECTION* lock_;
    std::u16string name_;
    PIN_DIRECTION direction_;
    IPin* connected_ = nullptr;  // counted
    CMediaType mt_;
    REFERENCE_TIME segmentStart_ = 0;
    REFERENCE_TIME segmentStop_ = 0;
    double segmentRate_ = 1.0;
};

// An output pin that delivers samples to an input pin with the sample transport.
class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(CBaseFilter* filter, CRITICAL_SECTION* lock, const char16_t* name);
    ~CBaseOutputPin() override;

    // Sets the allocator's buffer count and size for this pin's samples.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    // Uses the input pin's allocator when it offers one that takes the sizes,
    // else a memory allocator of our own; the input pin is told which.
    virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);

    // Needs the sample transport on the other pin.
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    // Commits and decommits the allocator.
    HRESULT Active() override;
    HRESULT Inactive() override;

    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    // These are input-side calls.
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }

    IMemAllocator* Allocator() const { return allocator_; }
    IMemInputPin* InputPin() const { return inputPin_; }

protected:
    IMemAllocator* allocator_ = nullptr;  // counted
    IMemInputPin* inputPin_ = nullptr;    // counted
};

// Set-up data a filter library publishes for each filter it offers: the class,
// its name and merit, and each pin with the media types it connects with (a
// null subtype: any subtype of the major type).
struct REGPINTYPES {
    const GUID* clsMajorType;
    const GUID* clsMinorType;
};

struct REGFILTERPINS {
    const char16_t* strName;
    BOOL bRendered;   // the filter renders the pin's stream
    BOOL bOutput;
    BOOL bZero;       // the filter may have none of this pin
    BOOL bMany;       // the filter may have many of this pin
    const CLSID* clsConnectsToFilter;
    const char16_t* strConnectsToPin;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
};

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const char16_t* strName;
    DWORD dwMerit;
    UINT nPins;
    const REGFILTERPINS* lpPin;
};
