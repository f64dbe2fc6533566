// Picture-animation images read in place: the records at their fixed offsets through the
// bounded reader, the one check of a whole image, and the table of accepted images.
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"

#include <cstring>
#include <vector>

#include "SystemLayer/highend/zel/AcceptedImages.h"
#include "platform/base/ByteReader.h"

namespace {

// Field offsets within the records.
constexpr uint32_t kGroupDisabledAt = 32;
constexpr uint32_t kBoneSetAt = 32;
constexpr uint32_t kBonePivotAt = 40;
constexpr uint32_t kBoneParentAt = 68;
constexpr uint32_t kBoneFlagsAt = 76;
constexpr uint32_t kPartDepthScaleAt = 32;
// A table's count follows its offset directly, so one constant serves both: the vertex table's
// offset is at 300 and its count at 304. The readers rely on this by taking neighbouring fields in
// turn.
constexpr uint32_t kPartVertexTableAt = 300;
constexpr uint32_t kPartQuadTableAt = 312;
constexpr uint32_t kPartLinkTableAt = 324;
constexpr uint32_t kPartFlagsAt = 336;
constexpr uint32_t kPartScrollAt = 348;
constexpr uint32_t kPartMotionTableAt = 376;
constexpr uint32_t kPartSetAt = 392;
constexpr uint32_t kPartForceTableAt = 400;
constexpr uint32_t kVertexDepthAt = 16;
constexpr uint32_t kVariantIdAt = 36;
constexpr uint32_t kForceGroupListAt = 4;
// Corners are 16-bit values four bytes apart, at 0, 4, 8 and 12; the two bytes after each are not
// read.
constexpr uint32_t kQuadCornerStep = 4;

ByteReader View(MaImage image) {
    return ByteReader(image.data, image.size);
}

// Record index of a table of count records as a view of its bytes; a failed view when
// the table does not lie inside the image or the index is not below its count.
ByteReader Record(MaImage image, uint64_t tableOffset, uint64_t count, uint64_t index,
                  uint64_t recordSize) {
    // The readers take their fields without testing each one and ask ok() once at the end, so a
    // bad index or table has to come back as a failed view, not as a view of other bytes.
    ByteReader view = View(image);
    if (index >= count || !view.table(tableOffset, count, recordSize).ok()) {
        view.fail();
        return view;
    }
    return view.sub(tableOffset + index * recordSize, recordSize);
}

// True when count records of recordSize bytes at offset lie inside the image.
bool TableFits(MaImage image, uint64_t offset, uint64_t count, uint64_t recordSize) {
    // A product that overflows has to fail here; wrapped to a small length it would pass the range
    // test.
    uint64_t length = 0;
    return CheckedMul(count, recordSize, &length) && RangeFits(offset, length, image.size);
}

void ReadFloats(ByteReader& r, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = r.f32();
}

// --- The table of accepted images ----------------------------------------------

// Constructed on first use and never destroyed, so images may be forgotten at any point
// of the process's end.
AcceptedImages& TheTable() {
    static AcceptedImages* table = new AcceptedImages;
    return *table;
}

// --- The check of a whole image ------------------------------------------------

// Per-vertex physics work of each type, in bytes (3 x f32 vectors).
constexpr uint64_t kVertexWork[kMaPhysicsTypeCount] = {0, 0, 36, 0, 48, 48};
// Part work of each type.
constexpr uint64_t kPartWork[kMaPhysicsTypeCount] = {0, 36, 0, 8, 0, 0};
// An aligned start can waste up to 127 bytes; MaLayoutBound allows a full 128 for each of four,
// 512 in all.
constexpr uint64_t kLayoutAlignment = 128;

// The tables of a part, each inside the image.
bool PartTablesFit(MaImage image, const MaPart& part) {
    // Covers only where the tables lie. What their records refer to is left to the second pass of
    // MA_CheckImage, which relies on these extents to keep its loops short.
    return TableFits(image, part.vertexOffset, part.vertexCount, kMaVertexSize) &&
           TableFits(image, part.quadOffset, part.quadCount, kMaQuadSize) &&
           TableFits(image, part.linkOffset, part.linkCount, kMaLinkSize) &&
           TableFits(image, part.motionOffset, part.motionCount, kMaMotionSize) &&
           TableFits(image, part.variantOffset, part.variantCount, kMaVariantSize);
}

// Every listed bone of every vertex below the bone count (the list ends at 255).
bool VerticesFit(MaImage image, const MaPart& part, uint32_t boneCount) {
    if (boneCount == 0) return true;  // skinning never runs: the lists are not read
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        MaVertex vertex;
        if (!MaReadVertex(image, part, i, &vertex)) return false;
        // Entries after the 255 are not looked at: with four bones, a list that begins 3, 255
        // passes whatever follows. Code that walks the list must stop at the same mark.
        for (uint8_t bone : vertex.bones) {
            if (bone == kMaNoBone) break;
            if (bone >= boneCount) return false;
        }
    }
    return true;
}

