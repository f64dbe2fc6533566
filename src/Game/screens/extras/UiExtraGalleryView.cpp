/*
 * Loads a picture and its variations, then lets the owner zoom, pan, step through and draw them.
 * UiExtraGalleryViewSetPicture fills the entries and restarts the state machine; Update loads the
 * first texture, requests the rest and makes the current entry visible. The owner's input step
 * works only in kGalleryViewShown and asks for changes by setting the current index and the state,
 * which the next Update carries out. Zoom and pan share the centre fractions of an entry: a pan
 * writes them and galleryViewApply places the picture from them. Create the viewer, set its
 * picture, then run input and drawing each frame.
 */
#include "Game/screens/extras/UiExtraGalleryView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DeviceLayer/HumanInterface/TouchEmulation.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/SaveLanguage.h"
#include "Game/AdvDatabase.h"
#include "Game/scene/UiScreenTask.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/extras/UiExtraCommon.h"
#include "Game/screens/ui/UiDraw.h"
#include "SystemLayer/highend/zel/AdvShared.h"
#include "SystemLayer/highend/zel/GptTexture.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/TexturePool.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

constexpr const char* kPartsPath = "/EXTRA/GALLERY/GALLERY_VIEW_PARTS.tid";
constexpr float kFadeTime = 0.25f;
constexpr float kStickDeadZone = 0.25f;
constexpr float kZoomStep = 0.05f;  // a frame of stick; a wheel step is two
constexpr float kPanSpeed = 5.0f;
constexpr uint32_t kPadUp = 0x1, kPadDown = 0x2, kPadLeft = 0x4, kPadRight = 0x8;
constexpr uint32_t kGuideItemCount = 7;

// The guide items' texel rectangles before doubling: other languages, then code 1.
constexpr uint16_t kGuideItems[2][kGuideItemCount][4] = {
    {{0, 96, 208, 32}, {208, 96, 208, 32}, {416, 96, 208, 32}, {0, 128, 208, 48},
     {208, 128, 208, 48}, {416, 128, 208, 48}, {624, 128, 208, 48}},
    {{0, 96, 328, 32}, {358, 96, 208, 32}, {586, 96, 208, 32}, {0, 128, 208, 34},
     {208, 128, 208, 34}, {416, 128, 208, 34}, {624, 128, 208, 34}},
};

GalleryViewWork* WorkOf(Task* task) {
    return advTaskWork<GalleryViewWork>(task);
}

// Pictures outside the sets are described in pixels, the others in half pixels.
bool InPixels(const void* record) {
    // Starts at 0 so that a lookup that writes nothing still leaves a defined value to compare.
    uint8_t character = 0;
    dbLibPictureGetKey(record, &character, nullptr, nullptr);
    return character == kDbPictureOutsideSets;
}

// The script database's picture entry for the record's key name, or null.
const AdvDbPicture* ScriptPicture(const void* record) {
    if (record == nullptr) return nullptr;
    const uint32_t i = searchAdvDbBgIndex(dbLibPictureGetName(record), 0);
    // An index at or past the count means the name was not found.
    return i < kAdvDbPictureCount ? advDbGetBg(i) : nullptr;
}

// Before galleryViewPrepare both limits are 0 and any zoom would become 0, so callers check
// viewable first. Afterwards the minimum is at most 2 and the maximum at least 4, so the two
// cannot cross.
float Clamp(const GalleryViewPicture* p, float zoom) {
    return std::min(std::max(zoom, p->minZoom), p->maxZoom);
}

void ClearEntry(GalleryViewPicture* p) {
    // Released before the entry is overwritten, or the texture pointer would be lost.
    uiExtraReleaseTexture(&p->texture);
    *p = GalleryViewPicture{};
    p->alpha.type = kEaseLinear;
    // The pinch is a factor on the zoom, so 1 is its neutral value; 0 would push every zoom down
    // to the minimum.
    p->pinch = 1.0f;
}

void FadeOutAll(GalleryViewWork* work) {
    for (uint32_t i = 0; i < work->count; ++i) {
        GalleryViewPicture* p = &work->pictures[i];
        uiCurveMoveTo(&p->alpha, 0.0f, kFadeTime);
    }
}

