#include "SystemLayer/highend/zel/ScreenShotNode.h"

namespace {

// Texture coordinates as they stand: the capture keeps the target's own orientation.
constexpr TextureQuadVertex kScreenShotQuad[4] = {
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
};

constexpr TextureQuadSetup kScreenShotSetup = {
    "ScreenShotVP",  1050, "ScreenShotFP", 1051, "PostEffectReductionShaderSet", 0x1001,
    kScreenShotQuad,
};

}  // namespace

bool CScreenShotNode::Initialize() {
    return InitializeQuad(kScreenShotSetup);
}
