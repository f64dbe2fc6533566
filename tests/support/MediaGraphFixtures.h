// A test graph of our own for the media-graph stand-in: a file source whose
// output pin offers the asynchronous reader over bytes in memory, sink filters
// whose input pins count what reaches them, and a graph that records the events
// its filters send.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/BaseClasses.h"

namespace mediagraph {

// Source: one output pin ("Output") offering IAsyncReader over its bytes, or
// (withReader false) a pin without the reader.
class MemorySource final : public CBaseFilter {
public:
    static MemorySource* Create(std::vector<uint8_t> bytes, bool withReader = true);  // counted once
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    IPin* OutputPin();
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    bool WithReader() const { return withReader_; }
    ~MemorySource() override;

private:
    MemorySource(std::vector<uint8_t> bytes, bool withReader);
    CRITICAL_SECTION lock_;
    std::vector<uint8_t> bytes_;
    bool withReader_;
    CBasePin* pin_;
};

// What one sink pin saw.
struct SinkRecord {
    std::vector<REFERENCE_TIME> starts;
    std::vector<bool> syncPoints;
    std::vector<LONG> batches;  // sizes of the ReceiveMultiple calls
    int batchesEntered = 0;     // ReceiveMultiple calls begun
    int batchesReturned = 0;    // and ended
    int endOfStream = 0;
    int beginFlush = 0;
    int endFlush = 0;
    int samplesAfterFlush = 0;  // received after the last EndFlush
    int endOfStreamAfterFlush = 0;
    std::vector<REFERENCE_TIME> startsAfterFlush;
};

// A sink filter with one input pin ("In") that takes any type and counts.
class CountingSink final : public CBaseFilter {
public:
    static CountingSink* Create();  // counted once
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    IPin* InputPin();
    SinkRecord Record();
    // Waits (up to milliseconds) until the pin has seen an end of stream (after
    // a flush ended, with afterFlush), or until it has received at least one sample.
    bool WaitForEndOfStream(DWORD milliseconds, bool afterFlush = false);
    bool WaitForFirstSample(DWORD milliseconds);
    // Waits until a ReceiveMultiple call has begun.
    bool WaitForFirstDelivery(DWORD milliseconds);
    // Makes each ReceiveMultiple take about this long (the samples are recorded at its end).
    void SetDeliveryDelayMs(DWORD milliseconds);
    ~CountingSink() override;

private:
    friend class SinkPin;
    CountingSink();
    CRITICAL_SECTION lock_;
    CBasePin* pin_;
};

// The graph the filters join: records every event sent to its sink.
class RecordingGraph final : public CUnknown, public IFilterGraph, public IMediaEventSink {
public:
    static RecordingGraph* Create();  // counted once
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT Notify(LONG code, uintptr_t param1, uintptr_t param2) override;
    // The events so far as (code, param1).
    std::vector<std::pair<LONG, uintptr_t>> Events();
    // Waits (up to milliseconds) for an event with this code.
    bool WaitForEvent(LONG code, DWORD milliseconds);
    ~RecordingGraph() override;

private:
    RecordingGraph();
    std::mutex mutex_;
    HANDLE changed_;
    std::vector<std::pair<LONG, uintptr_t>> events_;
};

// The output pins of a filter (counted: the caller releases them).
std::vector<IPin*> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction);
std::u16string PinName(IPin* pin);
CMediaType ConnectionType(IPin* pin);

}  // namespace mediagraph