// Fills the list from the record: the picture, then its variations while they exist.
void Fill(GalleryViewWork* work, const void* record) {
    if (record == nullptr) return;
    uint8_t character = 0, page = 0, index = 0;
    // Without a key the list stays empty, and the first load then fails and closes the viewer.
    if (!dbLibPictureGetKey(record, &character, &page, &index)) return;
    for (uint32_t n = 0; n < work->count && record != nullptr; ++n) {
        GalleryViewPicture* p = &work->pictures[n];
        p->record = record;
        if (const AdvDbPicture* entry = ScriptPicture(record)) {
            p->sourceX = static_cast<uint16_t>(advDbGetBgX(entry));
            p->sourceY = static_cast<uint16_t>(advDbGetBgY(entry));
            p->sourceW = static_cast<uint16_t>(advDbGetBgWidth(entry));
            p->sourceH = static_cast<uint16_t>(advDbGetBgHeight(entry));
        }
        // The index is 8 bits wide: going on from 255 would wrap to 0 and list the cell's first
        // picture as a variation.
        if (index == 0xFF) break;
        ++index;
        const int32_t next = dbLibPictureIndexByKey(character, page, index);
        // The first missing index ends the list. A cell holding indices 0, 1 and 3, opened at 0,
        // lists only 0 and 1, and the later entries keep a null record.
        record = next >= 0 ? dbLibPictureGet(static_cast<uint32_t>(next)) : nullptr;
    }
}

// Starts the entry's load; false when it has no picture entry or the load was refused.
bool LoadEntry(GalleryViewPicture* p) {
    // A texture already requested is kept, so a second call starts no second load.
    if (p->texture != nullptr) return true;
    const AdvDbPicture* entry = ScriptPicture(p->record);
    if (entry == nullptr) return false;
    p->texture = uiExtraLoadTexture(advDbGetBgArchive(entry), advDbGetBgPath(entry));
    return p->texture != nullptr;
}

bool AnyLoading(const GalleryViewWork* work) {
    for (uint32_t i = 0; i < work->count; ++i)
        if (uiExtraTextureLoading(work->pictures[i].texture)) return true;
    return false;
}

bool Seen(const GalleryViewWork* work, uint32_t i) {
    // The range check lets callers ask for current + 1 on the last entry: with 8 entries, index 8
    // is simply not seen.
    return i < work->count && work->pictures[i].record != nullptr &&
           dbLibPictureIsSeen(work->pictures[i].record);
}

// Cuts the guide for the language and sets which items it shows.
void CutGuide(GalleryViewWork* work) {
    // Both sets are stored at half size, so a stored width of 208 becomes 416 texels.
    const uint32_t set = SlGetLanguage() == 1 ? 1 : 0;
    for (uint32_t i = 0; i < kGuideItemCount; ++i) {
        work->guide.itemX[i] = kGuideItems[set][i][0] * 2.0f;
        work->guide.itemY[i] = kGuideItems[set][i][1] * 2.0f;
        work->guide.itemW[i] = kGuideItems[set][i][2] * 2.0f;
        work->guide.itemH[i] = kGuideItems[set][i][3] * 2.0f;
    }
    work->guide.mask = 0x7F;
    // Clears bit 3, turning 0x7F into 0x77, when there is no second picture to step to.
    if (!Seen(work, 1)) work->guide.mask &= static_cast<uint8_t>(~0x08);
}

void Close(GalleryViewWork* work) {
    uiCurveMoveTo(&work->listAlpha, 0.0f, kFadeTime);
    // The guide goes at once, while the pictures fade with the list alpha; the task ends only when
    // that fade is done.
    work->guide.shown = 0;
    work->state = kGalleryViewClosing;
}

// The first picture cannot be shown: the viewer closes at once, so the owner goes on.
void GiveUp(GalleryViewWork* work) {
    uiCurveSet(&work->listAlpha, 0.0f);
    // The stored value is cleared too, because drawing reads it and the curve is not stepped again
    // before the next update.
    work->listAlphaValue = 0.0f;
    work->guide.shown = 0;
    work->state = kGalleryViewClosing;
}

