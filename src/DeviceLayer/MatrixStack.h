// The engine-side matrix stack and the flat functions over the one process-wide
// stack: scene nodes, the primitive renderer and the shader-set uploads reach the
// matrix table through these.
#pragma once

#include <cstdint>

#include "DeviceLayer/GraphicsPair.h"
#include "DeviceLayer/Win32MatrixStack.h"

class CMatrixStackBase : public NativeBridge<IMatrixStack> {
public:
    using NativeBridge::NativeBridge;

    bool Initialize() { return native_->Initialize(); }
    void UpdateDerived() { native_->UpdateDerived(); }
    bool Push() { return native_->Push(); }
    uint32_t Pop() { return native_->Pop(); }
    const Matrix44* MultiplyTop(const Matrix44* m) { return native_->MultiplyTop(m); }
    const Matrix44* MultiplyTop(const float* m) { return native_->MultiplyTop(m); }
    bool CopyMatrix(uint32_t index, Matrix44* out) const { return native_->CopyMatrix(index, out); }
    bool CopyTop(Matrix44* out) const { return native_->CopyTop(out); }
    void LoadIdentity() { native_->LoadIdentity(); }
    bool LoadMatrix(const Matrix44* m) { return native_->LoadMatrix(m); }
    bool LoadMatrix(const float* m) { return native_->LoadMatrix(m); }
    const Matrix44* SetView(const Matrix44* m) { return native_->SetView(m); }
    const Matrix44* SetProjection(const Matrix44* m) { return native_->SetProjection(m); }
    const Matrix44* SetLightViewProjection(const Matrix44* m) { return native_->SetLightViewProjection(m); }
};

class CMatrixStack : public CMatrixStackBase {
public:
    using CMatrixStackBase::CMatrixStackBase;

    // Wrapper "MatrixStackGlobalInstance", then native "MatrixStackNativeInstance";
    // null, with nothing left allocated, when either fails.
    static CMatrixStack* Create();
};

// Creates and initialises the process-wide stack; false when either fails.
bool gfxCreateMatrixStack();
// The stack, or null before gfxCreateMatrixStack.
CMatrixStack* gfxGetMatrixStack();
// Entry i, or the top entry, into out; false without a stack or for a bad index.
bool gfxGetMatrix(uint32_t index, Matrix44* out);
bool gfxGetTopMatrix(Matrix44* out);
// Recomputes the derived entries.
void gfxUpdateMatrices();
