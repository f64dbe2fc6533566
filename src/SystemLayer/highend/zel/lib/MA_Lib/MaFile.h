// Picture-animation images ("MA"): one animated character picture made of textured 2D
// meshes (parts) grouped by texture, bent by bones, morphed by shape keys, moved by
// per-vertex physics and driven by key-track sets and frame motions. The images come
// embedded in containers and are outside data, so each one is checked whole once, when it
// enters the library (MA_AcceptImage), and afterwards read in place without a check per
// vertex per frame; every reader here still reads through the bounded reader.
//
// The library keeps a small table of accepted images {address, size}: the instances and
// the key-track calls on an image's sets take the image's extent from there, and an image
// that is not in the table is never played.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemLayer/highend/zel/KeyTrack.h"
#include "platform/base/ByteReader.h"

// Record sizes (bytes).
constexpr uint32_t kMaHeaderSize = 48;
constexpr uint32_t kMaTextureSize = 780;
constexpr uint32_t kMaGroupSize = 180;
constexpr uint32_t kMaBoneSize = 592;
constexpr uint32_t kMaPartSize = 520;
constexpr uint32_t kMaVertexSize = 64;
constexpr uint32_t kMaQuadSize = 32;
constexpr uint32_t kMaLinkSize = 12;
constexpr uint32_t kMaMotionSize = 76;
constexpr uint32_t kMaChannelSize = 76;
constexpr uint32_t kMaFrameSize = 108;
constexpr uint32_t kMaVariantSize = 128;
constexpr uint32_t kMaForceTableSize = 20;
constexpr uint32_t kMaForceGroupSize = 32;  // entries are walked at this step
constexpr uint32_t kMaShapeVertexSize = 12;  // x, y and a third value that is not read

// Fields that the container upload and the drawing reach inside a texture record.
constexpr uint32_t kMaTextureHandle = 648;  // the run-time texture: a 32-bit registry id
constexpr uint32_t kMaTextureWidth = 640;
constexpr uint32_t kMaTextureHeight = 644;

// Run-time words of a part record that the instance layout writes into the image.
enum : uint32_t {
    kMaPartVertexWorkAt = 308,   // per-vertex physics states in the instance
    kMaPartQuadWorkAt = 320,     // per-quad physics data (no type uses it)
    kMaPartLinkWorkAt = 332,     // per-link physics data (no type uses it)
    kMaPartStateAt = 340,        // the part's state in the instance
    kMaPartPhysicsWorkAt = 344,  // the part's physics work in the instance
    kMaPartMotionStateAt = 388,  // the part's motion-channel states in the instance
};

// Bones a vertex lists at most; the index 255 ends a shorter list.
constexpr int32_t kMaVertexBones = 8;
constexpr uint8_t kMaNoBone = 255;
// Vertex indices are 16 bits: the enabled groups hold at most this many vertices.
constexpr uint32_t kMaMaxVertices = 65535;
// A frame's next index that means the following frame (the last one repeats).
constexpr uint32_t kMaNextFollowing = 0xFFFFFFFFu;
// A vertex with an influence at or below this is pinned by the physics.
constexpr float kMaPinnedInfluence = 0.01f;

// Physics types; a type above 5 in a file counts as none.
enum : uint32_t {
    kMaPhysicsNone = 0,
    kMaPhysicsSpring = 1,  // one spring for the whole part
    kMaPhysicsCloth = 2,   // points joined by the link table
    kMaPhysicsSway = 3,    // two waves across the part
    kMaPhysicsJelly = 4,   // a spring per vertex
    kMaPhysicsJellyGroups = 5,  // as 4, with the force-group table
    kMaPhysicsTypeCount = 6,
};

// Bone flags.
enum : uint32_t {
    kMaBoneBreathing = 0x1,  // scaled by the breathing phase
    kMaBoneSwing = 0x2,      // lags behind its parent's motion
};

// Part flags.
enum : uint32_t {
    kMaPartDepth = 0x1,       // the vertex depth is used (else 0 before the offset)
    kMaPartScroll = 0x2,      // UV scroll by the scroll speed
    kMaPartForces = 0x4,      // force points act on the part
    kMaPartKeepMotion = 0x8,  // a new animation number without a motion keeps the current one
    kMaPart3D = 0x10,         // cloth links and motion in three dimensions
    kMaPartSkinDivide = 0x20, // weights summing below 1 are divided by their sum
    kMaPartUvFade = 0x40,     // a UV offset change cross-fades from the old offset
};