void Prepare(GalleryViewPicture* p) {
    uiExtraClampTexture(p->texture);
    galleryViewPrepare(p, gptGetTextureWidth(p->texture), gptGetTextureHeight(p->texture));
}

// The update; false once the viewer has ended.
bool Update(GalleryViewWork* work) {
    // The curves are stepped before the states run, so a move started below first shows on the
    // next update. Values that must show in this frame are therefore written beside the curve as
    // well.
    work->fadeValue = uiExtraStepCurve(&work->fade);
    work->listAlphaValue = uiExtraStepCurve(&work->listAlpha);
    for (uint32_t i = 0; i < work->count; ++i)
        work->pictures[i].alphaValue = uiExtraStepCurve(&work->pictures[i].alpha);
    switch (work->state) {
        case kGalleryViewIdle:
            // Moves on even if no picture was set. The list is then empty and the viewer gives up
            // on the following update, so the owner has to set the picture before that.
            work->state = kGalleryViewLoadFirst;
            return true;
        case kGalleryViewLoadFirst: {
            if (AnyLoading(work)) return true;
            GalleryViewPicture* first = &work->pictures[0];
            if (first->texture == nullptr) {
                // Asked once: a picture that cannot load now will not load later.
                if (work->firstRequested || !LoadEntry(first)) {
                    GiveUp(work);
                    return true;
                }
                work->firstRequested = 1;
                return true;
            }
            if (uiExtraTextureFailed(first->texture)) {
                GiveUp(work);
                return true;
            }
            // The variations are requested only once the first picture is in, so they do not delay
            // it. Their results are ignored here; each is waited for when it becomes current.
            for (uint32_t i = 1; i < work->count; ++i)
                if (work->pictures[i].record != nullptr) LoadEntry(&work->pictures[i]);
            work->current = 0;
            work->state = kGalleryViewWaitCurrent;
            [[fallthrough]];
        }
        case kGalleryViewWaitCurrent:
            if (uiExtraTextureLoading(work->pictures[work->current].texture)) return true;
            FadeOutAll(work);
            galleryViewReset(&work->pictures[work->current]);
            work->state = kGalleryViewShowCurrent;
            [[fallthrough]];
        case kGalleryViewShowCurrent: {
            GalleryViewPicture* p = &work->pictures[work->current];
            // While a variation is still loading, the previous picture stays fully visible,
            // because its fade-out starts only below this check.
            if (uiExtraTextureLoading(p->texture)) return true;
            FadeOutAll(work);
            // The reset has to come before Prepare: it sets zoom 2, which Prepare uses to place
            // the picture. A fresh entry has zoom 0 and would be placed at its minimum zoom.
            galleryViewReset(p);
            Prepare(p);
            // The new picture is opaque at once and only the old one fades, so the background does
            // not show through between them.
            uiCurveSet(&p->alpha, 1.0f);
            p->alphaValue = 1.0f;
            p->drawn = 1;
            CutGuide(work);
            uiCurveSet(&work->listAlpha, 1.0f);
            work->listAlphaValue = 1.0f;
            // Uncovers the first picture; for later variations the fade already stands at 0.
            uiCurveMoveTo(&work->fade, 0.0f, kFadeTime);
            work->state = kGalleryViewShown;
            return true;
        }
        case kGalleryViewShown:
            return true;
        case kGalleryViewClosing:
            if (!uiExtraCurveDone(&work->listAlpha)) return true;
            work->state = kGalleryViewEnded;
            return false;
        default:
            return false;
    }
}

void Release(GalleryViewWork* work) {
    if (work->pictures != nullptr) {
        // The textures go first, since their pointers live in the array that is freed next.
        for (uint32_t i = 0; i < work->count; ++i)
            uiExtraReleaseTexture(&work->pictures[i].texture);
        MemoryAreas::FreeInterface(work->pictures);
    }
    uiExtraReleaseTexture(&work->parts);
}

