/*
 * Samples circulate between a free list and their users. Commit builds the pool from the sizes
 * SetProperties stored; GetBuffer moves a sample from free_ to a caller, and the last Release on
 * that sample brings it back through ReleaseBuffer, or deletes it if the pool is decommitted by
 * then. lock_ guards the list, the counters and the flags, while the event freed_ wakes waiters
 * one at a time. Sizes have to be set before Commit, and Commit has to come before GetBuffer.
 */
#include "platform/dshow/Allocator.h"

#include <new>

CMediaSample::CMediaSample(CMemAllocator* allocator, uint8_t* buffer, LONG size)
    : allocator_(allocator), buffer_(buffer), size_(size) {}

CMediaSample::~CMediaSample() { delete[] buffer_; }

HRESULT CMediaSample::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMediaSample) return GetInterface(this, object);
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return ++count_; }

ULONG CMediaSample::Release() {
    // The count is kept in a local because ReleaseBuffer may delete this sample, after which no
    // member can be read.
    const ULONG left = --count_;
    if (left == 0) allocator_->ReleaseBuffer(this);
    return left;
}

HRESULT CMediaSample::GetPointer(uint8_t** buffer) {
    if (!buffer) return E_POINTER;
    *buffer = buffer_;
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start || !end) return E_POINTER;
    if (!hasStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    // A start without an end still succeeds: for a start of 500 the end reported is 501, and
    // VFW_S_NO_STOP_TIME tells the caller that it is made up.
    if (!hasEnd_) {
        *end = start_ + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *end = end_;
    return S_OK;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    hasStart_ = start != nullptr;
    // An end without a start is dropped, so a null start clears both times.
    hasEnd_ = start != nullptr && end != nullptr;
    start_ = start ? *start : 0;
    end_ = hasEnd_ ? *end : 0;
    return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL sync) {
    sync_ = sync != FALSE;
    return S_OK;
}

HRESULT CMediaSample::SetPreroll(BOOL preroll) {
    preroll_ = preroll != FALSE;
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
    actual_ = length;
    return S_OK;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity) {
    discontinuity_ = discontinuity != FALSE;
    return S_OK;
}

void CMediaSample::Reset() {
    actual_ = 0;
    hasStart_ = hasEnd_ = false;
    sync_ = preroll_ = discontinuity_ = false;
}

IMemAllocator* CMemAllocator::Create() {
    CMemAllocator* allocator = new (std::nothrow) CMemAllocator();
    if (!allocator) return nullptr;
    allocator->NonDelegatingAddRef();
    return allocator;
}

CMemAllocator::CMemAllocator() : CUnknown(nullptr) {
    InitializeCriticalSection(&lock_);
    freed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CMemAllocator::~CMemAllocator() {
    // Every sample holds a reference to its allocator, so all are back here.
    for (CMediaSample* sample : free_) delete sample;
    CloseHandle(freed_);
    DeleteCriticalSection(&lock_);
}

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_POINTER;
    CriticalSectionGuard guard(&lock_);
    if (committed_ || outstanding_ != 0) return VFW_E_WRONG_STATE;
    if (request->cBuffers <= 0 || request->cbBuffer <= 0) return E_INVALIDARG;
    // The request's alignment and prefix are not taken over: the pool works with 1 and 0, and
    // actual tells the caller so.
    properties_ = {request->cBuffers, request->cbBuffer, 1, 0};
    propertiesSet_ = true;
    *actual = properties_;
    return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
    if (!properties) return E_POINTER;
    CriticalSectionGuard guard(&lock_);
    *properties = properties_;
    return S_OK;
}

HRESULT CMemAllocator::Commit() {
    CriticalSectionGuard guard(&lock_);
    if (!propertiesSet_) return VFW_E_SIZENOTSET;
    if (committed_) return S_OK;
    // Samples still out from an earlier commit count toward the pool.
    const LONG missing = properties_.cBuffers - outstanding_ - static_cast<LONG>(free_.size());
    // With 4 buffers asked for and 1 still out, 3 are made. SetProperties refuses changes while
    // samples are out, so old and new ones have the same size.
    for (LONG i = 0; i < missing; ++i) {
        uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(properties_.cbBuffer)];
        CMediaSample* sample = buffer ? new (std::nothrow) CMediaSample(this, buffer, properties_.cbBuffer) : nullptr;
        if (!sample) {
            delete[] buffer;
            // A partly built pool is dropped whole, and committed_ stays false.
            FreeIdleSamples();
            return E_OUTOFMEMORY;
        }
        free_.push_back(sample);
    }
    committed_ = true;
    return S_OK;
}

HRESULT CMemAllocator::Decommit() {
    CriticalSectionGuard guard(&lock_);
    committed_ = false;
    FreeIdleSamples();
    // One signal wakes one waiter, which finds committed_ false and signals again for the next. A
    // signal left over costs a later GetBuffer at most an extra pass of its loop.
    SetEvent(freed_);
    return S_OK;
}

void CMemAllocator::FreeIdleSamples() {
    for (CMediaSample* sample : free_) delete sample;
    free_.clear();
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    for (;;) {
        {
            CriticalSectionGuard guard(&lock_);
            if (!committed_) {
                // Pass the wake-up on to the next waiter, which fails the same way.
                SetEvent(freed_);
                return VFW_E_NOT_COMMITTED;
            }
            if (!free_.empty()) {
                CMediaSample* taken = free_.back();
                free_.pop_back();
                // The event holds one signal however often it is set: if two samples come back
                // before a waiter runs, the first waiter takes one and has to signal for the
                // second.
                if (!free_.empty()) SetEvent(freed_);
                taken->Reset();
                ++outstanding_;
                NonDelegatingAddRef();  // a sample out keeps its allocator
                taken->AddRef();
                *sample = taken;
                return S_OK;
            }
            if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
        }
        // The lock is released by now, or ReleaseBuffer could never bring a sample back. Another
        // caller may take the sample before this thread wakes, so the loop checks again.
        WaitForSingleObject(freed_, INFINITE);
    }
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    {
        CriticalSectionGuard guard(&lock_);
        --outstanding_;
        CMediaSample* back = static_cast<CMediaSample*>(sample);
        if (committed_) {
            free_.push_back(back);
            SetEvent(freed_);
        } else {
            delete back;
        }
    }
    // This drops the reference GetBuffer took and may destroy the allocator together with lock_,
    // so it comes after the guard's scope and no member is touched afterwards.
    NonDelegatingRelease();
    return S_OK;
}
