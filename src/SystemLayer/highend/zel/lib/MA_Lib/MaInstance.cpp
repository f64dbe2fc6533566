// Picture-animation instances: the block's layout, creation, animation selection and the
// per-frame update (phase, bones, shapes, skinning, motions, tracks, physics, draw entries).
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DeviceLayer/AllocHooks.h"
#include "DeviceLayer/GraphicsFacade.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaPhysics.h"

namespace {

// The vertex, UV and index regions and the draw list start at multiples of this within the
// instance block. It aligns offsets, so the addresses are aligned as well only when the block
// itself starts on such a boundary.
constexpr uint64_t kBufferAlignment = 128;
constexpr uint32_t kIndicesPerQuad = 6;
constexpr uint32_t kUvBytes = 8;  // a UV-buffer entry
constexpr float kPhaseUpdates = 280.0f;  // updates of one breathing cycle at speed 1
constexpr float kBreathingDepth = 0.05f;
constexpr float kScrollWrap = 2.0f;
// Taken off the blend once per update, so a UV fade that starts at 1 runs down over 34 updates: 33
// steps leave 0.01 and the next one falls below kLayerEpsilon.
constexpr float kUvFadeStep = 0.03f;
// Nearness to either end of a range: a blend within this of 0 or 1 collapses to one layer, and a
// skinning remainder up to this is ignored.
constexpr float kLayerEpsilon = 0.001f;
constexpr float kSwingFollow = 0.1f;
constexpr float kSwingReach = 80.0f;  // lag distance of the fullest swing
constexpr float kTwoPi = 6.28318530718f;

uint64_t AlignUp(uint64_t offset, uint64_t alignment) {
    // Rounds up by integer division, so the alignment need not be a power of two but must not be
    // 0. An offset of 130 at alignment 128 gives 257 / 128 = 2, hence 256; an offset already on a
    // multiple stays.
    return (offset + alignment - 1) / alignment * alignment;
}

template <typename T>
uint64_t Place(uint64_t* offset, uint64_t count = 1) {
    // The cursor moves past the array and the start is returned. Lay and PlaceFixedPieces both
    // walk the block with this, so they must place the same types with the same counts in the same
    // order, or the pointers land on other pieces.
    const uint64_t at = AlignUp(*offset, alignof(T));
    *offset = at + count * sizeof(T);
    return at;
}

void PutU32(uint8_t* at, uint32_t value) {
    // Copied bytewise because a record may stand at any address in the image, where a direct
    // 32-bit access could be misaligned.
    std::memcpy(at, &value, sizeof value);
}

uint32_t LoadU32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Calls fn(group, part) for every part of every enabled group of an accepted image
// (whose tables were checked when it was accepted).
template <typename Fn>
void ForEachPart(MaImage image, const MaHeader& header, Fn fn) {
    // The wrapper answers true for each part, so the callback cannot stop the walk. The result of
    // the walk is dropped, which relies on the image having been accepted first.
    MaForEachEnabledPart(image, header, [&](const MaGroup& group, const MaPart& part) {
        fn(group, part);
        return true;
    });
}

uint32_t LargestChannelCount(MaImage image, const MaPart& part) {
    uint32_t largest = 0;
    // Lay reserves two words per channel from this number and InitPartState stores the same number
    // as the part's channel limit, so both must get it here. An unreadable motion gives 0, and
    // then no channel is run.
    return MaLargestChannelCount(image, part, &largest) ? largest : 0;
}

// What the layout pass does with the run-time words of the part records.
enum class Words { kWrite, kVerify };

// The whole layout: the totals, and the run-time offsets of the part records written into
// the image or verified against it (false when one does not hold).
bool Lay(MaImage image, Words words, uint32_t flags, uint32_t capacity, MaLayout* layout) {
    MaHeader header;
    if (!MaReadHeader(image, &header)) return false;
    uint8_t* writable = const_cast<uint8_t*>(image.data);
    bool held = true;
    // Handles one run-time word: value is an offset from the start of the instance, stored in the
    // part's record in the image. In the verify pass a word that reads back differently clears
    // held, which shows that another write landed on it.
    auto word = [&](const MaPart& part, uint32_t at, uint64_t value) {
        if (value > UINT32_MAX) return;  // the total check below refuses such a layout
        uint8_t* field = writable + part.offset + at;
        if (words == Words::kWrite) PutU32(field, static_cast<uint32_t>(value));
        if (words == Words::kVerify && LoadU32(field) != value) held = false;
    };
    uint64_t o = sizeof(MaInstance);
    Place<MaForcePoint>(&o, capacity);
    // One entry more than the capacity, because GatherForces puts the part's own force in front of
    // the instance's points.
    Place<MaForcePoint>(&o, uint64_t{capacity} + 1);
    Place<Matrix44>(&o, header.boneCount);
    Place<Matrix44>(&o, header.boneCount);
    Place<MaBoneState>(&o, header.boneCount);
    uint64_t parts = 0, vertices = 0, quads = 0;
    ForEachPart(image, header, [&](const MaGroup&, const MaPart& part) {
        word(part, kMaPartStateAt, Place<MaPartState>(&o));
        // These floats follow the state with no gap, since the size of a type is a multiple of its
        // alignment. InitPartState depends on it when it takes the positions from the address just
        // past the state.
        Place<float>(&o, uint64_t{part.vertexCount} * 3);
        ++parts;
    });
    ForEachPart(image, header, [&](const MaGroup&, const MaPart& part) {
        // The index stays inside the table because the part reader turns a physics type above 5
        // into 0.
        const MaPhysicsType& type = kMaPhysicsTable[part.physicsType];
        // The second pass puts each part's physics work after all the states: one part record,
        // then the per-vertex, per-quad and per-link arrays, then two words per motion channel.
        // The type's record sizes decide how long each array is, and a size of 0 leaves it empty.
        const uint64_t work = AlignUp(o, alignof(float));
        const uint64_t vertexWork = work + type.partWork;
        const uint64_t quadWork = vertexWork + uint64_t{type.vertexWork} * part.vertexCount;
        const uint64_t linkWork = quadWork + uint64_t{type.quadWork} * part.quadCount;
        const uint64_t motion = AlignUp(linkWork + uint64_t{type.linkWork} * part.linkCount, alignof(uint32_t));
        o = motion + uint64_t{LargestChannelCount(image, part)} * 2 * sizeof(uint32_t);
        word(part, kMaPartPhysicsWorkAt, work);
        word(part, kMaPartVertexWorkAt, vertexWork);
        word(part, kMaPartQuadWorkAt, quadWork);
        word(part, kMaPartLinkWorkAt, linkWork);
        word(part, kMaPartMotionStateAt, motion);
        vertices += part.vertexCount;
        quads += part.quadCount;
    });
    if (!held) return false;
    MaLayout l{};
    l.drawEntryCount = static_cast<uint32_t>(parts);
    l.vertexCount = l.uvVertexCount = static_cast<uint32_t>(vertices);
    l.indexCount = static_cast<uint32_t>(quads * kIndicesPerQuad);
    // With separate buffers the three buffer offsets stay 0 and the buffers add nothing to the
    // total; otherwise they lie between the part work and the draw list.
    if ((flags & kMaSeparateBuffers) == 0) {
        const uint64_t vertexAt = AlignUp(o, kBufferAlignment);
        const uint64_t uvAt = AlignUp(vertexAt + vertices * sizeof(MaBufferVertex), kBufferAlignment);
        const uint64_t indexAt = AlignUp(uvAt + vertices * kUvBytes, kBufferAlignment);
        o = indexAt + quads * kIndicesPerQuad * sizeof(uint16_t);
        l.vertexBufferOffset = static_cast<uint32_t>(vertexAt);
        l.uvBufferOffset = static_cast<uint32_t>(uvAt);
        l.indexBufferOffset = static_cast<uint32_t>(indexAt);
    }
    const uint64_t drawList = AlignUp(o, kBufferAlignment);
    const uint64_t total = drawList + parts * sizeof(MaDrawEntry);
    // The narrowed values above hold only once this has passed. The index count is tested by
    // itself because with separate buffers the indices are not part of the total.
    if (total > UINT32_MAX || quads * kIndicesPerQuad > UINT32_MAX) return false;
    l.drawListOffset = static_cast<uint32_t>(drawList);
    l.total = static_cast<uint32_t>(total);
    *layout = l;
    return true;
}

// --- Creation ----------------------------------------------------------------------

// A GPU memory block of that many bytes, mapped; false with nothing left when it fails.
bool MakeGpuBlock(uint32_t bytes, GpuMemHandle** handle, void** address) {
    *handle = nullptr;
    // The handle and the memory are made in two steps, so a failed allocation has to give the
    // handle back before returning.
    if (!GpuMemHandleCreate(handle)) return false;
    // An empty buffer still takes a block, so that an instance always has both.
    if (!GpuMemAlloc(std::max(bytes, 16u), *handle, 0)) {
        GpuMemHandleDestroy(handle);
        return false;
    }
    *address = GpuMemGetAddress(*handle, 0);
    return true;
}

void FreeGpuBlock(GpuMemHandle** handle) {
    // A null handle means that no block was made, so there is nothing to release. The memory goes
    // before its handle, because the handle is what names it.
    if (*handle == nullptr) return;
    GpuMemFree(*handle);
    GpuMemHandleDestroy(handle);
}

// The vertex's bone weights divided by their sum when it exceeds 1 (written into the
// image). A sum that a division has already brought to 1 within rounding is left, so that
// every later instance writes nothing new.
void NormaliseWeights(uint8_t* record) {
    constexpr float kRounding = 1e-5f;
    float weights[kMaVertexBones];
    std::memcpy(weights, record + kMaVertexWeightsAt, sizeof weights);
    float sum = 0.0f;
    int32_t used = 0;
    // The list ends at index 255 or after eight bones. Weights behind the end are neither summed
    // nor divided.
    for (; used < kMaVertexBones && record[kMaVertexBonesAt + used] != kMaNoBone; ++used) sum += weights[used];
    // Weights 0.9 and 0.6 sum to 1.5 and become 0.6 and 0.4. A sum below 1 is kept, since Skin
    // deals with the remainder, and the negated test also leaves the record alone when the sum is
    // not a number.
    if (!(sum > 1.0f + kRounding)) return;
    for (int32_t b = 0; b < used; ++b) weights[b] /= sum;
    std::memcpy(record + kMaVertexWeightsAt, weights, sizeof weights);
}

// The image made ready for instances: the run-time words written and the weights
// normalised. Both are writes into the image, whose tables may overlap in a damaged file,
// so the words are verified and the whole image checked again afterwards; false when the
// writes broke what the image held.
bool PrepareImage(MaImage image, uint32_t flags, uint32_t capacity, MaLayout* layout) {
    MaHeader header;
    MaLayout verified;
    // The words are written before any weight is touched, and the layout from this pass is the one
    // the caller gets if all the later checks hold.
    if (!MaReadHeader(image, &header) || !Lay(image, Words::kWrite, flags, capacity, layout)) return false;
    uint8_t* writable = const_cast<uint8_t*>(image.data);
    // The part records are read again here, after the words were written: a word that
    // landed on another part's vertex table moved it, so each vertex is checked against
    // the image before its weights are touched.
    bool fits = true;
    ForEachPart(image, header, [&](const MaGroup&, const MaPart& part) {
        for (uint32_t v = 0; fits && v < part.vertexCount; ++v) {
            // Computed in 64 bits so that a large vertex index cannot wrap round to a small offset
            // that would pass the range test.
            const uint64_t at = part.vertexOffset + uint64_t{v} * kMaVertexSize;
            fits = RangeFits(at, kMaVertexSize, image.size);
            if (fits) NormaliseWeights(writable + at);
        }
    });
    // The second pass must find each word unchanged and arrive at the same totals, because a stray
    // write could also have altered a count. The full check comes last, so it sees the image as
    // the instances will read it.
    return fits && Lay(image, Words::kVerify, flags, capacity, &verified) &&
           std::memcmp(&verified, layout, sizeof verified) == 0 && MA_CheckImage(image.data, image.size);
}

// The base position of a vertex: its (u, v) scaled and offset.
void BasePosition(const MaPart& part, const uint8_t* record, float* position) {
    // Writes x and y and leaves the third component to the caller. With u = 0.5, a scale of 200
    // and an offset of 10, x becomes 110.
    position[0] = MaLoadF32(record) * part.positionScale[0] + part.positionOffset[0];
    position[1] = MaLoadF32(record + 4) * part.positionScale[1] + part.positionOffset[1];
}

// The instance's own words: where it comes from, its creation options and the factors
// that start at 1.
void InitWords(MaInstance& in, void* image, const MaImage& accepted, const MaHeader& header,
               const MaLayout& layout, uint32_t flags, uint32_t capacity) {
    in.image = static_cast<uint8_t*>(image);
    in.imageSize = accepted.size;
    in.layout = layout;
    in.capacity = capacity;
    in.creationFlags = flags;
    // Keeps the first update from starting a UV fade: the last offset is still zero then, so a
    // motion or scroll would look like a change.
    in.flags = kMaFirstUpdate;
    in.breathingAmplitude = in.speed = 1.0f;
    in.stiffnessFactor = in.dampingFactor = in.forceLengthFactor = 1.0f;
    in.boneCount = header.boneCount;
    in.partCount = layout.drawEntryCount;
}

// The fixed pieces in the order the layout placed them.
void PlaceFixedPieces(MaInstance& in, uint8_t* base, const MaHeader& header,
                      const MaLayout& layout, uint32_t capacity) {
    // Repeats the opening steps of Lay from the same starting offset. A piece added, removed or
    // moved there has to change here too, while the draw list takes its stored offset because it
    // lies behind the parts.
    uint64_t o = sizeof(MaInstance);
    in.forcePoints = reinterpret_cast<MaForcePoint*>(base + Place<MaForcePoint>(&o, capacity));
    in.activeForces = reinterpret_cast<MaForcePoint*>(base + Place<MaForcePoint>(&o, uint64_t{capacity} + 1));
    in.bonesA = reinterpret_cast<Matrix44*>(base + Place<Matrix44>(&o, header.boneCount));
    in.bonesB = reinterpret_cast<Matrix44*>(base + Place<Matrix44>(&o, header.boneCount));
    in.boneStates = reinterpret_cast<MaBoneState*>(base + Place<MaBoneState>(&o, header.boneCount));
    in.drawEntries = reinterpret_cast<MaDrawEntry*>(base + layout.drawListOffset);
}

// The vertex and index buffers: blocks of their own with separate buffers, else inside
// the instance; false when a block could not be made (none is left behind).
bool MakeBuffers(MaInstance& in, uint8_t* base, const MaLayout& layout, uint32_t flags) {
    if ((flags & kMaSeparateBuffers) == 0) {
        in.vertexBuffer = reinterpret_cast<MaBufferVertex*>(base + layout.vertexBufferOffset);
        in.indexBuffer = reinterpret_cast<uint16_t*>(base + layout.indexBufferOffset);
        return true;
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!MakeGpuBlock(layout.vertexCount * static_cast<uint32_t>(sizeof(MaBufferVertex)), &in.vertexMemory,
                      &vertices))
        return false;
    // If the index block fails, the vertex block is released here, because its handle is kept in
    // the instance and MA_PlayInit frees that memory without calling MA_Destroy.
    if (!MakeGpuBlock(layout.indexCount * static_cast<uint32_t>(sizeof(uint16_t)), &in.indexMemory, &indices)) {
        FreeGpuBlock(&in.vertexMemory);
        return false;
    }
    in.vertexBuffer = static_cast<MaBufferVertex*>(vertices);
    in.indexBuffer = static_cast<uint16_t*>(indices);
    return true;
}

// The main key set and each bone: its record, its key set and identity matrices.
void InitBones(MaInstance& in, const MaImage& accepted, const MaHeader& header) {
    // A main set counts as present only if the header says so and it opens. MA_Update tests this
    // flag and otherwise runs with a speed and breathing factor of 1.
    in.hasMainSet = header.mainSetPresent != 0 && MaOpenSet(accepted, header.mainSetOffset, &in.mainSet);
    KeyTrackInitState(in.hasMainSet ? &in.mainSet : nullptr, &in.mainState);
    for (uint32_t b = 0; b < header.boneCount; ++b) {
        MaBoneState& bone = *new (&in.boneStates[b]) MaBoneState{};
        MaReadBone(accepted, header, b, &bone.bone);
        const bool opened = MaOpenSet(accepted, bone.bone.setOffset, &bone.set);
        KeyTrackInitState(opened ? &bone.set : nullptr, &bone.state);
        Matrix44Identity(&in.bonesA[b]);
        Matrix44Identity(&in.bonesB[b]);
    }
}

// A part's state, at the offsets the layout wrote into its record, linked after the
// previous part's.
MaPartState& InitPartState(MaInstance& in, uint8_t* base, const MaImage& accepted,
                           const MaHeader& header, const MaGroup& group, const MaPart& part,
                           uint32_t vertexBase, MaPartState** previous) {
    // The offsets in the record depend on the force-point capacity, which shifts all that follows
    // the force points. They match this instance because MA_InitInstance has just run the layout
    // with its own capacity; the state keeps pointers, which stay put when another instance
    // rewrites the words.
    const uint8_t* placed = in.image + part.offset;
    MaPartState& s = *new (base + LoadU32(placed + kMaPartStateAt)) MaPartState{};
    // The list runs in table order, the order in which MA_Update later visits the parts.
    if (*previous != nullptr) (*previous)->next = &s; else in.firstPart = &s;
    *previous = &s;
    s.part = part;
    s.positions = reinterpret_cast<float*>(&s + 1);
    s.physicsWork = base + LoadU32(placed + kMaPartPhysicsWorkAt);
    s.vertexWork = base + LoadU32(placed + kMaPartVertexWorkAt);
    s.motionStates = reinterpret_cast<uint32_t*>(base + LoadU32(placed + kMaPartMotionStateAt));
    s.motionChannels = LargestChannelCount(accepted, part);
    s.textureIndex = group.textureIndex;
    MaTexture texture;
    if (MaReadTexture(accepted, header, group.textureIndex, &texture)) {
        s.textureWidth = texture.width;
        s.textureHeight = texture.height;
    }
    // Makes the first Shape call write the base positions unless a shape key supplies them.
    s.flags = kMaPositionsReset;
    s.firstVertex = vertexBase;
    // No motion runs until MA_SetAnimation finds one for its number.
    s.motion = -1;
    s.hasSet = part.setOffset != 0 && MaOpenSet(accepted, part.setOffset, &s.set);
    KeyTrackInitState(s.hasSet ? &s.set : nullptr, &s.state);
    return s;
}

// The part's draw entry: its range of indices and vertices, drawn whole at first.
void InitDrawEntry(MaInstance& in, MaPartState& s, const MaGroup& group, const MaPart& part,
                   uint32_t index, uint32_t vertexBase, uint32_t indexBase) {
    MaDrawEntry& e = in.drawEntries[index];
    e = MaDrawEntry{};
    e.flags = part.flags;
    e.firstIndex = indexBase;
    e.indexCount = part.quadCount * kIndicesPerQuad;
    e.firstVertex = vertexBase;
    e.alpha = 1.0f;
    // Equal texture indices mean one texture. UpdatePart tests this to tell a UV fade, where both
    // layers share the texture, from a layer switch between two textures.
    e.texture0 = e.texture1 = group.textureIndex;
    e.layerCount = 1;
    e.part = in.image + part.offset;
    // The entry's place in the draw list and the state's place in the linked list follow the same
    // walk, and this pointer ties the two together.
    s.drawEntry = &e;
}

// Two triangles a quad, their corners moved to the part's first vertex.
void WriteQuadIndices(MaInstance& in, const MaImage& accepted, const MaPart& part,
                      uint32_t vertexBase, uint32_t* indexBase) {
    for (uint32_t q = 0; q < part.quadCount; ++q) {
        MaQuad quad;
        MaReadQuad(accepted, part, q, &quad);
        const uint16_t c[4] = {quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]};
        const uint16_t order[kIndicesPerQuad] = {c[0], c[1], c[3], c[1], c[2], c[3]};
        // With a vertex base of 100, corners 0, 1, 2, 3 give 100, 101, 103 and 101, 102, 103. The
        // sum fits in 16 bits because the enabled groups of an accepted image hold at most 65535
        // vertices. The index position carries on from part to part.
        for (uint16_t corner : order) in.indexBuffer[(*indexBase)++] = static_cast<uint16_t>(corner + vertexBase);
    }
}

