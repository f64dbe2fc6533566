/*
 * Fills and reads the look tables in the shared work area that wndWork returns: texture slots,
 * skins, icons, palette and per-type attributes. Skins and icons copy a texture pointer out of a
 * slot, and texel rectangles are divided by that texture's size at the moment they are set. The
 * order of calls therefore matters: load the slot, give the skin its texture, set the corners,
 * then derive edges and centre. Without a work area, or with a skin or icon number out of range,
 * setters change nothing and lookups answer null or false. wndSetupSystemStyles runs this sequence
 * for the system look.
 */
#include "SystemLayer/highend/zel/window/WindowLook.h"

#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowDraw.h"

namespace {

constexpr int32_t kTextureLoadPriority = 2;

// The texture of a slot for the setters: null for a negative or out-of-range slot.
GptTexture* SlotTexture(int32_t slot) {
    wndSystemWork* work = wndWork();
    // The slot stays signed so that callers can pass -1 for "no texture"; the sign test must
    // precede its use as an index.
    if (work == nullptr || slot < 0 || slot >= static_cast<int32_t>(kWndTextureSlotCount))
        return nullptr;
    return work->resources.textures[slot];
}

// A texel rectangle normalised by the texture's size; false for a texture whose size
// is not known, which would divide by 0.
bool Normalise(const GptTexture* texture, float x, float y, float w, float h, WindowTexRect* out) {
    if (texture == nullptr) return false;
    const float width = static_cast<float>(texture->descriptor.width);
    const float height = static_cast<float>(texture->descriptor.height);
    // On failure *out keeps its old value. On success it holds end positions, not sizes: x 2, w 33
    // on a texture 512 wide gives left 2/512 and right 35/512.
    if (!(width > 0.0f) || !(height > 0.0f)) return false;
    *out = WindowTexRect{x / width, y / height, (x + w) / width, (y + h) / height};
    return true;
}

// One of the two parts of a scroll-bar piece of skin s, normalised by its scroll texture.
template <typename Pick>
bool SetScrollPiece(uint32_t s, uint32_t part, Pick pick, float x, float y, float w, float h) {
    WindowSkin* skin = wndSkinOf(s);
    // pick runs only after this test, so the pickers may use the skin and index their two-element
    // arrays unchecked.
    if (skin == nullptr || part >= 2) return false;
    return Normalise(skin->scrollTexture, x, y, w, h, pick(skin, part));
}

void SetPair(float out[2], float a, float b) {
    out[0] = a;
    out[1] = b;
}

void SetFour(float out[4], float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// The window type of skin s.
uint32_t SkinType(uint32_t s) {
    // Does no range check: callers test s with wndSkinOf first, which keeps the result within
    // 4..35.
    return kWndBuiltinTypeCount + s;
}

// Copies the channels whose output pointer is given. The result is a constant true so that the
// palette getters can return it directly.
bool GetColor(const float color[4], float* red, float* green, float* blue, float* alpha) {
    if (red != nullptr) *red = color[0];
    if (green != nullptr) *green = color[1];
    if (blue != nullptr) *blue = color[2];
    if (alpha != nullptr) *alpha = color[3];
    return true;
}

// --- The system styles ----------------------------------------------------------------

struct PaletteStyle {
    uint32_t entry;
    float red, green, blue;
    // With -1 the main bytes are not read, which is why entries 9 and 10 leave them empty.
    int32_t textSlot;  // the text objects' colour slot set with it, or -1
    // Independent of red, green and blue: entry 8 is white in the window palette but sets 255, 0,
    // 0 in text slot 8.
    uint8_t main[4];
};
constexpr PaletteStyle kPaletteStyles[] = {
    {0, 1.0f, 1.0f, 1.0f, 0, {255, 255, 255, 255}},
    {7, 1.0f, 1.0f, 1.0f, 7, {255, 255, 255, 255}},
    {8, 1.0f, 1.0f, 1.0f, 8, {255, 0, 0, 255}},
    {9, 110.0f / 255.0f, 216.0f / 255.0f, 229.0f / 255.0f, -1, {}},
    {10, 1.0f, 0.5f, 1.0f, -1, {}},
    {11, 1.0f, 1.0f, 1.0f, 11, {255, 255, 255, 255}},
};
// Passed as the last four colour arguments for every text slot set from the table.
constexpr uint8_t kTextSecondColor[4] = {0, 0, 0, 255};

struct TexelRect {
    float x, y, w, h;
};
// The frame of the system skins on the common layout texture.
constexpr int32_t kSystemSkinSlot = 0;
// Insets the client area: a window 200 wide of this type has a client width of 200 - 10 - 10 =
// 180.
constexpr float kSystemTypeMargin = 10.0f;
constexpr float kSystemTypeColor[4] = {1.0f, 1.0f, 1.0f, 0.4f};
// Equals the texel size of the corners below, so a corner is as many pixels wide as it has texels.
constexpr float kSystemCornerSize = 33.0f;
// In the order wndSkinSetCorner expects, clockwise from top-left. The gaps between them become the
// edges and centre: columns 35..68 and rows 274..306.
constexpr TexelRect kSystemCorners[4] = {
    {2, 241, 33, 33}, {68, 241, 33, 33}, {68, 306, 33, 33}, {2, 306, 33, 33}};
// Up arrow, track and down arrow are stacked without gaps on the sheet: 193 + 11 = 204, where the
// track starts, and 204 + 32 = 236, where the down arrow starts.
constexpr TexelRect kSystemUpArrows[2] = {{1, 193, 15, 11}, {18, 193, 15, 11}};
constexpr TexelRect kSystemDownArrows[2] = {{1, 236, 15, 11}, {18, 236, 15, 11}};
constexpr TexelRect kSystemTrack = {1, 204, 15, 32};
constexpr TexelRect kSystemKnob = {34, 193, 15, 34};
constexpr float kSystemArrowSize[2] = {15, 11};
constexpr float kSystemScrollOffset[2] = {25, 0};

void SetupSystemSkin(uint32_t s) {
    // Must come before wndSkinSetMargins, because it also writes the skin's own margins. The type
    // keeps 10 for the client area, while the skin ends up with 33 for its corners.
    wndSkinSetTypeMargins(s, kSystemTypeMargin, kSystemTypeMargin, kSystemTypeMargin,
                          kSystemTypeMargin);
    wndSkinSetTypeColor(s, kSystemTypeColor[0], kSystemTypeColor[1], kSystemTypeColor[2],
                        kSystemTypeColor[3]);
    wndSkinSetPattern(s, 0, 0);
    wndSkinSetTint(s, 0);
    // The corner calls below normalise by this texture, so it has to be set first. If slot 0 is
    // empty at this point, they are refused.
    wndSkinSetFrameTexture(s, kSystemSkinSlot, "CommonLayOut1");
    wndSkinSetMargins(s, kSystemCornerSize, kSystemCornerSize, kSystemCornerSize,
                      kSystemCornerSize);
    for (uint32_t part = 0; part < 4; ++part) {
        const TexelRect& r = kSystemCorners[part];
        wndSkinSetCorner(s, part, r.x, r.y, r.w, r.h);
    }
    // Reads the stored corners, so it and the centre must follow the loop.
    wndSkinDeriveEdges(s);
    wndSkinDeriveCentre(s);
    wndSkinSetBorderLayer(s, 0);
    // No scroll texture: the pieces below are refused and the plain bar is drawn.
    wndSkinSetScrollTexture(s, -1, 0);
    // A refused piece leaves its stored rectangle as it was. The sizes and offset further down
    // need no texture and are stored regardless.
    for (uint32_t part = 0; part < 2; ++part) {
        const TexelRect& up = kSystemUpArrows[part];
        const TexelRect& down = kSystemDownArrows[part];
        wndSkinSetUpArrow(s, part, up.x, up.y, up.w, up.h);
        wndSkinSetDownArrow(s, part, down.x, down.y, down.w, down.h);
    }
    wndSkinSetTrackOrKnob(s, 0, kSystemTrack.x, kSystemTrack.y, kSystemTrack.w, kSystemTrack.h);
    wndSkinSetTrackOrKnob(s, 1, kSystemKnob.x, kSystemKnob.y, kSystemKnob.w, kSystemKnob.h);
    wndSkinSetUpSize(s, kSystemArrowSize[0], kSystemArrowSize[1]);
    wndSkinSetDownSize(s, kSystemArrowSize[0], kSystemArrowSize[1]);
    wndSkinSetScrollOffset(s, kSystemScrollOffset[0], kSystemScrollOffset[1]);
    wndSkinSetScrollBarWidth(s, 0.0f);
    wndSkinSetCursorCallback(s, wndDrawSystemCursor);
}

// A run of icons on one row of the icon sheet: ids first.. first + count - 1 at x,
// x + width, ..; cells are 32 high.
struct IconRun {
    uint16_t first;
    uint16_t x, y;
    uint16_t count;
    uint16_t width;
};
constexpr int32_t kIconSlot = 1;
constexpr float kIconCellHeight = 32.0f;
// Several ids may share a cell, as 2 and 3 do at the sheet's top-left corner. A width of 64 or 128
// makes one icon span several 32-texel columns.
constexpr IconRun kSystemIcons[] = {
    {2, 0, 0, 1, 32},      {3, 0, 0, 1, 32},      {1, 32, 0, 1, 32},     {4, 32, 0, 1, 32},
    {5, 64, 0, 6, 32},     {11, 0, 32, 8, 32},    {19, 0, 64, 1, 32},    {50, 0, 64, 1, 32},
    {51, 32, 64, 1, 32},   {44, 64, 64, 1, 32},   {52, 64, 64, 1, 32},   {45, 96, 64, 1, 32},
    {53, 96, 64, 1, 32},   {46, 128, 64, 1, 32},  {54, 128, 64, 1, 32},  {55, 160, 64, 4, 32},
    {47, 288, 64, 3, 32},  {59, 448, 64, 2, 32},  {61, 0, 96, 16, 32},   {175, 0, 128, 9, 32},
    {172, 288, 128, 3, 32}, {77, 0, 160, 16, 32}, {93, 0, 192, 16, 32},  {109, 0, 224, 16, 32},
    {125, 0, 256, 1, 32},  {126, 0, 288, 5, 32},  {213, 352, 288, 1, 32}, {212, 384, 288, 1, 32},
    {211, 416, 288, 1, 32}, {210, 448, 288, 1, 32}, {209, 480, 288, 1, 32}, {131, 0, 320, 14, 32},
    {145, 0, 352, 14, 32}, {159, 0, 384, 4, 32},  {163, 128, 384, 1, 64}, {164, 192, 384, 3, 32},
    {168, 288, 384, 1, 64}, {169, 352, 384, 1, 64}, {167, 416, 384, 1, 32}, {171, 448, 384, 1, 64},
    {186, 0, 416, 10, 32}, {197, 320, 416, 1, 32}, {196, 384, 416, 1, 32}, {198, 0, 448, 1, 32},
    {199, 32, 448, 1, 32}, {201, 64, 448, 1, 32}, {200, 96, 448, 1, 32}, {202, 128, 448, 1, 32},
    {214, 160, 448, 10, 32}, {203, 0, 480, 6, 32}, {170, 192, 480, 1, 128},
};

void SetupSystemIcons() {
    for (const IconRun& run : kSystemIcons) {
        for (uint32_t i = 0; i < run.count; ++i) {
            // For the run {5, 64, 0, 6, 32}, ids 5..10 get x = 64, 96, .. 224.
            const float x = static_cast<float>(run.x + i * run.width);
            wndSetIcon(run.first + i, kIconSlot, x, run.y, run.width, kIconCellHeight);
        }
    }
}

}  // namespace

// Stricter than the test in Normalise, which does not ask for a name: a rectangle can be stored
// for a texture that this function turns down.
bool wndTextureUsable(const GptTexture* texture) {
    return texture != nullptr && texture->descriptor.width > 0 && texture->descriptor.height > 0 &&
           texture->descriptor.name[0] != '\0';
}

void wndLoadTexture(int32_t slot, int32_t archive, const char* path) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || slot < 0 || slot >= static_cast<int32_t>(kWndTextureSlotCount)) return;
    // A reference to the table entry itself, so the assignment below fills the slot.
    GptTexture*& held = work->resources.textures[slot];
    // Keeps a loaded texture in place, since skins and icons may hold copies of its pointer. If
    // the loader returned null, the slot is still empty and a later call tries again.
    if (held != nullptr) return;
    held = gptCreateTextureLoadTidMode0(archive, path, nullptr, kTextureLoadPriority, 0);
}

