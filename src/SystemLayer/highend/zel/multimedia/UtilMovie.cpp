/*
 * Plays one full-screen movie at a time, with gCurrent as the state shared by start, update and
 * draw. A start is refused while a movie is current; after that the update is to be called
 * regularly until it returns false, since only there is gCurrent cleared and the next start made
 * possible.
 */
#include "SystemLayer/highend/zel/multimedia/UtilMovie.h"

#include <cstdio>
#include <cstring>

#include "DeviceLayer/MkPad.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"

namespace {

constexpr size_t kPathSize = 256;

mmHandle* gCurrent = nullptr;

bool NewClick() {
    const TouchEmulation* touch = MkPadGetTouchEmulation();
    return touch != nullptr && touch->MouseTriggered(kMouseLeft) != 0;
}

}  // namespace

uint32_t UtilMovieDefaultMask() {
    return MkPadDecideMask | MkPadCancelMask | kUtilMovieExtraButton;
}

bool UtilMovieStartEx(int32_t archiveId, const char* path) {
    if (gCurrent != nullptr || path == nullptr) return false;
    char absolute[kPathSize];
    // A leading slash is added only if missing: "intro.usm" becomes "/intro.usm".
    std::snprintf(absolute, sizeof absolute, "%s%s", path[0] == '/' ? "" : "/", path);
    char chosen[kPathSize];
    if (!UtilMovieMakeLowPath(chosen, absolute, sizeof chosen)) return false;
    gCurrent = mmPlayMOVIE(archiveId, chosen, -1, 0);
    return gCurrent != nullptr;
}

bool UtilMovieStart(const char* path) {
    return UtilMovieStartEx(kUtilMovieArchive, path);
}

bool UtilMovieUpdate(uint32_t buttonMask) {
    if (gCurrent == nullptr) return false;
    if (mmIsMovieEnd()) {
        gCurrent = nullptr;
        return false;
    }
    const MkPadState* pad = MkPadGetState(0);
    // The movie stays current after the stop request, and true is still returned, until
    // mmIsMovieEnd reports the end.
    if ((pad != nullptr && pad->IsTriggered(buttonMask) != 0) || NewClick()) mmStopMOVIE(1, -1);
    return true;
}

void UtilMovieDraw() {
    // Without a movie or a texture nothing is drawn and no render state is changed.
    GptTexture* texture = gCurrent != nullptr ? mmHandleGetMovieTexture(gCurrent) : nullptr;
    if (texture == nullptr) return;
    gptResetViewMatrix();
    gptSetBlendMode(0);
    gptSetCullMode(0);
    gptSetDepthState(4, 1);
    const float w = static_cast<float>(kPrimScreenWidth), h = static_cast<float>(kPrimScreenHeight);
    const PrimVertex quad[4] = {
        {0, h, 0, 1, 1, 1, 1, 1, 0, 1},
        {0, 0, 0, 1, 1, 1, 1, 1, 0, 0},
        {w, h, 0, 1, 1, 1, 1, 1, 1, 1},
        {w, 0, 0, 1, 1, 1, 1, 1, 1, 0},
    };
    gptDrawPrimitive(kPrimTriangleStrip, quad, 2, texture);
}

