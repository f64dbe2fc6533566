// The textured quad node: a scene node that draws one texture over the whole bound
// target through a shader set of its own, the shape shared by the post-effect
// order's finalize node and the screenshot node. Each kind names its two programs,
// its set and the corners of its quad; the quad lives in GPU memory until the node
// is destroyed.
#pragma once

#include <cstdint>

#include "SystemLayer/highend/zel/SceneNode.h"

class CShaderSet;
class CTexture;
struct GpuMemHandle;

// A corner of the quad: position x, y, z and texture coordinate u, v (20 bytes).
struct TextureQuadVertex {
    float x, y, z, u, v;
};

// What a kind of quad node is made of.
struct TextureQuadSetup {
    const char* vertexName;
    uint32_t vertexResource;
    const char* fragmentName;
    uint32_t fragmentResource;
    const char* setName;
    uint32_t setId;
    const TextureQuadVertex* corners;  // four, drawn as a fan
};

class CTextureQuadNode : public CSceneNodeBase {
public:
    CTextureQuadNode() = default;
    // Gives the quad's GPU memory back.
    ~CTextureQuadNode() override;

    // The texture the next Draw shows.
    void SetTexture(CTexture* texture) { texture_ = texture; }

    bool Prepare() override { return true; }
    // Depth test "always", no depth writes, no culling; leaves the matrix stack alone.
    bool BeginDraw(CScene* scene) override;
    // The quad with the texture (only once the shader set exists).
    void Draw(CScene* scene) override;

    CShaderSet* GetShaderSet() const { return shaderSet_; }
    CTexture* GetTexture() const { return texture_; }
    // The draws made with the set begun: each wrote every pixel of the bound target's
    // viewport and scissor.
    uint64_t GetWholeDraws() const { return wholeDraws_; }

protected:
    // The kind's quad shows the texture unchanged, texel for pixel, through a program
    // that outputs the texel: the device may copy the texture instead of drawing it.
    void SetCopiesTexture() { copiesTexture_ = true; }
    // Links the set from the device container's programs, declares the quad's vertex
    // layout and fills the quad; false at the first step that fails.
    bool InitializeQuad(const TextureQuadSetup& setup);

private:
    GpuMemHandle* vertexBlock_ = nullptr;
    void* vertices_ = nullptr;
    GpuMemHandle* indexBlock_ = nullptr;
    void* indices_ = nullptr;
    CTexture* texture_ = nullptr;
    CShaderSet* shaderSet_ = nullptr;
    uint64_t wholeDraws_ = 0;
    bool copiesTexture_ = false;
};