// Tracks of the key-track sets.
enum : int32_t {
    kMaMainSpeed = 0,      // main set: speed factor of the breathing phase
    kMaMainBreathing = 1,  // main set: breathing factor
    kMaBoneTranslation = 0,
    kMaBoneRotation = 1,   // radians
    kMaBoneScale = 2,
    kMaPartAlpha = 0,
    kMaPartAmplitude = 1,  // added to the part's amplitude
    kMaPartForce = 2,
    kMaPartUvOffset = 3,   // added to the UV offset
    kMaPartShape = 4,      // a key's user offset points to the key's shape
    kMaPartLayerSwitch = 5,  // a key with a user word has two texture indices at its user offset
};

// Targets of a motion channel.
enum : uint32_t {
    kMaTargetUvOffset = 0,
    kMaTargetAmplitude = 1,
    kMaTargetPosition = 2,
};

// Frame flags.
enum : uint32_t {
    kMaFrameInterpolate = 0x1,  // interpolated towards the next frame
};

// Force-group entry flags.
enum : uint32_t {
    kMaForceGroupSkip = 0x1,
};

// An image in memory: its bytes and how many there are.
struct MaImage {
    const uint8_t* data;
    size_t size;
};

struct MaHeader {
    uint32_t textureOffset, textureCount;
    uint32_t groupOffset, groupCount;
    uint32_t boneOffset, boneCount;
    uint32_t mainSetOffset;
    uint32_t mainSetPresent;  // non-zero when the main set is there
};

struct MaTexture {
    uint32_t offset;  // of the record in the image
    uint32_t width, height;
    uint32_t runtimeTexture;  // registry id of the linked texture; 0 for none
};

struct MaGroup {
    uint32_t offset;
    uint32_t disabled;  // non-zero: skipped everywhere
    uint32_t textureIndex;
    uint32_t partOffset, partCount;
};

struct MaBone {
    uint32_t offset;
    uint32_t setOffset;  // tracks 0 translation, 1 rotation, 2 scale
    float pivot[3];
    int32_t parent;  // -1 for none, also for an index outside the bone table
    uint32_t flags;
};

struct MaPart {
    uint32_t offset;
    float depthScale;  // the vertex depth is multiplied by 30 times this
    float amplitude;
    uint32_t physicsType;  // 0 to 5; a larger type in the file reads as 0
    float params[6];
    uint32_t vertexOffset, vertexCount;
    uint32_t quadOffset, quadCount;
    uint32_t linkOffset, linkCount;
    uint32_t flags;
    float scrollSpeed[2];
    float positionOffset[3];
    float positionScale[2];
    uint32_t motionOffset, motionCount;  // motion n belongs to animation number n
    float maxForceLength;
    uint32_t setOffset;         // 0 for none
    uint32_t forceTableOffset;  // 0 for none; read for physics type 5
    uint32_t variantOffset, variantCount;
};

struct MaVertex {
    float u, v;  // texture coordinates, also the base position
    float depth;
    float influence;
    float weights[kMaVertexBones];
    uint8_t bones[kMaVertexBones];  // 255 ends the list
};

struct MaQuad {
    uint16_t corners[4];  // drawn as (c0, c1, c3) and (c1, c2, c3)
};

struct MaLink {
    uint32_t a, b;
};

struct MaMotion {
    uint32_t channelOffset, channelCount;
};

struct MaChannel {
    uint32_t target;
    uint32_t frameOffset, frameCount;
};

struct MaFrame {
    uint32_t flags;
    uint32_t duration;  // in updates
    uint32_t next;      // 0xFFFFFFFF: the following frame
    float values[4];
};

struct MaVariant {
    uint32_t id;
    uint32_t dataOffset;
};

struct MaForceTable {
    uint32_t entryCount, entryOffset;
    uint32_t entrySize;  // as written; the entries are walked at 32-byte steps
    uint32_t pinnedCount, pinnedOffset;
};

struct MaForceGroup {
    uint32_t vertexListOffset, vertexCount;
    uint32_t flags;
};

// --- The whole image -----------------------------------------------------------

// True when the image may be played: the magic, every table inside the image, every
// key-track set opening against the image's extent, and every index that a later read
// follows (texture, bone, vertex, frame) inside its table; the enabled groups hold at
// most 65535 vertices, and the instance layout of the image stays below 2^32 bytes.
// Checked in 64-bit arithmetic. Groups marked disabled are never read past their record,
// and with no bones the vertices' bone lists are never read, so neither is checked.
bool MA_CheckImage(const void* bytes, size_t size);
// Checks the image and enters it into the table of accepted images; false, and the table
// unchanged, when the check refuses it.
bool MA_AcceptImage(const void* bytes, size_t size);
// Takes the image out of the table (nothing when it is not there).
void MA_ForgetImage(const void* bytes);
// The accepted image at that address with its extent; false when it is not in the table.
bool MA_FindImage(const void* bytes, MaImage* image);

