/*
 * Turns sprite and quad records into four-vertex triangle strips and hands them to the primitive
 * renderer, and redirects drawing to a render target. A record is set up by its init function,
 * adjusted by the setters or directly, and read at draw time, so later changes to it do not alter
 * vertices already built. Sprites are placed by scaling and rotating about a pivot, while quads
 * keep straight edges and can be flipped or mirrored. Both draws stop early when a texture is
 * given whose device texture does not exist, and both go on when no texture is given.
 */
#include "SystemLayer/highend/zel/GptDraw.h"

#include <cmath>
#include <utility>

#include "DeviceLayer/Surface.h"
#include "DeviceLayer/Win32RenderTarget.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "platform/base/DebugPrint.h"

namespace {

struct Point {
    float x, y, z;
};

// Z, then X, then Y, each right-handed on column vectors.
Point Rotate(Point p, float aboutX, float aboutY, float aboutZ) {
    const float cz = std::cos(aboutZ), sz = std::sin(aboutZ);
    p = {p.x * cz - p.y * sz, p.x * sz + p.y * cz, p.z};
    const float cx = std::cos(aboutX), sx = std::sin(aboutX);
    p = {p.x, p.y * cx - p.z * sx, p.y * sx + p.z * cx};
    const float cy = std::cos(aboutY), sy = std::sin(aboutY);
    return {p.x * cy + p.z * sy, p.y, -p.x * sy + p.z * cy};
}

// True while a texture's descriptor is not complete (a load has not sized or
// named it): such a texture draws as no texture.
bool IsIncomplete(const GptTexture* texture) {
    // The pointer is read without a test, so callers have to rule out null first, as gptDrawSprite
    // does in its final condition.
    const LowTexture2D& descriptor = texture->descriptor;
    return descriptor.width == 0 || descriptor.height == 0 || descriptor.name[0] == '\0';
}

// A null texture answers false here: it means an untextured draw, which may go ahead, and not a
// texture that is still to be made.
bool HasNoDeviceTexture(const GptTexture* texture) {
    return texture != nullptr && texture->descriptor.texture == nullptr;
}

PrimVertex Vertex(Point p, float r, float g, float b, float a, float u, float v) {
    return PrimVertex{p.x, p.y, p.z, 1.0f, r, g, b, a, u, v};
}

}  // namespace

void gptSpriteInit(GptSprite* sprite, float width, float height) {
    sprite->width = width;
    sprite->height = height;
    sprite->pivotX = width * 0.5f;
    sprite->pivotY = height * 0.5f;
    sprite->scaleX = sprite->scaleY = 1.0f;
    sprite->rotationX = sprite->rotationY = sprite->rotationZ = 0.0f;
    sprite->r = sprite->g = sprite->b = sprite->a = 1.0f;
    sprite->texture = nullptr;
    sprite->sourceMode = kGptSpriteSourceNone;
    sprite->blend = kGptSpriteBlendMix;
}

void gptSpriteSetTexture(GptSprite* sprite, GptTexture* texture, int32_t x, int32_t y,
                         int32_t width, int32_t height) {
    sprite->texture = texture;
    if (texture == nullptr) {
        sprite->sourceMode = kGptSpriteSourceNone;
    } else if (x != 0 || y != 0 || width != 0 || height != 0) {
        // One non-zero value is enough to select this mode, so a rectangle at (0, 0) needs a width
        // or height to be told apart from the whole texture.
        sprite->sourceMode = kGptSpriteSourceTexels;
        sprite->source[0] = static_cast<float>(x);
        sprite->source[1] = static_cast<float>(y);
        sprite->source[2] = static_cast<float>(width);
        sprite->source[3] = static_cast<float>(height);
    } else {
        sprite->sourceMode = kGptSpriteSourceNormalised;
        sprite->source[0] = sprite->source[1] = 0.0f;
        sprite->source[2] = sprite->source[3] = 1.0f;
    }
}

bool gptDrawSprite(GptSprite* sprite, float x, float y, float z) {
    GptTexture* texture = sprite->texture;
    if (HasNoDeviceTexture(texture)) return false;

    // Corners are measured from the pivot, which thereby becomes the origin of scaling and
    // rotation. A width of 100 with pivotX 50 gives -50 and 50; with pivotX 0 it gives 0 and 100.
    const float left = -sprite->pivotX, right = sprite->width - sprite->pivotX;
    const float top = -sprite->pivotY, bottom = sprite->height - sprite->pivotY;
    auto place = [&](float cx, float cy) {
        // Scaling comes before rotation so that it acts along the sprite's own axes; the other
        // order would skew a turned sprite with unequal scales. The position is added last and is
        // therefore neither scaled nor turned.
        const Point p = Rotate({cx * sprite->scaleX, cy * sprite->scaleY, 0.0f}, sprite->rotationX,
                               sprite->rotationY, sprite->rotationZ);
        return Point{p.x + x, p.y + y, p.z + z};
    };

    // Left u, top v, right u, bottom v.
    float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (sprite->sourceMode == kGptSpriteSourceNormalised) {
        for (int i = 0; i < 4; ++i)
            uv[i] = sprite->source[i];
    } else if (sprite->sourceMode == kGptSpriteSourceTexels && texture != nullptr) {
        // A descriptor without a size draws untextured below, so its coordinates
        // stay 0 rather than being divided by it.
        const float width = static_cast<float>(texture->descriptor.width);
        const float height = static_cast<float>(texture->descriptor.height);
        if (width != 0.0f && height != 0.0f) {
            // The source holds a start and a size, while uv wants two edges. With x 64 and width
            // 128 on a texture 256 wide, u runs from 0.25 to 0.75.
            uv[0] = sprite->source[0] / width;
            uv[2] = (sprite->source[0] + sprite->source[2]) / width;
            uv[1] = sprite->source[1] / height;
            uv[3] = (sprite->source[1] + sprite->source[3]) / height;
        }
    }

    const float r = sprite->r, g = sprite->g, b = sprite->b, a = sprite->a;
    // Strip order is top-left, top-right, bottom-left, bottom-right, so the two triangles share
    // the edge between the second and third vertices. Another order would make them overlap and
    // leave part of the sprite open.
    const PrimVertex strip[4] = {
        Vertex(place(left, top), r, g, b, a, uv[0], uv[1]),
        Vertex(place(right, top), r, g, b, a, uv[2], uv[1]),
        Vertex(place(left, bottom), r, g, b, a, uv[0], uv[3]),
        Vertex(place(right, bottom), r, g, b, a, uv[2], uv[3]),
    };
    // Selectors count from 1 and blend modes from 0, hence the subtraction: 1 to 4 become 0 to 3.
    // Outside that range the mode set by an earlier draw stays in force.
    if (sprite->blend >= kGptSpriteBlendMix && sprite->blend <= kGptSpriteBlendSubtract)
        gptSetBlendMode(sprite->blend - 1);
    PrimDrawPrimitives(kPrimTriangleStrip, strip, 2,
                       texture != nullptr && !IsIncomplete(texture) ? texture : nullptr);
    return true;
}

