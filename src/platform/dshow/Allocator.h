// Media samples and the memory allocator that pools them: an output pin takes a
// free sample, fills it and hands it downstream; the sample goes back to its
// allocator's free list when its last reference is released.
#pragma once

#include <vector>

#include "platform/dshow/Interfaces.h"
#include "platform/win32/Win32Sync.h"

class CMemAllocator;

// One buffer of an allocator's pool. Its count does not delete it: at 0 it goes
// back to its allocator.
class CMediaSample final : public IMediaSample {
public:
    CMediaSample(CMemAllocator* allocator, uint8_t* buffer, LONG size);
    ~CMediaSample();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetPointer(uint8_t** buffer) override;
    LONG GetSize() override { return size_; }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT IsSyncPoint() override { return sync_ ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL sync) override;
    HRESULT IsPreroll() override { return preroll_ ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL preroll) override;
    LONG GetActualDataLength() override { return actual_; }
    // VFW_E_BUFFER_OVERFLOW when the length is negative or larger than the buffer.
    HRESULT SetActualDataLength(LONG length) override;
    HRESULT IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(BOOL discontinuity) override;

    // The allocator's side: clears the times and flags before the sample is handed out.
    void Reset();

private:
    CMemAllocator* allocator_;
    uint8_t* buffer_;  // owned
    LONG size_;
    LONG actual_ = 0;
    std::atomic<ULONG> count_{0};
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME end_ = 0;
    bool hasStart_ = false;
    bool hasEnd_ = false;
    bool sync_ = false;
    bool preroll_ = false;
    bool discontinuity_ = false;
};

// A pool of cBuffers samples of cbBuffer bytes each, made at Commit. Decommit
// refuses further GetBuffer calls (and wakes the waiting ones); samples still
// out are freed when they come back.
class CMemAllocator final : public CUnknown, public IMemAllocator {
public:
    // Makes an allocator (counted once); null when out of memory.
    static IMemAllocator* Create();
    ~CMemAllocator() override;

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    // Only allowed while decommitted; counts and sizes must be positive.
    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                      DWORD flags) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

private:
    CMemAllocator();
    // Frees the free samples (with the lock held); when decommitted and every
    // sample is back, the pool is gone.
    void FreeIdleSamples();

    CRITICAL_SECTION lock_;
    HANDLE freed_;  // auto-reset: a sample came back, or the allocator was decommitted
    ALLOCATOR_PROPERTIES properties_{};
    bool propertiesSet_ = false;
    bool committed_ = false;
    LONG outstanding_ = 0;  // samples handed out and not yet back
    std::vector<CMediaSample*> free_;
};
