// A script that attaches a rectangle to its own joint and tweens it across the screen,
// run by the scheduler with the real primitive renderer and read back from the device
// after its fifth frame. The picture is left as actor-script.png.
#include <gtest/gtest.h>

#include "SystemLayer/highend/zel/ActorModule.h"
#include "support/GlTestEnvironment.h"
#include "support/PrimFrame.h"
#include "support/ScriptVmHarness.h"

namespace {

TEST(ActorCommandsGl, AScriptMovesItsRectangle) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    ScriptVmHarness vm;
    // A 100 x 100 white rectangle from (100, 100), tweened by (500, 0) over 10 frames.
    vm.Spawn(vm.Load(R"(export main
    set_channel -1, 0, 1, 100.0, 100.0, 0.0
    rect -1, 0, 0.0, 0.0, 0, 100.0, 100.0, 0, 0, 0.0, 0.0, 1.0, 1.0
    tween -1, 0, 1, 0, 1, 600.0, 100.0, 0.0, 10
    wait 20
    return
)"),
             "main");
    for (int frame = 0; frame < 6; ++frame) {
        testprim::BeginRecording();
        vm.Pass();
        DrawActorLayer(vm.vm(), 1);  // the rectangle's draw layer, run by the 2D phase
    }
    testprim::Frame frame = testprim::ReplayFrame();
    for (size_t at = 3; at < frame.rgba.size(); at += 4)
        frame.rgba[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("actor-script.png", frame.rgba, testprim::kFrameWidth,
                                        testprim::kFrameHeight));

    // Attached and tweened in frame 1, moved in frames 1 to 5 by 50 each: x from 350.
    const auto at = [&](int x, int y) { return frame.At(x, y)[0]; };
    EXPECT_GE(at(400, 150), 250) << "inside";
    EXPECT_LE(at(330, 150), 4) << "left of it";
    EXPECT_LE(at(470, 150), 4) << "right of it";
    EXPECT_LE(at(150, 150), 4) << "where it started";
}

}  // namespace
