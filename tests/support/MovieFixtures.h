// Movies for the movie suites: written by the movie writer (tools/movie) into a
// temporary folder, and a clock the decoder reads that tests move by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "movie/MovieWriter.h"
#include "platform/bink/Bink.h"
#include "support/PackFixtures.h"

namespace testmovie {

// The decoder's clock, in microseconds; Install puts it in place, at 0.
struct ManualClock {
    static double& Seconds() {
        static double seconds = 0;
        return seconds;
    }
    static uint64_t Read() { return static_cast<uint64_t>(Seconds() * 1e6 + 0.5); }
    static void Install() {
        Seconds() = 0;
        BinkSetClock(Read);
    }
    // Moves on by frames of a movie at fps (a fraction of a frame with parts).
    static void Advance(double frames, uint32_t fps = 30) { Seconds() += frames / fps; }
};

inline std::vector<uint8_t> MakeMovie(const testpack::TempFolder& folder, const std::string& name,
                                      const MovieSpec& spec) {
    std::string error;
    const std::string path = folder / name;
    EXPECT_TRUE(WriteMovie(spec, path, &error)) << error;
    return testpack::ReadFile(path);
}

inline MovieSpec Spec(uint32_t width, uint32_t height, uint32_t frames,
                      MovieAudioCodec audio = MovieAudioCodec::None) {
    MovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    spec.audio = audio;
    return spec;
}

}  // namespace testmovie
