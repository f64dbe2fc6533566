// The primitive renderer on the real device: its shader sets are built from the
// executable's shader resources, and a test card recorded through the layers and
// replayed into the offscreen target reads back with the expected pixels (within a
// small tolerance for the software rasteriser). The card is left as prim-card.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "support/GlTestEnvironment.h"
#include "support/PrimFrame.h"

namespace {

using Rgb = std::array<int, 3>;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSquare = 120;  // the checker's squares

class PrimCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the whole suite. The device comes first because gptInit builds its shader
        // sets on it.
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(kWidth, kHeight));
    }
};

// A fan quad of one colour, texture (0, 0)-(1, 1).
std::vector<PrimVertex> Quad(float x0, float y0, float x1, float y1, float r, float g, float b,
                             float a) {
    // Each vertex lists position, colour, then texture coordinates. The corners go round the quad,
    // so the fan's triangles 0-1-2 and 0-2-3 cover it without overlap.
    return {{x0, y0, 0, 1, r, g, b, a, 0, 0},
            {x1, y0, 0, 1, r, g, b, a, 1, 0},
            {x1, y1, 0, 1, r, g, b, a, 1, 1},
            {x0, y1, 0, 1, r, g, b, a, 0, 1}};
}

void DrawQuad(const std::vector<PrimVertex>& quad, GptTexture* texture = nullptr) {
    // The count is in primitives, not vertices: 2 triangles from 4 corners. A failed assertion
    // here leaves DrawQuad but not the calling test.
    ASSERT_TRUE(PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, texture));
}

// The colour a vertex component reaches the blend with.
float Unit(float component) {
    // The cast truncates, so 1.0 becomes 254 rather than 255, 0.5 becomes 127 and 0.25 becomes 63.
    // This is why full white is expected as 254 further down.
    return static_cast<int>(component * 254.9f) / 255.0f;
}

struct Frame {
    std::vector<uint8_t> rgba;
    // Virtual-screen coordinates: the read-back's first row is the top one.
    Rgb At(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
};

void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance, const char* what) {
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(actual[c] - expected[c]), tolerance)
            << what << " channel " << c << ": " << actual[c] << " against " << expected[c];
}

TEST_F(PrimCardTest, TheSetTableHoldsSixteenSetsAndTheMonotoneSet) {
    int built = 0;
    for (int is2D = 0; is2D < 2; ++is2D) {
        for (int textured = 0; textured < 2; ++textured) {
            for (int mode = 0; mode < kPrimBlendCustom; ++mode)
                built += gPrimShaderSets[is2D][textured][mode] != nullptr;
            EXPECT_EQ(gPrimShaderSets[is2D][textured][kPrimBlendCustom], nullptr);
        }
    }
    // 2D or 3D, times textured or flat, times four blend modes makes 16. The custom slot has no
    // set in any of the four combinations.
    EXPECT_EQ(built, 16);
    ASSERT_NE(gPrimMonoShaderSet, nullptr);
    EXPECT_STREQ(gPrimMonoShaderSet->GetName(), "MonoTex");
    EXPECT_STREQ(gPrimShaderSets[1][1][kPrimBlendMix]->GetName(), "MkPrim_2D_Tex_MIX");
    EXPECT_STREQ(gPrimShaderSets[0][0][kPrimBlendSubtract]->GetName(), "MkPrim_3D_Flat_SUBTRACT");
    CShaderContainer* container = gfxGetShaderContainer();
    ASSERT_NE(container, nullptr);
    for (const char* name :
         {"ShaderSet_Rainbow_2D", "ShaderSet_Rainbow_3D", "ShaderSet_Holography"})
        EXPECT_NE(container->FindShaderSetByName(name), nullptr) << name;
}

