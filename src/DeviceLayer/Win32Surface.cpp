#include "DeviceLayer/Win32Surface.h"

#include <cstring>
#include <memory>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/GraphicsName.h"

// Codes 17 to 20 are stored as RGBA: OpenGL expands their indices through the
// palette maps as they arrive. Code 10 is uploaded with the reversed 5-6-5 type,
// the bit layout of blue-green-red, which desktop OpenGL accepts for GL_RGB only.
const PixelFormat PixelFormatTable[] = {
    {1, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA, GL_HALF_FLOAT, 8, PixelUpload::Direct, 0},
    {2, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA, GL_HALF_FLOAT, 8, PixelUpload::Direct, 0},
    {3, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA, GL_HALF_FLOAT, 8, PixelUpload::Direct, 0},
    {4, GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_RGBA, GL_HALF_FLOAT, 8, PixelUpload::Direct, 0},
    {5, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_BGRA, GL_UNSIGNED_BYTE, 4, PixelUpload::Direct, 0},
    {6, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_BYTE, 4, PixelUpload::Direct, 0},
    {7, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, PixelUpload::Direct, 0},
    {8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, PixelUpload::Direct, 0},
    {9, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, PixelUpload::Direct, 0},
    {10, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, 2, PixelUpload::Direct, 0},
    {11, GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, PixelUpload::Direct, 0},
    {12, GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, PixelUpload::Direct, 0},
    {13, GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, PixelUpload::Direct, 0},
    {14, GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4, 2, PixelUpload::Direct, 0},
    {15, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1, 2, PixelUpload::Direct, 0},
    {16, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, PixelUpload::Direct, 0},
    {17, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, 1, PixelUpload::Indexed8, 0},
    {18, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, 1, PixelUpload::Indexed8, 0},
    {19, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, 1, PixelUpload::Indexed4, 0},
    {20, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, 1, PixelUpload::Indexed4, 0},
    {0x1000001, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 0, 1, PixelUpload::Compressed, 8},
    {0x1000002, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 0, 1, PixelUpload::Compressed, 8},
    {0x1000003, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 0, 1, PixelUpload::Compressed, 16},
    {0x1000004, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 0, 1, PixelUpload::Compressed, 16},
    {0x1000005, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 0, 1, PixelUpload::Compressed, 16},
    {0x1000006, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 0, 1, PixelUpload::Compressed, 16},
    {0x10001, GL_DEPTH_COMPONENT32, 0, 0, 0, 0, 4, PixelUpload::Depth, 0},
    {0x10002, GL_DEPTH24_STENCIL8, 0, 0, 0, 0, 4, PixelUpload::Depth, 0},
    {0x10003, GL_DEPTH_COMPONENT16, 0, 0, 0, 0, 2, PixelUpload::Depth, 0},
    {0x10004, GL_STENCIL_INDEX8, 0, 0, 0, 0, 1, PixelUpload::Depth, 0},
    // Luminance from colour data takes the red byte; the size is that of the rows.
    {0x200001, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_BGRA, GL_UNSIGNED_BYTE, 4,
     PixelUpload::Direct, 0},
    // Formats of the handheld that this edition cannot store.
    {0x100001, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100002, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100003, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100004, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100005, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100006, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100007, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
    {0x100008, 0, 0, 0, 0, 0, 0, PixelUpload::None, 0},
};
const size_t PixelFormatTableSize = sizeof(PixelFormatTable) / sizeof(PixelFormatTable[0]);

const PixelFormat* FindPixelFormat(uint32_t code) {
    for (const PixelFormat& entry : PixelFormatTable) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

uint64_t PixelImageSize(const PixelFormat& format, uint32_t width, uint32_t height) {
    const uint64_t w = width;
    const uint64_t h = height;
    switch (format.upload) {
        case PixelUpload::None:
            return 0;
        case PixelUpload::Compressed:
            return ((w + 3) / 4) * ((h + 3) / 4) * format.blockBytes;
        case PixelUpload::Indexed4:
            return (w * h + 1) / 2;
        default:
            return w * h * format.bytesPerPixel;
    }
}

namespace {

// The four process-wide palette maps, filled and consumed within one upload.
float gPaletteMaps[4][256];

// Drops errors left by earlier calls, so that the next check sees only its own.
void ClearGlErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool GlCallsSucceeded() {
    bool ok = true;
    for (int i = 0; i < 32; ++i) {
        if (glGetError() == GL_NO_ERROR) break;
        ok = false;
    }
    return ok;
}

// The largest width and height the driver accepts for the image kind.
bool FitsDriverLimit(uint32_t width, uint32_t height, bool renderbuffer) {
    GLint limit = 0;
    glGetIntegerv(renderbuffer ? GL_MAX_RENDERBUFFER_SIZE : GL_MAX_TEXTURE_SIZE, &limit);
    return limit > 0 && width <= static_cast<uint32_t>(limit) && height <= static_cast<uint32_t>(limit);
}

// Fills the maps from palette entries of bytes (alpha, blue, green, red); entries
// past the count map to zero. The divisor 255.9 is the engine's own (an opaque
// entry reads back as 254).
void FillPaletteMaps(const uint8_t* palette, size_t entries) {
    for (size_t i = 0; i < 256; ++i) {
        if (i < entries) {
            const uint8_t* entry = palette + i * 4;
            gPaletteMaps[0][i] = entry[3] / 255.9f;
            gPaletteMaps[1][i] = entry[2] / 255.9f;
            gPaletteMaps[2][i] = entry[1] / 255.9f;
            gPaletteMaps[3][i] = entry[0] / 255.9f;
        } else {
            gPaletteMaps[0][i] = gPaletteMaps[1][i] = gPaletteMaps[2][i] = gPaletteMaps[3][i] = 0.0f;
        }
    }
    // The maps are read from client memory, so no unpack buffer may be bound.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_R, 256, gPaletteMaps[0]);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 256, gPaletteMaps[1]);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_B, 256, gPaletteMaps[2]);
    glPixelMapfv(GL_PIXEL_MAP_I_TO_A, 256, gPaletteMaps[3]);
}

// Uploads indices (from the bound unpack buffer at offset 0, or from client memory)
// through the palette maps. Rows are dense, so the unpack alignment is 1 meanwhile.
void UploadIndices(GLuint texture, uint32_t width, uint32_t height, const void* pixels) {
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                    GL_COLOR_INDEX, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

}  // namespace

bool IWin32Surface::Create(SurfaceDesc* desc) {
    gfxNoteTextureWrite(this);
    if (!desc || desc->width == 0 || desc->height == 0) return false;
    desc->pitch = desc->width;
    switch (desc->kind) {
        case kSurfaceColor:
        case kSurfaceColorNoStorage:
            return CreateColor(*desc);
        case kSurfaceDepth:
            return CreateDepth(*desc);
        default:
            return false;
    }
}

// Copies what the surface keeps of its description, and the coordinate scales.
void IWin32Surface::CopyDescription(const SurfaceDesc& desc) {
    if (desc.name) CopyGraphicsName(name_, desc.name);
    kind_ = desc.kind;
    width_ = desc.width;
    height_ = desc.height;
    pitch_ = desc.pitch;
    format_ = desc.format;
    sampleCode_ = desc.sampleCode;
    renderbuffer_ = desc.renderbuffer != 0 ? 1 : 0;
    scaleU_ = 1.0f / static_cast<float>(desc.width);
    scaleV_ = 1.0f / static_cast<float>(desc.height);
}

// Names the image (a renderbuffer, or a texture that holds level 0 only) without
// allocating it: AllocateStorage does that at the first use.
bool IWin32Surface::NameImage() {
    ClearGlErrors();
    if (renderbuffer_) {
        glGenRenderbuffers(1, &image_);
        glBindRenderbuffer(GL_RENDERBUFFER, image_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    } else {
        glGenTextures(1, &image_);
        glBindTexture(GL_TEXTURE_2D, image_);
        if (kind_ != kSurfaceDepth) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // A surface holds level 0 only: a mipmapped filter must not find it incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    storagePending_ = true;
    const bool ok = GlCallsSucceeded();
    if (!ok) {
        Release();
        kind_ = kSurfaceNotCreated;
    }
    return ok;
}

namespace {

// The storage of a depth image: the table's, or plain depth for other codes.
GLenum DepthStorage(uint32_t code) {
    const PixelFormat* format = FindPixelFormat(code);
    return format && format->upload == PixelUpload::Depth ? format->storage : GLenum{GL_DEPTH_COMPONENT};
}

}  // namespace

// Allocates level 0 (or the renderbuffer with two, four or one sample by the sample
// code) without data. It may run in the middle of a frame's state, so it leaves the
// bindings it borrows as it found them.
void IWin32Surface::AllocateStorage() const {
    if (!storagePending_ || image_ == 0) return;
    storagePending_ = false;
    const GLsizei w = static_cast<GLsizei>(width_);
    const GLsizei h = static_cast<GLsizei>(height_);
    const PixelFormat* format = FindPixelFormat(format_);
    const GLenum storage = kind_ == kSurfaceDepth ? DepthStorage(format_) : format ? format->storage : 0;
    if (renderbuffer_) {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        glBindRenderbuffer(GL_RENDERBUFFER, image_);
        if (sampleCode_ == kSampleTwo) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, 2, storage, w, h);
        } else if (sampleCode_ == kSampleFour) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, storage, w, h);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, storage, w, h);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
        return;
    }
    GLint texture = 0, unpack = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    // No data: with an unpack buffer bound, a null pointer would be an offset into it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, image_);
    if (kind_ == kSurfaceDepth) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(storage), w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    } else if (format && format->upload == PixelUpload::Compressed) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, storage, w, h, 0,
                               static_cast<GLsizei>(PixelImageSize(*format, width_, height_)), nullptr);
    } else if (format) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(storage), w, h, 0, format->allocFormat,
                     format->allocType, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack));
}

