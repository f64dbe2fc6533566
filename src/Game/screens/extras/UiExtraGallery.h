// The picture gallery of the extras: a controller task without pictures of its own.
// It shows the bonus picture first on the visit in which it has just been earned,
// then the character cards; a decided card opens that character's thumbnail pages,
// and leaving them brings the cards back on the character last shown. Leaving the
// cards ends the gallery. Main thread only.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"

struct Task;

// Children by kind.
enum : uint32_t {
    kUiExtraGalleryCards = 1,
    kUiExtraGalleryThumbnails = 2,
    kUiExtraGalleryBonus = 4,
};

struct ExtraGalleryWork {
    Task* draw;
    uint32_t character;  // 1-based card last chosen or shown; 0 before any
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    uint32_t state;
};

// "UiExtraGallery" under the parent with the kind; its draw task then takes the draw
// priority. True when created.
bool UiExtraGalleryCreate(Task* parent, uint32_t kind, int32_t drawPriority);
// True until the first fade to black has finished.
bool UiExtraGalleryIsOpening(Task* gallery);
ExtraGalleryWork* UiExtraGalleryGetWork(Task* gallery);
