// Movies: the input is a whole movie file, read through the decoder's file callbacks
// from memory as from a pack archive, opened, and played to its end (or a frame
// limit) with a clock that runs one frame a step, every frame converted into a
// frame buffer as the video player does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "movie/MovieWriter.h"
#include "platform/bink/Bink.h"

namespace {

constexpr int kMaxSteps = 400;

const uint8_t* gData = nullptr;
size_t gSize = 0;
size_t gPosition = 0;
uint64_t gNow = 0;

bool Open(const char*, uintptr_t* file) {
    *file = 1;
    gPosition = 0;
    return true;
}
uint32_t Read(uintptr_t, void* destination, uint32_t count) {
    const size_t n = std::min<size_t>(count, gSize - gPosition);
    std::memcpy(destination, gData + gPosition, n);
    gPosition += n;
    return static_cast<uint32_t>(n);
}
bool Seek(uintptr_t, uint64_t position) {
    if (position > gSize) return false;
    gPosition = static_cast<size_t>(position);
    return true;
}
void Close(uintptr_t) {}
bool Size(uintptr_t, uint64_t* size) {
    *size = gSize;
    return true;
}
uint64_t Clock() {
    return gNow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gData = data;
    gSize = size;
    gNow = 0;
    BinkSetClock(Clock);
    BinkSetOSFileCallbacks(Open, Read, Seek, Close, Size);
    HBINK bink = BinkOpen("movie", BINKSNDTRACK);
    if (bink == nullptr) return 0;
    const uint32_t pitch = (bink->Width * 4 + 15) & ~15u;
    std::vector<uint8_t> frame(static_cast<size_t>(pitch) * bink->Height);
    for (int step = 0; step < kMaxSteps; ++step) {
        gNow += 40000;
        if (BinkWait(bink)) continue;
        BinkDoFrame(bink);
        BinkNextFrame(bink);
        BinkCopyToBuffer(bink, frame.data(), pitch, bink->Height, 0, 0, BINKSURFACE32);
        if (bink->FrameNum == bink->Frames) break;
    }
    BinkClose(bink);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    MovieSpec specs[3];
    specs[0].frames = 4;
    specs[0].width = 64;
    specs[0].height = 32;
    specs[1] = specs[0];
    specs[1].video = MovieVideoCodec::Mjpeg;
    specs[1].audio = MovieAudioCodec::Flac;
    specs[2] = specs[0];
    specs[2].width = 58;
    specs[2].audio = MovieAudioCodec::None;
    for (const MovieSpec& spec : specs) {
        std::vector<uint8_t> bytes;
        if (WriteMovieBytes(spec, &bytes, nullptr)) seeds->push_back(std::move(bytes));
    }
}
