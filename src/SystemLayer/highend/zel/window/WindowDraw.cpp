// The draw pass of the window system: the order in which every window's messages,
// frame, text, rows and decorations are drawn, the list rows handed to the owner's
// procedure, and the default open and close animation.
#include <cmath>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/window/WindowDraw.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowItems.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "SystemLayer/highend/zel/window/WindowTextDraw.h"

namespace {

constexpr int32_t kHalfScreenWidth = 960;
constexpr int32_t kHalfScreenHeight = 540;
constexpr int32_t kWindowBlendMode = 0;  // "MIX"
constexpr int32_t kWindowCullMode = 0;
constexpr int32_t kWindowDepthFunc = 4;
constexpr float kAnimSlide = 10.0f;      // pixels a frame moves or widens per side

// The skin of a skinned window, or null for the built-in types.
const WindowSkin* SkinOf(const WindowRecord* w) {
    return wndSkinOfType(wndTableType(w->frame.type));
}

// What a frame shows under the text: the type's background, or the skin's back and a
// border drawn below the text.
void DrawBackground(WindowRecord* w, const WindowFrame* frame, const WindowSkin* skin) {
    if (skin != nullptr) {
        wndDrawSkinBack(w, frame, skin);
        if (skin->borderLayer == 0) wndDrawSkinBorder(w, frame, skin);
        return;
    }
    switch (frame->type) {
        case 1:
        case 2:
            wndDrawFill(w, frame);
            break;
        case 3:
            wndDrawFillGradient(w, frame);
            break;
        default:
            break;
    }
}

// What a frame shows over the text: the type's border, or a skin border drawn above.
void DrawBorder(WindowRecord* w, const WindowFrame* frame, const WindowSkin* skin) {
    if (skin != nullptr) {
        if (skin->borderLayer == 1) wndDrawSkinBorder(w, frame, skin);
        return;
    }
    if (frame->type == 2) wndDrawHalo(w, frame);
    else if (frame->type == 3) wndDrawBevel(w, frame);
}

}  // namespace

void wndDrawWindow(WindowRecord* w, float fps) {
    const WindowSkin* skin = SkinOf(w);
    w->proc(w, kWndMsgBeforeDraw, 0, 0);
    w->proc(w, kWndMsgBeforeFrame, 0, 0);
    DrawBackground(w, &w->frame, skin);
    w->proc(w, kWndMsgDraw, 0, 0);
    w->proc(w, kWndMsgDrawDone, 0, 0);
    wndDrawCursorBar(w, fps);
    wndTextDraw(w, fps);
    wndDrawRows(w);
    DrawBorder(w, &w->frame, skin);
    wndDrawListScrollBar(w);
    wndDrawTextScrollBar(w);
    wndDrawCursorSprite(w, fps);
    w->proc(w, kWndMsgAfterDraw, 0, 0);
}

void wndDrawRows(WindowRecord* w) {
    if (!(w->style & kWndStyleList)) return;
    ListRowRecord& row = wndWork()->rowRecord;
    float y = w->textEntry.y;
    if ((w->style & kWndStyleSmoothScroll) && w->rowPitch > 0) {
        const float pitch = static_cast<float>(w->rowPitch);
        float offset = std::fmod(w->smoothScroll - static_cast<float>(w->topItem) * pitch, pitch);
        if (offset < 0.0f) offset += pitch;
        y -= offset;
    }
    if (w->visibleRows <= 0) {
        w->proc(w, kWndMsgRowsBegin, 0, 0);
        row = ListRowRecord{w->textEntry.x, y, 0, 0, &w->textEntry};
        w->proc(w, kWndMsgDrawRow, 0, reinterpret_cast<uintptr_t>(&row));
        w->proc(w, kWndMsgRowsEnd, 0, 0);
        return;
    }
    w->proc(w, kWndMsgRowsBegin, static_cast<uint32_t>(w->visibleRows), 0);
    const bool ownerRows = (w->style & kWndStyleOwnerRows) != 0;
    for (int32_t i = 0; i < w->visibleRows; ++i, y += static_cast<float>(w->rowPitch)) {
        const int32_t item = w->topItem + 1 + i;
        WindowTextEntry* entry = ownerRows ? nullptr : wndItemAt(w, item);
        if (!ownerRows && entry == nullptr) continue;
        row = ListRowRecord{w->textEntry.x, y, item, i, entry};
        w->proc(w, kWndMsgDrawRow, 0, reinterpret_cast<uintptr_t>(&row));
    }
    w->proc(w, kWndMsgRowsEnd, 0, 0);
}

uint32_t wndDefaultAnimProc(WindowRecord* w, uint32_t mode) {
    if (mode == kWndAnimOpened || mode == kWndAnimClosed) return wndAnimDone(w, mode) ? 1 : 0;
    if (mode != kWndAnimDrawOpening && mode != kWndAnimDrawClosing) return 0;
    // t falls from 1 to 0 while the window opens and rises from 0 to 1 while it closes.
    const float t = 1.0f - wndAnimProgress(w, mode);
    WindowFrame frame = w->frame;
    frame.alpha = (1.0f - t) * frame.alpha;
    const WindowSkin* skin = SkinOf(w);
    if (skin != nullptr) {
        const float slide = mode == kWndAnimDrawOpening ? -kAnimSlide * t : kAnimSlide * t;
        frame.x += slide;
        frame.y += slide;
        wndDrawSkinBack(w, &frame, skin);
        wndDrawSkinBorder(w, &frame, skin);
        return 0;
    }
    if (frame.type == 0) return 0;
    frame.x -= kAnimSlide * t;
    frame.width += 2.0f * kAnimSlide * t;
    DrawBackground(w, &frame, nullptr);
    DrawBorder(w, &frame, nullptr);
    return 0;
}

bool wndDrawAll(float fps) {
    wndSystemWork* work = wndWork();
    if (work == nullptr) return true;
    const float ticks = wndTicksPerFrame(fps);
    gptSetBlendMode(kWindowBlendMode);
    gptSetCullMode(kWindowCullMode);
    gptSetDepthState(kWindowDepthFunc, 1);
    wndFontUnlockAll();
    const uint32_t pass = ++work->drawPass;
    WindowRecord* w = work->drawList;
    while (w != nullptr) {
        if (w->drawnPass == pass) {
            w = w->next;
            continue;
        }
        w->drawnPass = pass;
        const uint32_t changes = work->listChanges;
        if (w->halfScreen) gptSetScreenSize(kHalfScreenWidth, kHalfScreenHeight);
        else gptSetScreenSize(static_cast<int32_t>(work->screenWidth),
                              static_cast<int32_t>(work->screenHeight));
        if (w->style & kWndStyleAnimating) {
            w->animProc(w, (w->state & kWndStateClosing) ? kWndAnimDrawClosing : kWndAnimDrawOpening);
        } else {
            wndDrawWindow(w, fps);
        }
        // A window that a procedure removed while it was drawn is left alone.
        if (work->listChanges != changes && !wndInDrawList(w)) {
            w = work->drawList;
            continue;
        }
        if (w->style & kWndStyleAnimating) w->animTime += ticks;
        w->state &= ~kWndStateFrameBits;
        w = work->listChanges == changes ? w->next : work->drawList;
    }
    wndFontTick();
    return true;
}