bool IWin32Surface::CreateColor(const SurfaceDesc& desc) {
    const PixelFormat* format = FindPixelFormat(desc.format);
    if (!format || format->upload == PixelUpload::None || format->upload == PixelUpload::Depth) {
        return false;
    }
    if (desc.kind == kSurfaceColorNoStorage) {
        CopyDescription(desc);
        return true;
    }
    if (format->bytesPerPixel == 0) return false;
    if (!FitsDriverLimit(desc.width, desc.height, desc.renderbuffer != 0)) return false;
    CopyDescription(desc);
    return NameImage();
}

bool IWin32Surface::CreateDepth(const SurfaceDesc& desc) {
    // A stencil-only image cannot be allocated as a depth texture.
    if (desc.format == kPixelFormatStencil8) return false;
    if (!FitsDriverLimit(desc.width, desc.height, desc.renderbuffer != 0)) return false;
    CopyDescription(desc);
    return NameImage();
}

void* IWin32Surface::Lock(uint32_t access) {
    gfxNoteTextureWrite(this);
    if (renderbuffer_) return nullptr;
    if (pixelBuffer_ && mapped_) return mapped_;
    if (image_ == 0) return nullptr;
    const PixelFormat* format = FindPixelFormat(format_);
    if (!format || format->bytesPerPixel == 0) return nullptr;
    AllocateStorage();
    const uint64_t size = PixelImageSize(*format, width_, height_);
    if (size == 0 || size > UINT32_MAX) return nullptr;

    if (pixelBuffer_ == 0) {
        ClearGlErrors();
        glGenBuffers(1, &pixelBuffer_);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixelBuffer_);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        if (!GlCallsSucceeded()) {
            glDeleteBuffers(1, &pixelBuffer_);
            pixelBuffer_ = 0;
            return nullptr;
        }
    }

    const GLenum mode = access == kLockReadOnly    ? GL_READ_ONLY
                        : access == kLockWriteOnly ? GL_WRITE_ONLY
                                                   : GL_READ_WRITE;
    // The buffer stays bound as the pack buffer until Unlock.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffer_);
    void* mapping = glMapBuffer(GL_PIXEL_PACK_BUFFER, mode);
    if (!mapping) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        return nullptr;
    }
    mapped_ = mapping;
    lockedSize_ = static_cast<uint32_t>(size);
    pixelState_ = kSurfaceLocked;
    return mapping;
}

