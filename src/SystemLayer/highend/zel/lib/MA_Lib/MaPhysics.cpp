// The six physics types of picture-animation parts and their force helpers.
#include "SystemLayer/highend/zel/lib/MA_Lib/MaPhysics.h"

#include <algorithm>
#include <bit>
#include <cmath>

// Turns a part's current positions into the vertices to draw, letting one of six physics types
// bend or delay them. A table row ties each type to its step, an optional set-up routine and the
// size of the work it keeps. Set-up starts the per-vertex work from the positions; the step then
// reads positions and influences, advances the work by one update and writes x, y and z, leaving u
// and v alone. Types 1 to 5 carry state between updates, so their motion depends on how many
// updates run. The active force list is shared by the whole instance: types 1 to 3 only read it,
// while 4 and 5 also shorten its vectors in place.
static_assert(std::endian::native == std::endian::little, "the image is read in place");

// The per-vertex and part work sizes are those the image check bounds the layout with.
static_assert(sizeof(MaSpringWork) == 36 && sizeof(MaClothPoint) == 36 && sizeof(MaSwayWork) == 8 &&
                  sizeof(MaJellyPoint) == 48,
              "physics work as the image check assumes it");

// The row index is the physics type, so the order of the rows must not change. Types 1 and 3 keep
// one work record for the whole part, types 2, 4 and 5 one for each vertex. The steps cast the raw
// work memory to these structs, so each size here must name the struct its step uses. Types 1 and
// 3 have no set-up routine and count on work that starts at zero.
const MaPhysicsType kMaPhysicsTable[kMaPhysicsTypeCount] = {
    {MaPhysicsNone, nullptr, 0, 0, 0, 0},
    {MaPhysicsSpring, nullptr, sizeof(MaSpringWork), 0, 0, 0},
    {MaPhysicsCloth, MaPhysicsClothInit, 0, sizeof(MaClothPoint), 0, 0},
    {MaPhysicsSway, nullptr, sizeof(MaSwayWork), 0, 0, 0},
    {MaPhysicsJelly, MaPhysicsJellyInit, 0, sizeof(MaJellyPoint), 0, 0},
    {MaPhysicsJellyGroups, MaPhysicsJellyInit, 0, sizeof(MaJellyPoint), 0, 0},
};