GptTexture* wndTextureSlot(int32_t slot) {
    return SlotTexture(slot);
}

WindowSkin* wndSkinOf(uint32_t s) {
    wndSystemWork* work = wndWork();
    return work != nullptr && s < kWndSkinCount ? &work->resources.skins[s] : nullptr;
}

WindowSkin* wndSkinOfType(uint32_t type) {
    // Type 6 gives skin 2. Type 36 becomes 32, which wndSkinOf refuses.
    return type >= kWndBuiltinTypeCount ? wndSkinOf(type - kWndBuiltinTypeCount) : nullptr;
}

void wndSkinSetFrameTexture(uint32_t s, int32_t slot, const char*) {
    // Copies the pointer as it is now: a texture loaded into the slot later does not reach the
    // skin until this is called again. Corners already stored are not recalculated for the new
    // texture.
    if (WindowSkin* skin = wndSkinOf(s)) skin->frameTexture = SlotTexture(slot);
}

void wndSkinSetTint(uint32_t s, uint32_t value) {
    if (WindowSkin* skin = wndSkinOf(s)) skin->tint = value;
}

void wndSkinSetPattern(uint32_t s, uint32_t on, uint32_t slot) {
    WindowSkin* skin = wndSkinOf(s);
    // Both fields are left alone for a bad slot, so a stored patternSlot is a valid index. Unlike
    // the frame texture, the slot number is kept, not the pointer.
    if (skin == nullptr || slot >= kWndTextureSlotCount) return;
    skin->patternOn = on;
    skin->patternSlot = slot;
}

