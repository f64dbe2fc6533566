// The movie decoder that the video player is written against: open a movie through
// file callbacks, ask whether the next frame is due, decode it, skip frames that are
// more than one frame late, and copy the picture as 32-bit pixels into a buffer. It
// plays any movie that FFmpeg decodes; its sound goes out on a source voice of the
// game's one audio output. Not thread-safe: the video player calls it from one thread.
#pragma once

#include <cstdint>

struct BinkMovie;

// The movie record. The first four words are what callers read; the rest is ours.
struct BINK {
    uint32_t Width;     // pixels, 1..kBinkMaxDimension
    uint32_t Height;
    uint32_t Frames;    // frames of the video; the true count once the decoder reached the end
    uint32_t FrameNum;  // frames decoded and advanced so far (0 before the first)
    BinkMovie* movie;
};
using HBINK = BINK*;

// Sizes above this (or 0) are refused before a frame buffer is allocated.
constexpr uint32_t kBinkMaxDimension = 8192;

// Open flags the video player passes; they are accepted and do not change decoding.
constexpr uint32_t BINKSNDTRACK = 0x4000;
constexpr uint32_t BINKNOFRAMEBUFFERS = 0x100000;
constexpr uint32_t BINKIOSIZE = 0x100;
// The one surface format: 32 bits a pixel, bytes B, G, R, A in memory (the texture's layout).
constexpr uint32_t BINKSURFACE32 = 5;

// File callbacks, in the order they are installed. open gives the caller's file
// handle and its result; read returns the bytes read (0 at the end or on failure);
// seek goes to an absolute position; size gives the file's length (false: unknown).
using BinkOpenCallback = bool (*)(const char* name, uintptr_t* file);
using BinkReadCallback = uint32_t (*)(uintptr_t file, void* destination, uint32_t count);
using BinkSeekCallback = bool (*)(uintptr_t file, uint64_t position);
using BinkCloseCallback = void (*)(uintptr_t file);
using BinkSizeCallback = bool (*)(uintptr_t file, uint64_t* size);

// The sound output: our audio output's engine (the only one there is).
using BinkSoundOpener = bool (*)(uintptr_t parameter);
bool BinkOpenDirectSound(uintptr_t parameter);
bool BinkSetSoundSystem(BinkSoundOpener opener, uintptr_t parameter);

// Installs the callbacks used by later opens; all null: movies are read as host files.
void BinkSetOSFileCallbacks(BinkOpenCallback open, BinkReadCallback read, BinkSeekCallback seek,
                            BinkCloseCallback close, BinkSizeCallback size);

// Opens the movie and decodes its first frame; null when it cannot be opened, has no
// video stream, a size outside 1..kBinkMaxDimension, or no decodable frame.
HBINK BinkOpen(const char* name, uint32_t flags);
void BinkClose(HBINK bink);

// True while the next frame is not yet due. The clock starts at the first call.
bool BinkWait(HBINK bink);
// Makes the decoded next frame the current picture and decodes the one after it.
bool BinkDoFrame(HBINK bink);
// Advances the frame number past the current picture.
void BinkNextFrame(HBINK bink);
// True while the movie is more than one frame behind its clock (and frames remain).
bool BinkShouldSkip(HBINK bink);
// Converts the current picture into the decoder's own 32-bit picture and gives its
// first row, rows *pitch bytes apart (each Width x 4 bytes, then room the scaler
// writes into); null when no picture exists or it cannot be converted. The rows stay
// until the next conversion or BinkClose.
const uint8_t* BinkConvertFrame(HBINK bink, uint32_t* pitch);
// Converts the current picture into destination rows of pitch bytes (at most height
// rows, starting at x, y); false when the buffer cannot hold it or no picture exists.
bool BinkCopyToBuffer(HBINK bink, void* destination, uint32_t pitch, uint32_t height, uint32_t x,
                      uint32_t y, uint32_t flags);
// The volume of a sound track: 32768 is the movie's own level.
void BinkSetVolume(HBINK bink, uint32_t track, int32_t volume);
// Halts (nonzero) or resumes the clock and the sound.
void BinkPause(HBINK bink, int32_t pause);

// The clock in microseconds; tests install their own, null restores the real one.
using BinkClock = uint64_t (*)();
void BinkSetClock(BinkClock clock);
// The volume last handed to a source voice (tests), 0 when the movie has none.
int32_t BinkGetVolume(HBINK bink);
// Whether the movie has a playing sound track.
bool BinkHasSound(HBINK bink);