// Unmaps the pixel buffer through the pack target, where Lock mapped it.
void IWin32Surface::UnmapPixelBuffer() {
    if (pixelBuffer_ && mapped_) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffer_);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    mapped_ = nullptr;
}

void IWin32Surface::Unlock() {
    gfxNoteTextureWrite(this);
    pixelState_ = kSurfaceUploadPending;
    UnmapPixelBuffer();
    UploadPending();
}

bool IWin32Surface::UploadRows(const void* rows, uint32_t top, uint32_t count, uint32_t pitch) {
    gfxNoteTextureWrite(this);
    if (!rows || renderbuffer_ || image_ == 0 || mapped_ || kind_ == kSurfaceDepth) return false;
    if (count == 0 || top >= height_ || count > height_ - top) return false;
    const PixelFormat* format = FindPixelFormat(format_);
    if (!format || format->upload != PixelUpload::Direct || format->bytesPerPixel == 0) return false;
    const uint64_t rowBytes = uint64_t{width_} * format->bytesPerPixel;
    if (pitch != 0 && (pitch < rowBytes || pitch % format->bytesPerPixel != 0)) return false;
    AllocateStorage();
    GLint texture = 0, unpack = 0, alignment = 4, rowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    // Client memory: no unpack buffer may be bound, and the rows are dense or a row
    // length of whole pixels apart.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch != 0 ? static_cast<GLint>(pitch / format->bytesPerPixel) : 0);
    glBindTexture(GL_TEXTURE_2D, image_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(top), static_cast<GLsizei>(width_),
                    static_cast<GLsizei>(count), format->uploadFormat, format->uploadType, rows);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack));
    pixelState_ = kSurfaceUploaded;
    return true;
}

