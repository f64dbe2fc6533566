// Sprite quads on screen: a 64 x 64 texture of four coloured quarters drawn whole and
// cut, replayed into the offscreen target and read back.
#include <gtest/gtest.h>

#include <vector>

#include "Game/scene/AdvTextItem.h"
#include "support/PrimFrame.h"
#include "support/TextureGlSuite.h"

namespace {

using testprim::ExpectNear;
using testprim::kBlack;
using testprim::kBlue;
using testprim::kGreen;
using testprim::kRed;
using testprim::kWhite;
using testprim::Rgb;

class SpriteGl : public testprim::TextureGlSuite {
protected:
    static void SetUpTestSuite() {
        // Red, green over blue, white, each quarter 32 x 32.
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const Rgb& c = y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
                pixels.insert(pixels.end(), {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                                             static_cast<uint8_t>(c[2]), 255});
            }
        StartWithTexture("quarters", 64, 64, pixels);
    }
};

TEST_F(SpriteGl, AWholeSpriteAndACutOneShowTheirTexels) {
    AdvSpriteQuad whole{};
    advSpriteInit(&whole);
    advSpriteSetUv(&whole, 0, 0, 64, 64, texture_);
    advSpriteSetRect(&whole, 200.0f, 100.0f, 0.0f);
    advSpriteDraw(&whole, texture_);

    // The green quarter alone, anchored at its centre, at half alpha.
    AdvSpriteQuad cut{};
    advSpriteInit(&cut);
    advSpriteSetUv(&cut, 32, 0, 32, 32, texture_);
    cut.anchorX = cut.anchorY = 16.0f;
    for (PrimVertex& vertex : cut.vertices)
        vertex.a = 0.5f;
    advSpriteSetRect(&cut, 600.0f, 400.0f, 0.0f);
    advSpriteDraw(&cut, texture_);

    const testprim::Frame frame = testprim::ReplayFrame();
    ExpectNear(frame.At(216, 116), kRed, 3, "top left");
    ExpectNear(frame.At(248, 116), kGreen, 3, "top right");
    ExpectNear(frame.At(216, 148), kBlue, 3, "bottom left");
    ExpectNear(frame.At(248, 148), kWhite, 3, "bottom right");
    ExpectNear(frame.At(270, 170), kBlack, 3, "past the sprite");
    ExpectNear(frame.At(600, 400), {0, 128, 0}, 4, "the cut quarter at half alpha");
    ExpectNear(frame.At(588, 388), {0, 128, 0}, 4, "its top left");
    ExpectNear(frame.At(620, 400), kBlack, 3, "beside it");
}

}  // namespace