TEST_F(PrimCardTest, FilterAndWrapModesMapOntoTheDeviceCodes) {
    TextureLayerDesc desc{};
    desc.width = desc.height = 4;
    desc.format = 6;
    CTexture* texture = CTexture::CreateColor("modes", &desc, 1);
    ASSERT_NE(texture, nullptr);
    LowTexture2D descriptor{};
    descriptor.texture = texture;
    // The modes are checked on the native layer, where the setters must have carried them, and not
    // on the descriptor.
    const TextureLayer* layer = static_cast<IWin32Texture*>(texture->GetNative())->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    struct Case {
        int32_t mode, filter, wrap;
    };
    // One mode number goes to both setters. Only 1 selects linear filtering and only 2 selects
    // repeat; the remaining pairings fall back to nearest and clamp.
    for (const Case& c : {Case{0, kFilterNearest, kWrapClamp}, Case{1, kFilterLinear, kWrapClamp},
                          Case{2, kFilterNearest, kWrapRepeat}}) {
        EXPECT_TRUE(PrimSetTextureFilter(&descriptor, c.mode, c.mode));
        EXPECT_TRUE(PrimSetTextureWrap(&descriptor, c.mode, c.mode));
        EXPECT_EQ(layer->minFilter, c.filter) << c.mode;
        EXPECT_EQ(layer->magFilter, c.filter) << c.mode;
        EXPECT_EQ(layer->wrapS, c.wrap) << c.mode;
        EXPECT_EQ(layer->wrapT, c.wrap) << c.mode;
    }
    CTexture::Destroy(&texture);
}

