// The utility movie: one movie played full screen over everything (logos, the
// opening, the gallery's movies) on a free movie handle, drawn as a 1920 x 1080
// quad, ended by the movie's end or by a button of a mask or a click, which fades it
// out. Also the movie-resolution setting, which chooses the "_Low" variants of the
// movie files and is kept in the settings file under GRAPHICS/MovieResolution.
#pragma once

#include <cstddef>
#include <cstdint>

struct Task;

// The movie archive that UtilMovieStart plays from.
constexpr int32_t kUtilMovieArchive = 3;
// Resolution values: 1 selects the low-resolution files; 0 and 2 the normal ones.
constexpr uint16_t kUtilMovieResolutionLow = 1;
constexpr uint16_t kUtilMovieResolutionCount = 3;
// At most this many characters of an extension are kept by UtilMovieMakeLowPath.
constexpr size_t kUtilMovieMaxExtension = 31;
// The task's default end mask: decide, cancel and bit 0x10.
constexpr uint32_t kUtilMovieExtraButton = 0x10;

struct UtilMovieOptions {
    uint32_t buttonMask;
    uint32_t flags;
};

bool UtilMovieStartEx(int32_t archiveId, const char* path);
bool UtilMovieStart(const char* path);
// Once a frame: true while the utility movie runs; a newly pressed button of the mask
// or a click starts its fade-out.
bool UtilMovieUpdate(uint32_t buttonMask);
void UtilMovieDraw();
// The "UtilMovie" task under parent; false for a missing parent or record or a
// refused file. Options may be null (the default mask, flags 0).
bool UtilMovieCreate(Task* parent, uint32_t kind, const void* record,
                     const UtilMovieOptions* options);
bool UtilMovieCreateByName(Task* parent, uint32_t kind, const char* name,
                           const UtilMovieOptions* options);

uint16_t UtilMovieGetResolution();
// Values of 3 and above are refused and the old value kept.
bool UtilMovieSetResolution(int32_t value);
void UtilMovieLoadResolution();
void UtilMovieSaveResolution();
// The path of the file to play for source under the resolution; false for null
// arguments, a size of 0, or (resolution 1) a destination shorter than source + 5.
bool UtilMovieMakeLowPath(char* destination, const char* source, size_t size);

// The default end mask (the pad's decide and cancel masks and 0x10).
uint32_t UtilMovieDefaultMask();
