#include "Game/scene/AdvMovie.h"

#include <cstring>

#include "DeviceLayer/FrameRate.h"
#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/loader/FileService.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"

namespace {

constexpr const char* kWindowName = "AdvMovie";
constexpr float kScreenWidth = 1920.0f;
constexpr float kScreenHeight = 1080.0f;

WindowRecord* gWindow = nullptr;

AdvMovieState* StateOf(const WindowRecord* window) {
    return window ? static_cast<AdvMovieState*>(wndGetWork(window)) : nullptr;
}

float FrameSeconds() {
    const float rate = gfxGetFrameRate();
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// The movie reads the pad itself: the window takes no input bits.
uint32_t NoInput(WindowRecord*) {
    return 0;
}

bool NewPointerPress() {
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    return touch != nullptr && touch->MouseTriggered(kMouseLeft) != 0;
}

bool NewSkipPress(const AdvMovieState* state) {
    const MkPadState* pad = MkPadGetState(0);
    return pad != nullptr && pad->IsTriggered(state->skipButton) != 0;
}

// The manager keeps a handle for a few frames after its movie ran out, fading its sound
// to silence: from then on the movie counts as ended. (Writing the volume of a handle in
// that state would hold its fade-out, and with it the window, for ever.)
bool MovieEnded(const mmHandle* handle) {
    if (mmIsMovieEnd() || handle->active == 0) return true;
    return handle->state == kMmStateFadingOut ||
           (handle->state >= kMmMovieStopRequested && handle->state <= kMmMovieStopping);
}

void StartSkipFade(AdvMovieState* state) {
    state->skipFading = true;
    state->skipLength = kAdvMovieSkipFade;
    state->skipLeft = kAdvMovieSkipFade;
}

void Create(WindowRecord* window) {
    void* block = MemoryAreas::AllocInterfaceLow(sizeof(AdvMovieState), kWindowName);
    if (!block) return;
    std::memset(block, 0, sizeof(AdvMovieState));
    auto* state = static_cast<AdvMovieState*>(block);
    state->x = kScreenWidth / 2;
    state->y = kScreenHeight / 2;
    state->width = kScreenWidth;
    state->height = kScreenHeight;
    state->volumeFactor = 1.0f;
    state->skipButton = MkPadDecideMask;
    wndSetWork(window, state);
}

void Free(WindowRecord* window) {
    AdvMovieState* state = StateOf(window);
    if (!state) return;
    if (state->handle) mmStopMOVIE(0, -1);
    state->handle = nullptr;
    wndSetWork(window, nullptr);
    MemoryAreas::FreeInterface(state);
}

// The input step; false finishes the window.
bool Step(AdvMovieState* state) {
    switch (state->phase) {
        case kAdvMovieStart:
            // A missing or empty file ends the movie before it starts.
            if (fsoGetFileSize(state->archive, state->path, 0) == 0) return false;
            if (state->handle) {
                mmHandlePause(state->handle, 0);
            } else {
                gptSpriteInit(&state->sprite, state->width, state->height);
                state->handle = mmPlayMOVIE(state->archive, state->path, -1, 0);
                state->skipFading = false;
                state->skipLeft = 0.0f;
                state->volumeFactor = 1.0f;
            }
            if (!state->handle) return false;
            state->phase = kAdvMovieWaitPicture;
            return true;
        case kAdvMovieWaitPicture:
            // The manager releases a movie whose set-up keeps failing: with no movie
            // left the window ends instead of waiting for a picture that never comes.
            if (mmIsMovieEnd()) {
                state->handle = nullptr;
                state->phase = kAdvMovieDone;
                return false;
            }
            EaseCurveStart(&state->fadeIn, 0.0f, 1.0f, kAdvMovieFadeIn);
            state->fadeIn.type = kEaseSineOut;
            state->phase = kAdvMoviePlaying;
            return true;
        case kAdvMoviePlaying:
            if (state->handle && !state->skipFading && NewSkipPress(state)) StartSkipFade(state);
            if (NewPointerPress()) {
                if (!state->handle) {
                    state->phase = kAdvMovieDone;
                    return true;
                }
                if (!state->skipFading) StartSkipFade(state);
            }
            if (!state->handle) state->phase = kAdvMovieDone;
            return true;
        default:
            return false;
    }
}

void Draw(AdvMovieState* state) {
    const float delta = FrameSeconds();
    EaseCurveStepBy(&state->fadeIn, delta);
    float factor;
    if (state->skipFading) {
        state->skipLeft -= delta;
        if (state->skipLeft < 0.0f) {
            mmStopMOVIE(0, -1);
            state->handle = nullptr;
            return;
        }
        factor = state->skipLeft / state->skipLength;
    } else {
        factor = EaseCurveEvaluate(&state->fadeIn);
    }
    if (!state->handle) return;
    if (MovieEnded(state->handle)) {
        state->handle = nullptr;
        return;
    }
    mmHandleSetVolume(state->handle, factor * state->volumeFactor, 0);
    GptTexture* texture = mmHandleGetMovieTexture(state->handle);
    if (!texture) return;
    gptBeginScreenDraw();
    gptSpriteSetTexture(&state->sprite, texture, 0, 0, 0, 0);
    state->sprite.r = state->sprite.g = state->sprite.b = 1.0f;
    state->sprite.a = factor;
    gptDrawSprite(&state->sprite, state->x, state->y, 0.0f);
    gptFlush();
}

}  // namespace

uint32_t advMovieProc(WindowRecord* window, uint32_t message, uint32_t, uintptr_t) {
    switch (message) {
        case kWndMsgCreated:
            Create(window);
            return 0;
        case kWndMsgInput: {
            AdvMovieState* state = StateOf(window);
            if (!state || !Step(state)) wndFinish(window);
            return 0;
        }
        case kWndMsgDraw:
            if (AdvMovieState* state = StateOf(window)) Draw(state);
            return 0;
        case kWndMsgClosed:
            Free(window);
            return 0;
        case kWndMsgFreed:
            // Also when another owner destroyed every window: the global never dangles.
            Free(window);
            if (window == gWindow) gWindow = nullptr;
            return 0;
        default:
            return 0;
    }
}

bool advMoviePlay(uint32_t archive, const char* path) {
    if (gWindow || !path) return false;
    WindowDescriptor descriptor{};
    descriptor.name = kWindowName;
    descriptor.type = 0;
    descriptor.proc = advMovieProc;
    WindowRecord* window = wndCreate(&descriptor);
    if (!window) return false;
    AdvMovieState* state = StateOf(window);
    if (!state) {
        wndDestroy(window);
        return false;
    }
    gWindow = window;
    state->archive = static_cast<int32_t>(archive);
    // The helper cuts a long name to the buffer and inserts "_Low" under setting 1; a
    // name it refuses plays as given, cut to the buffer.
    if (!UtilMovieMakeLowPath(state->path, path, sizeof state->path)) {
        std::strncpy(state->path, path, sizeof state->path - 1);
        state->path[sizeof state->path - 1] = '\0';
    }
    return true;
}

bool advMovieIsPlaying() {
    return gWindow != nullptr;
}

AdvMovieState* advMovieGetState() {
    return StateOf(gWindow);
}

void advMovieUpdate() {
    if (!gWindow) return;
    if (!wndIsFinished(gWindow)) {
        wndUpdate(gWindow, NoInput);
        if (!wndIsFinished(gWindow)) return;
    }
    WindowRecord* window = gWindow;
    gWindow = nullptr;
    wndDestroy(window);
}
