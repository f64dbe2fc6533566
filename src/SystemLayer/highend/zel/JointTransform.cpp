// The joint system's transforms: one layer by its mode, the walk up a parent chain, the
// world matrix and the start of an update, and the colour, rotation, scale and UV sums.
#include <cstring>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/JointSystemState.h"

namespace {

// The comparison is exact: a scale that arithmetic has left at 0.9999999 counts as a real scale
// and gets multiplied in.
bool IsNeutralScale(const float* s) {
    return s[0] == 1.0f && s[1] == 1.0f && s[2] == 1.0f;
}

bool IsZero3(const float* v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// The neutral joint that an index outside the pool composes as.
const Joint* NeutralJoint() {
    // Built once, on the first call. Joint{} alone would leave scale, colour and alpha at zero,
    // which would flatten and black out the result, so every layer goes through ResetJointLayer
    // first. The owner stays null.
    static Joint neutral = [] {
        Joint joint{};
        joint.parent = -1;
        for (JointLayer& layer : joint.layers) ResetJointLayer(&layer);
        return joint;
    }();
    return &neutral;
}

// Mode 0: out = in · T·Ry·Rx·Rz·S, each factor only when it is not neutral; when none
// applies out is not written, so a neutral layer leaves the matrix bit for bit.
void ComposeNormal(const JointLayer& layer, const Matrix44* in, Matrix44* out, uint32_t flags) {
    const bool scaled = (flags & kJointComposeNoScale) == 0 && !IsNeutralScale(layer.scale);
    const bool moved = (flags & kJointComposeNoTranslate) == 0 && !IsZero3(layer.position);
    // Since out keeps its old content here, a caller with two separate matrices must fill out
    // itself beforehand. A factor masked by flags counts as neutral: a layer with only a scale of
    // 2 returns here under kJointComposeNoScale.
    if (!scaled && !moved && IsZero3(layer.rotation)) return;
    Matrix44 local;
    Matrix44SetIdentity(&local);
    // The Pre functions multiply from the left, so the factor that acts first on a point is
    // applied first: scale, Z, X, Y, then the translation. Reordering these lines changes the pose
    // of a layer with more than one factor.
    if (scaled) Matrix44PreScale(&local, &local, layer.scale[0], layer.scale[1], layer.scale[2]);
    if (layer.rotation[2] != 0.0f) Matrix44PreRotateZ(&local, &local, layer.rotation[2]);
    if (layer.rotation[0] != 0.0f) Matrix44PreRotateX(&local, &local, layer.rotation[0]);
    if (layer.rotation[1] != 0.0f) Matrix44PreRotateY(&local, &local, layer.rotation[1]);
    if (moved)
        Matrix44PreTranslate(&local, &local, layer.position[0], layer.position[1], layer.position[2]);
    // The layer is built in local and joined on in one step, because in and out are usually the
    // same matrix. Matrix44Mul therefore has to accept its output as its left operand.
    Matrix44Mul(out, in, &local);
}

// The product of the scales of the joint's layers 0..layerIndex into scale.
void MultiplyOwnScales(const Joint* joint, int32_t layerIndex, float* scale) {
    // Multiplies into what scale already holds, so the caller seeds it with ones or with the
    // owner's scale. layerIndex is inclusive and must be below kJointLayerCount.
    for (int32_t k = 0; k <= layerIndex; ++k)
        for (int i = 0; i < 3; ++i) scale[i] *= joint->layers[k].scale[i];
}

// Modes 1, 3 and 4: the position of in kept, its rotation and scale replaced by the
// summed own layers turned towards the camera.
void ComposeFacing(const Joint* joint, int32_t layerIndex, const Matrix44* in, Matrix44* out,
                   uint32_t flags) {
    const JointLayer& layer = joint->layers[layerIndex];
    float p[3];
    // Read before out is written, since both may be the same matrix. This position is all that
    // survives of in.
    Matrix44GetPosition(in, p);
    float scale[3] = {1.0f, 1.0f, 1.0f};
    // Dropping in's scale also drops the owner's, so it is fetched again here, even when the
    // caller did not start from the owner's matrix. The ancestors' scales are not restored.
    if (joint->owner != nullptr) Matrix44GetScale(&joint->owner->matrix, scale);
    MultiplyOwnScales(joint, layerIndex, scale);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    // A plain sum whatever the modes of the lower layers, unlike AccumulateRotation: y of 0.5 in
    // layer 0 and 0.25 in layer 1 give 0.75.
    for (int32_t k = 0; k <= layerIndex; ++k)
        for (int i = 0; i < 3; ++i) sum[i] += joint->layers[k].rotation[i];

    const float* camera = gJoints.cameraRotation;
    const uint32_t axes = layer.axisFlags;
    float rx = sum[0];
    float ry = sum[1];
    float rz = sum[2];
    if (layer.mode == kJointModeFaceCamera) {
        // Z adds the camera's roll to the layers' own spin, while X and Y replace the sum. With
        // sums of 0.5 and camera angles of 0.25, z becomes 0.75 but x and y become 0.25.
        if (axes & kJointAxisZ) rz += camera[2];
        if (axes & kJointAxisX) rx = camera[0];
        if (axes & kJointAxisY) ry = camera[1];
    } else if (layer.mode == kJointModeFaceCameraUpright) {
        if (axes & kJointAxisY) ry = camera[1];
    } else {
        float angles[3];
        // The direction is taken from the inherited position p, before this layer's own offset is
        // added. The Z flag has no effect in this mode.
        VectorToEuler(gJoints.cameraEye, p, angles);
        if (axes & kJointAxisX) rx = -angles[0];
        if (axes & kJointAxisY) ry = angles[1];
    }

    Matrix44 m;
    Matrix44SetIdentity(&m);
    if ((flags & kJointComposeNoScale) == 0) Matrix44PreScale(&m, &m, scale[0], scale[1], scale[2]);
    Matrix44PreRotateZ(&m, &m, rz);
    Matrix44PreRotateX(&m, &m, rx);
    Matrix44PreRotateY(&m, &m, ry);
    // The offset is added to p along the world axes, not turned by in: p (10, 0, 0) and an offset
    // (0, 2, 0) give (10, 2, 0) under any parent rotation. With kJointComposeNoTranslate p is left
    // out too and the result sits at the origin, whereas ComposeNormal would keep in's position.
    if ((flags & kJointComposeNoTranslate) == 0)
        Matrix44PreTranslate(&m, &m, layer.position[0] + p[0], layer.position[1] + p[1],
                             layer.position[2] + p[2]);
    *out = m;
}

// Mode 2: the position of in kept; the own layers' scale and this layer's rotation.
void ComposePositionOnly(const Joint* joint, int32_t layerIndex, const Matrix44* in,
                         Matrix44* out, uint32_t flags) {
    const JointLayer& layer = joint->layers[layerIndex];
    float p[3];
    Matrix44GetPosition(in, p);
    float scale[3] = {1.0f, 1.0f, 1.0f};
    // The lower layers' scales are multiplied in again because in's scale is discarded: 2 in layer
    // 0 and 3 in this layer give 6. The owner's scale is not brought back, unlike in
    // ComposeFacing.
    MultiplyOwnScales(joint, layerIndex, scale);

    Matrix44 m;
    Matrix44SetIdentity(&m);
    if ((flags & kJointComposeNoScale) == 0) Matrix44PreScale(&m, &m, scale[0], scale[1], scale[2]);
    // Only this layer's angles count; rotations from the owner, the ancestors and the lower layers
    // are lost.
    if (layer.rotation[2] != 0.0f) Matrix44PreRotateZ(&m, &m, layer.rotation[2]);
    if (layer.rotation[0] != 0.0f) Matrix44PreRotateX(&m, &m, layer.rotation[0]);
    if (layer.rotation[1] != 0.0f) Matrix44PreRotateY(&m, &m, layer.rotation[1]);
    if ((flags & kJointComposeNoTranslate) == 0)
        Matrix44PreTranslate(&m, &m, layer.position[0] + p[0], layer.position[1] + p[1],
                             layer.position[2] + p[2]);
    *out = m;
}

void ComposeLayer(const Joint* joint, int32_t layerIndex, const Matrix44* in, Matrix44* out,
                  uint32_t flags) {
    switch (joint->layers[layerIndex].mode) {
        case kJointModeNormal: ComposeNormal(joint->layers[layerIndex], in, out, flags); break;
        case kJointModeFaceCamera:
        case kJointModeFaceCameraUpright:
        case kJointModeFaceEye: ComposeFacing(joint, layerIndex, in, out, flags); break;
        case kJointModePositionOnly: ComposePositionOnly(joint, layerIndex, in, out, flags); break;
        // out stays unwritten, so with in == out an unknown mode passes the matrix through.
        default: break;
    }
}

void ComposeOwnLayers(const Joint* joint, int32_t lastLayer, Matrix44* matrix, uint32_t flags) {
    const int32_t count = OwnLayerCount(lastLayer);
    // Layer 0 comes first and so ends up outermost: a rotation in layer 0 swings the offset of a
    // mode-0 layer 1, not the other way round.
    for (int32_t k = 0; k < count; ++k) ComposeLayer(joint, k, matrix, matrix, flags);
}

// The steps from the root's layer 0 to the nearest parent's attachment layer.
void ApplySteps(const JointStep* steps, int32_t count, Matrix44* matrix) {
    // Steps are stored nearest first, so they are walked backwards. A parent P attached at layer 1
    // below a grandparent G at layer 0 is stored P1, P0, G0 and applied G0, P0, P1. Flags are 0
    // because a caller's no-scale or no-translate request covers only the joint's own layers.
    for (int32_t i = count; i-- > 0;) ComposeLayer(steps[i].joint, steps[i].layer, matrix, matrix, 0);
}

// The ancestors' steps of a read-only query: none when the chain meets a free parent.
int32_t QuerySteps(int32_t index, JointStep* steps) {
    Joint* joint = JointAt(index);
    if (joint == nullptr) return 0;
    // Passing false for cut keeps a query from changing parent links. The -1 of a broken chain
    // becomes 0, so the callers' loops do not run and their neutral start values are the answer.
    const int32_t count = CollectParentSteps(joint, false, steps);
    return count < 0 ? 0 : count;
}

// Only an index outside the pool is replaced; a free joint inside it is read with whatever its
// layers hold.
const Joint* JointOrNeutral(int32_t index) {
    const Joint* joint = JointAt(index);
    return joint != nullptr ? joint : NeutralJoint();
}

// A running rotation sum: a layer in a mode other than 0 replaces it, any other adds.
void AccumulateRotation(const JointLayer& layer, float* sum) {
    // Layer order matters here: y angles 0.5 in mode 0, 0.25 in mode 1 and 0.125 in mode 0 run
    // 0.5, 0.25, 0.375.
    for (int i = 0; i < 3; ++i)
        sum[i] = layer.mode != kJointModeNormal ? layer.rotation[i] : sum[i] + layer.rotation[i];
}

void MultiplyColour(const JointLayer& layer, float* colour) {
    for (int i = 0; i < 3; ++i) colour[i] *= layer.colour[i];
    colour[3] *= layer.alpha;
}

}  // namespace

// steps needs room for kJointMaxParentSteps entries. When the answer is -1, entries may already
// have been written and must not be used.
int32_t CollectParentSteps(Joint* joint, bool cut, JointStep* steps) {
    int32_t count = 0;
    Joint* current = joint;
    // A chain of links that add no steps (negative parent layers) could cycle for ever;
    // no chain without a cycle has more links than the pool has joints.
    for (int32_t links = 0; current->parent != -1 && links < gJoints.jointCount; ++links) {
        Joint* parent = LiveJointAt(current->parent);
        if (parent == nullptr) {
            // The link cut is the one naming the free parent, which may belong to an ancestor.
            // With A under B under a free C, this call clears B's parent and answers -1 for A; the
            // next call finds B as the root and applies its layers to A.
            if (cut) current->parent = -1;
            return -1;
        }
        // A parent layer of 9 is treated as 7. A negative one adds no steps, but the walk still
        // goes on to the grandparent.
        const int32_t top = current->parentLayer < kJointLayerCount ? current->parentLayer
                                                                     : kJointLayerCount - 1;
        for (int32_t layer = top; layer >= 0; --layer) {
            // Checked before storing, which keeps the array in bounds. Sixteen ancestors attached
            // at layer 7 would need 128 steps, so the root's layer 0 is dropped. A free parent
            // beyond this point goes unnoticed.
            if (count == kJointMaxParentSteps) return count;
            steps[count++] = {parent, layer};
        }
        current = parent;
    }
    return count;
}

void ComposeJointLayer(int32_t joint, int32_t layer, const Matrix44* in, Matrix44* out,
                       uint32_t flags) {
    if (!IsValidLayer(layer) || in == nullptr || out == nullptr) return;
    ComposeLayer(JointOrNeutral(joint), layer, in, out, flags);
}

void ComputeJointMatrix(uint32_t flags, int32_t index, int32_t lastLayer, Matrix44* out) {
    Joint* joint = JointAt(index);
    if (joint == nullptr) {
        Matrix44SetIdentity(out);
        return;
    }
    if ((flags & kJointComposeFromOwner) != 0 && joint->owner != nullptr)
        Matrix44Copy(out, &joint->owner->matrix);
    else
        Matrix44SetIdentity(out);
    if (joint->parent != -1) {
        JointStep steps[kJointMaxParentSteps];
        // This cuts a dead link for good, so computing a matrix can change the joint or one of its
        // ancestors.
        const int32_t count = CollectParentSteps(joint, true, steps);
        if (count < 0)
            Matrix44SetIdentity(out);
        else
            ApplySteps(steps, count, out);
    }
    ComposeOwnLayers(joint, lastLayer, out, flags);
}

void GetJointWorldPosition(uint32_t flags, int32_t joint, int32_t layer, float* x, float* y,
                           float* z) {
    Matrix44 matrix;
    // A negative layer gives the position of the base the joint hangs from, before its own layers
    // move it.
    ComputeJointMatrix(flags, joint, layer, &matrix);
    float position[3];
    Matrix44GetPosition(&matrix, position);
    *x = position[0];
    *y = position[1];
    *z = position[2];
}

void ComposeJointBase(bool inherit, int32_t index, Matrix44* matrix, float* colour, float* alpha,
                      float* uv) {
    Joint* joint = JointAt(index);
    const JointOwner* owner = joint != nullptr ? joint->owner : nullptr;
    if (inherit && owner != nullptr) {
        Matrix44Copy(matrix, &owner->matrix);
        std::memcpy(colour, owner->colour, sizeof owner->colour);
        *alpha = owner->alpha;
        uv[0] = owner->uv[0];
        uv[1] = owner->uv[1];
    } else {
        Matrix44SetIdentity(matrix);
        colour[0] = colour[1] = colour[2] = 1.0f;
        *alpha = 1.0f;
        uv[0] = uv[1] = 0.0f;
    }
    if (joint == nullptr || joint->parent == -1) return;
    JointStep steps[kJointMaxParentSteps];
    const int32_t count = CollectParentSteps(joint, true, steps);
    if (count < 0) {
        // Only the matrix is reset; colour, alpha and uv keep the starting values set above,
        // including an inherited owner tint.
        Matrix44SetIdentity(matrix);
        return;
    }
    // The backward order is needed for the matrix; the tint just shares the loop. UV offsets add
    // up without wrapping, so 0.75 and 0.5 give 1.25.
    for (int32_t i = count; i-- > 0;) {
        const JointLayer& layer = steps[i].joint->layers[steps[i].layer];
        ComposeLayer(steps[i].joint, steps[i].layer, matrix, matrix, 0);
        for (int c = 0; c < 3; ++c) colour[c] *= layer.colour[c];
        *alpha *= layer.alpha;
        uv[0] += layer.uv[0];
        uv[1] += layer.uv[1];
    }
}

// ---- Sums and products ----

void GetJointLayerColor(int32_t index, int32_t lastLayer, float* r, float* g, float* b, float* a) {
    const Joint* joint = JointOrNeutral(index);
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const int32_t count = OwnLayerCount(lastLayer);
    for (int32_t k = 0; k < count; ++k) MultiplyColour(joint->layers[k], colour);
    *r = colour[0];
    *g = colour[1];
    *b = colour[2];
    *a = colour[3];
}

void GetAncestorColor(int32_t index, float* r, float* g, float* b, float* a) {
    JointStep steps[kJointMaxParentSteps];
    const int32_t count = QuerySteps(index, steps);
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < count; ++i) MultiplyColour(steps[i].joint->layers[steps[i].layer], colour);
    *r = colour[0];
    *g = colour[1];
    *b = colour[2];
    *a = colour[3];
}

