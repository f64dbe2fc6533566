// tidtool: makes TID texture files from PNG pictures or a generated pattern, and
// shows a TID as PNG through the engine's own texture creation.
//
//   tidtool make <picture.png | pattern:WxH> <out.tid> [--format F] [--be] [--argb]
//                [--swizzle] [--linear] [--extended] [--mipmaps N] [--images N]
//                [--name NAME]
//   tidtool show <in.tid> <out.png> [--image N]     (needs a display: Xvfb serves)
//
// Formats: index4 index8 rgba16 rgba24 rgba32 (the default) dxt1 dxt3 dxt5 pvrtc14
// pvrtc12 pvrtc24 pvrtc22.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/LibWin.h"
#include "common/PngFile.h"
#include "common/ToolFiles.h"
#include "platform/win32/Win32Resource.h"
#include "tid/TidReadBack.h"
#include "tid/TidWriter.h"

namespace {

// Returns 2, which callers pass on as the exit code; a well-formed command that fails exits with 1
// instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: tidtool make <picture.png|pattern:WxH> <out.tid> [--format F] [--be] [--argb] [--swizzle]\n"
                 "                    [--linear] [--extended] [--mipmaps N] [--images N] [--name NAME]\n"
                 "       tidtool show <in.tid> <out.png> [--image N]\n"
                 "formats: index4 index8 rgba16 rgba24 rgba32 dxt1 dxt3 dxt5 pvrtc14 pvrtc12 pvrtc24 pvrtc22\n");
    return 2;
}

// Uses libpng's simplified interface: the first call fills in the size, and asking for RGBA makes
// the second convert grey, palette and opaque files alike to four bytes a texel. If the second
// call fails, the picture already has its new size, so it must not be used after false.
bool ReadPng(const std::string& path, tid::Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture->width = image.width;
    picture->height = image.height;
    picture->rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const tid::Picture& picture) {
    return WritePngFile(path, picture.width, picture.height, picture.rgba);
}

bool ParsePattern(const std::string& text, tid::Picture* picture) {
    unsigned w = 0, h = 0;
    char end = 0;
    // The trailing %c should match nothing: pattern:64x32 converts two fields and passes, while
    // pattern:64x32k converts three and is refused. The limit of 16384 a side keeps the RGBA
    // buffer to 2^30 bytes.
    if (std::sscanf(text.c_str(), "pattern:%ux%u%c", &w, &h, &end) != 2 || w == 0 || h == 0 || w > 16384 ||
        h > 16384) {
        return false;
    }
    *picture = tid::Pattern(w, h);
    return true;
}

// Takes a whole decimal number from 1 to 65535. strtoul leaves end at the first character it could
// not use, so 12a is refused there, and an empty text parses as 0 and fails the zero test. On
// failure the value is untouched.
bool ParseCount(const char* text, uint32_t* value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (!end || *end != 0 || parsed == 0 || parsed > 65535) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// The source is read before the options are parsed, so an unreadable picture is reported ahead of
// a mistyped option. The output is written only once Build has returned the whole file.
int Make(int argc, char** argv) {
    if (argc < 4) return Usage();
    tid::Picture picture;
    const std::string source = argv[2];
    // With position 0, rfind can match only at the very start, which makes it a prefix test.
    if (source.rfind("pattern:", 0) == 0 ? !ParsePattern(source, &picture) : !ReadPng(source, &picture)) {
        std::fprintf(stderr, "tidtool: cannot read %s\n", source.c_str());
        return 1;
    }
    tid::Options options;
    tid::Image image;
    image.name = "image";
    image.picture = picture;
    uint32_t images = 1;
    for (int k = 4; k < argc; ++k) {
        const std::string option = argv[k];
        // An option that needs a value but stands last falls through to the final branch and gets
        // the usage text.
        const bool hasValue = k + 1 < argc;
        if (option == "--format" && hasValue) {
            image.format = tid::ParseFormat(argv[++k]);
        } else if (option == "--be") {
            options.bigEndian = true;
        } else if (option == "--argb") {
            options.argb = true;
        } else if (option == "--swizzle") {
            options.swizzle = true;
        } else if (option == "--linear") {
            options.linear = true;
        } else if (option == "--extended") {
            options.extended = true;
        } else if (option == "--mipmaps" && hasValue) {
            if (!ParseCount(argv[++k], &image.mipmaps)) return Usage();
        } else if (option == "--images" && hasValue) {
            if (!ParseCount(argv[++k], &images)) return Usage();
        } else if (option == "--name" && hasValue) {
            image.name = argv[++k];
        } else {
            return Usage();
        }
    }
    // Each entry starts as a copy with the same picture, format and mipmap count. The first keeps
    // the plain name and the others get their index appended: three images give image, image1 and
    // image2.
    std::vector<tid::Image> list(images, image);
    for (uint32_t i = 1; i < images; ++i) list[i].name = image.name + std::to_string(i);
    const std::vector<uint8_t> data = tid::Build(list, options);
    if (!WriteFileReplacing(argv[3], data)) {
        std::fprintf(stderr, "tidtool: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

// The game's own hidden window and OpenGL context, as start-up makes them.
bool MakeContext() {
    libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"tidtool");
    return libWinInitialize(1920.0f, 1080.0f, 1920.0f, 1080.0f);
}

int Show(int argc, char** argv) {
    if (argc < 4) return Usage();
    uint32_t index = 0;
    for (int k = 4; k < argc; ++k) {
        if (std::strcmp(argv[k], "--image") == 0 && k + 1 < argc) {
            char* end = nullptr;
            // Counts from 0, so unlike ParseCount it accepts 0, the first image.
            index = static_cast<uint32_t>(std::strtoul(argv[++k], &end, 10));
            if (!end || *end) return Usage();
        } else {
            return Usage();
        }
    }
    std::vector<uint8_t> data;
    if (!ReadWholeFile(argv[2], &data)) {
        std::fprintf(stderr, "tidtool: cannot read %s\n", argv[2]);
        return 1;
    }
    // The context has to exist before ReadBack, which goes through the engine's texture creation.
    if (!MakeContext()) {
        std::fprintf(stderr, "tidtool: no OpenGL context (is there a display?)\n");
        return 1;
    }
    std::vector<tid::Picture> layers;
    if (!tid::ReadBack(data, &layers)) {
        std::fprintf(stderr, "tidtool: %s is not a TID that makes a texture\n", argv[2]);
        return 1;
    }
    // The number of images is known only after the read-back; with three of them the highest valid
    // index is 2.
    if (index >= layers.size()) {
        std::fprintf(stderr, "tidtool: %s has %zu images\n", argv[2], layers.size());
        return 1;
    }
    if (!WritePng(argv[3], layers[index])) {
        std::fprintf(stderr, "tidtool: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

}  // namespace

// Either command may throw tid::Error, for example from Build on too many mipmaps; it is caught
// here and becomes a message and exit code 1.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        if (std::strcmp(argv[1], "make") == 0) return Make(argc, argv);
        if (std::strcmp(argv[1], "show") == 0) return Show(argc, argv);
    } catch (const tid::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return Usage();
}
