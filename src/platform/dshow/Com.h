// The component-object core of the media-graph stand-in: result codes, GUIDs,
// reference-counted interfaces with QueryInterface, and the CUnknown base that
// lets an object be aggregated by an outer object. The demultiplexer filter and
// its pins, samples, allocators and the Windows Media reader all build on it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/win32/Win32.h"
#include "platform/win32/Win32Guid.h"

using ULONG = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using QWORD = uint64_t;
using LPCWSTR16 = const char16_t*;
// Times of the media graph and the reader: 100-nanosecond units.
using REFERENCE_TIME = int64_t;
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT AsResult(uint32_t code) { return static_cast<HRESULT>(code); }

// Results.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = AsResult(0x80004001);      // the operation is not implemented
constexpr HRESULT E_NOINTERFACE = AsResult(0x80004002);  // the object has no such interface
constexpr HRESULT E_POINTER = AsResult(0x80004003);      // a needed pointer was null
constexpr HRESULT E_ABORT = AsResult(0x80004004);
constexpr HRESULT E_FAIL = AsResult(0x80004005);
constexpr HRESULT E_UNEXPECTED = AsResult(0x8000FFFF);   // called in the wrong state
constexpr HRESULT E_OUTOFMEMORY = AsResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = AsResult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = AsResult(0x80040110);
constexpr HRESULT STG_E_INVALIDFUNCTION = AsResult(0x80030001);  // a seek before the start
constexpr HRESULT STG_E_READFAULT = AsResult(0x8003001E);        // the source could not be read

// Identifiers of interfaces and classes (GUID: Win32Guid.h).
using IID = GUID;
using CLSID = GUID;
using REFCLSID = const GUID&;

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The root of every interface: identity, and a count of references.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// The inner side of an aggregatable object: its own identity and count, which an
// outer object reaches while every other caller goes through the outer object.
struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// The base of every object of the stand-in. Its owner is the outer object when
// the object is aggregated, else the object's own inner IUnknown, which calls
// the non-delegating side; the object is deleted when its own count falls to 0.
class CUnknown : public INonDelegatingUnknown {
public:
    explicit CUnknown(LPUNKNOWN outer);
    virtual ~CUnknown() = default;
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // IID_IUnknown answers the inner IUnknown (the object's own identity, which an
    // outer object keeps); derived objects add their interfaces before calling this.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    // Whom the delegating IUnknown calls of every interface of the object go to.
    LPUNKNOWN GetOwner() const { return owner_; }
    // The object's own IUnknown: its calls are the non-delegating ones.
    LPUNKNOWN GetInner() { return &inner_; }

private:
    struct Inner final : IUnknown {
        explicit Inner(CUnknown* object) : object_(object) {}
        HRESULT QueryInterface(REFIID iid, void** object) override {
            return object_->NonDelegatingQueryInterface(iid, object);
        }
        ULONG AddRef() override { return object_->NonDelegatingAddRef(); }
        ULONG Release() override { return object_->NonDelegatingRelease(); }
        CUnknown* object_;
    };

    Inner inner_{this};
    LPUNKNOWN owner_;
    std::atomic<ULONG> count_{0};
};

// The delegating IUnknown calls of an object that derives from CUnknown and
// from interfaces: one definition serves every interface base.
#define DECLARE_IUNKNOWN                                                            \
    HRESULT QueryInterface(REFIID iid, void** object) override {                   \
        return GetOwner()->QueryInterface(iid, object);                            \
    }                                                                               \
    ULONG AddRef() override { return GetOwner()->AddRef(); }                        \
    ULONG Release() override { return GetOwner()->Release(); }

// Hands out interface pointer p (counted) through object.
HRESULT GetInterface(IUnknown* p, void** object);

// Releases *p when it is set and clears it.
template <typename T>
void SafeRelease(T** p) {
    if (*p) {
        (*p)->Release();
        *p = nullptr;
    }
}

// The storage stream interface: a byte stream with a 64-bit position.
enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STATFLAG_NONAME = 1;

struct STATSTG {
    char16_t* pwcsName;
    DWORD type;
    ULONGLONG cbSize;
};

constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IStream : IUnknown {
    // S_OK when all count bytes were read, S_FALSE when fewer (the end was reached).
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
    virtual HRESULT SetSize(ULONGLONG size) = 0;
    virtual HRESULT CopyTo(IStream* to, ULONGLONG count, ULONGLONG* read, ULONGLONG* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG count, DWORD type) = 0;
    virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG count, DWORD type) = 0;
    virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;

protected:
    ~IStream() = default;
};
