// The screenshot node: a quad over the whole bound target that draws one texture with
// its alpha forced to 1, so a capture of the main target comes out opaque. The
// post-effect order owns it and sets the texture each time it captures.
#pragma once

#include "SystemLayer/highend/zel/SceneNode.h"

class CShaderSet;
class CTexture;
struct GpuMemHandle;

class CScreenShotNode : public CSceneNodeBase {
public:
    CScreenShotNode() = default;
    // Gives the quad's GPU memory back.
    ~CScreenShotNode() override;

    // Links "PostEffectReductionShaderSet" (id 0x1001) from programs 1050 and 1051 and
    // fills the quad; false at the first step that fails.
    bool Initialize();
    void SetTexture(CTexture* texture) { texture_ = texture; }

    bool Prepare() override { return true; }
    // Depth test "always", no depth writes, no culling; leaves the matrix stack alone.
    bool BeginDraw(CScene* scene) override;
    // The quad with the texture (only once the shader set exists).
    void Draw(CScene* scene) override;

    CShaderSet* GetShaderSet() const { return shaderSet_; }

private:
    GpuMemHandle* vertexBlock_ = nullptr;
    void* vertices_ = nullptr;
    GpuMemHandle* indexBlock_ = nullptr;
    void* indices_ = nullptr;
    CTexture* texture_ = nullptr;
    CShaderSet* shaderSet_ = nullptr;
};
