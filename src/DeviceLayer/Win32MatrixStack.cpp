/*
 * One array of 128 matrices holds the view, the projection, their products and, from entry 64 on,
 * the model stack, whose top is entry 64 + depth_. The setters and stack operations leave the
 * derived entries as they were, so UpdateDerived has to run after them and before a product or
 * inverse is read. Initialize must come first, since without a table the operations do nothing.
 */
#include "DeviceLayer/Win32MatrixStack.h"

#include "DeviceLayer/AllocHooks.h"

// A repeated call keeps the existing table but resets each matrix and the depth, so pushed state
// is lost.
bool IWin32MatrixStack::Initialize() {
    if (!table_) {
        table_ = static_cast<Matrix44*>(
            gDefaultAllocHooks.aligned(sizeof(Matrix44) * kMatrixTableSize, 16, "MatrixStackBuffer"));
        if (!table_) return false;
    }
    for (uint32_t i = 0; i < kMatrixTableSize; ++i) Matrix44Identity(&table_[i]);
    depth_ = 0;
    return true;
}

void IWin32MatrixStack::Finalize() {
    if (table_) gDefaultAllocHooks.free(table_);
    table_ = nullptr;
    depth_ = 0;
}

void IWin32MatrixStack::UpdateDerived() {
    if (!table_) return;
    Matrix44 view, projection, model, viewProjection, modelView, modelViewProjection;
    GetMatrix(kMatrixView, &view);
    GetMatrix(kMatrixProjection, &projection);
    // Matrix44Multiply writes to its middle argument: this is viewProjection = projection x view.
    Matrix44Multiply(&projection, &viewProjection, &view);
    GetTop(&model);
    Matrix44Multiply(&view, &modelView, &model);
    Matrix44Multiply(&viewProjection, &modelViewProjection, &model);
    table_[kMatrixModelView] = modelView;
    table_[kMatrixViewProjection] = viewProjection;
    table_[kMatrixModelViewProjection] = modelViewProjection;
    Matrix44Inverse(&table_[kMatrixModelInverse], &model);
    Matrix44Inverse(&table_[kMatrixModelViewInverse], &modelView);
    Matrix44Inverse(&table_[kMatrixModelViewProjectionInverse], &modelViewProjection);
}

// On false the depth is unchanged, so the caller must not match a refused push with a Pop, which
// would drop an outer level.
bool IWin32MatrixStack::Push() {
    // The table has 64 stack entries: a push past the last one is refused.
    if (!table_ || depth_ + 1 >= kMatrixStackDepth) return false;
    ++depth_;
    // The new top starts as its parent's matrix, so a following MultiplyTop accumulates. Going
    // from depth 0 to 1 copies entry 64 to entry 65.
    table_[kMatrixStackBase + depth_] = table_[kMatrixStackBase + depth_ - 1];
    return true;
}

// Only the index moves; the matrix left above the top is overwritten by the next Push.
uint32_t IWin32MatrixStack::Pop() {
    if (depth_ == 0) return 0;
    return --depth_;
}

void IWin32MatrixStack::LoadIdentity() {
    if (Matrix44* top = Top()) Matrix44Identity(top);
}

bool IWin32MatrixStack::LoadMatrix(const Matrix44* m) {
    Matrix44* top = Top();
    if (!top || !m) return false;
    *top = *m;
    return true;
}

// Writes entry 64 + depth whatever the current depth is, and does not move the top. An entry just
// above the top is lost at the next Push.
bool IWin32MatrixStack::SetStackEntry(uint32_t depth, const Matrix44* m) {
    if (!table_ || depth >= kMatrixStackDepth || !m) return false;
    table_[kMatrixStackBase + depth] = *m;
    return true;
}

bool IWin32MatrixStack::GetMatrix(uint32_t index, Matrix44* out) const {
    if (!table_ || index >= kMatrixTableSize || !out) return false;
    *out = table_[index];
    return true;
}

bool IWin32MatrixStack::GetTop(Matrix44* out) const {
    if (!table_ || depth_ >= kMatrixStackDepth || !out) return false;
    *out = table_[kMatrixStackBase + depth_];
    return true;
}

const Matrix44* IWin32MatrixStack::MultiplyTop(const Matrix44* m) {
    Matrix44* top = Top();
    // The output is also the left operand, so Matrix44Multiply has to cope with that overlap.
    if (top && m) Matrix44Multiply(top, top, m);
    return top;
}

const Matrix44* IWin32MatrixStack::MultiplyTop(const float* m) {
    if (!m) return Top();
    Matrix44 copy;
    for (int i = 0; i < 16; ++i) copy.m[i] = m[i];
    return MultiplyTop(&copy);
}

// The index must be below 128; the callers pass the fixed entries 2, 3 and 38.
const Matrix44* IWin32MatrixStack::Store(uint32_t index, const Matrix44* m) {
    if (!table_) return nullptr;
    if (m) table_[index] = *m;
    return &table_[index];
}

const Matrix44* IWin32MatrixStack::SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                                             float targetZ, float upX, float upY, float upZ) {
    if (!table_) return nullptr;
    const float eye[3] = {eyeX, eyeY, eyeZ};
    const float target[3] = {targetX, targetY, targetZ};
    const float up[3] = {upX, upY, upZ};
    return Matrix44LookAt(&table_[kMatrixView], eye, target, up);
}

// Shares the projection entry with SetOrtho and SetProjection, so the last call wins.
const Matrix44* IWin32MatrixStack::SetPerspective(float fovy, float aspect, float zNear, float zFar) {
    if (!table_) return nullptr;
    return Matrix44Perspective(&table_[kMatrixProjection], fovy, aspect, zNear, zFar);
}

const Matrix44* IWin32MatrixStack::SetOrtho(float left, float right, float bottom, float top, float zNear,
                                            float zFar) {
    if (!table_) return nullptr;
    return Matrix44Ortho(&table_[kMatrixProjection], left, right, bottom, top, zNear, zFar);
}
