// A character and a talk window on the real device, through the game core's draw
// phases: the character's hook registered in front of the windows (kind 2) and then in
// the screen phase behind them, a window of the window system drawing a panel over the
// lower half of her body, the whole frame walked, replayed layer by layer as the
// presentation does and read back. In front, her body, eyes and mouth cover the panel;
// behind, the panel covers them; the parts of each outside the other show either way.
// The frames are left as chara-window-front.png and chara-window-behind.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "Game/AdvEngineParams.h"
#include "Game/scene/AdvCharaDraw.h"
#include "SceneTestHost.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"
#include "support/PrimFrame.h"
#include "support/WindowTestSupport.h"

namespace {

using testprim::ExpectNear;
using testprim::Rgb;

constexpr Rgb kBody = {200, 60, 40}, kFace = {40, 60, 220}, kPanel = {48, 52, 70};
// The panel's rectangle on the screen.
constexpr float kPanelX = 600, kPanelY = 850, kPanelW = 1000, kPanelH = 200;

// A 4 x 4 texture of one colour that the pool takes as ready, with the descriptor size
// the picture's coordinates are read against.
CTexture* MakeTexture(GptTexture* texture, const char* name, const Rgb& colour, int32_t width,
                      int32_t height) {
    CTexture* made = CTexture::CreateColor(name, nullptr, 1);
    if (made == nullptr) return nullptr;
    const uint8_t anything = 0;
    auto* pixels = made->CreateSurface(&anything, 6, 4, 4, 1)
                       ? static_cast<uint8_t*>(made->LockLayer(0, 1))
                       : nullptr;
    if (pixels == nullptr) {
        CTexture::Destroy(&made);
        return nullptr;
    }
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c)
            pixels[4 * i + c] = static_cast<uint8_t>(colour[c]);
        pixels[4 * i + 3] = 255;
    }
    made->UnlockLayer(0);
    *texture = GptTexture{};
    texture->descriptor.width = width;
    texture->descriptor.height = height;
    texture->descriptor.texture = made;
    texture->descriptor.created = 1;
    std::snprintf(texture->descriptor.name, sizeof texture->descriptor.name, "%s", name);
    return made;
}

GptTexture gPanelTexture{};

// The talk-window stand-in: its panel, as the game's message window draws its own,
// on the draw message and through its open and close animation; it opens at once.
void DrawPanel() {
    PrimVertex strip[4];
    const float xs[4] = {kPanelX, kPanelX, kPanelX + kPanelW, kPanelX + kPanelW};
    const float ys[4] = {kPanelY + kPanelH, kPanelY, kPanelY + kPanelH, kPanelY};
    for (int i = 0; i < 4; ++i)
        strip[i] =
            PrimVertex{xs[i], ys[i], 0, 1, 1, 1, 1, 1, i < 2 ? 0.0f : 1.0f, (i & 1) ? 0.0f : 1.0f};
    gptDrawPrimitive(kPrimTriangleStrip, strip, 2, &gPanelTexture);
}
uint32_t PanelProc(WindowRecord*, uint32_t message, uint32_t, uintptr_t) {
    if (message == kWndMsgDraw) DrawPanel();
    return 0;
}
uint32_t PanelAnim(WindowRecord*, uint32_t mode) {
    if (mode == kWndAnimDrawOpening || mode == kWndAnimDrawClosing) DrawPanel();
    return 1;
}

class CharaWindowGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        ASSERT_TRUE(gptInit(testprim::kFrameWidth, testprim::kFrameHeight));
    }
    void SetUp() override {
        host = scenetest::SceneHost::Start();
        ASSERT_NE(host, nullptr);
        velmora::test::WindowsReset();
        // The game's window task: its render step draws the windows between the screen
        // phase and the phase in front of the windows.
        ASSERT_TRUE(CreateWindowTask());
        made[0] = MakeTexture(&body, "pic_a009_body.tid", kBody, 256, 512);
        made[1] = MakeTexture(&face, "pic_face.tid", kFace, 256, 128);
        made[2] = MakeTexture(&gPanelTexture, "panel", kPanel, 4, 4);
        for (CTexture* texture : made)
            ASSERT_NE(texture, nullptr);

        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
        chara = advDataCharaFindByName("mio", true, nullptr);
        ASSERT_NE(chara, nullptr);
        int32_t index = -1;
        AdvCharaPicture* picture = advDataCharaAllocPicture(&index);
        ASSERT_NE(picture, nullptr);
        std::strcpy(picture->patternName, "mio_stand");
        picture->loadKind = kAdvCharaLoadTexture;
        // Body 100 x 201 at (10, 4) of the picture, anchor (50, 300): at x 960 and y -500
        // the body covers x 980..1180 from y 796 down past the screen's foot.
        const int32_t rect[4] = {10, 4, 100, 201};
        std::memcpy(picture->bodyRect, rect, sizeof rect);
        picture->anchor[0] = 50;
        picture->anchor[1] = 300;
        chara->slotPicture[0] = index;
        chara->currentSlot = 0;
        chara->flags = kAdvCharaShown;
        chara->tweens[kAdvCharaX].current = 960.0f;
        chara->tweens[kAdvCharaY].current = -500.0f;
        chara->tweens[kAdvCharaAlpha].current = 255.0f;
        chara->slotBlock[0] = {&body, &face, 0};
        // Eyes over x 1022..1050, y 856..870; the mouth over x 1030..1050, y 914..954.
        chara->blink.frames = &eye;
        chara->blink.count = 1;
        chara->mouth.frames = &mouth;
        chara->mouth.count = 1;

        WindowDescriptor descriptor{};
        descriptor.name = "talk";
        descriptor.x = kPanelX;
        descriptor.y = kPanelY;
        descriptor.width = kPanelW;
        descriptor.height = kPanelH;
        descriptor.proc = PanelProc;
        descriptor.animProc = PanelAnim;
        ASSERT_NE(wndCreate(&descriptor), nullptr);
    }
    void TearDown() override {
        if (chara) {
            chara->blink = AdvCharaBlink{};
            chara->mouth = AdvCharaMouth{};
            for (AdvCharaSlotBlock& slot : chara->slotBlock)
                slot = AdvCharaSlotBlock{};
        }
        advDataCharaResetAll();
        if (host) host->KillDraws();
        velmora::test::WindowsReset();
        scenetest::SceneHost::Frame();
        for (CTexture*& texture : made)
            if (texture) CTexture::Destroy(&texture);
    }

    // Registers the character's hook by kind, lets the replaced hook draw its last and
    // the new one settle, then walks one whole frame and reads it back: the 2D layer of
    // the screen phase and the windows, then the layer in front of the windows.
    testprim::Frame FrameWith(uint32_t kind, const char* shot) {
        advCharaDrawRegister(chara, kind, 1);
        for (int i = 0; i < 3; ++i) {
            testprim::BeginRecording();
            scenetest::SceneHost::Frame();
            PrimResetFrame();
        }
        testprim::BeginRecording();
        scenetest::SceneHost::Frame();
        gptFlush();
        EXPECT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
        gfxSetClearColor(0, 0, 0, 1);
        gfxClear(0);
        PrimReplayLayer(3);
        PrimReplayLayer(4);
        testprim::Frame frame{
            velmora::test::ReadFrameRgba(0, 0, testprim::kFrameWidth, testprim::kFrameHeight)};
        gfxEndRenderTarget();
        PrimResetFrame();
        for (size_t at = 3; at < frame.rgba.size(); at += 4)
            frame.rgba[at] = 255;
        EXPECT_TRUE(velmora::test::WritePng(shot, frame.rgba, testprim::kFrameWidth,
                                            testprim::kFrameHeight));
        return frame;
    }

    scenetest::SceneHost* host = nullptr;
    AdvCharaRecord* chara = nullptr;
    GptTexture body{}, face{};
    CTexture* made[3] = {};
    AdvCharaBlinkFrame eye{20, 30, 0, 0, 16, 8, 100, 0};
    AdvCharaMouthFrame mouth{24, 60, 0, 40, 12, 20, 100};
};

TEST_F(CharaWindowGl, AKindTwoCharacterCoversTheWindowAndAnyOtherStandsBehindIt) {
    struct Probe {
        int x, y;
        Rgb front, behind;
        const char* what;
    };
    const Probe probes[] = {
        {1100, 820, kBody, kBody, "the body above the panel"},
        {1100, 1000, kBody, kPanel, "the body over the panel"},
        {1150, 1070, kBody, kBody, "the body below the panel"},
        {1036, 866, kFace, kPanel, "the eyes"},
        {1040, 934, kFace, kPanel, "the mouth"},
        {700, 950, kPanel, kPanel, "the panel left of her"},
        {1500, 950, kPanel, kPanel, "the panel right of her"},
        {1100, 700, {0, 0, 0}, {0, 0, 0}, "above both"},
    };
    const testprim::Frame front = FrameWith(2, "chara-window-front.png");
    for (const Probe& p : probes)
        ExpectNear(front.At(p.x, p.y), p.front, 6, p.what);
    const testprim::Frame behind = FrameWith(0, "chara-window-behind.png");
    for (const Probe& p : probes)
        ExpectNear(behind.At(p.x, p.y), p.behind, 6, p.what);
}

}  // namespace
