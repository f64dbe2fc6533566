// The texture transcoder calls that TID texture creation makes for PVRTC images: a
// header that names the pixel type and size, a texture made from a header and its
// data, `Transcode` to 8-bit RGBA and the accessors of the result. Only those calls
// exist, over our own decoder (PvrtcDecoder.h); level 0 is all they produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvrtexture {

// Pixel types: the four PVRTC kinds by their numbers, or a channel layout made by
// PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8).
enum EPVRTPixelFormat : uint64_t {
    ePVRTPF_PVRTCI_2bpp_RGBA = 1,
    ePVRTPF_PVRTCI_4bpp_RGBA = 3,
    ePVRTPF_PVRTCII_2bpp = 4,
    ePVRTPF_PVRTCII_4bpp = 5,
};

enum EPVRTColourSpace : uint32_t {
    ePVRTCSpacelRGB = 0,
    ePVRTCSpacesRGB = 1,
};

enum EPVRTVariableType : uint32_t {
    ePVRTVarTypeUnsignedByteNorm = 0,
};

enum ECompressorQuality : uint32_t {
    ePVRTCFastest = 0,
    ePVRTCFast = 1,
    ePVRTCNormal = 2,
    ePVRTCHigh = 3,
    ePVRTCBest = 4,
};

// A pixel type: a PVRTC number, or up to four channel names with their bit widths.
struct PixelType {
    PixelType() = default;
    PixelType(uint64_t id) : PixelTypeID(id) {}  // NOLINT: a number converts as the interface's does
    PixelType(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
        : PixelTypeID(static_cast<uint64_t>(c1) | static_cast<uint64_t>(c2) << 8 | static_cast<uint64_t>(c3) << 16 |
                      static_cast<uint64_t>(c4) << 24 | static_cast<uint64_t>(b1) << 32 |
                      static_cast<uint64_t>(b2) << 40 | static_cast<uint64_t>(b3) << 48 |
                      static_cast<uint64_t>(b4) << 56) {}
    uint64_t PixelTypeID = 0;
};

class CPVRTextureHeader {
public:
    CPVRTextureHeader() = default;
    CPVRTextureHeader(uint64_t pixelFormat, uint32_t height, uint32_t width, uint32_t depth = 1,
                      uint32_t numMipMaps = 1, uint32_t numArrayMembers = 1, uint32_t numFaces = 1,
                      EPVRTColourSpace colourSpace = ePVRTCSpacelRGB,
                      EPVRTVariableType channelType = ePVRTVarTypeUnsignedByteNorm, bool preMultiplied = false);

    uint64_t getPixelType() const { return pixelFormat_; }
    uint32_t getWidth(uint32_t mipLevel = 0) const;
    uint32_t getHeight(uint32_t mipLevel = 0) const;
    // Bytes of one level of the current pixel type (level 0 is the only one kept).
    uint32_t getDataSize(int32_t mipLevel = 0, bool allSurfaces = true, bool allFaces = true) const;

protected:
    uint64_t pixelFormat_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

class CPVRTexture : public CPVRTextureHeader {
public:
    // Keeps a copy of the header's level 0 from data, which holds dataSize bytes; a
    // texture whose data is shorter than its pixel type needs stays empty, and
    // Transcode refuses it.
    CPVRTexture(const CPVRTextureHeader& header, const void* data, size_t dataSize);

    void* getDataPtr(uint32_t mipLevel = 0, uint32_t arrayMember = 0, uint32_t face = 0);

private:
    friend bool Transcode(CPVRTexture&, const PixelType&, EPVRTVariableType, EPVRTColourSpace, ECompressorQuality,
                          bool);
    std::vector<uint8_t> data_;
};

// Decodes a PVRTC texture to the pixel type 'r','g','b','a' with 8 bits a channel in
// place; false for any other target, any other source type, or a texture left empty.
bool Transcode(CPVRTexture& texture, const PixelType& pixelType, EPVRTVariableType channelType,
               EPVRTColourSpace colourSpace, ECompressorQuality quality = ePVRTCNormal, bool doDither = false);

}  // namespace pvrtexture
