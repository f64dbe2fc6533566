// Writes test and demo movies: generated frames that show their own frame number as
// a row of coloured blocks (one block a bit, lowest bit on the left), with a sine
// tone as the sound track, encoded with FFmpeg into a container it reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class MovieVideoCodec { Mpeg4, Mjpeg, Wmv2 };
enum class MovieAudioCodec { None, Pcm, Flac, Wma2 };

struct MovieSpec {
    uint32_t width = 320;
    uint32_t height = 180;
    uint32_t fps = 30;
    uint32_t frames = 30;
    MovieVideoCodec video = MovieVideoCodec::Mpeg4;
    MovieAudioCodec audio = MovieAudioCodec::Pcm;
    double toneHz = 440.0;
    double toneAmplitude = 0.5;
    uint32_t sampleRate = 48000;
    const char* container = "matroska";  // a muxer name: "matroska", "asf", ...
};

// The blocks: kMovieFrameBits of them across the middle band of the picture.
constexpr uint32_t kMovieFrameBits = 10;
// Block colours (R, G, B): a set bit, a clear bit, and the background.
constexpr uint8_t kMovieBitSet[3] = {255, 255, 0};
constexpr uint8_t kMovieBitClear[3] = {0, 160, 0};
constexpr uint8_t kMovieBackground[3] = {0, 0, 96};

// Writes the movie to path; false with a message in error when any step fails.
bool WriteMovie(const MovieSpec& spec, const std::string& path, std::string* error);
// The same movie as bytes (written through a temporary file, which is removed).
bool WriteMovieBytes(const MovieSpec& spec, std::vector<uint8_t>* bytes, std::string* error);
// The low-resolution variant's name: "_Low" before the extension (at the end without one).
std::string MovieLowPath(const std::string& path);
// Reads the frame number back from a decoded picture of 32-bit B, G, R, A pixels;
// -1 when a block is neither colour.
int32_t MovieReadFrameNumber(const uint8_t* bgra, uint32_t pitch, uint32_t width, uint32_t height);
// The centre of block bit, in pixels.
void MovieBlockCentre(uint32_t bit, uint32_t width, uint32_t height, uint32_t* x, uint32_t* y);
