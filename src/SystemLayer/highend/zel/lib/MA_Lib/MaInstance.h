// Picture-animation instances: one playing copy of an accepted MA image, in one block of
// the engine heap sized by the layout pass, holding the play state of every key-track set,
// the bone matrices, the deformed positions and physics work of every part, the force
// points and the draw entries, with the vertex and index buffers in emulated GPU memory.
// The character-picture code makes one per animated picture, selects animation numbers,
// updates it once a frame and queues its drawing; one update is one step, never a time.
//
// Everything here runs on the main thread. The image is read in place (it was checked whole
// when it was accepted) and must outlive its instances; the layout pass writes its run-time
// offsets into the image's part records, the same for every instance made with the same
// flags and force-point capacity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/KeyTrack.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaFile.h"

struct GpuMemHandle;

// Creation flags.
enum : uint32_t {
    kMaSeparateBuffers = 0x1,  // vertex and index buffers in GPU memory, not in the block
};

// Instance flags; both are cleared by every update.
enum : uint32_t {
    kMaAnimationSet = 0x1,  // MA_SetAnimation ran since the last update
    kMaFirstUpdate = 0x2,   // set at creation: the first update starts no UV cross-fade
};

// Part-state flags.
enum : uint32_t {
    kMaPositionsReset = 0x1,  // the next update without a shape key resets the positions
};

// The allocation tag of instance blocks.
constexpr const char* kMaInstanceTag = "Root\\SystemLayer\\highend\\zel\\lib\\MA_Lib\\Handheld\\MA_Draw";

// A force that acts on the physics of parts: its vector, where it acts and how far. The
// owner may fill an instance's force points; the library never writes them.
struct MaForcePoint {
    float vector[3];
    float position[2];
    float radius;  // 0 or less never reaches a vertex
};

// One vertex of the vertex buffer.
struct MaBufferVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(MaBufferVertex) == 20, "the shader sets read a 20-byte stride");

// Where the layout pass put things in the block (offsets from its start).
struct MaLayout {
    uint32_t total;
    uint32_t drawListOffset;
    uint32_t drawEntryCount;
    uint32_t vertexBufferOffset;  // 0 with separate buffers
    uint32_t vertexCount;
    uint32_t uvBufferOffset;  // 0 with separate buffers
    uint32_t uvVertexCount;
    uint32_t indexBufferOffset;  // 0 with separate buffers
    uint32_t indexCount;         // six a quad
};

// How one part is drawn this frame: one indexed draw with one or two texture layers.
struct MaDrawEntry {
    uint32_t flags;  // the part's flags
    uint32_t firstIndex;
    uint32_t indexCount;
    uint32_t firstVertex;
    float blend;      // weight of layer 1
    float dualAlpha;  // the colour alpha with two layers
    float alpha;      // the colour alpha with one layer
    float uvOffset0[2];
    uint32_t texture0;  // texture index of layer 0
    float secondAlpha;  // layer 1's alpha, taken over when layer 1 replaces layer 0
    float uvOffset1[2];
    uint32_t texture1;
    uint32_t layerCount;  // 1 or 2; a larger value counts as 2
    const uint8_t* part;  // the part record in the image
};

// The play state of one bone.
struct MaBoneState {
    float lag[2];      // the point that trails the parent's origin
    float swing;       // added to the rotation about z
    float values[3][4];  // translation, rotation (radians), scale
    KeyTrackState state;
    KeyTrackSet set;
    MaBone bone;  // the bone record as read
};