// Quad corners and link ends name vertices of the part.
bool QuadsAndLinksFit(MaImage image, const MaPart& part) {
    // Each index must be below the vertex count, so in a part without vertices a single quad or
    // link is enough to refuse the image.
    for (uint32_t i = 0; i < part.quadCount; ++i) {
        MaQuad quad;
        if (!MaReadQuad(image, part, i, &quad)) return false;
        for (uint16_t corner : quad.corners)
            if (corner >= part.vertexCount) return false;
    }
    for (uint32_t i = 0; i < part.linkCount; ++i) {
        MaLink link;
        if (!MaReadLink(image, part, i, &link) || link.a >= part.vertexCount ||
            link.b >= part.vertexCount)
            return false;
    }
    return true;
}

// Each motion's channels and their frames inside the image; explicit next indices name
// frames of their channel.
bool MotionsFit(MaImage image, const MaPart& part) {
    // At each level the table's extent is tested before its records are walked. A count in the
    // billions thus fails at once, since that many records cannot lie inside the image, and does
    // not first run a loop of that length.
    for (uint32_t m = 0; m < part.motionCount; ++m) {
        MaMotion motion;
        if (!MaReadMotion(image, part, m, &motion) ||
            !TableFits(image, motion.channelOffset, motion.channelCount, kMaChannelSize))
            return false;
        for (uint32_t c = 0; c < motion.channelCount; ++c) {
            MaChannel channel;
            if (!MaReadChannel(image, motion, c, &channel) ||
                !TableFits(image, channel.frameOffset, channel.frameCount, kMaFrameSize))
                return false;
            for (uint32_t f = 0; f < channel.frameCount; ++f) {
                MaFrame frame;
                if (!MaReadFrame(image, channel, f, &frame)) return false;
                // The following-frame mark is no index and is let through; any other value must be
                // below the channel's own frame count. In a channel of three frames, 2 passes and
                // 3 is refused.
                if (frame.next != kMaNextFollowing && frame.next >= channel.frameCount) return false;
            }
        }
    }
    return true;
}

