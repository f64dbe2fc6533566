// The movie played inside a scene (batch code 17): one window "AdvMovie" that starts the
// movie on a free movie handle, draws its frames full screen with a one-second fade-in,
// lets the player skip it with the decide button or a pointer press (a 0.3 s fade of
// picture and sound) and finishes when the movie ends. While it exists the current batch
// does not end. Only one exists at a time. Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"
#include "SystemLayer/highend/zel/GptDraw.h"
#include "SystemLayer/highend/zel/window/WindowRecord.h"

struct mmHandle;

constexpr size_t kAdvMoviePathSize = 256;
constexpr float kAdvMovieSkipFade = 0.3f;  // seconds
constexpr float kAdvMovieFadeIn = 1.0f;    // seconds

// Phases of the window's input step.
enum : uint8_t {
    kAdvMovieStart = 0,
    kAdvMovieWaitPicture = 1,
    kAdvMoviePlaying = 2,
    kAdvMovieDone = 3,
};

// The work of the "AdvMovie" window.
struct AdvMovieState {
    mmHandle* handle;  // null before the start and after the end
    GptSprite sprite;  // the full-screen quad of the movie texture
    float x, y;        // the centre of the screen
    float width, height;
    bool skipFading;
    float skipLength;
    float skipLeft;
    float volumeFactor;
    int32_t archive;
    char path[kAdvMoviePathSize];
    EaseCurve fadeIn;
    uint32_t skipButton;
    uint8_t phase;
};

// Opens the movie window for the file unless one exists; false when one exists or the
// window cannot be made. The path becomes the "_Low" file's under the movie-resolution
// setting 1.
bool advMoviePlay(uint32_t archive, const char* path);
// True while the movie window exists.
bool advMovieIsPlaying();
// Once a frame from the engine's task: the window's input step, and once it finished,
// the window destroyed.
void advMovieUpdate();
// The window's work while one exists, else null.
AdvMovieState* advMovieGetState();
// The message procedure of the movie window.
uint32_t advMovieProc(WindowRecord* window, uint32_t message, uint32_t a, uintptr_t b);