void wndSkinSetBorderLayer(uint32_t s, uint32_t value) {
    if (WindowSkin* skin = wndSkinOf(s)) skin->borderLayer = value;
}

void wndSkinSetCursorCallback(uint32_t s, WindowCursorCallback callback) {
    if (WindowSkin* skin = wndSkinOf(s)) skin->cursorCallback = callback;
}

bool wndSkinSetCorner(uint32_t s, uint32_t part, float x, float y, float w, float h) {
    WindowSkin* skin = wndSkinOf(s);
    if (skin == nullptr || part >= 4) return false;
    return Normalise(skin->frameTexture, x, y, w, h, &skin->corner[part]);
}

// Must be called again after a corner changes, because the edges are copies. Order is left, top,
// right, bottom.
void wndSkinDeriveEdges(uint32_t s) {
    WindowSkin* skin = wndSkinOf(s);
    if (skin == nullptr) return;
    const WindowTexRect& tl = skin->corner[0];
    const WindowTexRect& tr = skin->corner[1];
    const WindowTexRect& br = skin->corner[2];
    const WindowTexRect& bl = skin->corner[3];
    // Runs from the bottom of the top-left corner to the top of the bottom-left one. It takes its
    // left side from one and its right side from the other, so both corners should share the same
    // texel columns.
    skin->edge[0] = WindowTexRect{tl.left, tl.bottom, bl.right, bl.top};
    skin->edge[1] = WindowTexRect{tl.right, tl.top, tr.left, tr.bottom};
    skin->edge[2] = WindowTexRect{tr.left, tr.bottom, br.right, br.top};
    skin->edge[3] = WindowTexRect{bl.right, bl.top, br.left, br.bottom};
}