// A list of u32 vertex indices inside the image, each naming a vertex of the part.
bool VertexListFits(MaImage image, uint32_t offset, uint32_t count, uint32_t vertexCount) {
    // An empty list passes once its offset fits. The extent test also bounds the loop below, as
    // count * 4 bytes must lie inside the image.
    if (!TableFits(image, offset, count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t vertex = 0;
        if (!MaReadIndex(image, offset, count, i, &vertex) || vertex >= vertexCount) return false;
    }
    return true;
}

// The force-group table of a type-5 part: the entries that are not skipped and the pinned
// list name vertices of the part.
bool ForceGroupsFit(MaImage image, const MaPart& part) {
    // The force table is examined only for this physics type, and offset 0 means the part has
    // none. Other types pass whatever their offset holds, so they must not read the table.
    if (part.physicsType != kMaPhysicsJellyGroups || part.forceTableOffset == 0) return true;
    MaForceTable table;
    if (!MaReadForceTable(image, part, &table) ||
        !TableFits(image, table.entryOffset, table.entryCount, kMaForceGroupSize) ||
        !VertexListFits(image, table.pinnedOffset, table.pinnedCount, part.vertexCount))
        return false;
    for (uint32_t e = 0; e < table.entryCount; ++e) {
        MaForceGroup group;
        if (!MaReadForceGroup(image, table, e, &group)) return false;
        // The vertex list of a skipped group is not checked, so whoever walks the groups has to
        // test this flag before reading the list.
        if ((group.flags & kMaForceGroupSkip) != 0) continue;
        if (!VertexListFits(image, group.vertexListOffset, group.vertexCount, part.vertexCount))
            return false;
    }
    return true;
}

// Calls fn(key) for every key of the track in every clip of the set; false when fn does.
template <typename Fn>
bool ForEachKey(const KeyTrackSet& set, int32_t track, Fn fn) {
    // A set without clips, or a track without keys, passes. A key that cannot be read counts as a
    // refusal, just like fn returning false, and ends the walk.
    for (uint32_t c = 0; c < set.clipCount; ++c) {
        const int32_t clip = static_cast<int32_t>(c);
        const uint32_t keys = KeyTrackKeyCount(&set, clip, track);
        for (uint32_t k = 0; k < keys; ++k) {
            KeyTrackKey key;
            if (!KeyTrackReadKey(&set, clip, track, k, &key) || !fn(key)) return false;
        }
    }
    return true;
}

// The part's set opens; its shapes hold a point per vertex and its layer switches name
// textures of the image.
bool PartSetFits(MaImage image, const MaHeader& header, const MaPart& part) {
    // Offset 0 stands for a part without a set, which is allowed.
    if (part.setOffset == 0) return true;
    KeyTrackSet set;
    if (!MaOpenSet(image, part.setOffset, &set)) return false;
    // A key's userOffset counts from the start of the set's data, not of the image, so the range
    // is tested against the set's own size. MaReadShapePoint later reads from the same base.
    const bool shapes = ForEachKey(set, kMaPartShape, [&](const KeyTrackKey& key) {
        return TableFits(MaImage{set.data, set.size}, key.userOffset, part.vertexCount,
                         kMaShapeVertexSize);
    });
    // A switch key whose userWord is 0 carries no texture pair, so its offset is not followed.
    // Otherwise both indices of the pair must be below the texture count.
    return shapes && ForEachKey(set, kMaPartLayerSwitch, [&](const KeyTrackKey& key) {
               if (key.userWord == 0) return true;
               uint32_t textures[2];
               return MaReadLayerPair(set, key, textures) && textures[0] < header.textureCount &&
                      textures[1] < header.textureCount;
           });
}

// What the instance layout allots to one part, bounded from above, added to *total.
bool AddPartLayout(MaImage image, const MaPart& part, uint64_t* total) {
    // Only the motion with the most channels counts, so channel states are allotted once for the
    // part and not once per motion. A part with 4 vertices, 1 quad, no motions and physics type 0
    // adds 48 + 112 + 12 = 172 bytes to its two fixed bounds; type 2 would add 4 * 36 = 144 more.
    uint32_t channels = 0;
    if (!MaLargestChannelCount(image, part, &channels)) return false;
    const uint64_t vertices = part.vertexCount;
    // State and positions, physics work, motion-channel states, vertex, UV and index
    // buffers, and the draw entry.
    *total += kMaBoundPartState + vertices * 12 + kPartWork[part.physicsType] +
              vertices * kVertexWork[part.physicsType] + channels * 8 + vertices * (20 + 8) +
              uint64_t{part.quadCount} * 12 + kMaBoundDrawEntry;
    return true;
}

}  // namespace

// --- Records -------------------------------------------------------------------

