// A recording primitive layer for the window and text suites: while one is alive it
// keeps every primitive drawn, with its vertices, type, texture and the render state
// in force (mode, layer, blend, scissor, screen size), so that suites assert on
// geometry without a GL context.
#pragma once

#include <cstdint>
#include <vector>

#include "ApplicationLayer/Win32/stubs/PrimitiveRendererStub.h"

struct PrimState {
    int32_t is2D = -1;       // -1 before any PrimSetMode
    int32_t layer = -1;
    int32_t blend = -1;      // -1 before any gptSetBlendMode
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;
    bool viewIsIdentity = true;
    bool scissorOn = false;
    float scissor[4] = {};
};

struct RecordedPrim {
    int32_t type;
    int32_t count;
    GptTexture* texture;
    std::vector<PrimVertex> vertices;
    PrimState state;
};

class PrimRecorder : public PrimObserver {
public:
    PrimRecorder();
    ~PrimRecorder() override;
    PrimRecorder(const PrimRecorder&) = delete;
    PrimRecorder& operator=(const PrimRecorder&) = delete;

    const std::vector<RecordedPrim>& prims() const { return prims_; }
    const PrimState& state() const { return state_; }
    int32_t flushes() const { return flushes_; }
    void Clear() { prims_.clear(); }

    void SetMode(int32_t is2D, int32_t layer) override;
    void SetViewMatrix(const Matrix44* matrix) override;
    void SetBlendMode(int32_t mode) override;
    void SetScreenSize(int32_t width, int32_t height) override;
    void SetScissor(bool on, float x0, float y0, float x1, float y1) override;
    void Flush() override;
    void Draw(int32_t type, const PrimVertex* vertices, int32_t vertexCount, int32_t count,
              GptTexture* texture) override;

private:
    std::vector<RecordedPrim> prims_;
    PrimState state_;
    int32_t flushes_ = 0;
};
