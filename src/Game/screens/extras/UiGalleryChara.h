// The row of character cards: the gallery picks a character on it, and the character
// select before a new game picks the story's character on it (select mode: other card
// pictures). Seven cards a page, overlapping right to left; the stick moves over them,
// the shoulder buttons turn pages, the mouse selects a card by resting on it and
// decides it with a click. The owner polls the decided card every frame. Main thread
// only; a task "UiGalleryChara" with its draw task of the same name.
#pragma once

#include <cstdint>

#include "Game/scene/AdvTextItem.h"
#include "SystemLayer/highend/zel/Easing.h"

struct GptTexture;
struct Task;

constexpr uint32_t kGalleryCardsPerPage = 7;
constexpr uint32_t kGalleryCharaSelectMode = 0x1;  // mode flag: the character select's pictures

// Hover zone bits of the pointer.
enum : uint32_t {
    kGalleryHoverCard = 0x1,
    kGalleryHoverLeftArrow = 0x2,
    kGalleryHoverRightArrow = 0x4,
};

struct GalleryCardLook {
    uint16_t sourceX, sourceY, sourceW, sourceH;
    uint16_t x, y;
    uint16_t width, height;
    AdvSpriteQuad sprite;
};

struct GalleryCard {
    uint32_t number;  // 1 to the count
    GptTexture* texture;
    GalleryCardLook looks[2];  // 0 selected, 1 normal
    uint8_t laidOut;           // its texture was ready at the layout
    EaseCurve alpha;
    float alphaValue;
};

struct GalleryCharaWork {
    Task* draw;
    GptTexture* background;
    GalleryCard* cards;  // "UI_GALLERY_CHARA_ITEM_LIST"
    uint32_t count;
    uint32_t page;
    uint32_t cursor;
    float arrowX, arrowY, arrowSpread;
    uint8_t touchHeld;
    uint8_t tap;
    uint32_t hover;
    EaseCurve screenAlpha;
    float screenAlphaValue;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    int32_t result;
    uint32_t state;
    uint32_t mode;
};

Task* UiGalleryCharaCreate(Task* parent, uint32_t kind, int32_t drawPriority, uint32_t selection);
void UiGalleryCharaSetFlags(Task* task, uint32_t bits);
void UiGalleryCharaSelect(Task* task, uint32_t number);
bool UiGalleryCharaIsOpening(Task* task);
int32_t UiGalleryCharaPoll(Task* task);
GalleryCharaWork* UiGalleryCharaGetWork(Task* task);

// The card logic on a work record (tests drive it without a task).
// Allocates the count's cards and starts their loads.
void galleryCharaBuild(GalleryCharaWork* work);
void galleryCharaLayout(GalleryCharaWork* work);
// Cursor and page steps (d = +1 / -1); true when something changed.
bool galleryCharaMoveCursor(GalleryCharaWork* work, int32_t d, bool wrap);
bool galleryCharaChangePage(GalleryCharaWork* work, int32_t d, bool wrap);
// The pointer at (x, y), a click or not; the frame's input without a touch panel.
void galleryCharaPointer(GalleryCharaWork* work, float x, float y, bool click);
// The card slot of the current page under the point, or -1.
int32_t galleryCharaCardAt(const GalleryCharaWork* work, float x, float y);