void* IWin32Surface::LockPalette() {
    gfxNoteTextureWrite(this);
    if (renderbuffer_) return nullptr;
    if (palette_) return palette_;
    uint32_t size;
    if (format_ == kPixelFormatIndex8A || format_ == kPixelFormatIndex8B) {
        size = 256 * 4;
    } else if (format_ == kPixelFormatIndex4A || format_ == kPixelFormatIndex4B) {
        size = 16 * 4;
    } else {
        return nullptr;
    }
    palette_ = static_cast<uint8_t*>(gDefaultAllocHooks.aligned(size, 16, "PaletteBuffer"));
    if (!palette_) return nullptr;
    std::memset(palette_, 0, size);
    paletteSize_ = size;
    paletteState_ = kSurfaceLocked;
    return palette_;
}

void IWin32Surface::UnlockPalette() {
    gfxNoteTextureWrite(this);
    paletteState_ = kSurfaceUploadPending;
    UploadPending();
}

void IWin32Surface::FreePalette() {
    if (palette_) gDefaultAllocHooks.free(palette_);
    palette_ = nullptr;
}

// Deletes the pixel buffer after an upload when the surface asks for it; the next
// Lock makes a new one.
void IWin32Surface::ApplyReleaseRule() {
    if (pixelBuffer_ && releasePixelBuffer_) {
        glDeleteBuffers(1, &pixelBuffer_);
        pixelBuffer_ = 0;
    }
}

