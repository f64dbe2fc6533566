// The matrix stack: one process-wide table of 4x4 matrices through which every 3D
// draw gets its transforms (the camera's view and projection, a stack of model
// matrices that the scene nodes push, the products and inverses derived on request,
// the light's view-projection for shadow maps). Shader sets receive these by uniform
// semantic when a draw makes them current.
#pragma once

#include <cstdint>

#include "DeviceLayer/VectorMath.h"

// Entries of the table.
enum : uint32_t {
    kMatrixView = 2,
    kMatrixProjection = 3,
    kMatrixModelView = 32,            // View x Model (UpdateDerived)
    kMatrixViewProjection = 33,       // Projection x View
    kMatrixModelViewProjection = 34,  // (Projection x View) x Model
    kMatrixModelInverse = 35,
    kMatrixModelViewInverse = 36,
    kMatrixModelViewProjectionInverse = 37,
    kMatrixLightViewProjection = 38,
    kMatrixStackBase = 64,  // 64 + d: stack entry d; the one at the current depth is Model
    kMatrixStackDepth = 64,
    kMatrixTableSize = 128,
};

class IMatrixStack {
public:
    virtual ~IMatrixStack() = default;
    // Allocates the table ("MatrixStackBuffer"), every entry identity, depth 0.
    virtual bool Initialize() = 0;
    virtual void Finalize() = 0;
    // Recomputes entries 32-37 from View, Projection and the top entry.
    virtual void UpdateDerived() = 0;
    // Depth + 1, the new top a copy of the previous one; refused (false) at the last entry.
    virtual bool Push() = 0;
    // The new depth; at depth 0 nothing changes and the answer is 0.
    virtual uint32_t Pop() = 0;
    virtual void LoadIdentity() = 0;
    virtual bool LoadMatrix(const Matrix44& m) = 0;
    virtual bool LoadMatrix(const Matrix44* m) = 0;
    virtual bool LoadMatrix(const float* m) = 0;
    virtual bool SetStackEntry(uint32_t depth, const Matrix44& m) = 0;
    virtual bool SetStackEntry(uint32_t depth, const Matrix44* m) = 0;
    virtual bool SetStackEntry(uint32_t depth, const float* m) = 0;
    virtual bool GetMatrix(uint32_t index, Matrix44* out) const = 0;
    virtual bool CopyMatrix(uint32_t index, Matrix44* out) const = 0;
    virtual bool GetTop(Matrix44* out) const = 0;
    virtual bool CopyTop(Matrix44* out) const = 0;
    // Top = top x m; null does nothing. Answers the top entry.
    virtual const Matrix44* MultiplyTop(const Matrix44* m) = 0;
    virtual const Matrix44* MultiplyTop(const float* m) = 0;
    virtual const Matrix44* SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                                      float targetZ, float upX, float upY, float upZ) = 0;
    virtual const Matrix44* SetPerspective(float fovy, float aspect, float zNear, float zFar) = 0;
    virtual const Matrix44* SetOrtho(float left, float right, float bottom, float top, float zNear,
                                     float zFar) = 0;
    virtual const Matrix44* SetView(const Matrix44* m) = 0;
    virtual const Matrix44& SetView(const Matrix44& m) = 0;
    virtual const Matrix44* SetProjection(const Matrix44* m) = 0;
    virtual const Matrix44& SetProjection(const Matrix44& m) = 0;
    virtual const Matrix44* SetProjectionMatrix(const Matrix44* m) = 0;
    virtual const Matrix44& SetProjectionMatrix(const Matrix44& m) = 0;
    virtual const Matrix44* SetLightViewProjection(const Matrix44* m) = 0;
    virtual const Matrix44& SetLightViewProjection(const Matrix44& m) = 0;
};

class IWin32MatrixStack : public IMatrixStack {
public:
    bool Initialize() override;
    void Finalize() override;
    void UpdateDerived() override;
    bool Push() override;
    uint32_t Pop() override;
    void LoadIdentity() override;
    bool LoadMatrix(const Matrix44& m) override { return LoadMatrix(&m); }
    bool LoadMatrix(const Matrix44* m) override;
    bool LoadMatrix(const float* m) override { return LoadMatrix(reinterpret_cast<const Matrix44*>(m)); }
    bool SetStackEntry(uint32_t depth, const Matrix44& m) override { return SetStackEntry(depth, &m); }
    bool SetStackEntry(uint32_t depth, const Matrix44* m) override;
    bool SetStackEntry(uint32_t depth, const float* m) override {
        return SetStackEntry(depth, reinterpret_cast<const Matrix44*>(m));
    }
    bool GetMatrix(uint32_t index, Matrix44* out) const override;
    bool CopyMatrix(uint32_t index, Matrix44* out) const override { return GetMatrix(index, out); }
    bool GetTop(Matrix44* out) const override;
    bool CopyTop(Matrix44* out) const override { return GetTop(out); }
    const Matrix44* MultiplyTop(const Matrix44* m) override;
    const Matrix44* MultiplyTop(const float* m) override;
    const Matrix44* SetLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                              float upX, float upY, float upZ) override;
    const Matrix44* SetPerspective(float fovy, float aspect, float zNear, float zFar) override;
    const Matrix44* SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar) override;
    const Matrix44* SetView(const Matrix44* m) override { return Store(kMatrixView, m); }
    const Matrix44& SetView(const Matrix44& m) override { return StoreReturning(kMatrixView, m); }
    const Matrix44* SetProjection(const Matrix44* m) override { return Store(kMatrixProjection, m); }
    const Matrix44& SetProjection(const Matrix44& m) override { return StoreReturning(kMatrixProjection, m); }
    const Matrix44* SetProjectionMatrix(const Matrix44* m) override { return Store(kMatrixProjection, m); }
    const Matrix44& SetProjectionMatrix(const Matrix44& m) override {
        return StoreReturning(kMatrixProjection, m);
    }
    const Matrix44* SetLightViewProjection(const Matrix44* m) override {
        return Store(kMatrixLightViewProjection, m);
    }
    const Matrix44& SetLightViewProjection(const Matrix44& m) override {
        return StoreReturning(kMatrixLightViewProjection, m);
    }

    uint32_t GetDepth() const { return depth_; }

private:
    Matrix44* Top() { return table_ && depth_ < kMatrixStackDepth ? &table_[kMatrixStackBase + depth_] : nullptr; }
    // Entry = m (null leaves it); answers the entry.
    const Matrix44* Store(uint32_t index, const Matrix44* m);
    const Matrix44& StoreReturning(uint32_t index, const Matrix44& m) {
        Store(index, &m);
        return m;
    }

    Matrix44* table_ = nullptr;
    uint32_t depth_ = 0;
};