namespace {

// Together with the weight of 500 this fixes where a type 1 spring settles: a steady force of
// length 1 balances at a displacement of 0.5, since 1 x 500 equals 1000 x 0.5.
constexpr float kSpringConstant = 1000.0f;
constexpr float kForceWeight = 500.0f;
constexpr float kInertiaWeight = 10.0f;
constexpr float kClothScale = 2560.0f;
constexpr float kClothMass = 5000.0f;
// Bounds what the links can add in one update. With a mass of 10000 the velocity changes by at
// most about 10 on an axis.
constexpr float kClothLimit = 99999.0f;
constexpr float kClothLift = 5.0f;  // the upward push of a three-dimensional cloth
// Vectors at or below about this length are not normalised, which keeps a zero length out of the
// divisions.
constexpr float kShortVector = 0.01f;
constexpr uint32_t kForceGroupTested = 50;  // vertices of a force group tested for a hit
constexpr float kPi = 3.14159f;
// Exactly twice kPi as written here, so taking one turn off a phase just above kPi lands just
// above -kPi.
constexpr float kTurn = 6.28318f;

float Length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool Finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void Zero3(float* v) {
    v[0] = v[1] = v[2] = 0.0f;
}

void Copy3(float* to, const float* from) {
    std::memcpy(to, from, 3 * sizeof(float));
}

// A blend of the part record limited to 0..1 (outside it a mass or damping could reach 0).
float Blend(float value) {
    // The limit applies after any factor the caller has multiplied in: 0.6 with a factor of 2
    // gives 1.2 and is used as 1.
    return std::clamp(value, 0.0f, 1.0f);
}

// Stiffness mass and damping from their blends.
float StiffnessMass(float blend) {
    // Runs from 1000 at blend 0 to 100000 at blend 1, with 50500 halfway. A larger mass makes the
    // same force change the velocity less.
    return (1.0f - blend) * 1000.0f + blend * 100000.0f;
}
float Damping(float blend) {
    // The share of velocity kept after each update: 0.9 at blend 0, 0.95 at 0.5, and 1 at blend 1,
    // where nothing is lost.
    return (1.0f - blend) * 0.9f + blend;
}

// The output depth of a position.
float OutputDepth(const MaPart& part, const float* position) {
    return position[2] * 30.0f * part.depthScale;
}

// The displacement scale of types 1, 2, 4 and 5.
float DisplacementScale(const MaPhysicsInput& input) {
    const MaPartState& s = *input.state;
    // The larger texture side sets the scale, so the same displacement covers a like share of a
    // small or a large picture. A 512 x 256 texture with amplitude 1 gives 51.2.
    return static_cast<float>(std::max(s.textureWidth, s.textureHeight)) * 0.1f * input.amplitude;
}

float Influence(const MaPhysicsInput& input, uint32_t vertex) {
    return MaLoadF32(MaVertexRecord(input.vertices, vertex) + kMaVertexInfluenceAt);
}

void Emit(MaBufferVertex* out, float x, float y, float z) {
    out->x = x;
    out->y = y;
    out->z = z;
}

// The spring pull towards rest: 1000 x |d| along d's direction (d itself when short).
void SubtractSpring(float* accumulator, const float* displacement) {
    const float length = Length3(displacement);
    for (int c = 0; c < 3; ++c) {
        // Dividing by the length gives a unit vector, so a displacement of (0.5, 0, 0) is pulled
        // back by 500. At 0.01 or less the vector itself stands in, which weakens the pull to
        // nearly nothing but never divides by zero.
        const float unit = length > kShortVector ? displacement[c] / length : displacement[c];
        accumulator[c] -= kSpringConstant * length * unit;
    }
}

// Distance in x and y between a force point and a position, when the point reaches it.
bool Reaches(const MaForcePoint& force, const float* position, float* distance) {
    // Written as a negated comparison so that a NaN radius is rejected too. *distance is left
    // unset on this path, so callers may use it only after a true result.
    if (!(force.radius > 0.0f)) return false;  // a radius of 0 or less reaches nothing
    *distance = std::hypot(force.position[0] - position[0], force.position[1] - position[1]);
    // The edge counts as reached, though a fading push is 0 there.
    return *distance <= force.radius;
}

// The force point's push at a vertex it reaches, fading to 0 at its radius.
void AddFadingPush(float* accumulator, const MaForcePoint& force, float distance) {
    // Needs a radius above 0, which Reaches has already established. At half the radius the weight
    // is 250, at the centre the full 500.
    const float weight = kForceWeight * (1.0f - distance / force.radius);
    for (int c = 0; c < 3; ++c) accumulator[c] += force.vector[c] * weight;
}

// The jelly step of one vertex from its inertia term on (the accumulator already holds the
// force-point terms); a state that became non-finite goes back to rest.
void JellyStep(const MaPhysicsInput& input, uint32_t vertex, MaJellyPoint& point, const float* g, float inverseMass,
               float damping, float scale) {
    // The target is where the vertex would stand without physics; the step stores only the offset
    // from it, so the jelly follows the animation by itself.
    const float* target = &input.state->positions[3 * vertex];
    const float z = OutputDepth(input.state->part, target);
    const float w = Influence(input, vertex);
    // A pinned vertex, or one with a NaN influence, is drawn at its target and its spring state is
    // left untouched.
    if (!(w > kMaPinnedInfluence)) {
        Emit(&input.out[vertex], target[0], target[1], z);
        return;
    }
    // The inertia term makes a vertex trail its target: a target that moved 2 to the right adds
    // -20 in x. g is added at its own strength, without the weight of 500 that force points get.
    for (int c = 0; c < 3; ++c) point.accumulator[c] += (point.lastTarget[c] - target[c]) * kInertiaWeight + g[c];
    SubtractSpring(point.accumulator, point.displacement);
    for (int c = 0; c < 3; ++c) {
        // The order matters: the new velocity moves the vertex before it is damped, so damping
        // first shows in the next update.
        point.velocity[c] += point.accumulator[c] * inverseMass;
        point.displacement[c] += point.velocity[c];
        point.velocity[c] *= damping;
    }
    // The state feeds the next update, so one infinity or NaN left here would stay in the vertex
    // for good.
    if (!Finite3(point.displacement) || !Finite3(point.velocity) || !Finite3(point.accumulator)) {
        Zero3(point.displacement);
        Zero3(point.velocity);
        Zero3(point.accumulator);
    }
    // Only x and y are displaced; the depth comes from the target. The z displacement still counts
    // in the spring's length. Influence scales what is drawn, not the stored state.
    Emit(&input.out[vertex], target[0] + point.displacement[0] * scale * w,
         target[1] + point.displacement[1] * scale * w, z);
    // Must come after the inertia term has read the old value, or the difference would always be
    // 0.
    Copy3(point.lastTarget, target);
}

MaJellyPoint* JellyPoints(const MaPhysicsInput& input) {
    return reinterpret_cast<MaJellyPoint*>(input.state->vertexWork);
}

}  // namespace

