#include "SystemLayer/highend/zel/Zkn2Model.h"

#include <cstring>
#include <vector>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "platform/base/ByteReader.h"

namespace {

// Blend kinds: the primitive blend mode and the depth write of each.
struct BlendKind {
    int32_t mode;
    int32_t depthWrite;
};
constexpr BlendKind kBlendKinds[8] = {
    {kPrimBlendMix, 1}, {kPrimBlendAdd, 0}, {kPrimBlendSubtract, 0}, {kPrimBlendMix, 1},
    {kPrimBlendMix, 1}, {kPrimBlendMix, 1}, {kPrimBlendMix, 0},      {kPrimBlendMix, 0},
};

// Screen-space drawing: the centre of the fake perspective, how far a unit of depth
// scales a point towards it, and the depth a unit of z becomes.
constexpr float kScreenCentreX = 960.0f;
constexpr float kScreenCentreY = 540.0f;
constexpr float kDepthScalePerUnit = 0.0005f;
constexpr float kScreenDepthPerUnit = -0.000025f;

// A field of a record that the image check proved inside the image.
template <typename T>
T Load(const uint8_t* record, uint32_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// One section as the descriptor table gives it.
struct Section {
    uint32_t count;
    uint32_t offset;
};

Section ReadSection(ByteReader& image, uint32_t slot) {
    const uint64_t at = kZkn2DescriptorTable + uint64_t{slot} * kZkn2DescriptorSize;
    return {image.u32At(at), image.u32At(at + 4)};
}

// A present section's entries lie inside the image.
bool SectionFits(const Section& section, uint64_t entrySize, size_t size) {
    uint64_t bytes = 0;
    return section.count == 0 ||
           (CheckedMul(section.count, entrySize, &bytes) && RangeFits(section.offset, bytes, size));
}

// The checked layout of an image: its sections, from which a handle is resolved.
struct Layout {
    Section meshes, triangles, positions, attributes, flags;
};

// Every corner of one triangle names a position (and an attribute record when there
// are any), and its Z values stay apart from the last one.
bool TriangleFits(const uint8_t* triangle, const Layout& layout) {
    if (Load<uint16_t>(triangle, kZkn2TriangleZCount) > kZkn2TriangleMaxZCount) return false;
    for (uint32_t corner = 0; corner < 3; ++corner) {
        const uint16_t index = Load<uint16_t>(triangle, kZkn2TriangleCorners + 2 * corner);
        if (index >= layout.positions.count) return false;
        if (layout.attributes.count != 0 && index >= layout.attributes.count) return false;
    }
    return true;
}

// Reads and checks the layout; false for an image that cannot be drawn safely.
bool ReadLayout(const void* data, size_t size, Layout* layout) {
    if (data == nullptr || size < kZkn2HeaderSize || std::memcmp(data, "ZKN2", 4) != 0)
        return false;
    ByteReader image(data, size);
    *layout = {ReadSection(image, kZkn2SectionMeshes), ReadSection(image, kZkn2SectionTriangles),
               ReadSection(image, kZkn2SectionPositions),
               ReadSection(image, kZkn2SectionAttributes), ReadSection(image, kZkn2SectionFlags)};
    if (!image.ok() || !SectionFits(layout->meshes, kZkn2MeshSize, size) ||
        !SectionFits(layout->triangles, kZkn2TriangleSize, size) ||
        !SectionFits(layout->positions, kZkn2PositionSize, size) ||
        !SectionFits(layout->attributes, kZkn2AttributeSize, size) ||
        !SectionFits(layout->flags, 1, size))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Each triangle is checked once, however many runs share it.
    std::vector<bool> checked(layout->triangles.count);
    for (uint32_t m = 0; m < layout->meshes.count; ++m) {
        const uint8_t* mesh = bytes + layout->meshes.offset + uint64_t{m} * kZkn2MeshSize;
        const uint32_t first = Load<uint32_t>(mesh, kZkn2MeshFirstTriangle);
        const uint32_t count = Load<uint32_t>(mesh, kZkn2MeshTriangleCount);
        if (count == 0) continue;
        if (!RangeFits(first, count, layout->triangles.count)) return false;
        for (uint32_t t = first; t < first + count; ++t) {
            if (checked[t]) continue;
            checked[t] = true;
            if (!TriangleFits(bytes + layout->triangles.offset + uint64_t{t} * kZkn2TriangleSize,
                              *layout))
                return false;
        }
    }
    return true;
}

const uint8_t* SectionAddress(const uint8_t* image, const Section& section) {
    return section.count == 0 ? nullptr : image + section.offset;
}

// The byte offsets of the floats the load-time Z flip negates: every position's z, and
// the Z values of every triangle that a mesh runs over, each triangle once however many
// meshes share it. All of it is read from the image as it was checked, before any
// flip: sections may overlap, and a flip must not change what decides the others.
std::vector<uint64_t> PlanFlipZ(const uint8_t* image, const Layout& layout) {
    std::vector<uint64_t> floats;
    floats.reserve(layout.positions.count);
    for (uint32_t p = 0; p < layout.positions.count; ++p)
        floats.push_back(layout.positions.offset + uint64_t{p} * kZkn2PositionSize + 8);
    std::vector<bool> planned(layout.triangles.count);
    for (uint32_t m = 0; m < layout.meshes.count; ++m) {
        const uint8_t* mesh = image + layout.meshes.offset + uint64_t{m} * kZkn2MeshSize;
        const uint32_t first = Load<uint32_t>(mesh, kZkn2MeshFirstTriangle);
        const uint32_t count = Load<uint32_t>(mesh, kZkn2MeshTriangleCount);
        for (uint32_t t = first; t < first + count; ++t) {
            if (planned[t]) continue;
            planned[t] = true;
            const uint64_t triangle = layout.triangles.offset + uint64_t{t} * kZkn2TriangleSize;
            floats.push_back(triangle + kZkn2TriangleLastZ);
            const uint16_t n = Load<uint16_t>(image + triangle, kZkn2TriangleZCount);
            for (uint32_t k = 0; k < n; ++k)
                floats.push_back(triangle + kZkn2TriangleZValues + kZkn2TriangleZStride * k);
        }
    }
    return floats;
}

// Negates the (little-endian) floats by their sign bits: exact for every value, so a
// second pass over the same offsets gives the image back as it was.
void FlipSigns(uint8_t* image, const std::vector<uint64_t>& floats) {
    for (uint64_t at : floats) image[at + 3] ^= 0x80;
}

bool SameLayout(const Layout& a, const Layout& b) {
    const Section* x[] = {&a.meshes, &a.triangles, &a.positions, &a.attributes, &a.flags};
    const Section* y[] = {&b.meshes, &b.triangles, &b.positions, &b.attributes, &b.flags};
    for (size_t i = 0; i < 5; ++i)
        if (x[i]->count != y[i]->count || x[i]->offset != y[i]->offset) return false;
    return true;
}

// The load-time Z flip of a checked image, in place, and the check of what drawing
// reads afterwards: a flip that lands on a mesh record, a triangle's corners or the
// section table (sections that overlap) must leave a layout that still holds, or the
// flip is undone and the image refused.
bool FlipZ(uint8_t* image, size_t size, const Layout& layout) {
    const std::vector<uint64_t> floats = PlanFlipZ(image, layout);
    FlipSigns(image, floats);
    Layout flipped;
    if (ReadLayout(image, size, &flipped) && SameLayout(flipped, layout)) return true;
    FlipSigns(image, floats);
    return false;
}

// What one mesh draws with, from its record and the instance.
struct MeshDraw {
    float du, dv;
    GptTexture* texture;
};

// Sets the mesh's depth, cull and blend state and works out its offsets and texture.
MeshDraw BeginMesh(const Zkn2Instance& instance, uint32_t m, const uint8_t* mesh) {
    uint16_t kind = Load<uint16_t>(mesh, kZkn2MeshBlendKind);
    if (kind >= 8) kind = 0;
    gptSetDepthState(Load<uint16_t>(mesh, kZkn2MeshDepth) == 1 ? kPrimDepthAlways : kPrimDepthLess,
                     kBlendKinds[kind].depthWrite);
    gptSetCullMode(Load<uint16_t>(mesh, kZkn2MeshCull) == 1 ? kPrimCullNone : kPrimCullOff);
    gptSetBlendMode(kBlendKinds[kind].mode);
    MeshDraw draw{instance.u, instance.v, nullptr};
    if (Load<uint16_t>(mesh, kZkn2MeshScroll) == 1) {
        // The period is in seconds at 60 frames a second.
        const float periodU = Load<float>(mesh, kZkn2MeshScrollPeriodU);
        const float periodV = Load<float>(mesh, kZkn2MeshScrollPeriodV);
        if (periodU != 0.0f) draw.du += 1.0f / periodU / 60.0f * instance.frame;
        if (periodV != 0.0f) draw.dv += 1.0f / periodV / 60.0f * instance.frame;
    }
    if (Load<uint8_t>(mesh, kZkn2MeshTextured) != 0) draw.texture = instance.handle->textures[m];
    return draw;
}

// One corner of a triangle as the renderer's vertex.
PrimVertex Corner(const Zkn2Instance& instance, const Matrix44& model, const uint8_t* triangle,
                  uint32_t corner, const MeshDraw& draw, bool screen, bool depthScale) {
    const Zkn2Handle& handle = *instance.handle;
    const uint16_t index = Load<uint16_t>(triangle, kZkn2TriangleCorners + 2 * corner);
    const uint8_t* position = handle.positions + uint64_t{index} * kZkn2PositionSize;
    float p[4];
    Matrix44TransformXYZW(p, &model, Load<float>(position, 0), Load<float>(position, 4),
                          Load<float>(position, 8), 1.0f);
    const uint32_t colour = kZkn2TriangleColors + 12 * corner;
    const uint32_t uv = kZkn2TriangleUv + 8 * corner;
    const float alpha = handle.attributes
                            ? Load<float>(handle.attributes, uint32_t{index} * kZkn2AttributeSize)
                            : 1.0f;
    PrimVertex vertex{p[0],
                      p[1],
                      p[2],
                      1.0f,
                      Load<float>(triangle, colour) * instance.r,
                      Load<float>(triangle, colour + 4) * instance.g,
                      Load<float>(triangle, colour + 8) * instance.b,
                      alpha * instance.alpha,
                      Load<float>(triangle, uv) + draw.du,
                      Load<float>(triangle, uv + 4) + draw.dv};
    if (screen) {
        if (depthScale) {
            const float s = p[2] * kDepthScalePerUnit + 1.0f;
            vertex.x = (p[0] - kScreenCentreX) * s + kScreenCentreX;
            vertex.y = (p[1] - kScreenCentreY) * s + kScreenCentreY;
        }
        vertex.z = p[2] * kScreenDepthPerUnit;
    }
    return vertex;
}

}  // namespace

bool Zkn2CheckImage(const void* image, size_t size) {
    Layout layout;
    if (!ReadLayout(image, size, &layout)) return false;
    // Whether the image still holds once flipped, found on a copy.
    const auto* bytes = static_cast<const uint8_t*>(image);
    std::vector<uint8_t> copy(bytes, bytes + size);
    return FlipZ(copy.data(), size, layout);
}

Zkn2Handle* Zkn2Create(uint32_t flags, const void* image, size_t size) {
    Layout layout;
    if (!ReadLayout(image, size, &layout)) return nullptr;
    uint8_t* copy = nullptr;
    if (flags & 1) {
        copy = static_cast<uint8_t*>(LibAlloc(size, 0, 0, "Zkn2File"));
        if (copy == nullptr) return nullptr;
        std::memcpy(copy, image, size);
    }
    // The texture table follows the handle in its block.
    const size_t tableBytes = sizeof(GptTexture*) * layout.meshes.count;
    auto* handle =
        static_cast<Zkn2Handle*>(LibAlloc(sizeof(Zkn2Handle) + tableBytes, 0, 0, "Zkn2Handle"));
    if (handle == nullptr) {
        LibFree(copy);
        return nullptr;
    }
    // Without the copy flag the caller hands over its own image to be worked on.
    uint8_t* work = copy ? copy : const_cast<uint8_t*>(static_cast<const uint8_t*>(image));
    if (!FlipZ(work, size, layout)) {
        LibFree(handle);
        LibFree(copy);
        return nullptr;
    }
    *handle = {work,
               copy,
               size,
               SectionAddress(work, layout.meshes),
               SectionAddress(work, layout.triangles),
               SectionAddress(work, layout.positions),
               SectionAddress(work, layout.attributes),
               SectionAddress(work, layout.flags),
               layout.meshes.count,
               layout.triangles.count,
               layout.positions.count,
               layout.attributes.count,
               reinterpret_cast<GptTexture**>(handle + 1)};
    for (uint32_t m = 0; m < handle->meshCount; ++m)
        handle->textures[m] = nullptr;
    return handle;
}

void Zkn2Destroy(Zkn2Handle* handle) {
    if (handle == nullptr) return;
    LibFree(handle->copy);
    LibFree(handle);
}

bool Zkn2SetMeshTexture(Zkn2Handle* handle, uint32_t mesh, GptTexture* texture) {
    if (handle == nullptr || mesh >= handle->meshCount) return false;
    handle->textures[mesh] = texture;
    return true;
}

GptTexture* Zkn2GetMeshTexture(const Zkn2Handle* handle, uint32_t mesh) {
    return handle == nullptr || mesh >= handle->meshCount ? nullptr : handle->textures[mesh];
}

void Zkn2InstanceInit(Zkn2Instance* instance, Zkn2Handle* handle) {
    *instance = Zkn2Instance{};
    instance->handle = handle;
    instance->r = instance->g = instance->b = 1.0f;
    instance->alpha = 1.0f;
}

void Zkn2SetFlags(Zkn2Instance* instance, uint32_t mask, int32_t on) {
    if (on == 1) {
        instance->flags |= mask;
    } else {
        instance->flags &= ~mask;
    }
}

void Zkn2SetColor(Zkn2Instance* instance, float r, float g, float b) {
    instance->r = r;
    instance->g = g;
    instance->b = b;
}

void Zkn2SetUvOffset(Zkn2Instance* instance, float u, float v) {
    instance->u = u;
    instance->v = v;
}

void Zkn2SetAlpha(Zkn2Instance* instance, float alpha) {
    instance->alpha = alpha;
}

void Zkn2SetMatrix(Zkn2Instance* instance, const Matrix44* matrix) {
    instance->matrix = matrix;
}

void Zkn2AdvanceFrame(Zkn2Instance* instance, float delta) {
    if (instance->frame > kZkn2FrameLimit || instance->frame < -kZkn2FrameLimit)
        instance->frame = 0.0f;
    instance->frame += delta;
}

void Zkn2Draw(const Zkn2Instance* instance) {
    if (instance == nullptr || instance->handle == nullptr || instance->alpha < kZkn2MinAlpha)
        return;
    const Zkn2Handle& handle = *instance->handle;
    Matrix44 model;
    if (instance->matrix) {
        model = *instance->matrix;
    } else {
        Matrix44Identity(&model);
    }
    gptResetViewMatrix();
    const bool screen = (instance->flags & kZkn2InstanceScreenSpace) != 0;
    const bool depthScale = screen && handle.flags && (handle.flags[0] & 1) != 0;
    for (uint32_t m = 0; m < handle.meshCount; ++m) {
        const uint8_t* mesh = handle.meshes + uint64_t{m} * kZkn2MeshSize;
        const uint32_t count = Load<uint32_t>(mesh, kZkn2MeshTriangleCount);
        if (count == 0) continue;
        const uint32_t first = Load<uint32_t>(mesh, kZkn2MeshFirstTriangle);
        const MeshDraw draw = BeginMesh(*instance, m, mesh);
        // Nothing changes the view between the triangles of a mesh: the screen is set
        // once, and the triangles merge into one batch.
        if (screen) gptSetDefaultScreenSize();
        for (uint32_t t = first; t < first + count; ++t) {
            const uint8_t* triangle = handle.triangles + uint64_t{t} * kZkn2TriangleSize;
            const PrimVertex corners[3] = {
                Corner(*instance, model, triangle, 0, draw, screen, depthScale),
                Corner(*instance, model, triangle, 1, draw, screen, depthScale),
                Corner(*instance, model, triangle, 2, draw, screen, depthScale)};
            gptDrawPrimitive(kPrimTriangleList, corners, 1, draw.texture);
        }
    }
}
