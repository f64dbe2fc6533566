// The dialog frame on screen: a common texture whose frame pieces carry their own
// colours, drawn around an inner rectangle, replayed into the offscreen target and read
// back at the corner, an edge, the stretched middle and outside the border.
#include <gtest/gtest.h>

#include <vector>

#include "Game/screens/ui/UiDraw.h"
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

constexpr int kSize = 1280;

class UiDrawGl : public testprim::TextureGlSuite {
protected:
    static void SetUpTestSuite() {
        // White, with the frame's top-left corner piece red (texels 0..96 x 544..640),
        // the top edge's first stretched piece green (96..506) and the centre piece
        // blue (506..582 x 794..870).
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 255);
        const auto paint = [&](int x0, int y0, int x1, int y1, const Rgb& c) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
                    p[0] = static_cast<uint8_t>(c[0]);
                    p[1] = static_cast<uint8_t>(c[1]);
                    p[2] = static_cast<uint8_t>(c[2]);
                }
        };
        paint(0, 544, 96, 640, kRed);
        paint(96, 544, 506, 640, kGreen);
        paint(506, 794, 582, 870, kBlue);
        StartWithTexture("common", kSize, kSize, pixels);
    }
};

TEST_F(UiDrawGl, TheFramePiecesLandAroundTheInnerRectangle) {
    // Inner 600 x 300 at (400, 300): columns 48, 205, 190, 205, 48; rows 48, 77, 146,
    // 77, 48; the border starts at (352, 252).
    uiDrawWindowFrameTex(400, 300, 0, 600, 300, 1.0f, texture_);
    const testprim::Frame frame = testprim::ReplayFrame();
    ExpectNear(frame.At(376, 276), kRed, 8, "the top-left corner");
    ExpectNear(frame.At(500, 276), kGreen, 8, "the top edge's first piece");
    ExpectNear(frame.At(700, 450), kBlue, 8, "the stretched centre");
    ExpectNear(frame.At(1020, 620), kWhite, 8, "the bottom-right corner");
    ExpectNear(frame.At(345, 245), kBlack, 3, "outside the border");
    ExpectNear(frame.At(1055, 655), kBlack, 3, "past the bottom-right corner");
}

}  // namespace