bool Open(Task*, GalleryViewWork* work) {
    work->pictures = static_cast<GalleryViewPicture*>(MemoryAreas::AllocInterfaceLow(
        sizeof(GalleryViewPicture) * kGalleryViewPictures, "UI_EXTRA_GALLERY_VIEW_IMAGE"));
    if (work->pictures == nullptr) return false;
    // Set only after the allocation succeeded, so loops over count never run on a null array.
    work->count = kGalleryViewPictures;
    for (uint32_t i = 0; i < work->count; ++i) {
        // The new memory is cleared first because ClearEntry releases whatever texture pointer it
        // finds there.
        work->pictures[i] = GalleryViewPicture{};
        ClearEntry(&work->pictures[i]);
    }
    work->listAlpha.type = kEaseLinear;
    // The viewer starts fully covered and stays so until its first picture is shown.
    uiCurveSet(&work->fade, 1.0f);
    work->fadeValue = 1.0f;
    work->parts = uiExtraLoadTexture(kUiExtraGameArchive, kPartsPath);
    work->guide.shown = 1;
    return true;
}

// The viewer has no draw task: its owner draws it.
constexpr UiScreenTask<GalleryViewWork> kScreen = {
    .name = "UiExtraGalleryView",
    .open = Open,
    .update = [](Task*, GalleryViewWork* work) { return Update(work); },
    .release = Release,
};

uint32_t ViewerProc(TaskManager*, uint32_t message, Task* task) {
    return uiScreenTaskProc(message, task, kScreen);
}

// Stick or wheel zoom; never ends the input step.
void InputZoom(GalleryViewPicture* p, const MkPadState* pad, const TouchEmulation* mouse) {
    if (!p->viewable) return;
    // The pinch is folded into the zoom and put back to 1; otherwise it would be applied again on
    // every step.
    p->zoom = Clamp(p, p->zoom * p->pinch);
    p->pinch = 1.0f;
    const float axis = pad != nullptr ? pad->GetStickAxis(0, 1) : 0.0f;
    // Full deflection at zoom 2 gives 2.05 after one step. A wheel value of 1 adds 0.1.
    if (std::fabs(axis) > kStickDeadZone) p->zoom = Clamp(p, axis * kZoomStep + p->zoom);
    if (mouse->MouseWheel() != 0)
        p->zoom = Clamp(p, static_cast<float>(mouse->MouseWheel()) * 2.0f * kZoomStep + p->zoom);
    galleryViewApply(p);
}

// Stick, held directions or a mouse drag; true when the picture moved.
bool InputPan(GalleryViewPicture* p, const MkPadState* pad, const TouchEmulation* mouse) {
    float dx = 0.0f, dy = 0.0f;
    const float sx = pad != nullptr ? pad->GetStickAxis(1, 0) : 0.0f;
    const float sy = pad != nullptr ? pad->GetStickAxis(1, 1) : 0.0f;
    if (std::fabs(sx) > kStickDeadZone || std::fabs(sy) > kStickDeadZone) {
        // The sign is turned because the picture moves against the view: pushing right shifts it
        // left, as the held right direction does.
        dx = -sx;
        dy = -sy;
    } else if (pad != nullptr) {
        if (pad->IsHeld(kPadLeft)) dx = 1.0f;
        else if (pad->IsHeld(kPadRight)) dx = -1.0f;
        if (pad->IsHeld(kPadUp)) dy = 1.0f;
        else if (pad->IsHeld(kPadDown)) dy = -1.0f;
    }
    if (mouse->MouseDragging()) {
        // A drag replaces the stick and the held directions instead of adding to them.
        dx = mouse->x - mouse->prevX;
        dy = mouse->y - mouse->prevY;
    }
    dx *= kPanSpeed;
    dy *= kPanSpeed;
    if (dx == 0.0f && dy == 0.0f) return false;
    if (p->viewable) galleryViewPan(p, dx, dy);
    return true;
}

