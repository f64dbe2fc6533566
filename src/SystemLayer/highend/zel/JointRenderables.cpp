/*
 * Implements what a joint layer can show from slot 0: ribbon trails, nested frame animations,
 * models, rectangles, sprites and layouts. An attach function claims a controller, fills the
 * payload kept inside it and then sends the init message, so whatever init reads has to be stored
 * before Start. From then on the joint update sends sync, draw and advance in that order, passing
 * the composed matrix, tint and UV offset through JointDrawParams. The answers of one update are
 * summed, and a sum of 1 or more releases the renderable; the nested animation uses this to end
 * itself.
 */
#include "SystemLayer/highend/zel/JointRenderables.h"

#include <cmath>
#include <cstring>

#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"

// Payloads are laid over a fixed number of bytes inside the controller. A structure that outgrows
// them must stop the build here, since it would otherwise write over whatever follows.
static_assert(sizeof(RibbonPayload) <= kJointPayloadSize);
static_assert(sizeof(LumenreelChildPayload) <= kJointPayloadSize);
static_assert(sizeof(ModelPayload) <= kJointPayloadSize);
static_assert(sizeof(RectPayload) <= kJointPayloadSize);
static_assert(sizeof(SpritePayload) <= kJointPayloadSize);
static_assert(sizeof(LayoutPayload) <= kJointPayloadSize);