void SumJointLayerRotation(int32_t index, int32_t lastLayer, float* x, float* y, float* z) {
    const Joint* joint = JointOrNeutral(index);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    const int32_t count = OwnLayerCount(lastLayer);
    for (int32_t k = 0; k < count; ++k) AccumulateRotation(joint->layers[k], sum);
    *x = sum[0];
    *y = sum[1];
    *z = sum[2];
}

void SumAncestorRotation(int32_t index, float* x, float* y, float* z) {
    JointStep steps[kJointMaxParentSteps];
    const int32_t count = QuerySteps(index, steps);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    // Going outwards, a farther layer in a mode other than 0 discards what nearer ones added: 0.5
    // from the parent, then 0.25 from such a grandparent layer, gives 0.25.
    for (int32_t i = 0; i < count; ++i) AccumulateRotation(steps[i].joint->layers[steps[i].layer], sum);
    *x = sum[0];
    *y = sum[1];
    *z = sum[2];
}

void ProductJointLayerScale(int32_t index, int32_t lastLayer, float* x, float* y, float* z) {
    float scale[3] = {1.0f, 1.0f, 1.0f};
    const int32_t count = OwnLayerCount(lastLayer);
    // MultiplyOwnScales takes an inclusive index, so count - 1 also limits an oversized lastLayer
    // to the last real layer: 20 becomes 7.
    if (count > 0) MultiplyOwnScales(JointOrNeutral(index), count - 1, scale);
    *x = scale[0];
    *y = scale[1];
    *z = scale[2];
}