// --- Forces ----------------------------------------------------------------------

// The force sums are taken in double, so that extreme but finite data cannot overflow
// into a length that scales a vector to NaN.
int32_t MA_ComputeForce(MaInstance* instance, const MaPart& part, const MaPartState* state, float* out) {
    // Adds the part's own offset and track force to every active force point, wherever the points
    // are, since position and radius are not tested here. The sum is then cut to the part's
    // maximum length: (3, 4, 0) with a maximum of 2 is scaled by 0.4 to (1.2, 1.6, 0).
    double sum[3];
    for (int c = 0; c < 3; ++c) sum[c] = double{state->positionOffset[c]} + state->track2Force[c];
    for (uint32_t i = 0; i < instance->activeCount; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += instance->activeForces[i].vector[c];
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    const double factor = length > part.maxForceLength ? part.maxForceLength / length : 1.0;
    // A sum shorter than 0.01 goes out unscaled, and the result is then -1 instead of 1. out is
    // filled either way.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(sum[c] * (length < kShortVector ? 1.0 : factor));
    return length < kShortVector ? -1 : 1;
}

void MA_LimitForces(MaInstance* instance, const MaPart& part, const MaPartState* state, float* out) {
    // Unlike MA_ComputeForce this limits each force point by itself and does not add them up,
    // because types 4 and 5 test every point against single vertices. With a factor of 0.5 and a
    // maximum of 4, a vector (0, 4, 0) becomes (0, 2, 0).
    const double limit = double{instance->forceLengthFactor} * part.maxForceLength;
    for (uint32_t i = 0; i < instance->activeCount; ++i) {
        // Points into the instance's shared list, so whatever reads the list later sees the
        // shortened vector.
        float* vector = instance->activeForces[i].vector;
        const double length = std::sqrt(double{vector[0]} * vector[0] + double{vector[1]} * vector[1] +
                                        double{vector[2]} * vector[2]);
        if (length < kShortVector || !(length > limit)) continue;
        for (int c = 0; c < 3; ++c) vector[c] = static_cast<float>(vector[c] * (limit / length));
    }
    // The part's own forces are returned without a limit.
    for (int c = 0; c < 3; ++c) out[c] = state->positionOffset[c] + state->track2Force[c];
}

// --- Type 0: the positions as they stand -------------------------------------------

void MaPhysicsNone(const MaPhysicsInput& input) {
    const MaPartState& s = *input.state;
    for (uint32_t i = 0; i < s.part.vertexCount; ++i) {
        const float* p = &s.positions[3 * i];
        Emit(&input.out[i], p[0], p[1], OutputDepth(s.part, p));
    }
}

// --- Type 1: one spring for the whole part -----------------------------------------

void MaPhysicsSpring(const MaPhysicsInput& input) {
    MaPartState& s = *input.state;
    MaSpringWork& work = *reinterpret_cast<MaSpringWork*>(s.physicsWork);
    const float mass = StiffnessMass(Blend(s.part.params[0]));
    const float damping = Damping(Blend(s.part.params[1]));
    float force[3];
    MA_ComputeForce(input.instance, s.part, &s, force);
    // Assigned, not added: nothing of the last update's force carries over, only velocity and
    // displacement do.
    for (int c = 0; c < 3; ++c) work.accumulator[c] = force[c] * kForceWeight;
    SubtractSpring(work.accumulator, work.displacement);
    for (int c = 0; c < 3; ++c) {
        // From rest, with force (1, 0, 0), mass 1000 and damping 0.9, the accumulator is 500, so
        // velocity and displacement both become 0.5 and a velocity of 0.45 is kept for the next
        // update.
        work.velocity[c] += work.accumulator[c] / mass;
        work.displacement[c] += work.velocity[c];
        work.velocity[c] *= damping;
    }
    if (!Finite3(work.displacement) || !Finite3(work.velocity) || !Finite3(work.accumulator))
        work = MaSpringWork{};
    const float scale = DisplacementScale(input);
    for (uint32_t i = 0; i < s.part.vertexCount; ++i) {
        const float* p = &s.positions[3 * i];
        // The whole part shares one displacement; the influence alone decides how far each vertex
        // follows it.
        const float w = Influence(input, i);
        Emit(&input.out[i], p[0] + w * work.displacement[0] * scale, p[1] + w * work.displacement[1] * scale,
             OutputDepth(s.part, p));
    }
}

// --- Type 2: cloth points joined by the link table --------------------------------

void MaPhysicsClothInit(MaInstance*, MaPartState* state) {
    MaClothPoint* points = reinterpret_cast<MaClothPoint*>(state->vertexWork);
    for (uint32_t i = 0; i < state->part.vertexCount; ++i) {
        points[i] = MaClothPoint{};
        // Each point starts on its vertex, so the cloth does not fly in from the origin at the
        // first update.
        Copy3(points[i].point, &state->positions[3 * i]);
    }
}

// Works in two passes: the links first add their pulls to the accumulators, using the points as
// the last update left them, then each point is moved. Moving points inside the link loop would
// make the result depend on the order of the links.
void MaPhysicsCloth(const MaPhysicsInput& input) {
    MaPartState& s = *input.state;
    const MaPart& part = s.part;
    MaClothPoint* points = reinterpret_cast<MaClothPoint*>(s.vertexWork);
    const bool depth = (part.flags & kMaPart3D) != 0;
    const int dims = depth ? 3 : 2;
    const float stiffness = Blend(part.params[0]);
    // Runs the other way from a mass: blend 0 gives the stiffest links at 3000, blend 1 the
    // loosest at 100.
    const float k = (1.0f - stiffness) * 3000.0f + stiffness * 100.0f;
    const float damping = Damping(Blend(part.params[1]));
    const float gravity = Blend(part.params[2]) * kClothScale;
    float force[3];
    MA_ComputeForce(input.instance, part, &s, force);
    for (float& c : force) c *= kClothScale;

    // The links pull their ends back towards their rest lengths.
    const uint8_t* links = input.instance->image + part.linkOffset;
    for (uint32_t l = 0; l < part.linkCount; ++l) {
        uint32_t ends[2];
        std::memcpy(ends, links + uint64_t{l} * kMaLinkSize, sizeof ends);
        // The rest length is taken from the current positions at every update, so an animated
        // shape stretches its links' rest lengths with it.
        const float* pa = &s.positions[3 * ends[0]];
        const float* pb = &s.positions[3 * ends[1]];
        MaClothPoint& a = points[ends[0]];
        MaClothPoint& b = points[ends[1]];
        float rest = 0.0f, current = 0.0f, difference[3] = {0.0f, 0.0f, 0.0f};
        // In two dimensions the third difference stays 0, so depth adds nothing to the lengths or
        // the pulls.
        for (int c = 0; c < dims; ++c) {
            rest += (pa[c] - pb[c]) * (pa[c] - pb[c]);
            difference[c] = a.point[c] - b.point[c];
            current += difference[c] * difference[c];
        }
        rest = std::sqrt(rest);
        current = std::sqrt(current);
        float direction[3];  // from b to a
        if (current > kShortVector) {
            for (int c = 0; c < 3; ++c) direction[c] = difference[c] / current;
        } else {
            // Ends that nearly meet have no usable direction. The raw difference is used instead,
            // so ends at the very same place get no push from this link.
            current = 0.0f;
            Copy3(direction, difference);
        }
        // Negative when the link is stretched. At rest 10 and current 12 with k 100 it is -200,
        // which moves a towards b and b towards a by equal and opposite amounts.
        const float pull = (rest - current) * k;
        for (int c = 0; c < dims; ++c) {
            a.accumulator[c] += pull * direction[c];
            b.accumulator[c] -= pull * direction[c];
        }
    }

    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        const float* p = &s.positions[3 * i];
        const float z = OutputDepth(part, p);
        MaClothPoint& q = points[i];
        if (!depth) q.point[2] = z;
        const float w = Influence(input, i);
        const float m = input.amplitude * w;
        const float mass = kClothMass * m + kClothMass;
        // A pinned vertex, and one whose mass term is not positive (a negative amplitude),
        // stays at its position.
        if (!(w > kMaPinnedInfluence) || !(mass > 0.0f)) {
            q.point[0] = p[0];
            q.point[1] = p[1];
            if (depth) q.point[2] = z;
        } else {
            const float home[3] = {p[0], p[1], z};
            for (int c = 0; c < 3; ++c) {
                const float accumulated = std::clamp(q.accumulator[c], -kClothLimit, kClothLimit);
                q.velocity[c] += accumulated / mass;
                q.point[c] += q.velocity[c];
                // Draws the point back to its vertex by the share that damping removes: a tenth of
                // the remaining way at 0.9, nothing at 1.
                if (c < dims) q.point[c] += (home[c] - q.point[c]) * (1.0f - damping);
                // Replaces the spent accumulator with the outer force for the next update, where
                // the link pulls are added on top. Outer force and gravity therefore act one
                // update late.
                q.accumulator[c] = force[c] * m;
            }
            q.accumulator[1] += gravity * m;
            if (depth) q.accumulator[2] += kClothLift * m;
            for (float& c : q.velocity) c *= damping;
            if (!Finite3(q.point) || !Finite3(q.velocity) || !Finite3(q.accumulator)) {
                // A broken point restarts at its vertex at rest, so it cannot spread bad values
                // through its links.
                q = MaClothPoint{};
                Copy3(q.point, home);
            }
        }
        Emit(&input.out[i], q.point[0], q.point[1], q.point[2]);
    }
}