// Each vertex's base position (with its depth) into the part's positions and the
// vertex buffer, with its texture coordinates.
void WriteVertices(MaInstance& in, MaPartState& s, const MaPart& part, uint32_t vertexBase) {
    const uint8_t* table = in.image + part.vertexOffset;
    for (uint32_t v = 0; v < part.vertexCount; ++v) {
        const uint8_t* record = table + uint64_t{v} * kMaVertexSize;
        float* p = &s.positions[3 * v];
        BasePosition(part, record, p);
        const float depth = (part.flags & kMaPartDepth) != 0 ? MaLoadF32(record + 16) : 0.0f;
        // A depth scale of 0.5, a depth of 2 and an offset of 1 give 30 * 0.5 * 2 + 1 = 31.
        // Without the depth flag just the offset remains.
        p[2] = 30.0f * part.depthScale * depth + part.positionOffset[2];
        MaBufferVertex& out = in.vertexBuffer[vertexBase + v];
        out = MaBufferVertex{p[0], p[1], p[2], MaLoadF32(record), MaLoadF32(record + 4)};
    }
}

}  // namespace

uint32_t MA_ComputeLayout(void* image, MaLayout* layout, uint32_t flags, uint32_t capacity) {
    MaImage accepted;
    MaLayout l;
    // Finding the size already writes into the image, so the image must be writable and in the
    // table of accepted images. The total is valid for these flags and this capacity; a block for
    // other values needs its own call. 0 stands for failure.
    if (!MA_FindImage(image, &accepted) || !PrepareImage(accepted, flags, capacity, &l)) return 0;
    if (layout != nullptr) *layout = l;
    return l.total;
}