// Texture record n of an accepted image, or null when the image was not accepted or n is
// not below its texture count.
uint8_t* MA_GetTextureEntry(uint8_t* image, uint32_t n);
const uint8_t* MA_GetTextureEntry(const uint8_t* image, uint32_t n);

// An upper bound of the instance layout's total for the image, summed in 64 bits, from
// the largest record sizes the instance may use (the instance module holds its records to
// them); UINT64_MAX when the image's tables cannot be read.
uint64_t MaLayoutBound(MaImage image);
constexpr uint64_t kMaBoundInstance = 2048;   // the instance record
constexpr uint64_t kMaBoundForcePoint = 32;   // a force point
constexpr uint64_t kMaBoundBoneState = 1024;  // a bone's state
constexpr uint64_t kMaBoundMatrix = 64;       // a bone matrix
constexpr uint64_t kMaBoundPartState = 1024;  // a part's state, before its positions
constexpr uint64_t kMaBoundDrawEntry = 128;   // a draw entry
constexpr uint32_t kMaForcePointCapacity = 10;

// --- Records -------------------------------------------------------------------
// Each reader answers false when the record, or the table it belongs to, does not lie
// inside the image (or the index is not below its count); the output is then undefined.

bool MaReadHeader(MaImage image, MaHeader* header);
bool MaReadTexture(MaImage image, const MaHeader& header, uint32_t index, MaTexture* texture);
bool MaReadGroup(MaImage image, const MaHeader& header, uint32_t index, MaGroup* group);
bool MaReadBone(MaImage image, const MaHeader& header, uint32_t index, MaBone* bone);
bool MaReadPart(MaImage image, const MaGroup& group, uint32_t index, MaPart* part);
bool MaReadVertex(MaImage image, const MaPart& part, uint32_t index, MaVertex* vertex);
bool MaReadQuad(MaImage image, const MaPart& part, uint32_t index, MaQuad* quad);
bool MaReadLink(MaImage image, const MaPart& part, uint32_t index, MaLink* link);
bool MaReadMotion(MaImage image, const MaPart& part, uint32_t index, MaMotion* motion);
bool MaReadChannel(MaImage image, const MaMotion& motion, uint32_t index, MaChannel* channel);
bool MaReadFrame(MaImage image, const MaChannel& channel, uint32_t index, MaFrame* frame);
bool MaReadVariant(MaImage image, const MaPart& part, uint32_t index, MaVariant* variant);
// The part's force-group table; false also when the part has none (offset 0).
bool MaReadForceTable(MaImage image, const MaPart& part, MaForceTable* table);
bool MaReadForceGroup(MaImage image, const MaForceTable& table, uint32_t index, MaForceGroup* group);
// Entry index of a list of u32 vertex indices (a force group's or the pinned list).
bool MaReadIndex(MaImage image, uint32_t listOffset, uint32_t count, uint32_t index, uint32_t* value);

// The largest channel count among the part's motions; false when a motion lies outside.
bool MaLargestChannelCount(MaImage image, const MaPart& part, uint32_t* largest);

// Calls fn(group, part) for every part of every enabled group, in table order; false when
// fn does, or when a group record or a part table cannot be read.
template <typename Fn>
bool MaForEachEnabledPart(MaImage image, const MaHeader& header, Fn fn) {
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        MaGroup group;
        if (!MaReadGroup(image, header, g, &group)) return false;
        if (group.disabled != 0) continue;
        uint64_t length = 0;
        if (!CheckedMul(group.partCount, kMaPartSize, &length) || !RangeFits(group.partOffset, length, image.size))
            return false;
        for (uint32_t p = 0; p < group.partCount; ++p) {
            MaPart part;
            if (!MaReadPart(image, group, p, &part) || !fn(group, part)) return false;
        }
    }
    return true;
}

// Opens a key-track set of the image against the image's extent.
bool MaOpenSet(MaImage image, uint32_t setOffset, KeyTrackSet* set);
// The two texture indices of a layer-switch key (at its user offset from the set's start).
bool MaReadLayerPair(const KeyTrackSet& set, const KeyTrackKey& key, uint32_t textures[2]);
// Vertex index of a shape key's shape (at its user offset from the set's start): x and y.
bool MaReadShapePoint(const KeyTrackSet& set, const KeyTrackKey& key, uint32_t vertex, float out[2]);
