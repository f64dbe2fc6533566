// The file work of a loaded LRD file and the one system block it points to: what the
// container upload needs of the player, apart from the player itself.
#include <cmath>
#include <cstring>

#include "SystemLayer/highend/zel/Lumenreel.h"

namespace {
LrpSystem* gSystem = nullptr;
}  // namespace

LrpSystem* LumenreelGetSystem() {
    return gSystem;
}

// Stores the pointer without freeing an earlier one, so ownership stays with the caller.
void LumenreelSetSystem(LrpSystem* system) {
    gSystem = system;
}

void LumenreelDesignSize(const LR_FileWork* work, float* width, float* height) {
    *width = kLrpScreenWidth;
    *height = kLrpScreenHeight;
    float w = 0.0f, h = 0.0f;
    // The outputs already hold the screen size, so a failed read, or a width or height that is
    // zero, negative or not finite, falls back to it. The caller divides by both.
    if (!LrdReadDesignSize(LumenreelWorkFile(work), &w, &h)) return;
    if (std::isfinite(w) && w > 0.0f) *width = w;
    if (std::isfinite(h) && h > 0.0f) *height = h;
}

void LumenreelInitFileWork(LrpSystem* system, LR_FileWork* work, uint8_t* image, uint32_t group) {
    if (work == nullptr) return;
    // The size is an input that the caller leaves in the work; it has to be read before the memset
    // wipes it.
    const size_t size = work->imageSize;
    std::memset(work, 0, sizeof *work);
    Matrix44Identity(&work->matrix);
    work->system = system;
    work->image = image;
    work->imageSize = image != nullptr ? size : 0;
    work->group = group;
    float width, height;
    // Needs image and imageSize in place, since it reads the size through the work. A design half
    // as wide as the screen gives scaleX 2.
    LumenreelDesignSize(work, &width, &height);
    work->scaleX = kLrpScreenWidth / width;
    work->scaleY = kLrpScreenHeight / height;
    if (image != nullptr) LrdRewriteResourceFileNames(image, work->imageSize);
}

uint8_t* LumenreelWorkImage(LR_FileWork* work) {
    return work != nullptr ? work->image : nullptr;
}

LrdImage LumenreelWorkFile(const LR_FileWork* work) {
    if (work == nullptr || work->image == nullptr) return {nullptr, 0};
    return {work->image, work->imageSize};
}

const uint8_t* LumenreelWorkSection(LR_FileWork* work, int32_t n) {
    return LrdGetSection(LumenreelWorkFile(work), n);
}