namespace {

// The screen centre that screen-space drawings are placed around.
constexpr float kScreenCentreX = 960.0f;
constexpr float kScreenCentreY = 540.0f;
// The depth at which a layout's corners are transformed.
constexpr float kLayoutDepth = 0.1f;

const JointDrawParams* Params(void* data) {
    return static_cast<const JointDrawParams*>(data);
}

// 1.0 a frame on a real-time joint, else the game speed factor.
float FrameDelta(const Joint* joint) {
    return joint->realTime != 0 ? 1.0f : GetGameSpeedFactor();
}

void Transform(const Matrix44* m, const float* point, float* out) {
    // The result goes through a local array, so out may be the same memory as point. The fourth
    // component is dropped without a division.
    float result[4];
    Matrix44TransformXYZW(result, m, point[0], point[1], point[2], 1.0f);
    out[0] = result[0];
    out[1] = result[1];
    out[2] = result[2];
}

// A vertex of the accumulated tint.
PrimVertex Vertex(const float* position, const JointDrawParams& params, float u, float v) {
    return PrimVertex{position[0],      position[1],      position[2],   1.0f, params.colour[0],
                      params.colour[1], params.colour[2], *params.alpha, u,    v};
}

// Puts a renderable into slot 0; its payload, or null when it could not be attached.
template <typename Payload>
Payload* AttachInto(int32_t joint, int32_t layer, uint32_t type, JointRenderableFn fn) {
    // Attaching releases whatever occupied slot 0 before and resets the new controller. The
    // returned payload lies inside that controller and is good only until the slot is released.
    const int32_t index = AttachController(joint, layer, 0, type, fn, 0);
    if (index < 0) return nullptr;
    return GetControllerPayload<Payload>(GetController(index));
}

// Message 0, then the attach's answer.
int32_t Start(int32_t joint, int32_t layer, void* data) {
    // The answer is ignored, yet an init handler must not return 1: SendControllerMessage would
    // then release the layer's controllers while the attach still reports success.
    SendControllerMessage(joint, layer, 0, kJointMsgInit, data, nullptr);
    return 1;
}

// --- Ribbon trail ----------------------------------------------------------------

// Moves every point one step towards the head and places the head on the edge.
void AdvanceRibbon(RibbonTrail* trail, const Matrix44* matrix, float dt) {
    // A clock at or above the threshold means the trail has no positions yet. Every point,
    // including those beyond the segments in use, is put on the current edge, so the ribbon grows
    // out of it instead of stretching from stale coordinates.
    if (trail->clock >= kRibbonStartThreshold) {
        trail->clock = 0.0f;
        float a[3], b[3];
        Transform(matrix, trail->edgeA, a);
        Transform(matrix, trail->edgeB, b);
        for (int32_t i = 0; i <= kRibbonMaxSegments; ++i) {
            std::memcpy(trail->rowA[i], a, sizeof a);
            std::memcpy(trail->rowB[i], b, sizeof b);
        }
    } else {
        // The fraction of the gap to its neighbour that a point closes in this step. With interval
        // 4 and dt 1 it is a quarter; the attach function keeps interval at 1 or more, so the
        // division is defined.
        const float f = dt / static_cast<float>(trail->interval);
        // Running from the tail to the head lets each point follow its neighbour's position from
        // before this step. In the other direction one movement of the head would ripple down the
        // whole trail at once.
        for (int32_t i = trail->segments; i >= 1; --i) {
            for (int c = 0; c < 3; ++c) {
                trail->rowA[i][c] += (trail->rowA[i - 1][c] - trail->rowA[i][c]) * f;
                trail->rowB[i][c] += (trail->rowB[i - 1][c] - trail->rowB[i][c]) * f;
            }
        }
        // The head jumps straight to the edge, after the loop, so that point 1 has still followed
        // the old head.
        Transform(matrix, trail->edgeA, trail->rowA[0]);
        Transform(matrix, trail->edgeB, trail->rowB[0]);
        // Subtracting keeps the remainder, so 4.5 with interval 4 goes on from 0.5, and it also
        // holds the running clock down from the threshold that means unstarted.
        if (trail->clock >= static_cast<float>(trail->interval))
            trail->clock -= static_cast<float>(trail->interval);
    }
    if (dt != 0.0f) trail->clock += dt;
}

void DrawRibbon(const RibbonTrail& trail, const JointDrawParams& params) {
    // Draw comes before advance in a joint update, so on the first frame the points are not placed
    // yet and nothing may be drawn from them.
    if (trail.clock >= kRibbonStartThreshold) return;
    // Depth is tested but not written, so overlapping segments of the ribbon do not hide one
    // another and their light adds up.
    gptSetDepthState(kPrimDepthLess, 0);
    gptSetCullMode(kPrimCullNone);
    gptSetBlendMode(kPrimBlendAdd);
    const float count = static_cast<float>(trail.segments);
    for (int32_t i = 0; i < trail.segments; ++i) {
        // The v coordinate falls from 1 at the head to 0 at the tail. With 4 segments the first
        // spans 1 to 0.75 and the last 0.25 to 0; with none the loop does not run and the division
        // by zero count is not reached.
        const float top = 1.0f - static_cast<float>(i) / count;
        const float bottom = 1.0f - static_cast<float>(i + 1) / count;
        const PrimVertex quad[4] = {Vertex(trail.rowA[i], params, 0.0f, top),
                                    Vertex(trail.rowB[i], params, 1.0f, top),
                                    Vertex(trail.rowB[i + 1], params, 1.0f, bottom),
                                    Vertex(trail.rowA[i + 1], params, 0.0f, bottom)};
        gptDrawPrimitive(kPrimTriangleFan, quad, 2, trail.texture);
    }
}

int32_t RibbonRenderable(Joint*, JointController* controller, uint32_t message, void* data,
                         void* arg) {
    auto* payload = GetControllerPayload<RibbonPayload>(controller);
    switch (message) {
        case kJointMsgInit:
            payload->renderWord = kRibbonRenderWord;
            break;
        case kJointMsgAdvance:
            // The pace follows the trail's own realTime field, not the joint's as FrameDelta does.
            AdvanceRibbon(&payload->trail, static_cast<const Matrix44*>(arg),
                          payload->trail.realTime != 0 ? 1.0f : GetGameSpeedFactor());
            break;
        case kJointMsgDraw:
            DrawRibbon(payload->trail, *Params(data));
            break;
        default:
            break;
    }
    return 0;
}

// --- Frame-animation child ---------------------------------------------------------

int32_t LumenreelChildRenderable(Joint*, JointController* controller, uint32_t message, void* data,
                                 void*) {
    auto* payload = GetControllerPayload<LumenreelChildPayload>(controller);
    JointOwner* owner = &payload->owner;
    switch (message) {
        case kJointMsgInit:
            // The joints of the nested animation are started under the owner held in this payload,
            // which makes them reachable later through that owner alone.
            LumenreelStartByName(0, payload->work, static_cast<int32_t>(payload->group), nullptr,
                                 owner, nullptr, -1);
            return 0;
        case kJointMsgSync: {
            const JointDrawParams& params = *Params(data);
            // Hands the parent layer's result down through the owner: the matrix, tint, alpha and
            // UV offset, then the render word. An override with its top bit clear replaces the
            // render state of the child joints' own layers.
            SetJointOwnerMatrix(owner, params.matrix);
            std::memcpy(owner->colour, params.colour, sizeof owner->colour);
            owner->alpha = *params.alpha;
            std::memcpy(owner->uv, params.uv, sizeof owner->uv);
            owner->renderStateOverride = params.renderState;
            // With no joint left under the owner the animation is over, and answering 1 makes the
            // update release this renderable.
            return GetOwnerFirstJoint(owner) < 0 ? 1 : 0;
        }
        case kJointMsgSpeed:
            if (data != nullptr) std::memcpy(&owner->speedFactor, data, sizeof owner->speedFactor);
            return 0;
        case kJointMsgRelease:
            // ReleaseSlot wipes the controller right after this message, and the owner with it, so
            // the joints that refer to the owner have to be gone first.
            DestroyOwnerJoints(owner);
            return 0;
        default:
            return 0;
    }
}

// --- Model -------------------------------------------------------------------------

// The screen-space matrix of a model on a frame-animation joint: the work's frame over
// the composed matrix, scaled by the work's design scales and centred on the screen.
void ScreenSpaceMatrix(const LR_FileWork* work, const Matrix44* composed, Matrix44* out) {
    Matrix44 framed;
    // The factors are joined one at a time: the composed matrix, then the work's frame, then the
    // design scales, then the shift to (960, 540). The shift comes last so that the scales do not
    // move the centre.
    Matrix44Mul(&framed, &work->matrix, composed);
    Matrix44 scaled;
    const float scale[3] = {work->scaleX, work->scaleY, 1.0f};
    Matrix44 s;
    Matrix44Scale(&s, scale);
    Matrix44Mul(&scaled, &s, &framed);
    Matrix44 t;
    Matrix44Translation(&t, kScreenCentreX, kScreenCentreY, 0.0f);
    Matrix44Mul(out, &t, &scaled);
}

void DrawModel(ModelPayload* payload, const Joint* joint, uint32_t type,
               const JointDrawParams& params) {
    Zkn2Instance* instance = &payload->instance;
    // Three things must hold together: the alternate controller type, an update-only joint and a
    // work to take the frame from. Otherwise the model uses the composed matrix as it stands.
    if (type == kJointControllerRenderableAlt && joint->runMode == kJointRunUpdateOnly &&
        joint->animationWork != nullptr) {
        // The matrix is kept in the payload because the instance is handed its address. The one in
        // the parameters is a local of the joint update and ends with it.
        ScreenSpaceMatrix(joint->animationWork, params.matrix, &payload->matrix);
        Zkn2SetFlags(instance, 0x1, true);
    } else {
        payload->matrix = *params.matrix;
        // The flag is cleared as explicitly as it is set above, so an instance does not carry it
        // over from an earlier draw of the other kind.
        Zkn2SetFlags(instance, 0x1, false);
    }
    Zkn2SetColor(instance, params.colour[0], params.colour[1], params.colour[2]);
    Zkn2SetUvOffset(instance, params.uv[0], params.uv[1]);
    Zkn2SetAlpha(instance, *params.alpha);
    Zkn2SetMatrix(instance, &payload->matrix);
    Zkn2Draw(instance);
}

int32_t ModelRenderable(Joint* joint, JointController* controller, uint32_t message, void* data,
                        void*) {
    auto* payload = GetControllerPayload<ModelPayload>(controller);
    switch (message) {
        case kJointMsgInit:
            // For this message data is the model handle that AttachModelRenderable passes to
            // Start, not draw parameters.
            Zkn2InstanceInit(&payload->instance, static_cast<Zkn2Handle*>(data));
            break;
        case kJointMsgDraw:
            DrawModel(payload, joint, controller->type, *Params(data));
            break;
        case kJointMsgAdvance:
            Zkn2AdvanceFrame(&payload->instance, FrameDelta(joint));
            break;
        default:
            break;
    }
    return 0;
}

// --- Rectangle and sprite ------------------------------------------------------------

// A quad of four local corners in the layer's plane, transformed by the composed matrix.
void DrawLocalQuad(const float (*corners)[2], const float* u, const float* v, GptTexture* texture,
                   const JointDrawParams& params) {
    // Corners, u and v share one index and have to run around the outline, because the fan joins
    // corners 0, 1, 2 and then 0, 2, 3. The local z of 0 keeps the quad flat in the layer's plane.
    PrimVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const float local[3] = {corners[i][0], corners[i][1], 0.0f};
        float world[3];
        Transform(params.matrix, local, world);
        quad[i] = Vertex(world, params, u[i], v[i]);
    }
    gptDrawPrimitive(kPrimTriangleFan, quad, 2, texture);
}

