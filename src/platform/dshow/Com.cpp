/*
 * Keeps an object's own count and identity apart from the owner that its delegating calls reach.
 */
#include "platform/dshow/Com.h"

CUnknown::CUnknown(LPUNKNOWN outer)
    : owner_(outer ? outer : &inner_) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown) {
        *object = &inner_;
        NonDelegatingAddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return ++count_; }

ULONG CUnknown::NonDelegatingRelease() {
    // The result is held in a local because count_ is gone once the object deletes itself.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
}

HRESULT GetInterface(IUnknown* p, void** object) {
    if (!object) return E_POINTER;
    *object = p;
    p->AddRef();
    return S_OK;
}
