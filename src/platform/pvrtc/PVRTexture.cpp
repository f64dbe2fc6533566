/*
 * Holds the top level of a PVRTC or RGBA8 image and turns the first kind into the second in place.
 * The header works out how many bytes its format and size need, the texture's constructor copies
 * that many or stays empty, and Transcode replaces bytes and format once PvrtcDecode has
 * succeeded. An empty data_ is how a failed construction shows later: getDataPtr then answers null
 * and Transcode false.
 */
#include "platform/pvrtc/PVRTexture.h"

#include <algorithm>
#include <cstring>

#include "platform/pvrtc/PvrtcDecoder.h"

namespace pvrtexture {

namespace {

const uint64_t kRgba8 = PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8).PixelTypeID;

bool IsTwoBit(uint64_t type) {
    return type == ePVRTPF_PVRTCI_2bpp_RGBA || type == ePVRTPF_PVRTCII_2bpp;
}

bool IsPvrtc(uint64_t type) {
    return type == ePVRTPF_PVRTCI_2bpp_RGBA || type == ePVRTPF_PVRTCI_4bpp_RGBA || type == ePVRTPF_PVRTCII_2bpp ||
           type == ePVRTPF_PVRTCII_4bpp;
}

}  // namespace

// Height comes before width here, unlike in the getters' order and in PvrtcDataSize; swapped
// arguments compile silently.
CPVRTextureHeader::CPVRTextureHeader(uint64_t pixelFormat, uint32_t height, uint32_t width, uint32_t, uint32_t,
                                     uint32_t, uint32_t, EPVRTColourSpace, EPVRTVariableType, bool)
    : pixelFormat_(pixelFormat), width_(width), height_(height) {}

uint32_t CPVRTextureHeader::getWidth(uint32_t mipLevel) const {
    return mipLevel == 0 ? width_ : 0;
}

uint32_t CPVRTextureHeader::getHeight(uint32_t mipLevel) const {
    return mipLevel == 0 ? height_ : 0;
}

uint32_t CPVRTextureHeader::getDataSize(int32_t mipLevel, bool, bool) const {
    // -1 gets the same answer as level 0.
    if (mipLevel != 0 && mipLevel != -1) return 0;
    uint64_t size = 0;
    if (pixelFormat_ == kRgba8) {
        size = static_cast<uint64_t>(width_) * height_ * 4;
    } else if (IsPvrtc(pixelFormat_)) {
        size = PvrtcDataSize(width_, height_, IsTwoBit(pixelFormat_));
    }
    // Zero also answers a format that is neither RGBA8 nor PVRTC, and the constructor below takes
    // it as nothing to copy.
    return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

CPVRTexture::CPVRTexture(const CPVRTextureHeader& header, const void* data, size_t dataSize)
    : CPVRTextureHeader(header) {
    const uint32_t size = getDataSize(0);
    if (data && size != 0 && dataSize >= size) {
        const auto* from = static_cast<const uint8_t*>(data);
        data_.assign(from, from + size);
    }
}

void* CPVRTexture::getDataPtr(uint32_t mipLevel, uint32_t arrayMember, uint32_t face) {
    if (mipLevel != 0 || arrayMember != 0 || face != 0 || data_.empty()) return nullptr;
    return data_.data();
}

bool Transcode(CPVRTexture& texture, const PixelType& pixelType, EPVRTVariableType, EPVRTColourSpace,
               ECompressorQuality, bool) {
    if (pixelType.PixelTypeID != kRgba8 || !IsPvrtc(texture.pixelFormat_) || texture.data_.empty()) return false;
    std::vector<uint8_t> rgba;
    const uint64_t size = static_cast<uint64_t>(texture.width_) * texture.height_ * 4;
    if (size > UINT32_MAX) return false;
    rgba.resize(static_cast<size_t>(size));
    const uint64_t type = texture.pixelFormat_;
    const bool secondVersion = type == ePVRTPF_PVRTCII_2bpp || type == ePVRTPF_PVRTCII_4bpp;
    if (!PvrtcDecode(texture.data_.data(), texture.data_.size(), texture.width_, texture.height_, IsTwoBit(type),
                     secondVersion, rgba.data(), rgba.size())) {
        return false;
    }
    // Reached only after a full decode, so a failure leaves the texture as it was. Bytes and
    // format change together to keep getDataSize in step with data_; a pointer taken from
    // getDataPtr earlier is dangling from here on.
    texture.data_ = std::move(rgba);
    texture.pixelFormat_ = kRgba8;
    return true;
}

}  // namespace pvrtexture