void gptQuadInit(GptQuad* quad, int32_t textureWidth, int32_t textureHeight) {
    quad->textureWidth = textureWidth;
    quad->textureHeight = textureHeight;
    quad->x0 = quad->y0 = quad->x1 = quad->y1 = 0.0f;
    quad->z = 0.0f;
    quad->u0 = quad->v0 = 0.0f;
    if (textureWidth < 1 && textureHeight < 1) {
        quad->u1 = quad->v1 = 1.0f;
    } else {
        quad->u1 = static_cast<float>(textureWidth);
        quad->v1 = static_cast<float>(textureHeight);
    }
    quad->r = quad->g = quad->b = quad->a = 1.0f;
}

void gptQuadSetDstRect(GptQuad* quad, float x, float y, float width, float height) {
    quad->x0 = x;
    quad->y0 = y;
    quad->x1 = x + width;
    quad->y1 = y + height;
}

void gptQuadSetSrcRect(GptQuad* quad, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The sums in 64 bits: their float is what is stored.
    quad->u0 = static_cast<float>(x);
    quad->v0 = static_cast<float>(y);
    // Widening x before the addition keeps large arguments from overflowing a 32-bit int, which
    // would be undefined behaviour.
    quad->u1 = static_cast<float>(int64_t{x} + width);
    quad->v1 = static_cast<float>(int64_t{y} + height);
}

void gptQuadSetSrcRectF(GptQuad* quad, float x, float y, float width, float height) {
    quad->u0 = x;
    quad->v0 = y;
    quad->u1 = x + width;
    quad->v1 = y + height;
}

void gptQuadSetColor(GptQuad* quad, float r, float g, float b) {
    quad->r = r;
    quad->g = g;
    quad->b = b;
}

void gptQuadSetAlpha(GptQuad* quad, float a) {
    quad->a = a;
}

void gptQuadDraw(const GptQuad* quad, GptTexture* texture, uint32_t flags) {
    if (HasNoDeviceTexture(texture)) return;
    float u0 = quad->u0, v0 = quad->v0, u1 = quad->u1, v1 = quad->v1;
    // Only the texture coordinates are exchanged, so flipping leaves the quad where it is. Setting
    // both flags turns the picture by half a turn.
    if (flags & kGptQuadFlipU) std::swap(u0, u1);
    if (flags & kGptQuadFlipV) std::swap(v0, v1);
    float left = quad->x0, right = quad->x1;
    if (flags & kGptQuadMirror) {
        const float screen = wndScreenX(1.0f);
        // Each edge is reflected separately and keeps its own u. On a screen 1920 wide, edges 100
        // and 300 become 1820 and 1620, so the picture is reversed along with its place and the
        // winding of the strip changes too.
        left = screen - quad->x0;
        right = screen - quad->x1;
    }
    // Texel coordinates become fractions here, in local copies, so the const record can be drawn
    // repeatedly. Unless both sizes are positive the stored values pass through undivided.
    if (quad->textureWidth > 0 && quad->textureHeight > 0) {
        const float width = static_cast<float>(quad->textureWidth);
        const float height = static_cast<float>(quad->textureHeight);
        u0 /= width;
        u1 /= width;
        v0 /= height;
        v1 /= height;
    }
    const float top = quad->y0, bottom = quad->y1, z = quad->z;
    const float r = quad->r, g = quad->g, b = quad->b, a = quad->a;
    const PrimVertex strip[4] = {
        Vertex({left, bottom, z}, r, g, b, a, u0, v1),
        Vertex({left, top, z}, r, g, b, a, u0, v0),
        Vertex({right, bottom, z}, r, g, b, a, u1, v1),
        Vertex({right, top, z}, r, g, b, a, u1, v0),
    };
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, texture);
}

void gptDrawTargetBegin(IRenderTarget* target, uint32_t index, bool clear, uint32_t mask) {
    // Draws recorded so far belong to the previous target, so they have to go out before the
    // binding changes. The flush happens even when the target turns out to have no surface.
    gptFlush();
    CSurface* surface = target != nullptr ? target->GetColorSurface() : nullptr;
    if (surface == nullptr) {
        DebugPrint("gptDrawTargetBegin Called. but pSurface is NULL!\n");
        return;
    }
    surface->BindAsDrawTarget(index, clear, mask);
}

bool SetMonotoneFilter(float, float, float, float, float) {
    return true;
}
