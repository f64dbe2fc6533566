// Stand-in for the joint renderables that the frame-animation key events attach, until
// their module lands: each attach only records its call with its arguments.
#pragma once

#include <cstdint>

// A model on (joint, layer) of the given controller type (3 or 4); 1, or -1.
int32_t AttachModelRenderable(int32_t joint, int32_t layer, void* model, uint32_t group,
                              uint32_t type);
// A layout on (joint, layer) at page 0, placed with the file's design scales; 1, or -1.
int32_t AttachLayoutRenderable(int32_t joint, int32_t layer, void* layout, uint32_t group,
                               float scaleX, float scaleY);
// A ribbon trail between two edge points sampled every interval frames; 1, or -1.
int32_t AttachRibbonRenderable(int32_t joint, int32_t layer, void* texture, uint32_t storedWord,
                               int32_t interval, int32_t segments, const float* edgeA,
                               const float* edgeB);