// The play state of one part of an enabled group; its positions follow it in the block.
struct MaPartState {
    float uvScroll[2];
    float lastUvOffset[2];
    MaForcePoint ownForce;  // nothing writes it, so it stays zero
    float track2Force[4];
    float positionOffset[3];  // from motion target 2
    uint32_t firstVertex;
    int32_t motion;            // the current motion, -1 for none
    const uint8_t* variant;    // the selected variant record, or null
    MaDrawEntry* drawEntry;
    float* positions;          // x, y, depth of each vertex
    KeyTrackState state;
    uint32_t flags;            // kMaPositionsReset
    // What the update needs of the part's records, read once at creation.
    bool hasSet;
    KeyTrackSet set;
    MaPart part;
    uint32_t textureIndex;  // the group's
    uint32_t textureWidth, textureHeight;
    uint32_t motionChannels;  // room for this many channel states
    uint8_t* physicsWork;     // the part work of its physics type
    uint8_t* vertexWork;      // the per-vertex work
    uint32_t* motionStates;   // frame index and counter of each channel
    MaPartState* next;        // the next part in table order, or null
};

struct MaInstance {
    uint32_t updateCount;
    uint32_t flags;  // kMaAnimationSet, kMaFirstUpdate
    MaForcePoint* forcePoints;
    uint32_t capacity;
    MaForcePoint* activeForces;  // capacity + 1 records
    uint32_t activeCount;
    uint8_t* image;
    MaLayout layout;
    int32_t animation;  // the number last set
    MaBoneState* boneStates;
    Matrix44* bonesA;  // without breathing; children build on these
    Matrix44* bonesB;  // with breathing; the skinning uses these
    float breathingAmplitude;
    float speed;
    float phase;  // 0 to 1
    KeyTrackState mainState;
    float breathingFactor;
    uint32_t creationFlags;  // kMaSeparateBuffers
    uint16_t* indexBuffer;
    MaBufferVertex* vertexBuffer;
    GpuMemHandle* vertexMemory;
    GpuMemHandle* indexMemory;
    float stiffnessFactor;    // physics type 5
    float dampingFactor;      // physics type 5
    float forceLengthFactor;  // physics types 4 and 5
    // The image's extent and what the update walks, set at creation.
    size_t imageSize;
    bool hasMainSet;
    KeyTrackSet mainSet;
    uint32_t boneCount;
    uint32_t partCount;       // parts of the enabled groups
    MaPartState* firstPart;   // the others follow, each after its positions
    MaDrawEntry* drawEntries;
};

// The records stay inside the bounds the image check assumed for the layout's total.
static_assert(sizeof(MaInstance) <= kMaBoundInstance, "instance record over its bound");
static_assert(sizeof(MaForcePoint) <= kMaBoundForcePoint, "force point over its bound");
static_assert(sizeof(MaBoneState) <= kMaBoundBoneState, "bone state over its bound");
static_assert(sizeof(Matrix44) <= kMaBoundMatrix, "matrix over its bound");
static_assert(sizeof(MaPartState) <= kMaBoundPartState, "part state over its bound");
static_assert(sizeof(MaDrawEntry) <= kMaBoundDrawEntry, "draw entry over its bound");

// The instance block's size for the image, with the layout in *layout when asked; writes
// the run-time offsets into the image's part records. 0 for an image that was not accepted
// or whose total does not fit 32 bits.
uint32_t MA_ComputeLayout(void* image, MaLayout* layout, uint32_t flags, uint32_t capacity);
// A new instance of an accepted image (separate GPU buffers, 10 force points) playing
// animation number 0; null when the image was not accepted, the block cannot be had or a
// GPU buffer cannot be had (nothing is left allocated then). id is the allocation's line.
MaInstance* MA_PlayInit(void* image, int32_t id);
// Sets up a block of MA_ComputeLayout's size; 1, or 0 when a GPU buffer cannot be had.
int32_t MA_InitInstance(void* image, MaInstance* instance, uint32_t flags, uint32_t capacity);
// Selects animation number n in every set, motion and bone.
void MA_SetAnimation(MaInstance* instance, int32_t n);
// Each part's first variant record of that id, or none.
void MA_SelectVariant(MaInstance* instance, uint32_t id);
// One update: the phase, bones, shapes, skinning, motions, tracks, physics, draw entries.
void MA_Update(MaInstance* instance);
// Frees the GPU buffers and the block; null does nothing.
void MA_Destroy(MaInstance* instance);

