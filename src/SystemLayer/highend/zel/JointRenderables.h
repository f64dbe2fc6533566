// The renderables that sit in slot 0 of a joint layer and draw with that layer's
// composed matrix, tint and UV offset whenever the joint is visible: a ribbon trail that
// follows the layer, a child instance of a frame-animation work, a mesh model, a textured
// rectangle, a textured unit square (sprite) and a UI layout. The actor commands attach
// all but the layout; the frame-animation key events attach the ribbon, the model and
// the layout. They draw by recording primitives (type 2, four vertices in perimeter
// order, count 2) and model drawings; the joint's actor draw layer decides in which
// engine draw phase that happens.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/Zkn2Model.h"

struct GptTexture;
struct LR_FileWork;

// Ribbon limits.
constexpr int32_t kRibbonMaxSegments = 32;
// The clock of a trail that has not had its first update; at or above the threshold
// the trail counts as not started.
constexpr float kRibbonUnstarted = 99999.0f;
constexpr float kRibbonStartThreshold = 9999.0f;

// The ribbon's render word, written by its init message and never read.
constexpr uint32_t kRibbonRenderWord = 0x20000;

// The accumulated alpha at or below which a layout draws nothing.
constexpr float kLayoutMinAlpha = 0.05f;

// Render-state bits (see kJointRenderStateNone): depth test, depth write, the two cull
// modes and the blend modes.
enum : uint32_t {
    kRenderStateDepthTest = 0x2,
    kRenderStateDepthWrite = 0x4,
    kRenderStateCullCcw = 0x80,
    kRenderStateCullCw = 0x100,
    kRenderStateBlendMix = 0x10000,
    kRenderStateBlendAdd = 0x20000,
    kRenderStateBlendSubtract = 0x40000,
    kRenderStateBlendBits = 0x70000,
};

struct RibbonTrail {
    uint32_t storedWord;  // the attach's first number; not read
    int32_t interval;     // frames; the points chase by dt / interval per update
    float clock;
    int32_t segments;   // 0..32
    uint32_t realTime;  // always 0: dt is the game speed factor
    float edgeA[3];     // the two points spanning the width, in the layer's local space
    float edgeB[3];
    float rowA[kRibbonMaxSegments + 1][3];  // world positions, 0 at the head
    float rowB[kRibbonMaxSegments + 1][3];
    GptTexture* texture;
};

struct RibbonPayload {
    uint32_t renderWord;
    uint32_t reserved;
    RibbonTrail trail;
};

struct LumenreelChildPayload {
    JointOwner owner;  // the child joints start their update from here
    LR_FileWork* work;
    uint32_t group;
};

struct ModelPayload {
    uint32_t group;  // stored, not read
    Zkn2Handle* model;
    Zkn2Instance instance;
    Matrix44 matrix;  // what the instance's matrix points to while it draws
};

struct RectPayload {
    float x, y;
    uint32_t storedWord;  // not read
    float width, height;
    GptTexture* texture;
    float u[4];  // corners 0 to 3
    float v[4];
};

struct SpritePayload {
    uint32_t reserved;
    GptTexture* texture;
    float u[4];
    float v[4];
};

struct LayoutPayload {
    uint32_t renderWord;  // 0; its depth and cull bits apply to every item
    uint32_t group;       // stored, not read
    uint8_t* layout;      // an accepted layout image, read (and its names cut) in place
    uint32_t page;
    float scaleX, scaleY;
};

// Each attach puts its renderable into slot 0 of (joint, layer), fills the payload, sets
// the draw layer where noted, sends message 0 and answers 1; -1 when the controller
// cannot be attached.

// Type 3, draw layer 2; segments are limited to 0..32 and the interval to 1 or more.
int32_t AttachRibbonRenderable(int32_t joint, int32_t layer, void* texture, uint32_t storedWord,
                               int32_t interval, int32_t segments, const float* edgeA,
                               const float* edgeB);
// Type 3, draw layer 0: starts the work's auto-start animations as joints of the group
// under the payload's owner block.
int32_t AttachLumenreelChild(int32_t joint, int32_t layer, LR_FileWork* work, uint32_t group);
// The given type: 4 on a frame-animation joint draws in screen space. No draw layer.
int32_t AttachModelRenderable(int32_t joint, int32_t layer, void* model, uint32_t group,
                              uint32_t type);
// Type 4, draw layer 3 with background, else 1. Texture coordinates are u / W .. (u + du)
// / W (and v over H) for a texture of W x H texels, else over the rectangle's own size.
int32_t AttachRectQuad(int32_t joint, int32_t layer, float x, float y, uint32_t storedWord,
                       float width, float height, void* texture, uint32_t group, float u, float v,
                       float du, float dv, bool background);
// Type 3, draw layer 2; the coordinates are taken as given.
int32_t AttachSpriteQuad(int32_t joint, int32_t layer, void* texture, uint32_t group, float u,
                         float v, float du, float dv);
// Type 4 at page 0, placed with the given scales. No draw layer.
int32_t AttachLayoutRenderable(int32_t joint, int32_t layer, void* layout, uint32_t group,
                               float scaleX, float scaleY);

// The owner block of the frame-animation child in slot 0 of the layer; null when the
// slot is empty or holds another kind of renderable.
JointOwner* GetLayerChildOwner(int32_t joint, int32_t layer);

// Depth (4 with bit 1, else 0; write bit 2), cull (1 with bit 7, 2 with bit 8, else 0)
// and blend (2 with bit 17, 3 with bit 18, else 0) of the primitives that follow.
void ApplyRenderState(uint32_t word);

// Draws a layout part's items at origin (part position + offset) through matrix, placed
// on the screen with the scales, then its children with that origin as their offset.
// Colours, UV scroll and scales apply to every item.
void DrawLayoutPart(const LayoutPayload* payload, int32_t part, const Matrix44* matrix, float ox,
                    float oy, uint32_t priority, float sx, float sy, float su, float sv, float r,
                    float g, float b, float a);