bool MaReadHeader(MaImage image, MaHeader* header) {
    // The size is tested before the magic, which keeps the comparison off an image that is too
    // short, or null with size 0. The eight words are then read in turn from byte 16 to byte 47,
    // so the order of the assignments is the order in the image.
    ByteReader r = View(image);
    if (!r.has(kMaHeaderSize) || std::memcmp(r.data(), "MA", 2) != 0) return false;
    r.at(16);
    header->textureOffset = r.u32();
    header->textureCount = r.u32();
    header->groupOffset = r.u32();
    header->groupCount = r.u32();
    header->boneOffset = r.u32();
    header->boneCount = r.u32();
    header->mainSetOffset = r.u32();
    header->mainSetPresent = r.u32();
    return r.ok();
}

// The record readers share one pattern: fields are stored as they are read and the outcome is
// reported once at the end. After false the output holds nothing to rely on, including the offset,
// which is computed without waiting for the index test.
bool MaReadTexture(MaImage image, const MaHeader& header, uint32_t index, MaTexture* texture) {
    ByteReader r = Record(image, header.textureOffset, header.textureCount, index, kMaTextureSize);
    texture->offset = header.textureOffset + index * kMaTextureSize;
    r.at(kMaTextureWidth);
    texture->width = r.u32();
    texture->height = r.u32();
    texture->runtimeTexture = r.u32();
    return r.ok();
}

bool MaReadGroup(MaImage image, const MaHeader& header, uint32_t index, MaGroup* group) {
    ByteReader r = Record(image, header.groupOffset, header.groupCount, index, kMaGroupSize);
    group->offset = header.groupOffset + index * kMaGroupSize;
    r.at(kGroupDisabledAt);
    group->disabled = r.u32();
    group->textureIndex = r.u32();
    group->partOffset = r.u32();
    group->partCount = r.u32();
    return r.ok();
}

bool MaReadBone(MaImage image, const MaHeader& header, uint32_t index, MaBone* bone) {
    ByteReader r = Record(image, header.boneOffset, header.boneCount, index, kMaBoneSize);
    bone->offset = header.boneOffset + index * kMaBoneSize;
    bone->setOffset = r.u32At(kBoneSetAt);
    r.at(kBonePivotAt);
    ReadFloats(r, bone->pivot, 3);
    // Read as signed so that negative values also end as -1. With ten bones, parent 9 is kept
    // while 10 and -5 both become -1, so a caller needs only a test for a negative value before
    // using the index.
    const int32_t parent = static_cast<int32_t>(r.u32At(kBoneParentAt));
    // An index outside the table counts as no parent.
    bone->parent = parent >= 0 && static_cast<uint32_t>(parent) < header.boneCount ? parent : -1;
    bone->flags = r.u32At(kBoneFlagsAt);
    return r.ok();
}

bool MaReadPart(MaImage image, const MaGroup& group, uint32_t index, MaPart* part) {
    ByteReader r = Record(image, group.partOffset, group.partCount, index, kMaPartSize);
    part->offset = group.partOffset + index * kMaPartSize;
    r.at(kPartDepthScaleAt);
    part->depthScale = r.f32();
    part->amplitude = r.f32();
    const uint32_t type = r.u32();
    // An unknown type is treated as no physics. AddPartLayout indexes kPartWork and kVertexWork
    // with this value untested, so it has to be below kMaPhysicsTypeCount from here on.
    part->physicsType = type < kMaPhysicsTypeCount ? type : kMaPhysicsNone;
    ReadFloats(r, part->params, 6);
    r.at(kPartVertexTableAt);
    part->vertexOffset = r.u32();
    part->vertexCount = r.u32();
    r.at(kPartQuadTableAt);
    part->quadOffset = r.u32();
    part->quadCount = r.u32();
    r.at(kPartLinkTableAt);
    part->linkOffset = r.u32();
    part->linkCount = r.u32();
    part->flags = r.u32At(kPartFlagsAt);
    // Seven floats run from 348 to 375, ending exactly where the motion table's fields begin at
    // 376; one float more or less in these reads would shift the ones after it.
    r.at(kPartScrollAt);
    ReadFloats(r, part->scrollSpeed, 2);
    ReadFloats(r, part->positionOffset, 3);
    ReadFloats(r, part->positionScale, 2);
    r.at(kPartMotionTableAt);
    part->motionOffset = r.u32();
    part->motionCount = r.u32();
    part->maxForceLength = r.f32();
    part->setOffset = r.u32At(kPartSetAt);
    r.at(kPartForceTableAt);
    part->forceTableOffset = r.u32();
    part->variantOffset = r.u32();
    part->variantCount = r.u32();
    return r.ok();
}

