// The physics of picture-animation parts: once per update, after the key tracks, shape
// keys, skinning and motions have placed a part's positions, the operation of the part's
// physics type turns them into the final vertices in the vertex buffer. Springs, cloth,
// sway and jelly make hair, cloth and soft parts lag, swing and wobble; they react to the
// force points that the owner may place, to the part's motion offset and to the force track
// of its key-track set. All work lies in the instance block; nothing is allocated.
#pragma once

#include <cstdint>
#include <cstring>

#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"

// What one update operation reads besides the part's own work.
struct MaPhysicsInput {
    MaInstance* instance;
    MaPartState* state;     // its part, positions, work and texture size
    const uint8_t* vertices;  // the part's vertex table in the image
    float amplitude;        // the part's amplitude times the motion's, plus track 1
    MaBufferVertex* out;    // the part's first vertex in the vertex buffer
};

using MaPhysicsUpdateFn = void (*)(const MaPhysicsInput& input);
// Runs at creation once the part's positions are set.
using MaPhysicsInitFn = void (*)(MaInstance* instance, MaPartState* state);

// One row of the physics table: its operations and the work it keeps (bytes).
struct MaPhysicsType {
    MaPhysicsUpdateFn update;
    MaPhysicsInitFn init;  // null: the work starts cleared
    uint32_t partWork;
    uint32_t vertexWork;
    uint32_t quadWork;  // no type keeps any
    uint32_t linkWork;  // no type keeps any
};

// Indexed by the part's physics type (0 to 5).
extern const MaPhysicsType kMaPhysicsTable[kMaPhysicsTypeCount];

// The work of the types that keep some.
struct MaSpringWork {  // type 1, for the whole part
    float displacement[3];
    float accumulator[3];
    float velocity[3];
};
struct MaClothPoint {  // type 2, per vertex
    float point[3];
    float velocity[3];
    float accumulator[3];
};
struct MaSwayWork {  // type 3, for the whole part
    float phase[2];
};
struct MaJellyPoint {  // types 4 and 5, per vertex
    float displacement[3];
    float accumulator[3];
    float velocity[3];
    float lastTarget[3];
};

void MaPhysicsNone(const MaPhysicsInput& input);
void MaPhysicsSpring(const MaPhysicsInput& input);
void MaPhysicsCloth(const MaPhysicsInput& input);
void MaPhysicsClothInit(MaInstance* instance, MaPartState* state);
void MaPhysicsSway(const MaPhysicsInput& input);
void MaPhysicsJelly(const MaPhysicsInput& input);
void MaPhysicsJellyInit(MaInstance* instance, MaPartState* state);
void MaPhysicsJellyGroups(const MaPhysicsInput& input);

// The force on a part of types 1 to 3: the active forces, the position offset and the
// track-2 force summed into out[3]; -1 when that is shorter than 0.01 (out as summed),
// else 1 with out at most the part's maximum force length long.
int32_t MA_ComputeForce(MaInstance* instance, const MaPart& part, const MaPartState* state, float* out);
// Types 4 and 5: every active force vector longer than the instance's force-length factor
// times the part's maximum is shortened to it in the list itself; out[3] = the position
// offset plus the track-2 force.
void MA_LimitForces(MaInstance* instance, const MaPart& part, const MaPartState* state, float* out);

// Fields of a vertex record of the image, read in place (the image was checked whole).
constexpr uint32_t kMaVertexInfluenceAt = 20;
constexpr uint32_t kMaVertexWeightsAt = 24;
constexpr uint32_t kMaVertexBonesAt = 56;
inline float MaLoadF32(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline const uint8_t* MaVertexRecord(const uint8_t* table, uint32_t index) {
    return table + uint64_t{index} * kMaVertexSize;
}
