/*
 * Hands samples to a connected input pin on a thread of its own, so that the caller waits only
 * when the queue is full. Receive and EOS append entries, a null sample marking the end of the
 * stream, and Run takes them off in order and delivers them in batches outside the lock. lock_
 * guards the queue and the flags; work_ wakes the thread, room_ wakes a waiting Receive, and idle_
 * is set while no delivery is running. A flush is BeginFlush followed by EndFlush.
 */
#include "platform/dshow/OutputQueue.h"

#include <vector>

#include "platform/win32/Win32Thread.h"

COutputQueue::COutputQueue(IPin* pin, HRESULT* result, LONG batchSize, LONG maxQueued)
    : pin_(pin), batchSize_(batchSize > 0 ? batchSize : 1), maxQueued_(maxQueued > 0 ? maxQueued : 1) {
    InitializeCriticalSection(&lock_);
    work_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    room_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Manual reset and set at first: EndFlush must pass at once when nothing was ever delivered.
    idle_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    *result = S_OK;
    if (!pin_) {
        *result = E_POINTER;
        return;
    }
    pin_->AddRef();
    if (FAILED(pin_->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_)))) {
        input_ = nullptr;
        *result = VFW_E_NO_TRANSPORT;
        return;
    }
    thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (!thread_) *result = E_OUTOFMEMORY;
}

void COutputQueue::Shutdown() {
    CriticalSectionGuard guard(&lock_);
    terminate_ = true;
    SetEvent(work_);
    SetEvent(room_);
}

COutputQueue::~COutputQueue() {
    Shutdown();
    if (thread_) {
        // The thread uses the queue, the pins and the events, so it has to end before they are
        // released.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    DropSamplesLocked();
    queue_.clear();
    SafeRelease(&input_);
    SafeRelease(&pin_);
    CloseHandle(work_);
    CloseHandle(room_);
    CloseHandle(idle_);
    DeleteCriticalSection(&lock_);
}

DWORD COutputQueue::ThreadProc(void* queue) {
    static_cast<COutputQueue*>(queue)->Run();
    return 0;
}

LONG COutputQueue::QueuedSamplesLocked() const {
    LONG n = 0;
    for (const Entry& e : queue_) n += e.sample ? 1 : 0;
    return n;
}

bool COutputQueue::ReadyLocked() const {
    if (queue_.empty()) return false;
    // The end of the stream behind the samples lets a short batch go out before it.
    LONG samples = 0;
    for (const Entry& e : queue_) {
        // With a batch size of 4, two samples alone wait, but two samples and an end marker are
        // ready.
        if (!e.sample) return true;
        if (++samples >= batchSize_) return true;
    }
    return false;
}

void COutputQueue::DropSamplesLocked() {
    std::deque<Entry> kept;
    for (Entry& e : queue_) {
        if (e.sample) {
            e.sample->Release();
        } else {
            kept.push_back(e);
        }
    }
    queue_.swap(kept);
}

void COutputQueue::Run() {
    std::vector<IMediaSample*> batch;
    EnterCriticalSection(&lock_);
    while (!terminate_) {
        if (!ReadyLocked()) {
            LeaveCriticalSection(&lock_);
            // work_ resets itself but stays set until a wait takes it, so a signal sent between
            // leaving the lock and waiting is not lost.
            WaitForSingleObject(work_, INFINITE);
            EnterCriticalSection(&lock_);
            continue;
        }
        // The samples at the front, or else the end of the stream.
        batch.clear();
        while (!queue_.empty() && queue_.front().sample && static_cast<LONG>(batch.size()) < batchSize_) {
            batch.push_back(queue_.front().sample);
            queue_.pop_front();
        }
        // An empty batch means the end marker is at the front; samples ahead of it went out in an
        // earlier pass.
        if (batch.empty()) queue_.pop_front();
        delivering_ = true;
        // Reset under the same lock that took the entries, so a flush cannot see the queue emptied
        // and the delivery not yet marked.
        ResetEvent(idle_);
        SetEvent(room_);
        LeaveCriticalSection(&lock_);

        HRESULT hr = S_OK;
        if (!batch.empty()) {
            LONG done = 0;
            hr = input_->ReceiveMultiple(batch.data(), static_cast<LONG>(batch.size()), &done);
            // Drops the reference that Receive took for the queue.
            for (IMediaSample* sample : batch) sample->Release();
        } else {
            pin_->EndOfStream();
        }

        EnterCriticalSection(&lock_);
        delivering_ = false;
        SetEvent(idle_);
        // A failure during a flush is expected and not kept; any other one makes Receive refuse
        // samples until EndFlush clears it.
        if (FAILED(hr) && !flushing_) lastResult_ = hr;
    }
    LeaveCriticalSection(&lock_);
}

HRESULT COutputQueue::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    CriticalSectionGuard guard(&lock_);
    for (;;) {
        // Tested again after each wait, since shutdown and flushing also signal room_.
        if (terminate_ || flushing_) return S_FALSE;
        if (FAILED(lastResult_)) return lastResult_;
        if (QueuedSamplesLocked() < maxQueued_) break;
        LeaveCriticalSection(&lock_);
        WaitForSingleObject(room_, INFINITE);
        EnterCriticalSection(&lock_);
    }
    sample->AddRef();
    queue_.push_back({sample});
    if (ReadyLocked()) SetEvent(work_);
    return S_OK;
}

void COutputQueue::EOS() {
    CriticalSectionGuard guard(&lock_);
    queue_.push_back({nullptr});
    SetEvent(work_);
}

void COutputQueue::BeginFlush() {
    {
        CriticalSectionGuard guard(&lock_);
        flushing_ = true;
        DropSamplesLocked();
        queue_.clear();
        SetEvent(room_);
    }
    // Called without the lock, which the thread needs to finish its delivery.
    pin_->BeginFlush();
}

void COutputQueue::EndFlush() {
    // The thread may still be inside a delivery that the flush cut short.
    WaitForSingleObject(idle_, INFINITE);
    // flushing_ is still set here, so Receive goes on turning samples away until the pin has left
    // its flush.
    pin_->EndFlush();
    CriticalSectionGuard guard(&lock_);
    flushing_ = false;
    lastResult_ = S_OK;
}