// The guide row of items from..to (inclusive) at y, centred on x 960.
void DrawGuide(const GalleryViewWork* work, float alpha) {
    const GalleryViewGuide& g = work->guide;
    uiDrawSprite(0.0f, 888.0f, 0.0f, 0.0f, 0.0f, 1920.0f, 192.0f, alpha, work->parts);
    // With three items 416 wide this starts at 960 - (1248 + 160) / 2 = 256; the next item follows
    // at 256 + 416 + 32 = 704.
    float x = 960.0f - (g.itemW[0] + g.itemW[1] + g.itemW[2] + 3.0f * 64.0f - 32.0f) / 2.0f;
    for (uint32_t i = 0; i < 3; ++i) {
        if (i == 0 && (g.layout & 1) != 0) {
            // Half the missing item and half a gap keep the other two around the same middle: with
            // widths of 416 they start at 480 and 928 instead of 704 and 1152.
            x += g.itemW[0] / 2.0f + 16.0f;
            continue;
        }
        uiDrawSprite(x, 912.0f, 0.0f, g.itemX[i], g.itemY[i], g.itemW[i], g.itemH[i], alpha,
                     work->parts);
        x += g.itemW[i] + 32.0f;
    }
    float row = 0.0f;
    // The shown widths are summed first, so the row moves when an item is masked out. Four items
    // of 416 start at 960 - (1664 - 112) / 2 = 184, three of them at 392.
    for (uint32_t i = 3; i < kGuideItemCount; ++i)
        if (g.mask & (1u << i)) row += g.itemW[i];
    x = 960.0f - (row - 112.0f) / 2.0f;
    for (uint32_t i = 3; i < kGuideItemCount; ++i) {
        if (!(g.mask & (1u << i))) continue;
        uiDrawSprite(x, 976.0f, 0.0f, g.itemX[i], g.itemY[i], g.itemW[i], g.itemH[i], alpha,
                     work->parts);
        x += g.itemW[i];
    }
}

void DrawPicture(const GalleryViewWork* work, const GalleryViewPicture* p, float alpha) {
    // Three alphas are multiplied: the picture's own for stepping, the list's for closing and the
    // owner's.
    const float a = p->alphaValue * work->listAlphaValue * alpha;
    if (!p->drawn || !p->viewable || a <= 0.0f || !gptIsTextureReady(p->texture)) return;
    // Half-pixel units are doubled to reach texels: a source width of 960 covers 1920 texels.
    const float scale = InPixels(p->record) ? 1.0f : 2.0f;
    uiDrawStretch(p->left, p->right, p->top, p->bottom, 0.0f, p->sourceX * scale,
                  p->sourceY * scale, p->sourceW * scale, p->sourceH * scale, a, p->texture);
}

// The centre a picture starts from: 960 / view width and 540 / view height, except on
// an axis where the picture fits the screen at the start zoom. There it is drawn
// centred, and its centre is the picture's middle (as a pan makes it), so the first
// zoom-in grows from the middle instead of jumping to the far edge.
void StartCentre(GalleryViewPicture* p) {
    // Both view sizes must be above 0 here. A width of 2400 is 4800 at zoom 2 and starts at 960 /
    // 2400 = 0.4; a width of 960 just fits at 1920 and takes 0.5.
    p->centreX = p->viewW * kGalleryViewStartZoom <= kGalleryScreenW ? 0.5f : 960.0f / p->viewW;
    p->centreY = p->viewH * kGalleryViewStartZoom <= kGalleryScreenH ? 0.5f : 540.0f / p->viewH;
}

}  // namespace

// ---- View arithmetic ----

bool galleryViewPrepare(GalleryViewPicture* p, uint32_t textureW, uint32_t textureH) {
    // Without a rectangle the whole file is shown, in the picture's own units: half its
    // texels for pictures in half pixels, so the doubled rectangle is the file once.
    const uint32_t units = InPixels(p->record) ? 1 : 2;
    // The size is capped because the field has 16 bits and a larger value would wrap in the cast.
    // Once filled in, it is kept when the picture is prepared again.
    if (p->sourceW == 0)
        p->sourceW = static_cast<uint16_t>(std::min<uint32_t>(textureW / units, 0xFFFF));
    if (p->sourceH == 0)
        p->sourceH = static_cast<uint16_t>(std::min<uint32_t>(textureH / units, 0xFFFF));
    uint16_t viewW = 0, viewH = 0;
    dbLibPictureGetViewSize(p->record, &viewW, &viewH);
    p->viewW = viewW != 0 ? viewW : p->sourceW;
    p->viewH = viewH != 0 ? viewH : p->sourceH;
    p->viewable = p->viewW > 0 && p->viewH > 0 ? 1 : 0;
    if (!p->viewable) return false;
    const float sx = kGalleryScreenW / p->viewW, sy = kGalleryScreenH / p->viewH;
    // The minimum shows the whole picture but is never above 2, and the maximum is never below 4,
    // so the start zoom is always allowed. A view of 2400 x 1200 gets 0.8 to 4; one of 400 x 200
    // gets 2 to 5.4.
    p->minZoom = std::min(std::min(sx, 2.0f), std::min(sy, 2.0f));
    p->maxZoom = std::max(std::max(sx, 4.0f), std::max(sy, 4.0f));
    StartCentre(p);
    galleryViewApply(p);
    return true;
}

