/*
 * Gives media types value semantics over a raw format block: copies and assignments all go through
 * one operator that duplicates the block, and every release ends in FreeMediaType.
 */
#include "platform/dshow/MediaType.h"

#include <cstring>
#include <new>

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {
    formattype = FORMAT_None;
}

// The base is zeroed first because the assignment frees the current block, which must be null
// here.
CMediaType::CMediaType(const AM_MEDIA_TYPE& type) : AM_MEDIA_TYPE{} {
    *this = type;
}

CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE{} {
    *this = static_cast<const AM_MEDIA_TYPE&>(type);
}

CMediaType& CMediaType::operator=(const CMediaType& type) {
    return *this = static_cast<const AM_MEDIA_TYPE&>(type);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
    if (&type == this) return *this;
    ResetFormat();
    const uint8_t* format = type.pbFormat;
    const ULONG size = format ? type.cbFormat : 0;
    static_cast<AM_MEDIA_TYPE&>(*this) = type;
    // The struct copy brought in the source's pointer; clearing it before SetFormat keeps that
    // block from being freed here.
    pbFormat = nullptr;
    cbFormat = 0;
    pUnk = nullptr;
    if (size) SetFormat(format, size);
    return *this;
}

CMediaType::~CMediaType() { ResetFormat(); }

bool CMediaType::SetFormat(const void* format, size_t size) {
    // The old block goes first, so format must not point into it; on failure the type is left
    // without a block.
    ResetFormat();
    if (size == 0) return true;
    if (size > UINT32_MAX) return false;
    pbFormat = new (std::nothrow) uint8_t[size];
    if (!pbFormat) return false;
    std::memcpy(pbFormat, format, size);
    cbFormat = static_cast<ULONG>(size);
    return true;
}

void CMediaType::ResetFormat() { FreeMediaType(*this); }

void FreeMediaType(AM_MEDIA_TYPE& type) {
    delete[] type.pbFormat;
    type.pbFormat = nullptr;
    type.cbFormat = 0;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* type) {
    CMediaType* copy = new (std::nothrow) CMediaType(*type);
    // A constructor cannot report a failed allocation, so a missing block shows it.
    if (copy && type->cbFormat && !copy->pbFormat) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) { delete static_cast<CMediaType*>(type); }