// The upload step of both unlocks. An indexed image waits for both halves; the
// others upload whenever the pixels are unmapped.
void IWin32Surface::UploadPending() {
    if (lockedSize_ == 0 || image_ == 0 || pixelBuffer_ == 0 || mapped_) return;
    const PixelFormat* format = FindPixelFormat(format_);
    if (!format) return;
    const bool bothUnlocked = pixelState_ >= kSurfaceUploadPending && paletteState_ >= kSurfaceUploadPending;
    const bool hasPalette = palette_ && paletteSize_ > 0;
    switch (format->upload) {
        case PixelUpload::Indexed8:
            if (bothUnlocked && hasPalette) UploadIndexed8();
            break;
        case PixelUpload::Indexed4:
            if (bothUnlocked && hasPalette) UploadIndexed4();
            break;
        case PixelUpload::Compressed:
        case PixelUpload::Direct:
            UploadFromPixelBuffer(*format);
            break;
        default:
            break;
    }
}

void IWin32Surface::UploadIndexed8() {
    FillPaletteMaps(palette_, paletteSize_ / 4);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixelBuffer_);
    UploadIndices(image_, width_, height_, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    FreePalette();
    ApplyReleaseRule();
    pixelState_ = paletteState_ = kSurfaceUploaded;
}

// OpenGL has no 4-bit index type: the nibbles (texel k is nibble k of the buffer,
// low nibble first) are read back and expanded to one index a byte.
void IWin32Surface::UploadIndexed4() {
    const size_t texels = static_cast<size_t>(width_) * height_;
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[lockedSize_]);
    std::unique_ptr<uint8_t[]> indices(new (std::nothrow) uint8_t[texels]);
    if (!packed || !indices) return;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixelBuffer_);
    glGetBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, lockedSize_, packed.get());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (size_t k = 0; k < texels && k / 2 < lockedSize_; ++k) {
        indices[k] = static_cast<uint8_t>((packed[k / 2] >> ((k & 1) * 4)) & 0x0F);
    }
    FillPaletteMaps(palette_, paletteSize_ / 4);
    UploadIndices(image_, width_, height_, indices.get());
    FreePalette();
    ApplyReleaseRule();
    pixelState_ = paletteState_ = kSurfaceUploaded;
}

void IWin32Surface::UploadFromPixelBuffer(const PixelFormat& format) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixelBuffer_);
    glBindTexture(GL_TEXTURE_2D, image_);
    const GLsizei w = static_cast<GLsizei>(width_);
    const GLsizei h = static_cast<GLsizei>(height_);
    if (format.upload == PixelUpload::Compressed) {
        glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format.storage, static_cast<GLsizei>(lockedSize_),
                                  nullptr);
    } else {
        // Rows are dense: 1- and 2-byte formats of odd widths need alignment 1.
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format.uploadFormat, format.uploadType, nullptr);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    ApplyReleaseRule();
}

void IWin32Surface::Release() {
    gfxNoteTextureWrite(this);
    if (image_) {
        if (renderbuffer_) {
            glDeleteRenderbuffers(1, &image_);
        } else {
            glDeleteTextures(1, &image_);
        }
        image_ = 0;
    }
    storagePending_ = false;
    if (pixelBuffer_) {
        UnmapPixelBuffer();
        glDeleteBuffers(1, &pixelBuffer_);
        pixelBuffer_ = 0;
    }
    mapped_ = nullptr;
    FreePalette();
    paletteSize_ = 0;
    pixelState_ = paletteState_ = kSurfaceNeverLocked;
    lockedSize_ = 0;
}

bool IWin32Surface::AttachToFramebuffer() {
    GLenum attachment;
    if (kind_ == kSurfaceColor) {
        attachment = GL_COLOR_ATTACHMENT0;
    } else if (kind_ == kSurfaceDepth) {
        attachment = GL_DEPTH_ATTACHMENT;
    } else {
        return false;
    }
    AllocateStorage();
    if (renderbuffer_) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, image_);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, image_, 0);
    }
    return true;
}
