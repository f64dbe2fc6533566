// The bonus picture of the gallery, shown once on the visit in which it was earned:
// the picture in the viewer without its guide, a message over it half a second
// later, then a fade to black and a system-data save before the screen ends and the
// gallery's cards come. Only the message takes input. Main thread only.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/Easing.h"

struct Task;

// Children by kind.
enum : uint32_t {
    kUiGalleryBonusViewer = 0,
    kUiGalleryBonusMessage = 1,
    kUiGalleryBonusSave = 2,
};

struct GalleryCompleteWork {
    Task* draw;
    const void* picture;
    EaseCurve fade;
    float fadeValue;
    float fadeColor[3];
    float timer;  // seconds before the message opens
    uint32_t state;
};

constexpr int32_t kGalleryBonusMessage = 27;  // strGame entry of the message
constexpr float kGalleryBonusMessageDelay = 0.5f;

Task* UiExtraGalleryCompleteCreate(Task* parent, uint32_t kind, const void* picture);
GalleryCompleteWork* UiExtraGalleryCompleteGetWork(Task* task);