bool MaReadVertex(MaImage image, const MaPart& part, uint32_t index, MaVertex* vertex) {
    ByteReader r = Record(image, part.vertexOffset, part.vertexCount, index, kMaVertexSize);
    vertex->u = r.f32();
    vertex->v = r.f32();
    // Bytes 8 to 15 are passed over. From here depth, influence, the weights and then the bone
    // bytes follow one another without a gap, so their order must stay as it is.
    r.at(kVertexDepthAt);
    vertex->depth = r.f32();
    vertex->influence = r.f32();
    ReadFloats(r, vertex->weights, kMaVertexBones);
    for (uint8_t& bone : vertex->bones) bone = r.u8();
    return r.ok();
}

bool MaReadQuad(MaImage image, const MaPart& part, uint32_t index, MaQuad* quad) {
    ByteReader r = Record(image, part.quadOffset, part.quadCount, index, kMaQuadSize);
    for (int c = 0; c < 4; ++c) quad->corners[c] = r.u16At(c * kQuadCornerStep);
    return r.ok();
}

bool MaReadLink(MaImage image, const MaPart& part, uint32_t index, MaLink* link) {
    ByteReader r = Record(image, part.linkOffset, part.linkCount, index, kMaLinkSize);
    link->a = r.u32();
    link->b = r.u32();
    return r.ok();
}

bool MaReadMotion(MaImage image, const MaPart& part, uint32_t index, MaMotion* motion) {
    ByteReader r = Record(image, part.motionOffset, part.motionCount, index, kMaMotionSize);
    motion->channelOffset = r.u32();
    motion->channelCount = r.u32();
    return r.ok();
}

bool MaReadChannel(MaImage image, const MaMotion& motion, uint32_t index, MaChannel* channel) {
    ByteReader r = Record(image, motion.channelOffset, motion.channelCount, index, kMaChannelSize);
    channel->target = r.u32();
    channel->frameOffset = r.u32();
    channel->frameCount = r.u32();
    return r.ok();
}

bool MaReadFrame(MaImage image, const MaChannel& channel, uint32_t index, MaFrame* frame) {
    ByteReader r = Record(image, channel.frameOffset, channel.frameCount, index, kMaFrameSize);
    frame->flags = r.u32();
    frame->duration = r.u32();
    // Handed out as stored: the caller has to recognise kMaNextFollowing before using it as a
    // frame index.
    frame->next = r.u32();
    ReadFloats(r, frame->values, 4);
    return r.ok();
}

bool MaReadVariant(MaImage image, const MaPart& part, uint32_t index, MaVariant* variant) {
    ByteReader r = Record(image, part.variantOffset, part.variantCount, index, kMaVariantSize);
    r.at(kVariantIdAt);
    variant->id = r.u32();
    variant->dataOffset = r.u32();
    return r.ok();
}

bool MaReadForceTable(MaImage image, const MaPart& part, MaForceTable* table) {
    // Offset 0 means no table, and *table is then left untouched. Otherwise the table is read as a
    // one-record table at index 0, so that Record does the bounds test here as well.
    if (part.forceTableOffset == 0) return false;
    ByteReader r = Record(image, part.forceTableOffset, 1, 0, kMaForceTableSize);
    table->entryCount = r.u32();
    table->entryOffset = r.u32();
    table->entrySize = r.u32();
    table->pinnedCount = r.u32();
    table->pinnedOffset = r.u32();
    return r.ok();
}