void wndSkinDeriveCentre(uint32_t s) {
    WindowSkin* skin = wndSkinOf(s);
    if (skin == nullptr) return;
    // Two opposite corners are enough: the centre starts where the top-left one ends and stops
    // where the bottom-right one starts.
    skin->centre = WindowTexRect{skin->corner[0].right, skin->corner[0].bottom,
                                 skin->corner[2].left, skin->corner[2].top};
}

void wndSkinSetMargins(uint32_t s, float left, float top, float right, float bottom) {
    if (WindowSkin* skin = wndSkinOf(s)) SetFour(skin->margin, left, top, right, bottom);
}

void wndSkinSetScrollTexture(uint32_t s, int32_t slot, uint32_t) {
    // Set this before the arrows, track and knob, which are normalised by it; a negative slot
    // clears it.
    if (WindowSkin* skin = wndSkinOf(s)) skin->scrollTexture = SlotTexture(slot);
}

bool wndSkinSetUpArrow(uint32_t s, uint32_t part, float x, float y, float w, float h) {
    return SetScrollPiece(s, part, [](WindowSkin* k, uint32_t p) { return &k->upArrow[p]; }, x, y, w, h);
}

bool wndSkinSetDownArrow(uint32_t s, uint32_t part, float x, float y, float w, float h) {
    return SetScrollPiece(s, part, [](WindowSkin* k, uint32_t p) { return &k->downArrow[p]; }, x, y, w, h);
}

