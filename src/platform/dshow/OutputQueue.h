// The output queue of an output pin: samples and stream notices are queued and
// delivered to the connected input pin on the queue's own thread, so the thread
// that produces samples never waits for downstream processing. Samples go out
// in exact batches (only before the end of the stream is a shorter batch sent), and at most a batch's worth waits in the queue: Receive
// blocks the producer until there is room.
#pragma once

#include <deque>

#include "platform/dshow/Interfaces.h"
#include "platform/win32/Win32Sync.h"

constexpr LONG kOutputQueueBatch = 10;     // samples handed downstream in one ReceiveMultiple
constexpr LONG kOutputQueueMaxQueued = 10; // samples waiting before Receive blocks

class COutputQueue {
public:
    // Delivers to pin (an input pin with the sample transport). *result is an
    // error when the pin lacks the transport or the thread cannot start.
    COutputQueue(IPin* pin, HRESULT* result, LONG batchSize = kOutputQueueBatch,
                 LONG maxQueued = kOutputQueueMaxQueued);
    // Stops the thread and waits for it; queued samples are released.
    ~COutputQueue();
    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;

    // Queues the sample (the queue takes a reference); S_FALSE while flushing,
    // the last delivery's error once one failed.
    HRESULT Receive(IMediaSample* sample);
    // Queues the end of the stream after the samples before it.
    void EOS();
    // Drops what is queued and passes the flush downstream; Receive refuses
    // samples until EndFlush.
    void BeginFlush();
    void EndFlush();
    // Ends the queue without waiting: a blocked Receive returns and the thread
    // stops after the delivery under way; the destructor then joins it.
    void Shutdown();

private:
    // A queued sample, or the end of the stream (sample null).
    struct Entry {
        IMediaSample* sample;
    };

    static DWORD ThreadProc(void* queue);
    void Run();
    // With the lock held: whether the front of the queue can go out now.
    bool ReadyLocked() const;
    LONG QueuedSamplesLocked() const;
    void DropSamplesLocked();

    IPin* pin_ = nullptr;               // counted
    IMemInputPin* input_ = nullptr;     // counted
    LONG batchSize_;
    LONG maxQueued_;
    CRITICAL_SECTION lock_;
    HANDLE work_ = nullptr;   // auto-reset: something to deliver, or the end
    HANDLE room_ = nullptr;   // auto-reset: the queue shrank
    HANDLE idle_ = nullptr;   // manual-reset: set while no delivery is under way
    HANDLE thread_ = nullptr;
    std::deque<Entry> queue_;
    bool terminate_ = false;
    bool flushing_ = false;
    bool delivering_ = false;
    HRESULT lastResult_ = S_OK;
};