namespace {

// One axis of the view: where the picture of size `size` starts on a screen of `screen`.
float PlaceAxis(float size, float screen, float fraction) {
    if (size <= screen) return screen / 2.0f - size / 2.0f;
    const float start = screen / 2.0f - fraction * size;
    return std::min(0.0f, std::max(start, screen - size));
}

// Moves one axis by d where the picture is larger than the screen; the new fraction.
float PanAxis(float* start, float size, float screen, float d) {
    if (size <= screen) {
        *start = screen / 2.0f - size / 2.0f;
        return 0.5f;
    }
    *start = std::min(0.0f, std::max(*start + d, screen - size));
    // Worked out from the limited start, so pushing against an edge stores nothing extra. Size
    // 3840 on 1920 moved from -960 by 5 starts at -955 and gives 1915 / 3840, about 0.499.
    return (screen / 2.0f - *start) / size;
}

}  // namespace

// Reads the centre fractions without changing them. A zoom-out that is stopped at an edge
// therefore does not lose the point, and zooming back in returns to it unless a pan came between.
void galleryViewApply(GalleryViewPicture* p) {
    if (!p->viewable) return;
    const float z = Clamp(p, p->zoom * p->pinch);
    const float w = p->viewW * z, h = p->viewH * z;
    p->left = PlaceAxis(w, kGalleryScreenW, p->centreX);
    p->top = PlaceAxis(h, kGalleryScreenH, p->centreY);
    p->right = p->left + w;
    p->bottom = p->top + h;
}

void galleryViewPan(GalleryViewPicture* p, float dx, float dy) {
    if (!p->viewable) return;
    const float z = Clamp(p, p->zoom * p->pinch);
    const float w = p->viewW * z, h = p->viewH * z;
    // Storing the new fraction is what makes the pan last; the next galleryViewApply would
    // otherwise put the picture back.
    p->centreX = PanAxis(&p->left, w, kGalleryScreenW, dx);
    p->centreY = PanAxis(&p->top, h, kGalleryScreenH, dy);
    p->right = p->left + w;
    p->bottom = p->top + h;
}

bool galleryViewReset(GalleryViewPicture* p) {
    // The old view is kept for the comparison at the end, which decides whether the reset button
    // makes a sound.
    const float zoom = p->zoom;
    const float left = p->left, top = p->top, right = p->right, bottom = p->bottom;
    p->zoom = kGalleryViewStartZoom;
    p->pinch = 1.0f;
    p->alpha = EaseCurve{};
    p->alpha.type = kEaseLinear;
    p->alphaValue = 0.0f;
    // An entry that was never prepared has no view size to divide by, so only its zoom and alpha
    // are reset.
    if (p->viewable) {
        StartCentre(p);
        galleryViewApply(p);
    }
    return zoom != p->zoom || left != p->left || top != p->top || right != p->right ||
           bottom != p->bottom;
}

// ---- The viewer ----

Task* UiExtraGalleryViewCreate(Task* parent, uint32_t kind) {
    return CreateTask(parent, 0, "UiExtraGalleryView", kind, 0, ViewerProc, 0);
}

GalleryViewWork* UiExtraGalleryViewGetWork(Task* viewer) {
    return WorkOf(viewer);
}

void UiExtraGalleryViewSetPicture(Task* viewer, const void* record) {
    GalleryViewWork* work = WorkOf(viewer);
    if (work == nullptr) return;
    for (uint32_t i = 0; i < work->count; ++i)
        ClearEntry(&work->pictures[i]);
    work->current = 0;
    work->firstRequested = 0;
    Fill(work, record);
    // Restarts loading from any state. The guide's visibility is not touched, so a guide hidden
    // beforehand stays hidden.
    work->state = kGalleryViewLoadFirst;
}

