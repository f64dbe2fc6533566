// The device's 2D shader sets, made in a test's own container from the embedded
// bodies with the device's vertex layout, and a quad drawn through one of them with
// plain glDrawElements: for suites that need to draw before the device exists.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "DeviceLayer/ShaderObjects.h"

namespace velmora::test {

// The vertex of the 2D sets: position (3 floats), texture coordinate (2 floats,
// textured sets only), colour (4 bytes).
struct QuadVertex {
    float x, y, z;
    float u, v;
    uint8_t r, g, b, a;
};

// "draw2dflat" (resources 1002/1003) or "draw2dtex" (1004/1005), blended with source
// alpha as the device's; null when a program fails (the set links at its first use).
inline CShaderSet* MakeDraw2DSet(CShaderContainer* container, bool textured) {
    const uint32_t vertexId = textured ? 1004 : 1002;
    const uint32_t fragmentId = textured ? 1005 : 1003;
    CShaderProgram* vertex = container->CreateVertexProgram(textured ? "draw2dtex_vp" : "draw2dflat_vp", &vertexId);
    CShaderProgram* fragment =
        container->CreateFragmentProgram(textured ? "draw2dtex_fp" : "draw2dflat_fp", &fragmentId);
    if (!vertex || !fragment) return nullptr;
    ShaderSetBlendDesc blend{};
    blend.colorEquation = 2;
    blend.srcColorFactor = 4;
    blend.dstColorFactor = 5;
    CShaderSet* set = container->CreateShaderSetFromPrograms(textured ? "draw2dtex" : "draw2dflat",
                                                             textured ? 2 : 1, vertex, fragment, &blend);
    if (!set) return nullptr;
    set->ClearVertexElements();
    set->ClearVertexStreams();
    bool ok = set->BindPosition(0, 0, kElementFloat, 3);
    if (textured) ok = ok && set->BindTexCoord(0, 0, 12, kElementFloat, 2);
    ok = ok && set->BindColor(0, 20, kElementUnsignedByteNormalized, 4);
    ok = ok && set->AddVertexStream(sizeof(QuadVertex), 0, 0) && set->CommitVertexDeclaration();
    return ok ? set : nullptr;
}

// Four corners (clip space, counter-clockwise from bottom left) drawn as two
// triangles; the texture, when given, goes to AlbedoTexture.
inline void DrawQuad(CShaderSet* set, const QuadVertex (&corners)[4], CTexture* texture = nullptr) {
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    set->Begin(0);
    set->GetWin32()->SetVertexStream(0, corners);
    if (texture) set->SetTexture(kSemanticTexture, "AlbedoTexture", texture);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
    set->End();
}

}  // namespace velmora::test
