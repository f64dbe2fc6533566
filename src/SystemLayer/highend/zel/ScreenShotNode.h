// The screenshot node: a quad over the whole bound target that draws one texture with
// its alpha forced to 1, so a capture of the main target comes out opaque. The
// post-effect order owns it and sets the texture each time it captures.
#pragma once

#include "SystemLayer/highend/zel/TextureQuadNode.h"

class CScreenShotNode : public CTextureQuadNode {
public:
    // Links "PostEffectReductionShaderSet" (id 0x1001) from programs 1050 and 1051 and
    // fills the quad; false at the first step that fails.
    bool Initialize();
};
