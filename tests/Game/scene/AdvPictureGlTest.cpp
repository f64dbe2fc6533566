// A background half way through its cross-fade on the real device: the picture's draw
// hook draws the current plane (a red room) and over it the incoming plane (a blue
// street of two parts, left and right halves) at half alpha; the frame is read back
// and left as picture-crossfade.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "../AdvSaveTestEngine.h"
#include "Game/scene/AdvPicture.h"
#include "support/PrimFrame.h"

namespace {

// A 4 x 4 texture of one colour, ready as the pool makes it.
CTexture* MakeColourTexture(GptTexture* texture, const char* name, uint8_t r, uint8_t g,
                            uint8_t b) {
    CTexture* colour = CTexture::CreateColor(name, nullptr, 1);
    if (colour == nullptr) return nullptr;
    const uint8_t anything = 0;
    auto* pixels = colour->CreateSurface(&anything, 6, 4, 4, 1)
                       ? static_cast<uint8_t*>(colour->LockLayer(0, 1))
                       : nullptr;
    if (pixels == nullptr) {
        CTexture::Destroy(&colour);
        return nullptr;
    }
    for (int i = 0; i < 16; ++i) {
        pixels[4 * i + 0] = r;
        pixels[4 * i + 1] = g;
        pixels[4 * i + 2] = b;
        pixels[4 * i + 3] = 255;
    }
    colour->UnlockLayer(0);
    *texture = GptTexture{};
    texture->descriptor.width = 4;
    texture->descriptor.height = 4;
    texture->descriptor.texture = colour;
    texture->descriptor.created = 1;
    std::snprintf(texture->descriptor.name, sizeof texture->descriptor.name, "%s", name);
    return colour;
}

// A still part of the plane: its texture, a rectangle of half pixels and its place.
void PutPart(AdvPicturePlane* plane, uint32_t i, const char* name, GptTexture* texture,
             uint16_t width, uint16_t height, float x, float y) {
    plane->type = kAdvPlaneStill;
    plane->partsState = kAdvPlaneReady;
    std::snprintf(plane->parts[i].name, sizeof plane->parts[i].name, "%s", name);
    plane->parts[i].texture = texture;
    plane->parts[i].rect[2] = width;
    plane->parts[i].rect[3] = height;
    std::snprintf(plane->placements[i].part, sizeof plane->placements[i].part, "%s", name);
    plane->placements[i].x = x;
    plane->placements[i].y = y;
}

TEST(PictureGl, HalfWayThroughACrossFadeBothPicturesMix) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    ASSERT_NE(AdvSaveTestEngine(), nullptr);
    GptTexture room{}, street{};
    CTexture* made[2] = {MakeColourTexture(&room, "room", 200, 40, 40),
                         MakeColourTexture(&street, "street", 40, 40, 200)};
    ASSERT_TRUE(made[0] && made[1]);

    static AdvPictureRecord picture{};
    picture.role = 1;
    picture.shown = kAdvPictureShownBit;
    picture.state = kAdvPictureFadingIn;
    picture.currentPlane = 0;
    PutPart(&picture.planes[0], 0, "room", &room, 960, 540, 0, 0);
    picture.planes[0].fade.value = 1.0f;
    // The street's two entries share its one part; each has its placement.
    PutPart(&picture.planes[1], 0, "street", &street, 480, 540, 0, 0);
    std::snprintf(picture.planes[1].placements[1].part, kAdvPicturePartNameSize, "street");
    picture.planes[1].placements[1].x = 480;
    picture.planes[1].fade.value = 0.5f;
    Task* hook = CreateTask(nullptr, kTaskOptNoCreateMsg | kTaskOptInactive, "AdvPicture-Draw", 0, 0,
                            advPictureDrawProc, reinterpret_cast<uintptr_t>(&picture));
    ASSERT_NE(hook, nullptr);

    testprim::BeginRecording();
    advPictureDrawProc(nullptr, kTaskMsgStep, hook);
    testprim::Frame shot = testprim::ReplayFrame();
    for (size_t at = 3; at < shot.rgba.size(); at += 4) shot.rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("picture-crossfade.png", shot.rgba, testprim::kFrameWidth,
                                        testprim::kFrameHeight));
    // Half red, half blue, on both halves and up to the edges.
    for (int x : {5, 900, 1000, 1915})
        for (int y : {5, 540, 1075})
            testprim::ExpectNear(shot.At(x, y), {120, 40, 120}, 6, "the mix");

    // The fade's end: only the street.
    picture.planes[1].fade.value = 1.0f;
    testprim::BeginRecording();
    advPictureDrawProc(nullptr, kTaskMsgStep, hook);
    const testprim::Frame end = testprim::ReplayFrame();
    testprim::ExpectNear(end.At(100, 540), {40, 40, 200}, 4, "the street at the end");

    KillTask(hook);
    for (CTexture*& texture : made) CTexture::Destroy(&texture);
}

}  // namespace