int32_t RectRenderable(Joint*, JointController* controller, uint32_t message, void* data, void*) {
    if (message != kJointMsgDraw) return 0;
    const auto* rect = GetControllerPayload<RectPayload>(controller);
    const JointDrawParams& params = *Params(data);
    // Without a render state from the layer or its owner a rectangle falls back to additive
    // drawing that neither tests nor writes depth.
    if ((params.renderState & kJointRenderStateNone) != 0) {
        gptSetDepthState(kPrimDepthAlways, 0);
        gptSetCullMode(kPrimCullOff);
        gptSetBlendMode(kPrimBlendAdd);
    } else {
        ApplyRenderState(params.renderState);
    }
    const float corners[4][2] = {{rect->x, rect->y},
                                 {rect->x + rect->width, rect->y},
                                 {rect->x + rect->width, rect->y + rect->height},
                                 {rect->x, rect->y + rect->height}};
    DrawLocalQuad(corners, rect->u, rect->v, rect->texture, params);
    return 0;
}

int32_t SpriteRenderable(Joint*, JointController* controller, uint32_t message, void* data, void*) {
    if (message != kJointMsgDraw) return 0;
    const auto* sprite = GetControllerPayload<SpritePayload>(controller);
    const JointDrawParams& params = *Params(data);
    // A sprite's fallback differs from the rectangle's: it blends by mixing and both tests and
    // writes depth.
    if ((params.renderState & kJointRenderStateNone) != 0) {
        gptSetDepthState(kPrimDepthLessEqual, 1);
        gptSetCullMode(kPrimCullOff);
        gptSetBlendMode(kPrimBlendMix);
    } else {
        ApplyRenderState(params.renderState);
    }
    // A unit square centred on the origin, so the size on screen comes entirely from the scale in
    // the composed matrix.
    static const float kCorners[4][2] = {
        {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    DrawLocalQuad(kCorners, sprite->u, sprite->v, sprite->texture, params);
    return 0;
}

// --- Layout ------------------------------------------------------------------------

// Cuts every texture entry's name at its first "." within the examined characters.
void CutTextureNames(uint8_t* layout, const TiImage& image, const TiHeader& header) {
    for (uint32_t n = 0; n < header.textureCount; ++n) {
        const std::string_view name = TI_TextureName(image, header, static_cast<int32_t>(n));
        const size_t dot = name.find('.');
        if (dot == std::string_view::npos) continue;
        const size_t at =
            static_cast<size_t>(name.data() - reinterpret_cast<const char*>(image.data));
        // Ends the name in place, so "face.tga" becomes "face" in the layout's own memory. The
        // image view is read-only, which is why the position is worked out as an offset and
        // written through the layout pointer.
        layout[at + dot] = 0;
    }
}

// The item's render word: the layout's word with the blend bits of the item's kind.
uint32_t ItemRenderWord(uint32_t word, int32_t blend) {
    // Old blend bits go first so that the word ends up with a single mode; kinds other than add
    // and subtract become mix.
    word &= ~kRenderStateBlendBits;
    if (blend == kTiBlendAdd) return word | kRenderStateBlendAdd;
    if (blend == kTiBlendSubtract) return word | kRenderStateBlendSubtract;
    return word | kRenderStateBlendMix;
}

// Values shared by one walk over a part tree. They stay the same throughout, except for budget,
// which DrawPart counts down through the pointer it passes on.
struct LayoutDraw {
    TiImage image;
    TiHeader header;
    uint32_t renderWord;
    const Matrix44* matrix;
    float sx, sy, su, sv, r, g, b, a;
    uint32_t budget;  // parts that may still be drawn: a cyclic child list ends
};

void DrawItem(const LayoutDraw& draw, const TiItem& item, float originX, float originY) {
    // State is applied before the texture is looked up, so an item skipped for want of a texture
    // has already changed it. The next item sets its own.
    ApplyRenderState(ItemRenderWord(draw.renderWord, item.blend));
    const uint32_t id = TI_TextureHandle(draw.image, draw.header, item.texture);
    auto* texture = static_cast<GptTexture*>(ObjectResolve(id, kObjectTexture));
    if (texture == nullptr) return;
    float corners[4][2];
    corners[0][0] = item.x + originX;
    corners[0][1] = item.y + originY;
    for (int k = 1; k < 4; ++k) {
        if ((item.flags & kTiItemFloatCorners) != 0) {
            // Three stored pairs describe corners 1 to 3, so corner 1 reads values 0 and 1. They
            // are offsets from the part's origin, not from the item's first corner.
            corners[k][0] = originX + item.corners[2 * (k - 1)];
            corners[k][1] = originY + item.corners[2 * (k - 1) + 1];
        } else {
            // Otherwise the item is as large as its texel area: texel x values of 16 and 80 put
            // this corner 64 units to the right of corner 0.
            corners[k][0] = corners[0][0] + static_cast<float>(item.texel[2 * k] - item.texel[0]);
            corners[k][1] =
                corners[0][1] + static_cast<float>(item.texel[2 * k + 1] - item.texel[1]);
        }
    }
    PrimVertex quad[4];
    for (int k = 0; k < 4; ++k) {
        float placed[4];
        Matrix44TransformXYZW(placed, draw.matrix, corners[k][0], corners[k][1], kLayoutDepth,
                              1.0f);
        // Scale and centre are applied after the matrix, and the transformed depth is discarded. A
        // placed x of 100 with scale 1 lands at 1060.
        quad[k] = PrimVertex{placed[0] * draw.sx + kScreenCentreX,
                             placed[1] * draw.sy + kScreenCentreY,
                             0.0f,
                             1.0f,
                             draw.r,
                             draw.g,
                             draw.b,
                             draw.a,
                             item.uv[2 * k] + draw.su,
                             item.uv[2 * k + 1] + draw.sv};
    }
    gptDrawPrimitive(kPrimTriangleFan, quad, 2, texture);
}

void DrawPart(LayoutDraw* draw, int32_t n, float ox, float oy, uint32_t depth) {
    TiPart part;
    // The budget limits the parts drawn in the whole walk, while the depth test limits the
    // recursion. Both are needed to be independent of what the child lists contain; a part that
    // cannot be read ends just its own branch.
    if (draw->budget == 0 || depth > draw->header.partCount ||
        !TI_ReadPart(draw->image, draw->header, n, &part))
        return;
    --draw->budget;
    const float originX = part.x + ox;
    const float originY = part.y + oy;
    for (int32_t i = 0; i < part.itemCount; ++i) {
        TiItem item;
        // Summed in 64 bits because both numbers come from the layout data. The first item that is
        // out of range or unreadable ends the item list, but the children are still visited.
        const int64_t k = int64_t{part.firstItem} + i;
        if (k > INT32_MAX ||
            !TI_ReadItem(draw->image, draw->header, static_cast<int32_t>(k), &item))
            break;
        DrawItem(*draw, item, originX, originY);
    }
    for (int32_t c = 0; c < part.childCount; ++c) {
        const int64_t child = int64_t{part.firstChild} + c;
        if (child < 0 || child >= draw->header.partCount || draw->budget == 0) break;
        // Origins accumulate on the way down: a child at x 5 inside a part at x 10 starts at 15. A
        // part's own items are recorded before those of its children.
        DrawPart(draw, static_cast<int32_t>(child), originX, originY, depth + 1);
    }
}

// The matrix a layout or model on this joint draws through: the work's frame over the
// composed matrix on a frame-animation joint.
void LayoutMatrix(const Joint* joint, const Matrix44* composed, Matrix44* out) {
    if (joint->runMode == kJointRunUpdateOnly && joint->animationWork != nullptr)
        Matrix44Mul(out, &joint->animationWork->matrix, composed);
    else
        *out = *composed;
}

void DrawLayout(const LayoutPayload* payload, const Joint* joint, const JointDrawParams& params,
                uint32_t priority) {
    PrimSetViewMatrix(nullptr);
    TiImage image;
    TiHeader header;
    if (!TI_FindImage(payload->layout, &image) || !TI_ReadHeader(image, &header)) return;
    // Drops the whole repeats of an offset that the joint layers add up without a limit. The sign
    // survives: 2.25 becomes 0.25 and -1.25 becomes -0.25.
    const float su = params.uv[0] - std::trunc(params.uv[0]);
    const float sv = params.uv[1] - std::trunc(params.uv[1]);
    Matrix44 m;
    LayoutMatrix(joint, params.matrix, &m);
    // Written as a negated comparison so that a NaN alpha is turned away together with the small
    // ones.
    if (!(*params.alpha > kLayoutMinAlpha)) return;
    for (uint32_t n = 0; n < header.partCount; ++n) {
        TiPart part;
        // Selection picks the parts where a walk begins. Their children are reached through
        // DrawPart, which does not compare selection with the page.
        if (!TI_ReadPart(image, header, static_cast<int32_t>(n), &part) ||
            static_cast<uint32_t>(part.selection) != payload->page)
            continue;
        DrawLayoutPart(payload, static_cast<int32_t>(n), &m, 0.0f, 0.0f, priority, payload->scaleX,
                       payload->scaleY, su, sv, params.colour[0], params.colour[1],
                       params.colour[2], *params.alpha);
    }
}

int32_t LayoutRenderable(Joint* joint, JointController* controller, uint32_t message, void* data,
                         void* arg) {
    auto* payload = GetControllerPayload<LayoutPayload>(controller);
    switch (message) {
        case kJointMsgInit: {
            TiImage image;
            TiHeader header;
            // Reads the layout pointer from the payload, so the attach function has to store it
            // before it sends this message.
            if (TI_FindImage(payload->layout, &image) && TI_ReadHeader(image, &header))
                CutTextureNames(payload->layout, image, header);
            payload->page = 0;
            break;
        }
        case kJointMsgSelect:
            // An untyped 4-byte page number arrives here, or null, which keeps the current page.
            if (data != nullptr) std::memcpy(&payload->page, data, sizeof payload->page);
            break;
        case kJointMsgDraw:
            DrawLayout(payload, joint, *Params(data),
                       arg != nullptr ? *static_cast<const uint32_t*>(arg) : 0);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

void ApplyRenderState(uint32_t word) {
    // A word with none of these bits gives depth that passes everywhere and is not written, no
    // culling and mix blending. Where both bits of a pair are set, the first one tested wins:
    // counter-clockwise over clockwise, add over subtract.
    gptSetDepthState((word & kRenderStateDepthTest) != 0 ? kPrimDepthLessEqual : kPrimDepthAlways,
                     (word & kRenderStateDepthWrite) != 0 ? 1 : 0);
    gptSetCullMode((word & kRenderStateCullCcw) != 0  ? kPrimCullCounterClockwise
                   : (word & kRenderStateCullCw) != 0 ? kPrimCullClockwise
                                                      : kPrimCullOff);
    gptSetBlendMode((word & kRenderStateBlendAdd) != 0        ? kPrimBlendAdd
                    : (word & kRenderStateBlendSubtract) != 0 ? kPrimBlendSubtract
                                                              : kPrimBlendMix);
}

void DrawLayoutPart(const LayoutPayload* payload, int32_t part, const Matrix44* matrix, float ox,
                    float oy, uint32_t, float sx, float sy, float su, float sv, float r, float g,
                    float b, float a) {
    LayoutDraw draw{};
    // The image is looked up again on each call, so this can be used for a single part outside
    // DrawLayout. An unreadable layout draws nothing.
    if (!TI_FindImage(payload->layout, &draw.image) || !TI_ReadHeader(draw.image, &draw.header))
        return;
    draw.renderWord = payload->renderWord;
    draw.matrix = matrix;
    draw.sx = sx;
    draw.sy = sy;
    draw.su = su;
    draw.sv = sv;
    draw.r = r;
    draw.g = g;
    draw.b = b;
    draw.a = a;
    // A fresh allowance for each starting part: as many parts as the layout holds, enough for a
    // tree that visits none twice.
    draw.budget = draw.header.partCount;
    DrawPart(&draw, part, ox, oy, 0);
}

int32_t AttachRibbonRenderable(int32_t joint, int32_t layer, void* texture, uint32_t storedWord,
                               int32_t interval, int32_t segments, const float* edgeA,
                               const float* edgeB) {
    auto* payload =
        AttachInto<RibbonPayload>(joint, layer, kJointControllerRenderable, RibbonRenderable);
    if (payload == nullptr) return -1;
    RibbonTrail& trail = payload->trail;
    trail.storedWord = storedWord;
    // The interval is a divisor in AdvanceRibbon, so zero and negative values become 1.
    trail.interval = interval < 1 ? 1 : interval;
    trail.clock = kRibbonUnstarted;
    // Segments stop at the maximum because a trail of n segments uses n + 1 points, and the rows
    // are indexed up to kRibbonMaxSegments.
    trail.segments =
        segments < 0 ? 0 : (segments > kRibbonMaxSegments ? kRibbonMaxSegments : segments);
    trail.realTime = 0;
    std::memcpy(trail.edgeA, edgeA, sizeof trail.edgeA);
    std::memcpy(trail.edgeB, edgeB, sizeof trail.edgeB);
    trail.texture = static_cast<GptTexture*>(texture);
    SetJointDrawLayer(joint, 2);
    return Start(joint, layer, nullptr);
}

int32_t AttachLumenreelChild(int32_t joint, int32_t layer, LR_FileWork* work, uint32_t group) {
    auto* payload = AttachInto<LumenreelChildPayload>(joint, layer, kJointControllerRenderable,
                                                      LumenreelChildRenderable);
    if (payload == nullptr) return -1;
    // The owner has to be initialised before Start, whose init message already creates joints
    // under it.
    InitJointOwner(&payload->owner);
    payload->work = work;
    payload->group = group;
    SetJointDrawLayer(joint, 0);
    return Start(joint, layer, nullptr);
}

int32_t AttachModelRenderable(int32_t joint, int32_t layer, void* model, uint32_t group,
                              uint32_t type) {
    auto* payload = AttachInto<ModelPayload>(joint, layer, type, ModelRenderable);
    if (payload == nullptr) return -1;
    payload->group = group;
    payload->model = static_cast<Zkn2Handle*>(model);
    return Start(joint, layer, model);
}

int32_t AttachRectQuad(int32_t joint, int32_t layer, float x, float y, uint32_t storedWord,
                       float width, float height, void* texture, uint32_t, float u, float v,
                       float du, float dv, bool background) {
    auto* rect =
        AttachInto<RectPayload>(joint, layer, kJointControllerRenderableAlt, RectRenderable);
    if (rect == nullptr) return -1;
    *rect = RectPayload{x, y, storedWord, width, height, static_cast<GptTexture*>(texture), {}, {}};
    float w = width;
    float h = height;
    // Coordinates arrive in texels and are divided by the texture's size, or by the rectangle's
    // own size when there is no texture. With u 32, du 64 and a width of 128 they run from 0.25 to
    // 0.75.
    if (rect->texture != nullptr) {
        w = static_cast<float>(rect->texture->descriptor.width);
        h = static_cast<float>(rect->texture->descriptor.height);
    }
    // A size of zero, as on a texture that is not loaded yet, would put infinities or NaN into the
    // stored coordinates.
    if (w == 0.0f) w = 1.0f;
    if (h == 0.0f) h = 1.0f;
    const float left = u / w, top = v / h, right = (u + du) / w, bottom = (v + dv) / h;
    const float us[4] = {left, right, right, left};
    const float vs[4] = {top, top, bottom, bottom};
    std::memcpy(rect->u, us, sizeof us);
    std::memcpy(rect->v, vs, sizeof vs);
    SetJointDrawLayer(joint, background ? 3 : 1);
    return Start(joint, layer, nullptr);
}

int32_t AttachSpriteQuad(int32_t joint, int32_t layer, void* texture, uint32_t, float u, float v,
                         float du, float dv) {
    auto* sprite =
        AttachInto<SpritePayload>(joint, layer, kJointControllerRenderable, SpriteRenderable);
    if (sprite == nullptr) return -1;
    *sprite = SpritePayload{
        0, static_cast<GptTexture*>(texture), {u, u + du, u + du, u}, {v, v, v + dv, v + dv}};
    SetJointDrawLayer(joint, 2);
    return Start(joint, layer, nullptr);
}

int32_t AttachLayoutRenderable(int32_t joint, int32_t layer, void* layout, uint32_t group,
                               float scaleX, float scaleY) {
    auto* payload =
        AttachInto<LayoutPayload>(joint, layer, kJointControllerRenderableAlt, LayoutRenderable);
    if (payload == nullptr) return -1;
    *payload = LayoutPayload{0, group, static_cast<uint8_t*>(layout), 0, scaleX, scaleY};
    return Start(joint, layer, nullptr);
}

JointOwner* GetLayerChildOwner(int32_t joint, int32_t layer) {
    JointController* controller = GetJointController(joint, layer, 0);
    // The callback is the sole mark of which payload type a controller holds, so it is compared
    // before the cast. The returned owner lives inside the controller and goes away when the slot
    // is released.
    if (controller == nullptr || controller->type == kJointControllerFree ||
        controller->callback.Renderable() != LumenreelChildRenderable)
        return nullptr;
    return &GetControllerPayload<LumenreelChildPayload>(controller)->owner;
}
