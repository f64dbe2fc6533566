// The native surface: one OpenGL image (a 2D texture, or a renderbuffer when it is
// multisampled) with a fixed size and one of the engine's pixel format codes, those
// of the handheld's texture formats. Texture layers, render targets and the device
// hold surfaces; CPU-side writes go through a lock/unlock protocol over a pixel
// buffer, with a separate palette lock for the indexed formats, which are expanded
// to RGBA through OpenGL's pixel maps when they are uploaded.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

// Pixel format codes.
enum : uint32_t {
    kPixelFormatRgba16FFirst = 1,  // 1-4: half floats, 8 bytes a pixel
    kPixelFormatRgba16FLast = 4,
    kPixelFormatBgra8 = 5,
    kPixelFormatRgba8 = 6,
    kPixelFormatRgba8Rev = 7,
    kPixelFormatBgra8Rev = 8,
    kPixelFormatRgb565 = 9,
    kPixelFormatBgr565 = 10,
    kPixelFormatBgra4Rev = 11,
    kPixelFormatRgba4Rev = 12,
    kPixelFormatRgba4 = 13,
    kPixelFormatBgra4 = 14,
    kPixelFormatBgra5551 = 15,
    kPixelFormatRgba5551 = 16,
    kPixelFormatIndex8A = 17,  // 17, 18: 8-bit indices into a 256-entry palette
    kPixelFormatIndex8B = 18,
    kPixelFormatIndex4A = 19,  // 19, 20: 4-bit indices (low nibble first) into 16 entries
    kPixelFormatIndex4B = 20,
    kPixelFormatDxt1A = 0x1000001,
    kPixelFormatDxt1B = 0x1000002,
    kPixelFormatDxt3A = 0x1000003,
    kPixelFormatDxt3B = 0x1000004,
    kPixelFormatDxt5A = 0x1000005,
    kPixelFormatDxt5B = 0x1000006,
    kPixelFormatDepth32 = 0x10001,
    kPixelFormatDepth24Stencil8 = 0x10002,
    kPixelFormatDepth16 = 0x10003,
    kPixelFormatStencil8 = 0x10004,  // listed, but refused: nothing can render with it
    // This edition's own: 32-bit BGRA rows whose three colour bytes are equal, stored
    // as one grey byte and alpha. It samples exactly as the 32-bit image would, in
    // half its memory (glyph pages: white or clear texels only).
    kPixelFormatGreyAlpha8 = 0x200001,
};

// Surface kinds.
enum : uint32_t {
    kSurfaceColor = 0,
    kSurfaceDepth = 1,
    kSurfaceColorNoStorage = 2,  // sized and named, but without an OpenGL image
    kSurfaceNotCreated = 3,
};

// Sample codes.
enum : uint32_t {
    kSampleNone = 0,
    kSampleTwo = 1,
    kSampleFour = 2,
};

// Lock access modes (any other value reads and writes).
enum : uint32_t {
    kLockReadOnly = 0,
    kLockWriteOnly = 1,
    kLockReadWrite = 2,
};

// Lock states of the pixels and of the palette.
enum : uint32_t {
    kSurfaceNeverLocked = 0,
    kSurfaceLocked = 1,
    kSurfaceUploadPending = 2,  // unlocked, waiting for the other half (indexed formats)
    kSurfaceUploaded = 3,
};

// How a format reaches OpenGL.
enum class PixelUpload : uint8_t {
    None,      // no colour storage (colour Create fails)
    Direct,    // glTexSubImage2D from the pixel buffer
    Indexed8,  // through the palette maps
    Indexed4,  // nibbles expanded to 8-bit indices, then through the palette maps
    Compressed,
    Depth,     // storage only
};

struct PixelFormat {
    uint32_t code;
    GLenum storage;      // internal format
    GLenum allocFormat;  // what level 0 is allocated with (no data)
    GLenum allocType;
    GLenum uploadFormat;
    GLenum uploadType;
    uint32_t bytesPerPixel;  // 0 for codes without a size
    PixelUpload upload;
    uint32_t blockBytes;  // compressed formats: bytes per 4x4 block
};

// The table of every pixel format code the surfaces know.
extern const PixelFormat PixelFormatTable[];
extern const size_t PixelFormatTableSize;

// The table entry of a code, or null when the code has no entry.
const PixelFormat* FindPixelFormat(uint32_t code);

// The byte size of one image of the format (64-bit; 0 for formats without a size):
// width x height x bytes per pixel, 4x4 blocks for the compressed formats, two
// texels a byte (rounded up) for the 4-bit formats.
uint64_t PixelImageSize(const PixelFormat& format, uint32_t width, uint32_t height);

// What Create reads. The pitch is overwritten with the width.
struct SurfaceDesc {
    const char* name;  // zero-terminated, or null
    uint32_t kind;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    uint32_t format;
    uint32_t reserved0;
    uint32_t sampleCode;
    uint32_t reserved1;
    uint32_t renderbuffer;  // non-zero: a multisampled renderbuffer
};