MaInstance* MA_PlayInit(void* image, int32_t id) {
    // The flags and capacity must be the same as in the MA_InitInstance call below, which lays the
    // block out again and fills as many bytes as its own result says.
    const uint32_t size = MA_ComputeLayout(image, nullptr, kMaSeparateBuffers, kMaForcePointCapacity);
    if (size == 0) return nullptr;
    void* block = LibAlloc(size, 0, id, kMaInstanceTag);
    if (block == nullptr) return nullptr;
    MaInstance* instance = static_cast<MaInstance*>(block);
    if (MA_InitInstance(image, instance, kMaSeparateBuffers, kMaForcePointCapacity) == 0) {
        LibFree(block);  // an instance without buffers could be neither updated nor drawn
        return nullptr;
    }
    MA_SetAnimation(instance, 0);
    return instance;
}

int32_t MA_InitInstance(void* image, MaInstance* instance, uint32_t flags, uint32_t capacity) {
    MaImage accepted;
    MaHeader header;
    MaLayout layout;
    // The image is prepared again even after MA_ComputeLayout, because another instance with a
    // different capacity may have rewritten the part words in between.
    if (instance == nullptr || !MA_FindImage(image, &accepted) || !MaReadHeader(accepted, &header) ||
        !PrepareImage(accepted, flags, capacity, &layout))
        return 0;
    uint8_t* base = reinterpret_cast<uint8_t*>(instance);
    // The caller's block must hold at least layout.total bytes. Clearing it all sets the physics
    // work and the motion-channel states to zero, which the construction of the instance record
    // below does not reach.
    std::memset(base, 0, layout.total);
    MaInstance& in = *new (base) MaInstance{};
    InitWords(in, image, accepted, header, layout, flags, capacity);
    PlaceFixedPieces(in, base, header, layout, capacity);
    // The buffers have to exist before the parts are walked, since the indices and vertices are
    // written straight into them.
    if (!MakeBuffers(in, base, layout, flags)) return 0;
    InitBones(in, accepted, header);

    // The parts: states, draw entries, indices, positions, texture coordinates, physics,
    // each at the offsets the layout has just written into its record.
    uint32_t vertexBase = 0, indexBase = 0, index = 0;
    MaPartState* previous = nullptr;
    ForEachPart(accepted, header, [&](const MaGroup& group, const MaPart& part) {
        MaPartState& s = InitPartState(in, base, accepted, header, group, part, vertexBase, &previous);
        InitDrawEntry(in, s, group, part, index, vertexBase, indexBase);
        WriteQuadIndices(in, accepted, part, vertexBase, &indexBase);
        WriteVertices(in, s, part, vertexBase);
        // The physics start-up comes last because it is handed a state whose positions, work
        // pointers and draw entry are already filled in. A type without one has a null entry.
        if (MaPhysicsInitFn init = kMaPhysicsTable[part.physicsType].init) init(&in, &s);
        vertexBase += part.vertexCount;
        ++index;
    });
    return 1;
}