// --- Type 3: two waves across the part --------------------------------------------

void MaPhysicsSway(const MaPhysicsInput& input) {
    MaPartState& s = *input.state;
    const MaPart& part = s.part;
    MaSwayWork& work = *reinterpret_cast<MaSwayWork*>(s.physicsWork);
    for (int c = 0; c < 2; ++c) {
        // The first two parameters are the phase steps of one update. A step of up to one full
        // turn keeps the phase within -kPi to kPi: 3.0 plus 0.2 wraps to about -3.08.
        work.phase[c] += part.params[c];
        if (work.phase[c] > kPi) work.phase[c] -= kTurn;
        if (work.phase[c] < -kPi) work.phase[c] += kTurn;
        if (!std::isfinite(work.phase[c])) work.phase[c] = 0.0f;
    }
    const float kx = 50.0f * part.params[2];
    const float ky = 50.0f * part.params[3];
    float force[3];
    MA_ComputeForce(input.instance, part, &s, force);
    for (float& c : force) c *= 0.05f;
    // Has no factor of 0.1, unlike DisplacementScale, so the wave sizes in the parameters are
    // shares of the larger texture side.
    const float scale = static_cast<float>(std::max(s.textureWidth, s.textureHeight)) * input.amplitude;
    // A texture height of 0 counts as 1.
    const float aspect = static_cast<float>(s.textureWidth) / static_cast<float>(std::max(s.textureHeight, 1u));
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        const uint8_t* record = MaVertexRecord(input.vertices, i);
        const float u = MaLoadF32(record), v = MaLoadF32(record + 4);
        const float* p = &s.positions[3 * i];
        const float w = MaLoadF32(record + kMaVertexInfluenceAt);
        // The x wave runs along v and the y wave along u, so neighbouring rows shift sideways and
        // neighbouring columns up and down. The force is a constant shift on top of both.
        const float dx = part.params[4] * std::cos(v * kx + work.phase[0]) + force[0];
        // The aspect makes u count in the same units as v: on a 200 x 100 texture u is doubled, so
        // equal parameters give waves of equal length in pixels.
        const float dy = part.params[5] * std::sin(u * aspect * ky + work.phase[1]) + force[1];
        Emit(&input.out[i], p[0] + w * dx * scale, p[1] + w * dy * scale, OutputDepth(part, p));
    }
}

