/*
 * Keeps one running state that the setter callbacks update, and copies it whole into each
 * primitive at Draw, so later state changes leave earlier records as they were.
 */
#include "support/PrimRecorder.h"

PrimRecorder::PrimRecorder() {
    PrimSetObserver(this);
}

PrimRecorder::~PrimRecorder() {
    PrimSetObserver(nullptr);
}

void PrimRecorder::SetMode(int32_t is2D, int32_t layer) {
    state_.is2D = is2D;
    // A negative layer picks the default: SetMode(1, -1) records layer 3, SetMode(0, -1) layer 2.
    state_.layer = layer >= 0 ? layer : (is2D ? 3 : 2);  // the mode's default layer
}

void PrimRecorder::SetViewMatrix(const Matrix44* matrix) {
    state_.viewIsIdentity = matrix == nullptr;
}

void PrimRecorder::SetBlendMode(int32_t mode) {
    state_.blend = mode;
}

void PrimRecorder::SetScreenSize(int32_t width, int32_t height) {
    state_.screenWidth = width;
    state_.screenHeight = height;
}

void PrimRecorder::SetScissor(bool on, float x0, float y0, float x1, float y1) {
    state_.scissorOn = on;
    const float rect[4] = {x0, y0, x1, y1};
    for (int i = 0; i < 4; ++i) state_.scissor[i] = on ? rect[i] : 0.0f;
}

void PrimRecorder::Flush() {
    ++flushes_;
}

void PrimRecorder::Draw(int32_t type, const PrimVertex* vertices, int32_t vertexCount,
                        int32_t count, GptTexture* texture) {
    RecordedPrim prim{type, count, texture, {}, state_};
    // The vertices are copied, so the record does not depend on the caller's buffer; without
    // vertices the primitive is still recorded, with an empty list.
    if (vertices != nullptr && vertexCount > 0) prim.vertices.assign(vertices, vertices + vertexCount);
    prims_.push_back(std::move(prim));
}