void MA_Destroy(MaInstance* instance) {
    if (instance == nullptr) return;
    // The buffer handles live in the instance, so they are released before its block. Without
    // separate buffers the vertices and indices are inside the block and go with it. The block
    // itself must have come from LibAlloc.
    if ((instance->creationFlags & kMaSeparateBuffers) != 0) {
        FreeGpuBlock(&instance->vertexMemory);
        FreeGpuBlock(&instance->indexMemory);
    }
    LibFree(instance);
}

// --- Selection -------------------------------------------------------------------------

void MA_SetAnimation(MaInstance* instance, int32_t n) {
    if (instance == nullptr) return;
    instance->flags |= kMaAnimationSet;
    instance->animation = n;
    if (instance->hasMainSet) KeyTrackSelectClip(&instance->mainSet, &instance->mainState, n);
    const MaImage image{instance->image, instance->imageSize};
    for (MaPartState* s = instance->firstPart; s != nullptr; s = s->next) {
        if (s->hasSet) KeyTrackSelectClip(&s->set, &s->state, n);
        if (s->part.motionCount == 0) continue;
        MaMotion motion;
        // The sign is tested before the cast, because a negative number would turn into a huge
        // index. A motion without channels counts as no motion.
        const bool has = n >= 0 && static_cast<uint32_t>(n) < s->part.motionCount &&
                         MaReadMotion(image, s->part, static_cast<uint32_t>(n), &motion) && motion.channelCount > 0;
        if (has) {
            s->motion = n;
            // Each channel has two words, its frame index and its update counter, and zeroing both
            // starts the motion from its first frame. This also happens when the same number is
            // selected again.
            std::memset(s->motionStates, 0, sizeof(uint32_t) * 2 * s->motionChannels);
        } else if ((s->part.flags & kMaPartKeepMotion) == 0) {
            // Without the keep flag the part stops its motion; with it, the earlier motion runs on
            // with its channel states untouched.
            s->motion = -1;
        }
    }
    for (uint32_t b = 0; b < instance->boneCount; ++b)
        KeyTrackSelectClip(&instance->boneStates[b].set, &instance->boneStates[b].state, n);
}