bool MaReadForceGroup(MaImage image, const MaForceTable& table, uint32_t index, MaForceGroup* group) {
    ByteReader r = Record(image, table.entryOffset, table.entryCount, index, kMaForceGroupSize);
    r.at(kForceGroupListAt);
    group->vertexListOffset = r.u32();
    group->vertexCount = r.u32();
    group->flags = r.u32();
    return r.ok();
}

// A part without motions gives 0 and true; false means a motion record could not be read, and
// *largest may then hold the result of the earlier ones only.
bool MaLargestChannelCount(MaImage image, const MaPart& part, uint32_t* largest) {
    *largest = 0;
    for (uint32_t m = 0; m < part.motionCount; ++m) {
        MaMotion motion;
        if (!MaReadMotion(image, part, m, &motion)) return false;
        if (motion.channelCount > *largest) *largest = motion.channelCount;
    }
    return true;
}

bool MaReadIndex(MaImage image, uint32_t listOffset, uint32_t count, uint32_t index, uint32_t* value) {
    ByteReader r = Record(image, listOffset, count, index, 4);
    *value = r.u32();
    return r.ok();
}

bool MaOpenSet(MaImage image, uint32_t setOffset, KeyTrackSet* set) {
    return KeyTrackOpenSet(image.data, image.size, setOffset, set);
}

// The pair is two u32 at the key's userOffset within the set's data. A key with userWord 0 has no
// pair, so callers test that word first, as PartSetFits does.
bool MaReadLayerPair(const KeyTrackSet& set, const KeyTrackKey& key, uint32_t textures[2]) {
    ByteReader r = Record(MaImage{set.data, set.size}, key.userOffset, 1, 0, 8);
    textures[0] = r.u32();
    textures[1] = r.u32();
    return r.ok();
}

bool MaReadShapePoint(const KeyTrackSet& set, const KeyTrackKey& key, uint32_t vertex, float out[2]) {
    ByteReader view(set.data, set.size);
    // The vertex is not compared with a count here; only its 8 bytes must lie inside the set. The
    // offset is summed in 64 bits, so a large userOffset cannot wrap back to the start of the set.
    ByteReader r = view.sub(key.userOffset + uint64_t{vertex} * kMaShapeVertexSize, 8);
    out[0] = r.f32();
    out[1] = r.f32();
    return r.ok();
}

// --- The whole image -----------------------------------------------------------

uint64_t MaLayoutBound(MaImage image) {
    // An image that cannot be read answers UINT64_MAX, so a caller comparing the result with its
    // limit refuses it without a separate error path.
    MaHeader header;
    if (!MaReadHeader(image, &header)) return UINT64_MAX;
    const uint64_t bones = header.boneCount;
    // The record, the force points and the active list, two matrices and a state per
    // bone, and the padding of the four 128-byte starts.
    uint64_t total = kMaBoundInstance + (2 * uint64_t{kMaForcePointCapacity} + 1) * kMaBoundForcePoint +
                     bones * (2 * kMaBoundMatrix + kMaBoundBoneState) + 4 * kLayoutAlignment;
    // Only parts of enabled groups are counted, so an instance laid out within this bound must
    // leave out the disabled ones too.
    const bool read = MaForEachEnabledPart(image, header, [&](const MaGroup&, const MaPart& part) {
        return AddPartLayout(image, part, &total);
    });
    return read ? total : UINT64_MAX;
}