// --- Types 4 and 5: a spring per vertex ---------------------------------------------

void MaPhysicsJellyInit(MaInstance*, MaPartState* state) {
    MaJellyPoint* points = reinterpret_cast<MaJellyPoint*>(state->vertexWork);
    for (uint32_t i = 0; i < state->part.vertexCount; ++i) {
        points[i] = MaJellyPoint{};
        // With the target as its own last target the first inertia term has no jump from the
        // origin in it.
        Copy3(points[i].lastTarget, &state->positions[3 * i]);
    }
}

// Each vertex reacts by itself to the force points that reach it, so a push dents the part
// locally. Compare type 5, where whole groups are pushed.
void MaPhysicsJelly(const MaPhysicsInput& input) {
    MaInstance& instance = *input.instance;
    MaPartState& s = *input.state;
    const MaPart& part = s.part;
    MaJellyPoint* points = JellyPoints(input);
    const float inverseMass = 1.0f / StiffnessMass(Blend(part.params[0]));
    const float damping = Damping(Blend(part.params[1]));
    const float scale = DisplacementScale(input);
    float g[3];
    // Must run before the vertex loop, which reads the shortened vectors.
    MA_LimitForces(&instance, part, &s, g);
    const bool forces = (part.flags & kMaPartForces) != 0;
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        MaJellyPoint& point = points[i];
        if (Influence(input, i) > kMaPinnedInfluence) {
            // JellyStep only adds to the accumulator, so it has to be cleared here at each update.
            Zero3(point.accumulator);
            float distance = 0.0f;
            for (uint32_t f = 0; forces && f < instance.activeCount; ++f)
                if (Reaches(instance.activeForces[f], &s.positions[3 * i], &distance))
                    AddFadingPush(point.accumulator, instance.activeForces[f], distance);
        }
        JellyStep(input, i, point, g, inverseMass, damping, scale);
    }
}

