/*
 * Opens, closes and draws image buttons, each shown in a window of its own. Opening copies the
 * rectangle from the caller's record into a new window and stores the record as that window's work
 * pointer, through which the draw procedure finds it again. The record must therefore outlive the
 * window. Image, flags and callback are read afresh at every draw, so changes to them show without
 * reopening.
 */
#include "SystemLayer/highend/zel/window/WindowButton.h"

#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"

namespace {

// Any negative value leaves the button undimmed in wndButtonDraw.
constexpr int32_t kOpenedIndex = -2;
constexpr int32_t kLabelPalette = 11;
constexpr float kDimBrightness = 0.5f;

uint32_t NoAnimation(WindowRecord*, uint32_t) {
    return 1;
}

// Either part bit alone does nothing: flags 0x2 stay bright, while 0x6 dims, as do 0x8 alone and a
// true argument.
bool Dimmed(const SysButton* b, bool dim) {
    constexpr uint32_t kPair = kSysButtonDimPartA | kSysButtonDimPartB;
    return dim || (b->flags & kSysButtonDimmed) || (b->flags & kPair) == kPair;
}

void SetFlag(SysButton* b, uint32_t flag, bool on) {
    b->flags = on ? b->flags | flag : b->flags & ~flag;
}

}  // namespace

void wndButtonOpen(SysButton* b, int32_t id, WindowAnimProc animProc, uint32_t style,
                   const char* label) {
    if (b == nullptr) return;
    // Without this the old window's pointer would be overwritten and the window left open with no
    // owner.
    if (b->window != nullptr) wndButtonClose(b);
    b->activeIndex = kOpenedIndex;
    b->id = id;
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = "sys_btn_win";
    d.style = style;
    d.type = 0;
    d.x = static_cast<float>(b->x);
    d.y = static_cast<float>(b->y);
    d.width = static_cast<float>(b->width);
    d.height = static_cast<float>(b->height);
    d.proc = wndButtonDraw;
    d.animProc = animProc != nullptr ? animProc : NoAnimation;
    b->window = wndCreate(&d);
    if (b->window == nullptr) return;
    wndSetWork(b->window, b);
    wndSetResult(b->window, id);
    if (label == nullptr) return;
    wndSetTextColor(b->window, kLabelPalette);
    wndSetLetterSpeed(b->window, 0);
    wndSetClip(b->window, true);
    wndSetShadow(b->window, true);
    wndKerningOn(b->window);
    wndSetFontHeight(b->window, static_cast<int32_t>(b->fontSlot),
                     static_cast<float>(b->fontHeight));
    // The label is kept as a pointer, so its text must stay valid while the button is open.
    wndSetTextAt(b->window, label, b->labelX, b->labelY, 0);
}

void wndButtonClose(SysButton* b) {
    if (b != nullptr && b->window != nullptr) b->window = wndClose(b->window);
}

uint32_t wndButtonDraw(WindowRecord* w, uint32_t message, uint32_t, uintptr_t) {
    if (message != kWndMsgDraw) return 0;
    const auto* b = static_cast<const SysButton*>(wndGetWork(w));
    if (b == nullptr || (b->flags & kSysButtonHidden)) return 0;
    wndButtonDrawImage(wndClientX(w), wndClientY(w), 0.0f, wndClientW(w), wndClientH(w), 1.0f, b,
                       b->activeIndex >= 0);
    return 0;
}

void wndButtonDrawImage(float x, float y, float z, float w, float h, float alpha,
                        const SysButton* b, bool dim) {
    if (b == nullptr) return;
    dim = Dimmed(b, dim);
    float brightness = 1.0f;
    GptTexture* texture = b->texture;
    if (texture != nullptr) {
        // A texture still loading draws nothing at all, not even the callback.
        if (!wndTextureUsable(texture)) return;
        const bool alternate = dim && (b->flags & kSysButtonAltImage);
        const int32_t ix = alternate ? b->altImageX : b->imageX;
        const int32_t iy = alternate ? b->altImageY : b->imageY;
        // The alternate image already stands for the dimmed look, so only the normal image is
        // darkened.
        if (dim && !alternate) brightness = kDimBrightness;
        const float tw = static_cast<float>(texture->descriptor.width);
        const float th = static_cast<float>(texture->descriptor.height);
        // Texels become fractions of the texture: imageX 64 and width 128 in a texture 512 wide
        // give 0.125 to 0.375. The size comes from the record, so a rectangle of another size
        // stretches the same texels.
        const float u0 = static_cast<float>(ix) / tw, u1 = static_cast<float>(ix + b->width) / tw;
        const float v0 = static_cast<float>(iy) / th, v1 = static_cast<float>(iy + b->height) / th;
        const PrimVertex v[4] = {
            {x, y, z, 1.0f, brightness, brightness, brightness, alpha, u0, v0},
            {x + w, y, z, 1.0f, brightness, brightness, brightness, alpha, u1, v0},
            {x + w, y + h, z, 1.0f, brightness, brightness, brightness, alpha, u1, v1},
            {x, y + h, z, 1.0f, brightness, brightness, brightness, alpha, u0, v1},
        };
        gptDrawPrimitive(kPrimTriangleFan, v, 2, texture);
    }
    // Runs without a texture too, receiving null. A dimmed button reports half brightness here
    // even when its alternate image was drawn at full.
    if (b->drawCallback != nullptr)
        b->drawCallback(x, y, z, w, h, dim ? kDimBrightness : 1.0f, b->callbackArg, texture);
}

void wndButtonSetSelect(SysButton* b, bool on) {
    SetFlag(b, kSysButtonSelected, on);
}

void wndButtonSetMark(SysButton* b, bool on) {
    SetFlag(b, kSysButtonMark, on);
}

void wndButtonMoveAfter(SysButton* b, WindowRecord* after) {
    wndMoveAfter(b->window, after);
}

// Takes effect at the next wndButtonOpen, so it has to be called before that.
void wndButtonSetPos(SysButton* b, int32_t x, int32_t y) {
    b->x = x;
    b->y = y;
}
