#include "platform/ffmpeg/FfmpegLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace {

#define VELMORA_STRINGIFY2(x) #x
#define VELMORA_STRINGIFY(x) VELMORA_STRINGIFY2(x)

// The libraries of the FFmpeg the program was built against, by their versioned
// names, in the order they depend on one another.
constexpr const char* kLibraries[] = {
    "libavutil.so." VELMORA_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." VELMORA_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." VELMORA_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." VELMORA_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." VELMORA_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};
constexpr int kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

FfmpegLibrary gLibrary;
const FfmpegLibrary* gLoaded = nullptr;
std::once_flag gOnce;

void* Find(void* const* handles, const char* name) {
    for (int i = 0; i < kLibraryCount; ++i) {
        if (void* symbol = dlsym(handles[i], name)) return symbol;
    }
    return nullptr;
}

void Load() {
    void* handles[kLibraryCount] = {};
    for (int i = 0; i < kLibraryCount; ++i) {
        handles[i] = dlopen(kLibraries[i], RTLD_LAZY | RTLD_LOCAL);
        if (!handles[i]) {
            std::fprintf(stderr, "movies: cannot load %s: %s\n", kLibraries[i], dlerror());
            return;  // the handles opened so far stay open: harmless, and never retried
        }
    }
    FfmpegLibrary library;
#define VELMORA_FFMPEG_RESOLVE(name)                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(Find(handles, #name));      \
    if (!library.name) {                                                                \
        std::fprintf(stderr, "movies: FFmpeg has no function %s\n", #name);             \
        return;                                                                         \
    }
    VELMORA_FFMPEG_FUNCTIONS(VELMORA_FFMPEG_RESOLVE)
#undef VELMORA_FFMPEG_RESOLVE
    gLibrary = library;
    gLoaded = &gLibrary;
}

}  // namespace

const FfmpegLibrary* FfmpegLoad() {
    std::call_once(gOnce, Load);
    return gLoaded;
}

void FfmpegLoadInBackground() {
    // Once: a part that opens again (the logos after the title) starts no second thread.
    static std::once_flag started;
    std::call_once(started, [] { std::thread([] { FfmpegLoad(); }).detach(); });
}

const FfmpegLibrary& Ffmpeg() {
    return gLibrary;
}