class ISurface {
public:
    virtual ~ISurface() = default;
    virtual bool Create(SurfaceDesc* desc) = 0;
    virtual void Release() = 0;
    virtual const char* GetName() const = 0;
    virtual void* Lock(uint32_t access) = 0;
    virtual void Unlock() = 0;
    virtual void* LockPalette() = 0;
    virtual void UnlockPalette() = 0;
    // 1 deletes the pixel buffer after each upload, 0 keeps it for the next lock
    // (textures that are rewritten often pass 0).
    virtual void SetReleasePixelBuffer(uint8_t release) = 0;
    // Writes count rows from client memory into the image from row top down, with no
    // pixel buffer between them: for textures that keep their own pixels and rewrite
    // a band of them. The rows are pitch bytes apart (0: dense). False (nothing
    // written) for a locked, compressed, indexed or depth image, a renderbuffer, rows
    // outside the image, or a pitch shorter than a row or not of whole pixels.
    virtual bool UploadRows(const void* rows, uint32_t top, uint32_t count, uint32_t pitch) = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    virtual uint32_t GetPitch() const = 0;
    virtual float GetScaleU() const = 0;
    virtual float GetScaleV() const = 0;
    // The byte sizes behind the pointers that Lock and LockPalette gave; writers
    // copy no more than these.
    virtual uint32_t GetLockedSize() const = 0;
    virtual uint32_t GetPaletteSize() const = 0;
};

class IWin32Surface : public ISurface {
public:
    static constexpr size_t kNameCapacity = 128;

    bool Create(SurfaceDesc* desc) override;
    void Release() override;
    const char* GetName() const override { return name_; }
    void* Lock(uint32_t access) override;
    void Unlock() override;
    void* LockPalette() override;
    void UnlockPalette() override;
    void SetReleasePixelBuffer(uint8_t release) override { releasePixelBuffer_ = release; }
    bool UploadRows(const void* rows, uint32_t top, uint32_t count, uint32_t pitch) override;
    uint32_t GetWidth() const override { return width_; }
    uint32_t GetHeight() const override { return height_; }
    uint32_t GetPitch() const override { return pitch_; }
    float GetScaleU() const override { return scaleU_; }
    float GetScaleV() const override { return scaleV_; }
    uint32_t GetLockedSize() const override { return lockedSize_; }
    uint32_t GetPaletteSize() const override { return paletteSize_; }

    // Attaches the image to the framebuffer bound as GL_FRAMEBUFFER: colour kinds
    // at colour attachment 0, depth at the depth attachment. False for other kinds.
    bool AttachToFramebuffer();

    // The image's name, for binding it as a texture or reading it: its storage
    // exists once this returns (see HasStorage). Read by shader sets and tests.
    GLuint GetImageName() const {
        AllocateStorage();
        return image_;
    }
    // Create names the image but leaves level 0 unallocated: the storage is made
    // at the image's first use (a lock, an attachment, GetImageName), so that a
    // surface nothing ever draws into, samples or reads costs no memory. A
    // software rasteriser zero-fills an image when it is allocated, so a storage
    // made late holds what it would have held if made at Create.
    bool HasStorage() const { return image_ != 0 && !storagePending_; }
    GLuint GetPixelBufferName() const { return pixelBuffer_; }
    uint32_t GetFormat() const { return format_; }
    uint32_t GetKind() const { return kind_; }
    uint32_t GetSampleCode() const { return sampleCode_; }
    bool IsRenderbuffer() const { return renderbuffer_ != 0; }
    uint32_t GetPixelState() const { return pixelState_; }
    uint32_t GetPaletteState() const { return paletteState_; }

private:
    bool CreateColor(const SurfaceDesc& desc);
    bool CreateDepth(const SurfaceDesc& desc);
    void CopyDescription(const SurfaceDesc& desc);
    bool NameImage();
    void AllocateStorage() const;
    void UploadPending();
    void UploadIndexed8();
    void UploadIndexed4();
    void UploadFromPixelBuffer(const PixelFormat& format);
    void ApplyReleaseRule();
    void UnmapPixelBuffer();
    void FreePalette();

    char name_[kNameCapacity] = {};
    GLuint pixelBuffer_ = 0;
    GLuint image_ = 0;
    uint32_t lockedSize_ = 0;
    void* mapped_ = nullptr;
    uint32_t paletteSize_ = 0;
    uint8_t* palette_ = nullptr;
    uint32_t format_ = 0;
    uint32_t kind_ = kSurfaceNotCreated;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t pitch_ = 0;
    uint32_t sampleCode_ = kSampleNone;
    float scaleU_ = 0.0f;
    float scaleV_ = 0.0f;
    uint8_t renderbuffer_ = 0;
    uint8_t releasePixelBuffer_ = 1;
    mutable bool storagePending_ = false;
    uint32_t pixelState_ = kSurfaceNeverLocked;
    uint32_t paletteState_ = kSurfaceNeverLocked;
};
