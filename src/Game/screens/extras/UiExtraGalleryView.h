// The gallery's full-screen picture viewer: one picture with the variations that
// follow it in its cell (same character and page, index + 1, + 2, ...), zoomed with
// the stick or the wheel, panned with the other stick, the held directions or a mouse
// drag, stepped with decide onto the next seen variation, reset, with a guide bar that
// can be hidden, closed with cancel or decide on the last seen variation. It has no
// draw task: its owner (the thumbnails, the bonus picture, the downloadable scenarios)
// draws it and runs its input step every frame, and waits for its task to end.
//
// A viewer whose first picture cannot get a texture (no database record, no picture
// entry in the script database, a load refused or failed) closes by itself, so an
// owner waiting for "ended" never waits for ever. Main thread only.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

constexpr uint32_t kGalleryViewPictures = 8;     // a picture and up to seven variations
constexpr float kGalleryScreenW = 1920.0f, kGalleryScreenH = 1080.0f;
constexpr float kGalleryViewStartZoom = 2.0f;   // 1:1 for pictures in half pixels
constexpr uint32_t kGalleryViewResetButton = 0x4000;
constexpr uint32_t kGalleryViewGuideButton = 0x8000;

// One picture of the list and how it stands on the screen.
struct GalleryViewPicture {
    const void* record;     // the dbLibPicture record; null for an empty entry
    GptTexture* texture;
    uint16_t sourceX, sourceY, sourceW, sourceH;  // in the picture's own units
    uint16_t viewW, viewH;  // size on the screen at zoom 1
    float left, top, right, bottom;
    float centreX, centreY;  // the picture's point (0..1) at the screen's centre
    float zoom, minZoom, maxZoom;
    EaseCurve alpha;
    float alphaValue;
    float pinch;
    uint8_t drawn;
    uint8_t viewable;  // view sizes above 0: the limits and the view were computed
};

// The viewer's states.
enum : uint32_t {
    kGalleryViewIdle = 0,
    kGalleryViewLoadFirst = 1,
    kGalleryViewWaitCurrent = 2,
    kGalleryViewShowCurrent = 3,
    kGalleryViewShown = 4,
    kGalleryViewClosing = 5,
    kGalleryViewEnded = 6,
};

struct GalleryViewGuide {
    uint8_t mask;    // items 0..6 shown; bit 3 only with a seen second picture
    uint8_t shown;
    uint32_t layout;  // bit 0: item 0 left out
    float itemX[7], itemY[7], itemW[7], itemH[7];  // texel rectangles in the parts texture
};

struct GalleryViewWork {
    GptTexture* parts;
    GalleryViewPicture* pictures;  // kGalleryViewPictures, "UI_EXTRA_GALLERY_VIEW_IMAGE"
    uint32_t count;
    uint32_t current;
    EaseCurve listAlpha;
    float listAlphaValue;
    GalleryViewGuide guide;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint8_t firstRequested;  // the first picture's load was asked for once
    uint32_t state;
};

Task* UiExtraGalleryViewCreate(Task* parent, uint32_t kind);
void UiExtraGalleryViewSetPicture(Task* viewer, const void* record);
void UiExtraGalleryViewSetGuide(Task* viewer, bool on);
bool UiExtraGalleryViewGetGuide(Task* viewer);
void UiExtraGalleryViewSetGuideBits(Task* viewer, uint32_t bits);
bool UiExtraGalleryViewIsOpening(Task* viewer);
void UiExtraGalleryViewInput(Task* viewer);
void UiExtraGalleryViewDraw(Task* viewer, float alpha);
// The work record, or null (tests and owners that read the state).
GalleryViewWork* UiExtraGalleryViewGetWork(Task* viewer);

// The view arithmetic, on one picture.
// Takes the texture's size (halved for pictures in half pixels) for zero source sizes
// and the source size for zero view
// sizes; with both view sizes above 0 computes the zoom limits and the centre and
// applies the view. False (nothing computed) for a picture without a usable size.
bool galleryViewPrepare(GalleryViewPicture* picture, uint32_t textureW, uint32_t textureH);
// Places the picture for its zoom (clamped) and centre fractions.
void galleryViewApply(GalleryViewPicture* picture);
// Moves the picture by (dx, dy) where it is larger than the screen.
void galleryViewPan(GalleryViewPicture* picture, float dx, float dy);
// Zoom 2, the centre back, alpha cleared; true when the zoom or the rectangle changed.
bool galleryViewReset(GalleryViewPicture* picture);