void MA_SelectVariant(MaInstance* instance, uint32_t id) {
    if (instance == nullptr) return;
    const MaImage image{instance->image, instance->imageSize};
    for (MaPartState* s = instance->firstPart; s != nullptr; s = s->next) {
        // Cleared first, so a part that has no variant with this id ends up with none rather than
        // the earlier choice. If an id occurs twice, the first record wins.
        s->variant = nullptr;
        for (uint32_t v = 0; v < s->part.variantCount; ++v) {
            MaVariant variant;
            if (MaReadVariant(image, s->part, v, &variant) && variant.id == id) {
                s->variant = instance->image + s->part.variantOffset + uint64_t{v} * kMaVariantSize;
                break;
            }
        }
    }
}

// --- The update ------------------------------------------------------------------------

namespace {

// What the motions and tracks of one part contribute this update.
struct Scratch {
    float uvOffset[2];
    // A factor on the part's amplitude, so it starts at 1, while the two offsets start at 0.
    float amplitude;
    float positionOffset[3];
};

// A = T(pivot) T(t) Ry Rx Rz(r.z + swing) S(scale) T(-pivot).
void BoneProduct(Matrix44* out, const MaBoneState& bone, const float* scale) {
    const float* pivot = bone.bone.pivot;
    const float* t = bone.values[0];
    const float* r = bone.values[1];
    // Each later step is multiplied on from the left, so the last call acts last on a point.
    // Scaling and turning happen around the pivot: with the pivot at x = 10 and a scale of 2, a
    // point at 12 goes to 2, then 4, then 14, and the pivot stays at 10.
    Matrix44Translation(out, -pivot[0], -pivot[1], -pivot[2]);
    Matrix44PreScale(out, out, scale[0], scale[1], scale[2]);
    Matrix44PreRotateZ(out, out, r[2] + bone.swing);
    Matrix44PreRotateX(out, out, r[0]);
    Matrix44PreRotateY(out, out, r[1]);
    Matrix44PreTranslate(out, out, t[0] + pivot[0], t[1] + pivot[1], t[2] + pivot[2]);
}

// The swing of a bone that lags behind its parent's motion.
void Swing(MaBoneState& bone, const Matrix44& parent) {
    float p0[4], p1[4];
    Matrix44TransformXYZW(p0, &parent, 0.0f, 0.0f, 0.0f, 1.0f);
    Matrix44TransformXYZW(p1, &parent, 0.0f, 1.0f, 0.0f, 1.0f);
    // Half the angle of the parent's y axis, found by transforming the origin and the point one
    // unit up it. It is the swing to aim for when the bone does not lag.
    const float h = 0.5f * std::atan2(p1[0] - p0[0], p1[1] - p0[1]);
    // The lag point closes half the distance to the parent's origin before the gap is measured. If
    // it was at rest and the parent jumps 80 units, 40 remain, so n is 0.5 and a quarter of the
    // gap's angle is taken from h.
    bone.lag[0] += (p0[0] - bone.lag[0]) * 0.5f;
    bone.lag[1] += (p0[1] - bone.lag[1]) * 0.5f;
    const float d[2] = {bone.lag[0] - p0[0], bone.lag[1] - p0[1]};
    const float n = std::hypot(d[0], d[1]) / kSwingReach;
    // Up to a hundredth of the reach, 0.8 units, the direction of the gap is ignored, as the angle
    // of so small a vector would jump about. Beyond the full reach the effect stops growing.
    const float target = n > 0.01f ? h - 0.5f * std::min(n, 1.0f) * std::atan2(d[0], d[1]) : h;
    bone.swing += (target - bone.swing) * kSwingFollow;
}

void UpdateBones(MaInstance& in) {
    const float b = kBreathingDepth * in.breathingAmplitude * in.breathingFactor;
    // With amplitude and factor at 1, b is 0.05 and k runs from 0.975 at phase 0.75 to 1.075 at
    // phase 0.25, so the scale swells more than it shrinks.
    const float k = 1.0f + std::sin(kTwoPi * in.phase) * b + 0.5f * b;
    // Bones are worked in table order, so a child gets its parent's matrix of this update when the
    // parent stands earlier in the table.
    for (uint32_t i = 0; i < in.boneCount; ++i) {
        MaBoneState& bone = in.boneStates[i];
        KeyTrackAdvance(&bone.set, &bone.state, 1.0f);
        const int32_t parent = bone.bone.parent;
        if ((bone.bone.flags & kMaBoneSwing) != 0 && parent >= 0)
            Swing(bone, in.bonesA[parent]);
        else
            bone.swing = 0.0f;
        for (int32_t t = 0; t < 3; ++t) KeyTrackEvaluate(&bone.set, &bone.state, t, bone.values[t]);
        Matrix44& a = in.bonesA[i];
        // Two matrices per bone: bonesA leaves breathing out and is what children build on, bonesB
        // includes the bone's own breathing and is what Skin reads. A parent's breathing is
        // therefore not passed on to its children.
        Matrix44& bm = in.bonesB[i];
        BoneProduct(&a, bone, bone.values[2]);
        if ((bone.bone.flags & kMaBoneBreathing) != 0) {
            const float scale[3] = {k * bone.values[2][0], k * bone.values[2][1], k * bone.values[2][2]};
            BoneProduct(&bm, bone, scale);
            if (parent >= 0) Matrix44Multiply(&in.bonesA[parent], &bm, &bm);
        }
        if (parent >= 0) Matrix44Multiply(&in.bonesA[parent], &a, &a);
        // Copied after the parent has been multiplied in, so that bonesB also holds the complete
        // matrix for a bone that does not breathe.
        if ((bone.bone.flags & kMaBoneBreathing) == 0) bm = a;
    }
}

// Shape keys of track 4, or the base positions once after a skinned update.
void Shape(MaPartState& s, const uint8_t* vertices) {
    const MaPart& part = s.part;
    KeyTrackSpan span;
    // While a shape key is found, it replaces x and y outright and the base positions are not
    // used.
    if (s.hasSet && KeyTrackLookup(&s.set, s.state.clip, kMaPartShape, s.state.frame, &span)) {
        for (uint32_t v = 0; v < part.vertexCount; ++v) {
            float a[2] = {0.0f, 0.0f}, b[2] = {0.0f, 0.0f};
            MaReadShapePoint(s.set, span.a, v, a);
            if (span.keys == 2) {
                MaReadShapePoint(s.set, span.b, v, b);
                // Blends the two shapes by the share u of the way to the second key: x values 2
                // and 6 at u = 0.25 give 3.
                for (int c = 0; c < 2; ++c) a[c] = a[c] * (1.0f - span.u) + b[c] * span.u;
            }
            s.positions[3 * v] = a[0] * part.positionScale[0] + part.positionOffset[0];
            s.positions[3 * v + 1] = a[1] * part.positionScale[1] + part.positionOffset[1];
        }
        return;
    }
    // Without bones nothing bends the positions in place, so one write of the base is enough. Skin
    // sets the flag again on each update, which makes the next one start from the unbent vertex
    // instead of bending the last result further.
    if ((s.flags & kMaPositionsReset) == 0) return;
    s.flags &= ~kMaPositionsReset;
    for (uint32_t v = 0; v < part.vertexCount; ++v) BasePosition(part, MaVertexRecord(vertices, v), &s.positions[3 * v]);
}

void Skin(MaInstance& in, MaPartState& s, const uint8_t* vertices) {
    s.flags |= kMaPositionsReset;
    for (uint32_t v = 0; v < s.part.vertexCount; ++v) {
        const uint8_t* record = MaVertexRecord(vertices, v);
        const uint8_t* bones = record + kMaVertexBonesAt;
        if (bones[0] == kMaNoBone) continue;
        float* p = &s.positions[3 * v];
        float sum[2] = {0.0f, 0.0f}, weights = 0.0f;
        for (int32_t b = 0; b < kMaVertexBones && bones[b] != kMaNoBone; ++b) {
            const float w = MaLoadF32(record + kMaVertexWeightsAt + 4 * b);
            // The bone index is used without a test because acceptance has checked it against the
            // bone table.
            const float* m = in.bonesB[bones[b]].m;
            sum[0] += (m[0] * p[0] + m[4] * p[1] + m[12]) * w;
            sum[1] += (m[1] * p[0] + m[5] * p[1] + m[13]) * w;
            weights += w;
        }
        // The share not covered by bones. With weights summing to 0.8 it is 0.2: the divide flag
        // scales the sum up by 1 / 0.8, otherwise a fifth of the unbent position is mixed in.
        const float rest = 1.0f - weights;
        if (rest > kLayerEpsilon) {
            if ((s.part.flags & kMaPartSkinDivide) != 0) {
                sum[0] /= 1.0f - rest;
                sum[1] /= 1.0f - rest;
            } else {
                sum[0] += p[0] * rest;
                sum[1] += p[1] * rest;
            }
        }
        p[0] = sum[0];
        p[1] = sum[1];
        p[2] = 0.0f;
    }
}

// One step of each channel of the part's current motion into the scratch record.
void Motion(MaInstance& in, MaPartState& s, Scratch& scratch) {
    if (s.motion < 0) return;
    const MaImage image{in.image, in.imageSize};
    MaMotion motion;
    if (!MaReadMotion(image, s.part, static_cast<uint32_t>(s.motion), &motion)) return;
    // The channel states were reserved for the part's largest motion, so this limit keeps the
    // index below within that memory.
    const uint32_t channels = std::min(motion.channelCount, s.motionChannels);
    for (uint32_t c = 0; c < channels; ++c) {
        MaChannel channel;
        if (!MaReadChannel(image, motion, c, &channel) || channel.frameCount == 0) continue;
        uint32_t& index = s.motionStates[2 * c];
        uint32_t& counter = s.motionStates[2 * c + 1];
        if (index >= channel.frameCount) index = 0;
        MaFrame frame;
        MaReadFrame(image, channel, index, &frame);
        bool following = false;  // moves on to the following frame after this update
        // The counter rises once per update up to the duration and the frame is left on the update
        // after that: for a duration of 2 it goes 1, 2 and back to 0.
        if (counter < frame.duration) {
            ++counter;
        } else {
            counter = 0;
            if (frame.next != kMaNextFollowing) {
                // A given next index takes effect at once, so this update already uses the new
                // frame's values and flags.
                index = frame.next;
                MaReadFrame(image, channel, index, &frame);
            } else {
                // False on the last frame, which then keeps its index and repeats.
                following = index + 1 < channel.frameCount;
            }
        }
        float values[4];
        std::memcpy(values, frame.values, sizeof values);
        // The duration is the divisor below, so a frame with a duration of 0 uses its values as
        // they are. With a last frame that names no next index, the interpolation is towards
        // itself.
        if ((frame.flags & kMaFrameInterpolate) != 0 && frame.duration != 0) {
            const uint32_t towards = frame.next != kMaNextFollowing ? frame.next
                                     : index + 1 < channel.frameCount ? index + 1
                                                                       : index;
            MaFrame next;
            if (MaReadFrame(image, channel, towards, &next)) {
                const float t = static_cast<float>(counter) / static_cast<float>(frame.duration);
                for (int k = 0; k < 4; ++k) values[k] = frame.values[k] * (1.0f - t) + next.values[k] * t;
            }
        }
        if (following) ++index;
        // Values are assigned, not added, so of two channels with the same target the later one
        // counts. A target outside these three has no effect.
        switch (channel.target) {
            case kMaTargetUvOffset:
                scratch.uvOffset[0] = values[0];
                scratch.uvOffset[1] = values[1];
                break;
            case kMaTargetAmplitude:
                scratch.amplitude = values[0];
                break;
            case kMaTargetPosition:
                std::memcpy(scratch.positionOffset, values, sizeof scratch.positionOffset);
                break;
            default:
                break;
        }
    }
}

float Length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The active force list of the part: its own force record and the instance's points.
void GatherForces(MaInstance& in, MaPartState& s) {
    // The list is shared by the whole instance and rebuilt for each part, so its content belongs
    // to the part being updated and must be used before the next one starts.
    in.activeCount = 0;
    if ((s.part.flags & kMaPartForces) == 0) return;
    auto append = [&](const MaForcePoint& force) {
        // Forces shorter than 0.01 are left out. The test with <= is deliberate room for capacity
        // + 1 entries: a capacity of 10 allows the part's own force and ten points.
        if (Length3(force.vector) >= 0.01f && in.activeCount <= in.capacity) in.activeForces[in.activeCount++] = force;
    };
    append(s.ownForce);
    for (uint32_t i = 0; i < in.capacity; ++i) append(in.forcePoints[i]);
}

// The part's key-track set: alpha, amplitude, force, UV offset and the layer switch.
void ApplyTracks(MaPartState& s, MaDrawEntry& e, Scratch& scratch, float* amplitude) {
    // The presets are neutral, 1 for the alpha factor and 0 for what is added, because the results
    // of these evaluations are not tested.
    float value[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    KeyTrackEvaluate(&s.set, &s.state, kMaPartAlpha, value);
    e.alpha *= value[0];
    e.dualAlpha *= value[0];
    float add[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    KeyTrackEvaluate(&s.set, &s.state, kMaPartAmplitude, add);
    *amplitude += add[0];
    float force[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (KeyTrackEvaluate(&s.set, &s.state, kMaPartForce, force)) {
        std::memcpy(s.track2Force, force, sizeof force);
    } else {
        s.track2Force[0] = s.track2Force[1] = s.track2Force[2] = 0.0f;
    }
    float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    KeyTrackEvaluate(&s.set, &s.state, kMaPartUvOffset, uv);
    scratch.uvOffset[0] += uv[0];
    scratch.uvOffset[1] += uv[1];
    float layer[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    KeyTrackKey key;
    uint32_t textures[2];
    if (KeyTrackEvaluate(&s.set, &s.state, kMaPartLayerSwitch, layer, &key) && key.userWord != 0 &&
        MaReadLayerPair(s.set, key, textures)) {
        e.texture0 = textures[0];
        e.texture1 = textures[1];
        // The switch replaces the alpha worked out above, while dualAlpha keeps it. A value of
        // 0.25 draws the first texture at 0.75 and the second at 0.25.
        e.alpha = 1.0f - layer[0];
        e.secondAlpha = layer[0];
        e.blend = layer[0];
        e.layerCount = 2;
    }
}

void UpdatePart(MaInstance& in, MaPartState& s) {
    MaDrawEntry& e = *s.drawEntry;
    const MaPart& part = s.part;
    const uint8_t* vertices = in.image + part.vertexOffset;
    e.layerCount = 1;
    e.texture0 = e.texture1 = s.textureIndex;
    // -1 stands for no set and, compared again further down, also for an advance that answers -1;
    // in both cases the tracks are left out of this update.
    const int32_t moved = s.hasSet ? KeyTrackAdvance(&s.set, &s.state, 1.0f) : -1;
    Shape(s, vertices);
    // Runs after Shape because it bends the positions Shape has left. The bone count is tested
    // because vertex bone lists are not checked in an image without bones.
    if (in.boneCount > 0) Skin(in, s, vertices);
    Scratch scratch{{0.0f, 0.0f}, 1.0f, {0.0f, 0.0f, 0.0f}};
    e.alpha = e.dualAlpha = 1.0f;
    Motion(in, s, scratch);
    if ((part.flags & kMaPartScroll) != 0) {
        for (int c = 0; c < 2; ++c) {
            s.uvScroll[c] += part.scrollSpeed[c];
            // Keeps the running scroll small so that it does not lose precision over time: 2.03
            // becomes 0.03. One step is taken off per update.
            if (s.uvScroll[c] > kScrollWrap) s.uvScroll[c] -= kScrollWrap;
            if (s.uvScroll[c] < -kScrollWrap) s.uvScroll[c] += kScrollWrap;
            scratch.uvOffset[c] += s.uvScroll[c];
        }
    }
    // The motion's value multiplies and the track's value is added afterwards: 2 from the part,
    // 1.5 from the motion and 0.5 from the track give 3.5.
    float amplitude = part.amplitude * scratch.amplitude;
    std::memcpy(s.positionOffset, scratch.positionOffset, sizeof s.positionOffset);
    GatherForces(in, s);
    if (s.hasSet && moved != -1) ApplyTracks(s, e, scratch, &amplitude);
    e.uvOffset0[0] = scratch.uvOffset[0];
    e.uvOffset0[1] = scratch.uvOffset[1];
    if ((in.flags & kMaFirstUpdate) == 0) {
        if (e.texture0 != e.texture1) {
            e.uvOffset1[0] = e.uvOffset0[0];
            e.uvOffset1[1] = e.uvOffset0[1];
        } else if ((part.flags & kMaPartUvFade) != 0 &&
                   (scratch.uvOffset[0] != s.lastUvOffset[0] || scratch.uvOffset[1] != s.lastUvOffset[1])) {
            // The second layer still holds the offset from before the change, because uvOffset1 is
            // brought up to date only after a fade has ended. A further change during the fade
            // starts it again from 1.
            e.blend = 1.0f;
        }
    }
    s.lastUvOffset[0] = scratch.uvOffset[0];
    s.lastUvOffset[1] = scratch.uvOffset[1];

    const MaPhysicsInput input{&in, &s, vertices, amplitude, in.vertexBuffer + s.firstVertex};
    // Called without a null test, so each physics type, the one for none included, needs an update
    // function. It comes after forces, tracks and amplitude are final and receives the part's own
    // stretch of the vertex buffer, which UpdatePart does not write itself.
    kMaPhysicsTable[part.physicsType].update(input);

    // Same texture in both layers: the blend is a UV fade that runs down here. With two textures
    // the blend comes from the layer-switch track and is left alone.
    if (e.texture0 == e.texture1) {
        if (e.blend > kLayerEpsilon) {
            e.blend -= kUvFadeStep;
            e.layerCount = 2;
        } else {
            e.uvOffset1[0] = e.uvOffset0[0];
            e.uvOffset1[1] = e.uvOffset0[1];
            e.secondAlpha = 0.0f;
            e.blend = 0.0f;
            e.layerCount = 1;
        }
    }
    // Near either end one layer is enough. Close to 1 the second layer's texture, offset and alpha
    // move into the first, since a single-layer entry is drawn from that one.
    if (e.blend < kLayerEpsilon) {
        e.layerCount = 1;
    } else if (e.blend > 1.0f - kLayerEpsilon) {
        e.texture0 = e.texture1;
        e.uvOffset0[0] = e.uvOffset1[0];
        e.uvOffset0[1] = e.uvOffset1[1];
        e.alpha = e.secondAlpha;
        e.layerCount = 1;
    }
}

}  // namespace

void MA_Update(MaInstance* instance) {
    if (instance == nullptr) return;
    MaInstance& in = *instance;
    ++in.updateCount;
    in.breathingFactor = 1.0f;
    float speed = 1.0f;
    if (in.hasMainSet) {
        KeyTrackAdvance(&in.mainSet, &in.mainState, 1.0f);
        float value[4];
        if (KeyTrackEvaluate(&in.mainSet, &in.mainState, kMaMainSpeed, value)) speed = value[0];
        if (KeyTrackEvaluate(&in.mainSet, &in.mainState, kMaMainBreathing, value)) in.breathingFactor = value[0];
    }
    // At speed 1 a breathing cycle takes 280 updates; an instance speed of 2 with a track value of
    // 1 halves that to 140.
    in.phase += in.speed * speed / kPhaseUpdates;
    if (in.phase > 1.0f) in.phase -= 1.0f;
    // A phase that is not finite would stay so through every later addition and spread through the
    // breathing scale into the bone matrices, so it starts again at 0.
    if (!std::isfinite(in.phase)) in.phase = 0.0f;
    // The bones go first because skinning the parts reads this update's matrices.
    UpdateBones(in);
    for (MaPartState* s = in.firstPart; s != nullptr; s = s->next) UpdatePart(in, *s);
    // Cleared after the parts, since UpdatePart still tests the first-update flag.
    in.flags &= ~(kMaAnimationSet | kMaFirstUpdate);
}