void ProductAncestorScale(int32_t index, float* x, float* y, float* z) {
    JointStep steps[kJointMaxParentSteps];
    const int32_t count = QuerySteps(index, steps);
    float scale[3] = {1.0f, 1.0f, 1.0f};
    for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) scale[c] *= steps[i].joint->layers[steps[i].layer].scale[c];
    *x = scale[0];
    *y = scale[1];
    *z = scale[2];
}

void SumJointLayerRotationScale(int32_t index, int32_t lastLayer, float* rotation, float* scale) {
    SumJointLayerRotation(index, lastLayer, &rotation[0], &rotation[1], &rotation[2]);
    ProductJointLayerScale(index, lastLayer, &scale[0], &scale[1], &scale[2]);
}

void SumJointLayerUv(int32_t index, int32_t lastLayer, float* u, float* v) {
    const Joint* joint = JointOrNeutral(index);
    float sum[2] = {0.0f, 0.0f};
    const int32_t count = OwnLayerCount(lastLayer);
    for (int32_t k = 0; k < count; ++k) {
        sum[0] += joint->layers[k].uv[0];
        sum[1] += joint->layers[k].uv[1];
    }
    *u = sum[0];
    *v = sum[1];
}

// The angles are read when a layer composes, so a new camera has to be stored before the joints
// are updated, or they face the previous one.
void JointSetCameraRotation(float x, float y, float z) {
    gJoints.cameraRotation[0] = x;
    gJoints.cameraRotation[1] = y;
    gJoints.cameraRotation[2] = z;
}

void JointGetCameraRotation(float* out) {
    for (int32_t k = 0; k < 3; ++k) out[k] = gJoints.cameraRotation[k];
}

void JointGetCameraPosition(float* out) {
    for (int32_t k = 0; k < 3; ++k) out[k] = gJoints.cameraEye[k];
}

void JointSetCameraPosition(float x, float y, float z) {
    gJoints.cameraEye[0] = x;
    gJoints.cameraEye[1] = y;
    gJoints.cameraEye[2] = z;
}