// Gathers all pushes first and steps the vertices last, because groups and the pinned list address
// vertices by index and may name one several times; each mention adds its push. Without the force
// flag or a readable table the vertices still swing on inertia, their springs and the part's own
// forces.
void MaPhysicsJellyGroups(const MaPhysicsInput& input) {
    MaInstance& instance = *input.instance;
    MaPartState& s = *input.state;
    const MaPart& part = s.part;
    const MaImage image{instance.image, instance.imageSize};
    MaJellyPoint* points = JellyPoints(input);
    const float inverseMass = 1.0f / StiffnessMass(Blend(part.params[0] * instance.stiffnessFactor));
    const float damping = Damping(Blend(part.params[1] * instance.dampingFactor));
    const float scale = DisplacementScale(input);
    float g[3];
    MA_LimitForces(&instance, part, &s, g);
    for (uint32_t i = 0; i < part.vertexCount; ++i) Zero3(points[i].accumulator);

    MaForceTable table;
    if ((part.flags & kMaPartForces) != 0 && MaReadForceTable(image, part, &table)) {
        // A force point that reaches one of the first 50 vertices of a group pushes the
        // whole group.
        for (uint32_t f = 0; f < instance.activeCount; ++f) {
            const MaForcePoint& force = instance.activeForces[f];
            for (uint32_t e = 0; e < table.entryCount; ++e) {
                MaForceGroup group;
                if (!MaReadForceGroup(image, table, e, &group) || (group.flags & kMaForceGroupSkip) != 0) continue;
                // A group reached only by its 51st or a later vertex is not hit.
                const uint32_t tested = std::min(group.vertexCount, kForceGroupTested);
                bool hit = false;
                for (uint32_t k = 0; k < tested && !hit; ++k) {
                    uint32_t vertex = 0;
                    float distance = 0.0f;
                    // The index is read first, so a failed read counts as no hit and its vertex
                    // number is never used.
                    hit = MaReadIndex(image, group.vertexListOffset, group.vertexCount, k, &vertex) &&
                          Reaches(force, &s.positions[3 * vertex], &distance);
                }
                for (uint32_t k = 0; hit && k < group.vertexCount; ++k) {
                    uint32_t vertex = 0;
                    if (!MaReadIndex(image, group.vertexListOffset, group.vertexCount, k, &vertex)) break;
                    // The full push without fading, whatever the distance, so the group moves as
                    // one piece.
                    for (int c = 0; c < 3; ++c) points[vertex].accumulator[c] += force.vector[c] * kForceWeight;
                }
            }
        }
        // The pinned list takes every force point's fading push.
        for (uint32_t k = 0; k < table.pinnedCount; ++k) {
            uint32_t vertex = 0;
            if (!MaReadIndex(image, table.pinnedOffset, table.pinnedCount, k, &vertex)) break;
            if (!(Influence(input, vertex) > kMaPinnedInfluence)) continue;
            float distance = 0.0f;
            for (uint32_t f = 0; f < instance.activeCount; ++f)
                if (Reaches(instance.activeForces[f], &s.positions[3 * vertex], &distance))
                    AddFadingPush(points[vertex].accumulator, instance.activeForces[f], distance);
        }
    }
    // Runs for every vertex, whether or not a force reached it, so that springs go on settling
    // after a push has ended.
    for (uint32_t i = 0; i < part.vertexCount; ++i) JellyStep(input, i, points[i], g, inverseMass, damping, scale);
}