bool wndSkinSetTrackOrKnob(uint32_t s, uint32_t part, float x, float y, float w, float h) {
    return SetScrollPiece(s, part, [](WindowSkin* k, uint32_t p) { return p == 0 ? &k->track : &k->knob; },
                          x, y, w, h);
}

void wndSkinSetUpSize(uint32_t s, float w, float h) {
    if (WindowSkin* skin = wndSkinOf(s)) SetPair(skin->upSize, w, h);
}

void wndSkinSetDownSize(uint32_t s, float w, float h) {
    if (WindowSkin* skin = wndSkinOf(s)) SetPair(skin->downSize, w, h);
}

void wndSkinSetScrollOffset(uint32_t s, float x, float y) {
    if (WindowSkin* skin = wndSkinOf(s)) SetPair(skin->offset, x, y);
}

void wndSkinSetTypeMargins(uint32_t s, float left, float top, float right, float bottom) {
    WindowSkin* skin = wndSkinOf(s);
    if (skin == nullptr) return;
    // wndWork needs no null test here, since wndSkinOf returned a skin and does so only when the
    // work area exists. The two setters below rely on the same check.
    SetFour(wndWork()->typeMargin[SkinType(s)], left, top, right, bottom);
    SetFour(skin->margin, left, top, right, bottom);
}

void wndSkinSetTypeColor(uint32_t s, float red, float green, float blue, float alpha) {
    if (wndSkinOf(s) != nullptr) SetFour(wndWork()->typeColor[SkinType(s)], red, green, blue, alpha);
}

void wndSkinSetScrollBarWidth(uint32_t s, float width) {
    if (wndSkinOf(s) != nullptr) wndWork()->typeScrollWidth[SkinType(s)] = width < 0.0f ? 0.0f : width;
}

void wndSetIcon(uint32_t id, int32_t slot, float x, float y, float w, float h) {
    WindowIcon* icon = wndIconOf(id);
    if (icon == nullptr) return;
    // Stored before the size check, so a failed call still changes the texture while rectangle and
    // size keep their earlier values.
    icon->texture = SlotTexture(slot);
    if (!Normalise(icon->texture, x, y, w, h, &icon->rect)) return;
    icon->width = w;
    icon->height = h;
}

WindowIcon* wndIconOf(uint32_t id) {
    wndSystemWork* work = wndWork();
    return work != nullptr && id <= kWndIconIdMax ? &work->resources.icons[id] : nullptr;
}

bool wndGetIconInfo(uint32_t id, WindowIconInfo* out) {
    const WindowIcon* icon = wndIconOf(id);
    // Only the id and the output pointer decide the answer. An icon without a texture still gives
    // true, so callers must check the texture field.
    if (icon == nullptr || out == nullptr) return false;
    *out = WindowIconInfo{icon->width,     icon->height,    icon->texture,    icon->rect.left,
                          icon->rect.top, icon->rect.right, icon->rect.bottom};
    return true;
}

bool wndGetPaletteTop(uint32_t n, float* red, float* green, float* blue, float* alpha) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || n >= kWndPaletteCount) return false;
    return GetColor(work->palette[n].top, red, green, blue, alpha);
}

bool wndGetPaletteBottom(uint32_t n, float* red, float* green, float* blue, float* alpha) {
    wndSystemWork* work = wndWork();
    if (work == nullptr || n >= kWndPaletteCount) return false;
    return GetColor(work->palette[n].bottom, red, green, blue, alpha);
}

// Slots 0 and 1 must already hold textures of known size, or the skin corners and icon rectangles
// are not stored. Calling it again overwrites the same entries.
void wndSetupSystemStyles() {
    if (wndWork() == nullptr) return;
    TextSystem* text = GetSharedTextSystem();
    for (const PaletteStyle& style : kPaletteStyles) {
        wndSetPalette(style.entry, style.red, style.green, style.blue);
        if (style.textSlot < 0) continue;
        TextSetColor(text, static_cast<uint32_t>(style.textSlot), style.main[0], style.main[1],
                     style.main[2], style.main[3], kTextSecondColor[0], kTextSecondColor[1],
                     kTextSecondColor[2], kTextSecondColor[3]);
    }
    SetupSystemSkin(0);
    SetupSystemSkin(1);
    SetupSystemIcons();
}