void UiExtraGalleryViewSetGuide(Task* viewer, bool on) {
    if (GalleryViewWork* work = WorkOf(viewer)) work->guide.shown = on ? 1 : 0;
}

bool UiExtraGalleryViewGetGuide(Task* viewer) {
    const GalleryViewWork* work = WorkOf(viewer);
    return work != nullptr && work->guide.shown != 0;
}

void UiExtraGalleryViewSetGuideBits(Task* viewer, uint32_t bits) {
    // Bits are only added; a later call cannot clear one.
    if (GalleryViewWork* work = WorkOf(viewer)) work->guide.layout |= bits;
}

bool UiExtraGalleryViewIsOpening(Task* viewer) {
    const GalleryViewWork* work = WorkOf(viewer);
    // Also true while a variation is waiting to be shown, and false for a viewer that is closing
    // or has no work record.
    return work != nullptr && work->state <= kGalleryViewShowCurrent;
}

void UiExtraGalleryViewInput(Task* viewer) {
    GalleryViewWork* work = WorkOf(viewer);
    if (work == nullptr || work->state != kGalleryViewShown) return;
    // Input waits for the opening fade, so a press meant for the previous screen does not act
    // during it.
    if (!uiExtraCurveDone(&work->fade) || !uiExtraCurveDone(&work->listAlpha)) return;
    const MkPadState* pad = MkPadGetState(0);
    const TouchEmulation* mouse = GetTouchEmulation();
    GalleryViewPicture* p = &work->pictures[work->current];
    // Touch flicks, pinches, drags and taps: no touch panel on this platform.
    InputZoom(p, pad, mouse);
    // Panning ends the step, so decide, cancel and the other buttons are ignored while a direction
    // is held or a drag moves.
    if (InputPan(p, pad, mouse)) return;
    const bool decide = (pad != nullptr && pad->IsTriggered(MkPadDecideMask)) ||
                        mouse->MouseClicked(kMouseLeft);
    if (decide) {
        if (Seen(work, work->current + 1)) {
            ++work->current;
            // The index changes now, but the picture is prepared and shown by the next Update;
            // input stays off until then.
            work->state = kGalleryViewShowCurrent;
        } else {
            Close(work);
        }
        wndPlaySe(0);
        return;
    }
    if (pad != nullptr && pad->IsTriggered(MkPadCancelMask)) {
        Close(work);
        wndPlaySe(0);
        return;
    }
    if ((pad != nullptr && pad->IsTriggered(kGalleryViewResetButton)) ||
        mouse->MouseTriggered(kMouseMiddle)) {
        bool changed = false;
        // Every entry is reset, so a variation reached later also starts afresh, but only a change
        // to the current one is reported.
        for (uint32_t i = 0; i < work->count; ++i) {
            const bool moved = galleryViewReset(&work->pictures[i]);
            if (i == work->current) changed = moved;
        }
        // The reset has just cleared this picture's alpha, so it is restored at once to keep the
        // picture visible.
        uiCurveSet(&p->alpha, 1.0f);
        p->alphaValue = 1.0f;
        if (changed) wndPlaySe(0);
        return;
    }
    if (pad != nullptr && pad->IsTriggered(kGalleryViewGuideButton)) {
        work->guide.shown = work->guide.shown ? 0 : 1;
        wndPlaySe(3);
    }
}

void UiExtraGalleryViewDraw(Task* viewer, float alpha) {
    const GalleryViewWork* work = WorkOf(viewer);
    if (work == nullptr) return;
    if (work->current == 0) {
        for (uint32_t i = 0; i < work->count; ++i)
            DrawPicture(work, &work->pictures[i], alpha);
    } else {
        // Backwards, so that the picture just left lies on top of its successor: stepping from 0
        // to 1 draws 1 opaque first, then 0 fading away over it.
        for (uint32_t i = work->count; i-- > 0;)
            DrawPicture(work, &work->pictures[i], alpha);
    }
    if (work->guide.shown) DrawGuide(work, alpha);
    uiExtraDrawFade(work->fadeColor, work->fadeValue);
}
