/*
 * Brings up a hidden window with its GL context and the graphics device, and moves pixels between
 * the framebuffer, memory and PNG files. EnsureGraphicsDevice builds on EnsureGlContext; each
 * keeps its first result in a local static, so a failed start is not tried again. ReadFrameRgba
 * expects the context to be current already, while WritePng and ReadPng need no GL at all. Pixels
 * pass between them as RGBA rows without padding.
 */
#include "support/GlTestEnvironment.h"

#include <GL/glew.h>
#include <png.h>

#include <cstdio>
#include <memory>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MatrixStack.h"
#include "platform/win32/Win32Resource.h"

namespace velmora::test {

bool EnsureGlContext() {
    static const bool ready = [] {
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"velmora GL tests");
        return libWinInitialize(1920.0f, 1080.0f, 1920.0f, 1080.0f);
    }();
    return ready;
}

bool EnsureGraphicsDevice() {
    static const bool ready = [] {
        // Stops at the first failure, so no device is created without a context.
        if (!EnsureGlContext() || !gfxCreateGpuMemLock() || !gfxCreateGraphicsDevice()) return false;
        const DisplayDesc display = {1920, 1080, 1920, 1080, 3, 6, 0x10002, 0};
        return gfxInitializeDevice(&display) && gfxCreateMatrixStack();
    }();
    return ready;
}

std::vector<uint8_t> ReadFrameRgba(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (pixels.empty()) return pixels;
    // A locked surface keeps its pixel buffer bound as the pack buffer; read into
    // client memory, not into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Rows must come without padding to fit the vector. Under an alignment of 8, a row of 3 pixels
    // (12 bytes) would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in: of 5 rows, 0 and 4 change places, then 1 and 3, and row 2
    // stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::copy_n(pixels.data() + top * stride, stride, row.data());
        std::copy_n(pixels.data() + bottom * stride, stride, pixels.data() + top * stride);
        std::copy_n(row.data(), stride, pixels.data() + bottom * stride);
    }
    return pixels;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // A buffer longer than the picture is accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports a later error by jumping back here with a nonzero result, so this branch
    // cleans up for failed writes too.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the header is read, which fills in the file's own format. The size below and the
    // conversion while reading both follow from this value.
    image.format = PNG_FORMAT_RGBA;
    rgba->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

bool WriteFramePng(const std::string& path, int x, int y, int width, int height) {
    return WritePng(path, ReadFrameRgba(x, y, width, height), width, height);
}

}  // namespace velmora::test