bool MA_CheckImage(const void* bytes, size_t size) {
    // Null is given size 0 whatever the caller passed, and then fails the header's size test.
    const MaImage image{static_cast<const uint8_t*>(bytes), bytes == nullptr ? 0 : size};
    MaHeader header;
    if (!MaReadHeader(image, &header) ||
        !TableFits(image, header.textureOffset, header.textureCount, kMaTextureSize) ||
        !TableFits(image, header.groupOffset, header.groupCount, kMaGroupSize) ||
        !TableFits(image, header.boneOffset, header.boneCount, kMaBoneSize))
        return false;
    KeyTrackSet set;
    // The main set is opened only when the header says it is present. The bones below have no such
    // choice: each bone's set must open, whatever its offset.
    if (header.mainSetPresent != 0 && !MaOpenSet(image, header.mainSetOffset, &set)) return false;
    for (uint32_t b = 0; b < header.boneCount; ++b) {
        MaBone bone;
        if (!MaReadBone(image, header, b, &bone) || !MaOpenSet(image, bone.setOffset, &set))
            return false;
    }
    // The totals first, so that the per-vertex checks below run over a bounded count.
    uint64_t vertices = 0;
    // The vertex total is tested as it grows, part by part; being 64 bits wide, it cannot be
    // wrapped by adding 32-bit counts. The group's texture index is tested here as well, once for
    // each of its parts.
    const bool counted = MaForEachEnabledPart(image, header, [&](const MaGroup& group, const MaPart& part) {
        vertices += part.vertexCount;
        return group.textureIndex < header.textureCount && vertices <= kMaMaxVertices &&
               PartTablesFit(image, part);
    });
    // The bound must fit 32 bits: 4294967295 passes and 4294967296 is refused, as is the
    // UINT64_MAX of a failed read. The counts are tested first so that the bound is worked out
    // from tables known to lie inside the image.
    if (!counted || MaLayoutBound(image) >= (uint64_t{1} << 32)) return false;
    // This second pass follows the references inside the tables. Disabled groups are left out of
    // both passes, so acceptance says nothing about their parts, and code that reads an accepted
    // image must skip them too.
    return MaForEachEnabledPart(image, header, [&](const MaGroup&, const MaPart& part) {
        return VerticesFit(image, part, header.boneCount) && QuadsAndLinksFit(image, part) &&
               MotionsFit(image, part) && ForceGroupsFit(image, part) &&
               PartSetFits(image, header, part);
    });
}

bool MA_AcceptImage(const void* bytes, size_t size) {
    if (!MA_CheckImage(bytes, size)) return false;
    // Later lookups return the size noted here without checking the image again, so its counts and
    // offsets must stay as they are while it is listed.
    TheTable().Accept(bytes, size);
    return true;
}

// Must be called before the memory is freed or reused. Entries are found by address, so other data
// placed there later would be taken for the accepted image, with the old size.
void MA_ForgetImage(const void* bytes) {
    TheTable().Forget(bytes);
}

// Answers only for the exact start address given on acceptance; *image is left unchanged when the
// lookup fails.
bool MA_FindImage(const void* bytes, MaImage* image) {
    size_t size = 0;
    if (!TheTable().Find(bytes, &size)) return false;
    *image = MaImage{static_cast<const uint8_t*>(bytes), size};
    return true;
}

// Each call looks the image up and reads its header again, so nothing is cached that could outlive
// MA_ForgetImage. Null covers an image that is not listed as well as an index at or past the
// texture count.
const uint8_t* MA_GetTextureEntry(const uint8_t* image, uint32_t n) {
    MaImage accepted;
    MaHeader header;
    if (!MA_FindImage(image, &accepted) || !MaReadHeader(accepted, &header) ||
        n >= header.textureCount)
        return nullptr;
    return image + header.textureOffset + uint64_t{n} * kMaTextureSize;  // checked on acceptance
}

uint8_t* MA_GetTextureEntry(uint8_t* image, uint32_t n) {
    // The cast to const selects the overload above; without it this function would call itself
    // without end. Taking const off the result is allowed because the caller passed a writable
    // image.
    return const_cast<uint8_t*>(MA_GetTextureEntry(static_cast<const uint8_t*>(image), n));
}