TEST_F(PrimCardTest, TheTestCardBlendsClipsRulesAndRecolours) {
    // A white 4 x 4 texture, ready as the pool makes it.
    GptTexture texture;
    CTexture* white = testprim::MakeWhiteTexture(&texture);
    ASSERT_NE(white, nullptr);

    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptResetViewMatrix();
    gptSetBlendMode(kPrimBlendMix);
    // The checker.
    for (int row = 0; row < kHeight / kSquare; ++row) {
        for (int column = 0; column < kWidth / kSquare; ++column) {
            // Red alternates between 0.25 and 0.75 with blue as its complement, so squares two
            // rows apart match. The checks below rely on this to find an unpainted copy of the
            // ground.
            const float shade = (row + column) % 2 ? 0.75f : 0.25f;
            DrawQuad(Quad(column * kSquare, row * kSquare, (column + 1) * kSquare,
                          (row + 1) * kSquare, shade, 0.5f, 1.0f - shade, 1.0f));
        }
    }
    // Four blend modes over two squares each (row 1, columns 1 + 3i and 2 + 3i).
    const float src[4] = {1.0f, 0.5f, 0.25f, 0.5f};
    const int modes[3] = {kPrimBlendMix, kPrimBlendMultiple, kPrimBlendAdd};
    for (int i = 0; i < 3; ++i) {
        gptSetBlendMode(modes[i]);
        DrawQuad(Quad(120 + 360 * i, 120, 360 + 360 * i, 240, src[0], src[1], src[2], src[3]));
    }
    // The scissored textured quad.
    gptSetBlendMode(kPrimBlendMix);
    // The scissor is smaller than the quad on every side, which leaves parts of the quad that must
    // not appear at x 1470 and at y 220.
    PrimSetScissor(1500, 120, 1600, 200);
    DrawQuad(Quad(1450, 100, 1650, 240, 0, 1, 0, 1), &texture);
    PrimDisableScissor();
    // A rule of three segments, transparent at both ends.
    const PrimVertex rule[4] = {{100, 660.5f, 0, 1, 1, 1, 1, 0, 0, 0},
                                {200, 660.5f, 0, 1, 1, 1, 1, 1, 0, 0},
                                {300, 660.5f, 0, 1, 1, 1, 1, 1, 0, 0},
                                {400, 660.5f, 0, 1, 1, 1, 1, 0, 0, 0}};
    ASSERT_TRUE(gptDrawPrimitive(kPrimLineStrip, rule, 3, nullptr));
    // The monotone patch.
    PrimMonoRequest = 1;
    DrawQuad(Quad(1680, 120, 1800, 240, 1, 1, 1, 1), &texture);
    // Put back at once, or the draws after this one would be recoloured as well.
    PrimMonoRequest = 0;
    // Flushed before the mode and layer change, so no draw of layer 3 is still pending when layer
    // 4 begins.
    gptFlush();
    // "SUBTRACT" in 3D, where the vertices are clip coordinates (columns 10 and 11).
    PrimSetMode(0, 4);
    gptResetViewMatrix();
    gptSetBlendMode(kPrimBlendSubtract);
    const auto clipX = [](float x) { return (x - 960.0f) / 960.0f; };
    // The sign is turned because clip y grows upwards: screen y 120 becomes 420 / 540, about 0.78,
    // and x 1200 becomes 0.25.
    const auto clipY = [](float y) { return (540.0f - y) / 540.0f; };
    DrawQuad(
        Quad(clipX(1200), clipY(120), clipX(1440), clipY(240), src[0], src[1], src[2], src[3]));
    gptFlush();

    ASSERT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    gfxSetClearColor(0, 0, 0, 1);
    gfxClear(0);
    // Everything so far was only recorded; pixels appear here. Layer 3 goes first, since the
    // subtract quad in layer 4 needs the checker beneath it.
    PrimReplayLayer(3);
    PrimReplayLayer(4);
    const Frame frame{velmora::test::ReadFrameRgba(0, 0, kWidth, kHeight)};
    gfxEndRenderTarget();
    // The recorded draws refer to the white texture, so they are dropped before it is destroyed.
    PrimResetFrame();
    CTexture::Destroy(&white);

    // Blending also changes the target's alpha, which would make the saved picture partly
    // transparent. The checks keep using the untouched frame.
    std::vector<uint8_t> opaque = frame.rgba;
    for (size_t at = 3; at < opaque.size(); at += 4)
        opaque[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("prim-card.png", opaque, kWidth, kHeight));

    const float alpha = Unit(src[3]);
    using Blend = float (*)(float s, float a, float d);
    // The expected results, computed on the CPU. MIX for red over the darker square: 254 * 127 /
    // 255 + 63 * 128 / 255 is about 158. ADD over the lighter one would be 191 + 126.5 and is
    // capped at 255, while SUBTRACT over the darker one stops at 0.
    const Blend blends[4] = {
        [](float s, float a, float d) { return s * a + d * (1.0f - a); },
        [](float s, float a, float d) { return std::min(s * a + d * d, 1.0f); },
        [](float s, float a, float d) { return std::min(s * a + d, 1.0f); },
        [](float s, float a, float d) { return std::max(d - s * a, 0.0f); },
    };
    const char* names[4] = {"MIX", "MULTIPLE", "ADD", "SUBTRACT"};
    for (int i = 0; i < 4; ++i) {
        // Centres of the two squares under each quad, so every mode is tried on both shades.
        for (int x : {180 + 360 * i, 300 + 360 * i}) {
            const Rgb under = frame.At(x, 420);  // the same shade two rows down
            Rgb expected;
            for (int c = 0; c < 3; ++c)
                expected[c] = static_cast<int>(
                    blends[i](Unit(src[c]), alpha, under[c] / 255.0f) * 255.0f + 0.5f);
            ExpectNear(frame.At(x, 180), expected, 3, names[i]);
        }
    }

    ExpectNear(frame.At(1550, 160), {0, 254, 0}, 3, "inside the scissor");
    ExpectNear(frame.At(1470, 160), frame.At(1470, 400), 1, "outside the scissor");
    ExpectNear(frame.At(1550, 220), frame.At(1550, 460), 1, "below the scissor");

    ExpectNear(frame.At(250, 660), {254, 254, 254}, 3, "the rule");
    ExpectNear(frame.At(250, 658), frame.At(250, 650), 1, "above the rule");
    ExpectNear(frame.At(250, 662), frame.At(250, 650), 1, "below the rule");
    // At x 101 the fade has reached an alpha of about 0.015, which moves a channel by 3 or so;
    // hence the wider tolerance.
    ExpectNear(frame.At(101, 660), frame.At(101, 650), 8, "the rule's faded end");
    // x 150 lies midway between the transparent vertex at 100 and the opaque one at 200, so the
    // pixel is the average of the line's 254 and the ground.
    const Rgb half = frame.At(150, 660);
    const Rgb ground = frame.At(150, 650);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(half[c], (254 + ground[c]) / 2, 12) << "half way along the fade";

    // White on a white texture would read 254 in all channels; the tint shows that the request
    // took effect.
    ExpectNear(frame.At(1740, 180), {240, 250, 176}, 6, "the monotone patch");
}

}  // namespace
