// movietool: writes a movie of generated frames (each showing its number as blocks)
// with a tone, and with --low also its half-size "_Low" variant.
//   movietool [--width W] [--height H] [--fps F] [--frames N] [--codec mpeg4|mjpeg|wmv2]
//             [--audio pcm|flac|wma2|none] [--tone HZ] [--container NAME] [--low] OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "movie/MovieWriter.h"

namespace {

// Returns the exit status for a bad command line, so main can return the call itself; a movie that
// cannot be written exits with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: movietool [--width W] [--height H] [--fps F] [--frames N]\n"
                 "                 [--codec mpeg4|mjpeg|wmv2] [--audio pcm|flac|wma2|none]\n"
                 "                 [--tone HZ] [--container NAME] [--low] OUT\n");
    return 2;
}

// An unknown name returns false and leaves the spec as it was.
bool ParseCodec(const char* name, MovieSpec* spec) {
    if (std::strcmp(name, "mpeg4") == 0) spec->video = MovieVideoCodec::Mpeg4;
    else if (std::strcmp(name, "mjpeg") == 0) spec->video = MovieVideoCodec::Mjpeg;
    else if (std::strcmp(name, "wmv2") == 0) spec->video = MovieVideoCodec::Wmv2;
    else return false;
    return true;
}

bool ParseAudio(const char* name, MovieSpec* spec) {
    if (std::strcmp(name, "pcm") == 0) spec->audio = MovieAudioCodec::Pcm;
    else if (std::strcmp(name, "flac") == 0) spec->audio = MovieAudioCodec::Flac;
    else if (std::strcmp(name, "wma2") == 0) spec->audio = MovieAudioCodec::Wma2;
    else if (std::strcmp(name, "none") == 0) spec->audio = MovieAudioCodec::None;
    else return false;
    return true;
}

// Prints the failing path with the reason, which tells the full-size movie from the low one when
// both are written.
bool Write(const MovieSpec& spec, const std::string& path) {
    std::string error;
    if (WriteMovie(spec, path, &error)) return true;
    std::fprintf(stderr, "movietool: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    MovieSpec spec;
    bool low = false;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Takes the next argument as the option's value and steps over it. Text without digits
        // reads as 0, which WriteMovie refuses for width, height and fps.
        auto number = [&](uint32_t* field) {
            if (value == nullptr) return false;
            *field = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
            ++i;
            return true;
        };
        bool ok = true;
        // Each option with a value checks that one exists before advancing i. The tone must be
        // above 0, which also turns away text that atof reads as 0. The container keeps a pointer
        // into argv, which lasts as long as main. A second output name falls through to the error
        // case.
        if (arg == "--width") ok = number(&spec.width);
        else if (arg == "--height") ok = number(&spec.height);
        else if (arg == "--fps") ok = number(&spec.fps);
        else if (arg == "--frames") ok = number(&spec.frames);
        else if (arg == "--codec") ok = value != nullptr && ParseCodec(argv[++i], &spec);
        else if (arg == "--audio") ok = value != nullptr && ParseAudio(argv[++i], &spec);
        else if (arg == "--tone") ok = value != nullptr && (spec.toneHz = std::atof(argv[++i])) > 0;
        else if (arg == "--container") ok = value != nullptr && (spec.container = argv[++i]) != nullptr;
        else if (arg == "--low") low = true;
        else if (arg[0] != '-' && out == nullptr) out = argv[i];
        else ok = false;
        if (!ok) return Usage();
    }
    if (out == nullptr) return Usage();
    if (!Write(spec, out)) return 1;
    if (low) {
        // Codecs, tone, rate and picture count carry over, so both movies show the same number at
        // the same time.
        MovieSpec half = spec;
        // Halves and rounds up to an even size, which suits 4:2:0 colour with its one sample per
        // two pixels: 320 gives 160, and 322 gives 162 rather than 161.
        half.width = (spec.width / 2 + 1) & ~1u;
        half.height = (spec.height / 2 + 1) & ~1u;
        if (!Write(half, MovieLowPath(out))) return 1;
    }
    return 0;
}
