// Character drawing, read from the recording renderer: the body quad's corners and
// texture coordinates, the cross-fade's two slots and their alphas, the eye and mouth
// overlays and a correction moving them, the face-only picture, the seven translucent
// body pieces around the overlays, the hooks' registration and replacement, and the
// draws a damaged record or a missing texture must not make.
#include "Game/scene/AdvCharaDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "Game/AdvEngineParams.h"
#include "Game/scene/AdvCamera.h"
#include "SceneTestHost.h"
#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"

namespace {

using scenetest::SceneHost;

// A texture the renderer takes as ready (its device texture is never touched here).
struct FakeTexture {
    GptTexture texture{};
    FakeTexture(const char* name, int32_t w, int32_t h) {
        texture.descriptor.width = w;
        texture.descriptor.height = h;
        std::strncpy(texture.descriptor.name, name, kGptTextureNameSize - 1);
        texture.descriptor.texture = reinterpret_cast<CTexture*>(this);
    }
};

struct Rect {
    float l, t, r, b;
};
Rect Bounds(const FakePrimDraw& d) {
    Rect r{d.vertices[0].x, d.vertices[0].y, d.vertices[0].x, d.vertices[0].y};
    for (const PrimVertex& v : d.vertices) {
        r.l = std::min(r.l, v.x), r.r = std::max(r.r, v.x);
        r.t = std::min(r.t, v.y), r.b = std::max(r.b, v.y);
    }
    return r;
}
float Area(const Rect& r) {
    return (r.r - r.l) * (r.b - r.t);
}

class CharaDraw : public ::testing::Test {
protected:
    void SetUp() override {
        host = SceneHost::Start();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(advDataCharaCreatePools(&kAdvGameInitParams.pools));
        chara = advDataCharaFindByName("mio", true, nullptr);
        ASSERT_NE(chara, nullptr);
        int32_t index = -1;
        picture = advDataCharaAllocPicture(&index);
        ASSERT_NE(picture, nullptr);
        std::strcpy(picture->patternName, "mio_stand");
        picture->loadKind = kAdvCharaLoadTexture;
        // Body 100 x 201 at (10, 4) of the picture, anchor (50, 300).
        const int32_t rect[4] = {10, 4, 100, 201};
        std::memcpy(picture->bodyRect, rect, sizeof rect);
        picture->anchor[0] = 50;
        picture->anchor[1] = 300;
        chara->slotPicture[0] = index;
        chara->currentSlot = 0;
        chara->flags = kAdvCharaShown;
        chara->tweens[kAdvCharaY].current = -500.0f;
        chara->tweens[kAdvCharaAlpha].current = 255.0f;
        chara->slotBlock[0] = {&body.texture, &face.texture, 0};
        chara->blink.frames = &eye;
        chara->blink.count = 1;
        chara->mouth.frames = &mouth;
        chara->mouth.count = 1;
    }
    void TearDown() override {
        FakePrimKeepDraws(false);
        for (AdvCharaRecord* c : {chara, advDataCharaFind("ren")}) {
            if (!c) continue;
            c->blink = AdvCharaBlink{};
            c->mouth = AdvCharaMouth{};
            for (AdvCharaSlotBlock& slot : c->slotBlock) slot = AdvCharaSlotBlock{};
        }
        advDataCharaResetAll();
        host->KillDraws();
        SceneHost::Frame();
    }

    // The primitives one textured draw of the character records.
    std::vector<FakePrimDraw> Draw() {
        FakePrimKeepDraws(true);
        advCharaDrawTextured(chara);
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    // The same through the hook's callback for a task.
    std::vector<FakePrimDraw> DrawHook(Task* task) {
        FakePrimKeepDraws(true);
        advCharaDrawHook(nullptr, kTaskMsgStep, task);
        std::vector<FakePrimDraw> draws = FakePrimDraws();
        FakePrimKeepDraws(false);
        return draws;
    }
    // The second slot holds another look of the same picture record, cross-fading in.
    void CrossFade(float fade) {
        chara->slotPicture[1] = chara->slotPicture[0];
        chara->slotBlock[1] = {&body2.texture, &face.texture, 3};
        chara->flags |= kAdvCharaChangePending;
        chara->fadeB.output = fade;
    }

public:
    SceneHost* host = nullptr;
    AdvCharaRecord* chara = nullptr;
    AdvCharaPicture* picture = nullptr;
    FakeTexture body{"pic_a009_body.tid", 256, 512};
    FakeTexture body2{"pic_a010_body.tid", 256, 512};
    FakeTexture face{"pic_face.tid", 256, 128};
    // Eyes at (20, 30) of the picture, 16 x 8, cut from the face at (0, 0); the mouth at
    // (24, 60), 12 x 20, from (0, 40).
    AdvCharaBlinkFrame eye{20, 30, 0, 0, 16, 8, 100, 0};
    AdvCharaMouthFrame mouth{24, 60, 0, 40, 12, 20, 100};
};

TEST_F(CharaDraw, TheBodyQuadSpansTwiceThePictureAboutTheAnchorAndTakesTheChannels) {
    struct Case {
        float x;
        float left;  // screen x of the body's left edge
    };
    // Picture left edge: anchor 50 + body 10 - W/2 = 10; bottom 540 + (300 - 100 + 4 + 1)
    // + 100 = 845, top 645; screen Y = 2 py - 550 + (540 + y) + 16 with y = -500.
    for (const Case& c : {Case{960.0f, 980.0f}, Case{1160.0f, 1180.0f}}) {
        chara->tweens[kAdvCharaX].current = c.x;
        chara->tweens[kAdvCharaRed].current = 127.5f;
        const std::vector<FakePrimDraw> draws = Draw();
        ASSERT_EQ(draws.size(), 3u) << c.x;  // body, eyes, mouth
        const FakePrimDraw& quad = draws[0];
        EXPECT_EQ(quad.texture, &body.texture);
        ASSERT_EQ(quad.vertices.size(), 4u);
        const Rect r = Bounds(quad);
        EXPECT_FLOAT_EQ(r.l, c.left);
        EXPECT_FLOAT_EQ(r.r, c.left + 200.0f);
        EXPECT_FLOAT_EQ(r.t, 796.0f);
        EXPECT_FLOAT_EQ(r.b, 1196.0f);
        // The strip starts bottom-left, then top-left.
        EXPECT_FLOAT_EQ(quad.vertices[0].x, c.left);
        EXPECT_FLOAT_EQ(quad.vertices[0].y, 1196.0f);
        EXPECT_FLOAT_EQ(quad.vertices[1].y, 796.0f);
        EXPECT_FLOAT_EQ(quad.vertices[0].u, 20.0f / 256.0f);
        EXPECT_FLOAT_EQ(quad.vertices[0].v, 410.0f / 512.0f);
        EXPECT_FLOAT_EQ(quad.vertices[1].v, 10.0f / 512.0f);
        EXPECT_FLOAT_EQ(quad.vertices[0].r, 0.5f);
        EXPECT_FLOAT_EQ(quad.vertices[0].g, 1.0f);
        EXPECT_FLOAT_EQ(quad.vertices[0].a, 1.0f);
    }
}

TEST_F(CharaDraw, TheOverlaysAreCutFromTheFaceByTheFramesAndACorrectionMovesThem) {
    std::vector<FakePrimDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 3u);
    // Eyes: from the body's top-left (980, 796) + 2 (20, 30), 32 x 14, less 2 at each side.
    EXPECT_EQ(draws[1].texture, &face.texture);
    Rect e = Bounds(draws[1]);
    EXPECT_FLOAT_EQ(e.l, 1022.0f);
    EXPECT_FLOAT_EQ(e.r, 1050.0f);
    EXPECT_FLOAT_EQ(e.t, 856.0f);
    EXPECT_FLOAT_EQ(e.b, 870.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[0].u, 2.0f / 256.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[1].v, 2.0f / 128.0f);  // top
    // Mouth: (980 + 48, 796 + 120), 24 x 40, less 2 at the sides and 2 up.
    const Rect m = Bounds(draws[2]);
    EXPECT_FLOAT_EQ(m.l, 1030.0f);
    EXPECT_FLOAT_EQ(m.r, 1050.0f);
    EXPECT_FLOAT_EQ(m.t, 914.0f);
    EXPECT_FLOAT_EQ(m.b, 954.0f);
    EXPECT_FLOAT_EQ(draws[2].vertices[1].v, 80.0f / 128.0f);
    // A body named by a key whose row moves the eyes of a narrow face 1 right and 1 down.
    std::strcpy(body.texture.descriptor.name, "mio_a009_body.tid");
    draws = Draw();
    ASSERT_EQ(draws.size(), 3u);
    e = Bounds(draws[1]);
    EXPECT_FLOAT_EQ(e.l, 1023.0f);
    EXPECT_FLOAT_EQ(e.r, 1051.0f);
    EXPECT_FLOAT_EQ(e.t, 857.0f);
    EXPECT_FLOAT_EQ(e.b, 871.0f);
    EXPECT_FLOAT_EQ(draws[1].vertices[0].u, 2.0f / 256.0f);
}

TEST_F(CharaDraw, TheIncomingSlotFadesInOverTheCurrentOne) {
    // Fully faded in before the current slot was ever drawn opaque: after the current
    // slot's nine translucent quads (at alpha 0), the incoming body alone, with no
    // overlays from an empty cache.
    CrossFade(1.0f);
    std::vector<FakePrimDraw> first = Draw();
    ASSERT_EQ(first.size(), 10u);
    EXPECT_FLOAT_EQ(first[0].vertices[0].a, 0.0f);
    EXPECT_EQ(first[9].texture, &body2.texture);
    EXPECT_FLOAT_EQ(first[9].vertices[0].a, 1.0f);
    // Fade B at 0: the incoming slot is not drawn and its passes are dropped.
    CrossFade(0.0f);
    std::vector<FakePrimDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].a, 1.0f);
    EXPECT_EQ(chara->slotBlock[1].passCounter, 0);
    // Half way: the current slot at 1 - f and the incoming at f, both translucent: the
    // current one draws its overlays and the seven pieces, the incoming its overlays from
    // the current slot's last opaque draw and the seven pieces.
    CrossFade(0.25f);
    draws = Draw();
    ASSERT_EQ(draws.size(), 18u);
    float current = 0.0f, incoming = 0.0f;
    for (const FakePrimDraw& d : draws) {
        if (d.texture == &body2.texture) incoming = d.vertices[0].a;
        if (d.texture == &body.texture) current = d.vertices[0].a;
    }
    EXPECT_FLOAT_EQ(current, 0.75f);
    EXPECT_FLOAT_EQ(incoming, 0.25f);
    EXPECT_FLOAT_EQ(current + incoming, 1.0f);
    for (size_t i = 0; i < 9; ++i) EXPECT_NE(draws[i].texture, &body2.texture) << i;
    for (size_t i = 9; i < 18; ++i) EXPECT_NE(draws[i].texture, &body.texture) << i;
    // An incoming slot whose body never got built holds no passes for the change to
    // wait on, so the change is not held for ever.
    chara->slotBlock[1] = {nullptr, &face.texture, 3};
    advDataCharaFacePassTick(chara);
    EXPECT_EQ(chara->slotBlock[1].passCounter, 0);
}

TEST_F(CharaDraw, TranslucentBodyPiecesTileTheBodyAroundTheOverlaysWithoutOverlap) {
    chara->tweens[kAdvCharaAlpha].current = 127.5f;
    const std::vector<FakePrimDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 9u);  // eyes, mouth, seven pieces
    const Rect holes[2] = {Bounds(draws[0]), Bounds(draws[1])};
    EXPECT_EQ(draws[0].texture, &face.texture);
    EXPECT_EQ(draws[1].texture, &face.texture);
    const Rect whole{980.0f, 796.0f, 1180.0f, 1196.0f};
    std::vector<Rect> pieces;
    for (size_t i = 2; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].texture, &body.texture);
        EXPECT_FLOAT_EQ(draws[i].vertices[0].a, 0.5f);
        pieces.push_back(Bounds(draws[i]));
    }
    auto overlap = [](const Rect& a, const Rect& b) {
        return std::max(0.0f, std::min(a.r, b.r) - std::max(a.l, b.l)) *
               std::max(0.0f, std::min(a.b, b.b) - std::max(a.t, b.t));
    };
    float area = 0.0f;
    for (size_t i = 0; i < pieces.size(); ++i) {
        area += Area(pieces[i]);
        for (const Rect& hole : holes) EXPECT_FLOAT_EQ(overlap(pieces[i], hole), 0.0f) << i;
        for (size_t j = i + 1; j < pieces.size(); ++j)
            EXPECT_FLOAT_EQ(overlap(pieces[i], pieces[j]), 0.0f) << i << " " << j;
    }
    EXPECT_FLOAT_EQ(area + Area(holes[0]) + Area(holes[1]), Area(whole));
    // A piece's texture coordinates are those of its place on the body: the band below
    // the mouth ends at the body's bottom edge.
    const FakePrimDraw& below = draws.back();
    EXPECT_FLOAT_EQ(Bounds(below).b, 1196.0f);
    EXPECT_FLOAT_EQ(below.vertices[0].v, 410.0f / 512.0f);
    const float v = below.vertices[1].v;  // its top
    EXPECT_NEAR(v, (10.0f + (Bounds(below).t - 796.0f) / 400.0f * 400.0f) / 512.0f, 1e-6f);
}

// The draw's own overlay corrections, each in the one draw it belongs to, against the
// rectangles of the drawing rules with every correction of the tables and the draw:
// screen edges of the overlay quad and its texel edges in the 256 x 128 face. Body
// texture names with no key stand for pictures of no character key. The incoming rows
// first draw the current slot opaque (writing the overlay cache), then cross-fade.
TEST_F(CharaDraw, TheDrawsOwnCorrectionsApplyToTheirSlotDrawAndPictureAlone) {
    enum Slot { kCurrent, kIncoming };
    enum Kind { kOpaque, kTranslucent };
    enum Part { kEye, kMouth };
    struct Case {
        Slot slot;
        Kind draw;
        Part overlay;
        const char* file;  // the container, in the characters' folder
        const char* body;  // the drawn slot's body texture; null: the fixture's
        const char* face;  // null: the fixture's
        uint8_t frame;  // blink and mouth frame index
        float sx;       // the main camera's scale
        float move;     // channel x moved after the cache was written
        Rect dst, src;
    } cases[] = {
        {kCurrent, kOpaque, kEye, "4023.CL3", nullptr, "pic_f301.tid", 1, 1.0f, 0.0f,
         {1023.0f, 859.0f, 1296.0f, 1049.0f}, {283.0f, 4.0f, 556.0f, 194.0f}},  // own grid
        {kCurrent, kOpaque, kEye, "4023.CL3", nullptr, "pic_f301.tid", 3, 1.0f, 0.0f,
         {1023.0f, 859.0f, 1296.0f, 1049.0f}, {563.0f, 4.0f, 836.0f, 194.0f}},  // frame 3 at 280
        {kCurrent, kOpaque, kEye, "4023.CL3", nullptr, nullptr, 1, 1.0f, 0.0f,
         {1022.0f, 856.0f, 1050.0f, 870.0f}, {2.0f, 2.0f, 30.0f, 16.0f}},  // another face
        {kIncoming, kOpaque, kEye, "1018.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1025.0f, 856.0f, 1052.0f, 872.0f}, {3.0f, 2.0f, 30.0f, 18.0f}},
        {kIncoming, kOpaque, kMouth, "1019.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1032.0f, 916.0f, 1052.0f, 956.0f}, {2.0f, 82.0f, 22.0f, 120.0f}},
        {kCurrent, kOpaque, kEye, "1018.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1022.0f, 856.0f, 1050.0f, 870.0f}, {2.0f, 2.0f, 30.0f, 16.0f}},  // the current slot
        {kIncoming, kTranslucent, kEye, "2202.CL3", "mio_a001_body.tid", nullptr, 0, 1.0f, 0.0f,
         {1022.0f, 855.0f, 1050.0f, 959.0f}, {2.0f, 1.0f, 30.0f, 105.0f}},  // K2
        {kIncoming, kTranslucent, kEye, "2202.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1022.0f, 853.0f, 1050.0f, 957.0f}, {2.0f, -1.0f, 30.0f, 103.0f}},
        {kIncoming, kTranslucent, kMouth, "2801.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {989.0f, 885.0f, 1002.0f, 917.0f}, {2.0f, 82.0f, 15.0f, 112.0f}},
        {kIncoming, kTranslucent, kMouth, "2802.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {993.0f, 884.0f, 1005.0f, 916.0f}, {2.0f, 82.0f, 14.0f, 112.0f}},
        {kIncoming, kTranslucent, kMouth, "2805.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {989.0f, 885.0f, 1002.0f, 917.0f}, {2.0f, 82.0f, 15.0f, 112.0f}},
        {kIncoming, kTranslucent, kMouth, "2806.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {993.0f, 884.0f, 1005.0f, 916.0f}, {2.0f, 82.0f, 14.0f, 112.0f}},
        {kIncoming, kTranslucent, kMouth, "2803.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {992.0f, 884.0f, 1004.0f, 915.0f}, {2.0f, 82.0f, 14.0f, 111.0f}},
        {kIncoming, kTranslucent, kMouth, "2804.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {992.0f, 884.0f, 1004.0f, 915.0f}, {2.0f, 82.0f, 14.0f, 111.0f}},
        {kIncoming, kTranslucent, kMouth, "2807.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1030.0f, 916.0f, 1050.0f, 947.0f}, {2.0f, 82.0f, 22.0f, 111.0f}},
        {kIncoming, kTranslucent, kMouth, "2808.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {994.0f, 888.0f, 1002.0f, 917.0f}, {2.0f, 82.0f, 10.0f, 109.0f}},
        {kIncoming, kTranslucent, kMouth, "2901.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1028.0f, 924.0f, 1048.0f, 958.0f}, {2.0f, 82.0f, 22.0f, 114.0f}},
        {kIncoming, kTranslucent, kMouth, "2900.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1030.0f, 928.0f, 1030.0f, 966.0f}, {2.0f, 82.0f, 2.0f, 118.0f}},  // keeps dh
        {kCurrent, kTranslucent, kMouth, "2803.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {994.0f, 886.0f, 1006.0f, 911.0f}, {4.0f, 84.0f, 16.0f, 110.0f}},
        {kCurrent, kTranslucent, kMouth, "2804.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {994.0f, 886.0f, 1006.0f, 911.0f}, {4.0f, 84.0f, 16.0f, 110.0f}},
        {kCurrent, kTranslucent, kMouth, "2807.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1032.0f, 918.0f, 1052.0f, 943.0f}, {4.0f, 84.0f, 24.0f, 110.0f}},
        {kCurrent, kTranslucent, kMouth, "2808.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {996.0f, 890.0f, 1004.0f, 915.0f}, {4.0f, 84.0f, 12.0f, 109.0f}},
        {kCurrent, kTranslucent, kMouth, "2900.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1032.0f, 930.0f, 1032.0f, 950.0f}, {4.0f, 84.0f, 4.0f, 104.0f}},
        {kCurrent, kTranslucent, kMouth, "2902.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1032.0f, 930.0f, 1032.0f, 950.0f}, {4.0f, 84.0f, 4.0f, 104.0f}},
        {kCurrent, kTranslucent, kMouth, "2901.CL3", nullptr, nullptr, 0, 1.0f, 0.0f,
         {1030.0f, 926.0f, 1050.0f, 950.0f}, {4.0f, 84.0f, 24.0f, 108.0f}},
        {kCurrent, kTranslucent, kEye, "8001.CL3", nullptr, nullptr, 0, 0.87f, 0.0f,
         {1015.68f, 858.0f, 1039.17f, 874.0f}, {4.0f, 4.0f, 31.0f, 20.0f}},
        {kCurrent, kTranslucent, kMouth, "8001.CL3", nullptr, nullptr, 0, 0.87f, 0.0f,
         {1022.64f, 918.0f, 1039.17f, 942.0f}, {4.0f, 84.0f, 23.0f, 108.0f}},
        {kCurrent, kTranslucent, kEye, "8002.CL3", nullptr, nullptr, 0, 1.05f, 0.0f,
         {1027.2f, 858.0f, 1055.55f, 874.0f}, {4.0f, 4.0f, 31.0f, 20.0f}},
        {kCurrent, kTranslucent, kMouth, "8002.CL3", nullptr, nullptr, 0, 1.05f, 0.0f,
         {1035.6f, 918.0f, 1055.55f, 942.0f}, {4.0f, 84.0f, 23.0f, 108.0f}},
        {kCurrent, kTranslucent, kEye, "8001.CL3", nullptr, nullptr, 0, 1.05f, 0.0f,
         {1027.2f, 858.0f, 1056.6f, 874.0f}, {4.0f, 4.0f, 32.0f, 20.0f}},  // another scale
        {kIncoming, kTranslucent, kEye, "7777.CL3", "kai_b001_body.tid", nullptr, 0, 1.0f, 10.0f,
         {1033.0f, 855.0f, 1061.0f, 871.0f}, {2.0f, 1.0f, 30.0f, 17.0f}},  // K13
        {kIncoming, kTranslucent, kEye, "7777.CL3", nullptr, nullptr, 0, 1.0f, 10.0f,
         {1032.0f, 855.0f, 1060.0f, 871.0f}, {2.0f, 1.0f, 30.0f, 17.0f}},
    };
    Task* manage = advCameraManageCreate(nullptr, 0);
    ASSERT_NE(manage, nullptr);
    ASSERT_NE(advCameraCreate(manage, kAdvCameraMain), nullptr);
    AdvCameraData* camera = advCameraFind(kAdvCameraMain);
    ASSERT_NE(camera, nullptr);
    AdvCharaBlinkFrame eyes[4] = {eye, eye, eye, eye};
    AdvCharaMouthFrame mouths[4] = {mouth, mouth, mouth, mouth};
    chara->blink.frames = eyes;
    chara->blink.count = 4;
    chara->mouth.frames = mouths;
    chara->mouth.count = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.file << (c.slot == kIncoming ? " incoming " : " current ")
                     << (c.draw == kOpaque ? "opaque " : "translucent ")
                     << (c.overlay == kEye ? "eye " : "mouth ") << (c.body ? c.body : "")
                     << (c.face ? c.face : "") << " frame " << int{c.frame} << " sx " << c.sx);
        std::snprintf(picture->read.path, sizeof picture->read.path, "/ADV/CHARA/%s", c.file);
        std::strcpy(face.texture.descriptor.name, c.face ? c.face : "pic_face.tid");
        FakeTexture& drawn = c.slot == kIncoming ? body2 : body;
        if (c.body) std::strcpy(drawn.texture.descriptor.name, c.body);
        chara->blink.current = chara->mouth.current = c.frame;
        camera->slots[advCameraManageGetWork()->plane].display.value[kAdvDispScaleX] = c.sx;
        chara->tweens[kAdvCharaX].current = 960.0f;
        chara->tweens[kAdvCharaAlpha].current = 255.0f;
        chara->overlay = AdvCharaOverlayCache{};
        chara->slotPicture[1] = -1;
        chara->flags = kAdvCharaShown;
        chara->fadeB.output = 0.0f;
        if (c.slot == kIncoming) {
            Draw();
            chara->tweens[kAdvCharaX].current += c.move;
            CrossFade(c.draw == kOpaque ? 1.0f : 0.5f);
        } else if (c.draw == kTranslucent) {
            chara->tweens[kAdvCharaAlpha].current = 127.5f;
        }
        std::vector<FakePrimDraw> overlays;
        for (const FakePrimDraw& d : Draw())
            if (d.texture == &face.texture) overlays.push_back(d);
        ASSERT_EQ(overlays.size(), c.slot == kIncoming ? 4u : 2u);
        const size_t at = (c.slot == kIncoming ? 2 : 0) + (c.overlay == kEye ? 0 : 1);
        const Rect dst = Bounds(overlays[at]);
        EXPECT_NEAR(dst.l, c.dst.l, 1e-3f);
        EXPECT_NEAR(dst.t, c.dst.t, 1e-3f);
        EXPECT_NEAR(dst.r, c.dst.r, 1e-3f);
        EXPECT_NEAR(dst.b, c.dst.b, 1e-3f);
        Rect src{1e9f, 1e9f, -1e9f, -1e9f};
        for (const PrimVertex& v : overlays[at].vertices) {
            src.l = std::min(src.l, v.u * 256.0f), src.r = std::max(src.r, v.u * 256.0f);
            src.t = std::min(src.t, v.v * 128.0f), src.b = std::max(src.b, v.v * 128.0f);
        }
        EXPECT_NEAR(src.l, c.src.l, 1e-3f);
        EXPECT_NEAR(src.t, c.src.t, 1e-3f);
        EXPECT_NEAR(src.r, c.src.r, 1e-3f);
        EXPECT_NEAR(src.b, c.src.b, 1e-3f);
        std::strcpy(body.texture.descriptor.name, "pic_a009_body.tid");
        std::strcpy(body2.texture.descriptor.name, "pic_a010_body.tid");
    }
    camera->slots[advCameraManageGetWork()->plane].display.value[kAdvDispScaleX] = 1.0f;
    KillTask(manage);
}

TEST_F(CharaDraw, AFaceOnlyPictureDrawsItsFaceAloneOnTheBodysRectangle) {
    std::strcpy(face.texture.descriptor.name, "pic_c-01.tid");
    const std::vector<FakePrimDraw> draws = Draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, &face.texture);
    const Rect r = Bounds(draws[0]);
    EXPECT_FLOAT_EQ(r.l, 980.0f);
    EXPECT_FLOAT_EQ(r.b, 1196.0f);
}

TEST_F(CharaDraw, NothingIsDrawnFromWhatCannotBeDrawn) {
    struct Case {
        const char* what;
        void (*spoil)(CharaDraw* t);
        size_t draws;
    };
    const Case cases[] = {
        {"no mouth frame", [](CharaDraw* t) { t->chara->mouth.count = 0; }, 2},
        {"a blink frame past the count", [](CharaDraw* t) { t->chara->blink.current = 3; }, 2},
        {"face not ready", [](CharaDraw* t) { t->face.texture.descriptor.texture = nullptr; }, 1},
        {"body not ready", [](CharaDraw* t) { t->body.texture.descriptor.texture = nullptr; }, 0},
        {"body of no size", [](CharaDraw* t) { t->body.texture.descriptor.width = 0; }, 0},
        {"x not a number",
         [](CharaDraw* t) {
             t->chara->tweens[kAdvCharaX].current = std::numeric_limits<float>::quiet_NaN();
         },
         0},
        {"infinite y",
         [](CharaDraw* t) {
             t->chara->tweens[kAdvCharaY].current = std::numeric_limits<float>::infinity();
         },
         0},
    };
    for (const Case& c : cases) {
        AdvCharaRecord saved = *chara;
        const FakeTexture savedBody = body, savedFace = face;
        c.spoil(this);
        EXPECT_EQ(Draw().size(), c.draws) << c.what;
        *chara = saved;
        body.texture = savedBody.texture;
        face.texture = savedFace.texture;
    }
}

TEST_F(CharaDraw, HooksRegisterByKindAndAReplacedHookDrawsExactlyOnceMore) {
    // The claim registered the hook in the screen phase; a priority below 1 becomes 1.
    ASSERT_EQ(host->draws.size(), 1u);
    EXPECT_EQ(host->draws[0].kind, 2u);
    EXPECT_EQ(host->draws[0].name, "AdvChara-Draw");
    EXPECT_EQ(host->draws[0].priority, 1);
    advCharaDrawRegister(chara, 0, 7);
    EXPECT_EQ(host->draws.back().priority, 7);
    // A character of kind 2 stands in front of the windows whatever its priority.
    advCharaDrawRegister(chara, 2, 30);
    EXPECT_EQ(host->draws.back().kind, 3u);
    EXPECT_EQ(host->draws.back().priority, 1);

    Task* old = chara->drawHook;
    advCharaDrawRegister(chara, 0, 5);
    Task* now = chara->drawHook;
    ASSERT_NE(now, old);
    EXPECT_EQ(chara->previousDrawHook, old);
    EXPECT_EQ(DrawHook(old).size(), 3u);
    EXPECT_TRUE(DrawHook(old).empty());
    EXPECT_EQ(DrawHook(now).size(), 3u);
    EXPECT_EQ(chara->previousDrawHook, nullptr);  // killed by the new hook's draw
    // Only the draw message draws.
    FakePrimKeepDraws(true);
    advCharaDrawHook(nullptr, kTaskMsgCreate, now);
    EXPECT_TRUE(FakePrimDraws().empty());
    FakePrimKeepDraws(false);
}

TEST_F(CharaDraw, ThePhaseWalkDrawsEachFrameAndAReleasedRecordIsNeverDrawnFrom) {
    SceneHost::Frame();
    FakePrimKeepDraws(true);
    SceneHost::Frame();
    size_t drawn = 0;
    for (const FakePrimDraw& d : FakePrimDraws()) drawn += d.texture == &body.texture;
    EXPECT_EQ(drawn, 1u);
    FakePrimKeepDraws(false);
    // Released: the hook is killed with the record's work, and a hook its record no
    // longer knows draws nothing, even while its task is still walked.
    Task* hook = chara->drawHook;
    chara->blink = AdvCharaBlink{};
    chara->mouth = AdvCharaMouth{};
    chara->slotBlock[0] = AdvCharaSlotBlock{};
    advDataCharaRelease(chara);
    EXPECT_EQ(chara->drawHook, nullptr);
    EXPECT_TRUE(DrawHook(hook).empty());
    // A record entered without a picture (flag word 0) draws nothing.
    AdvCharaRecord* ren = advDataCharaFindByName("ren", true, nullptr);
    ASSERT_NE(ren, nullptr);
    EXPECT_TRUE(DrawHook(ren->drawHook).empty());
}

TEST(CharaRectToVertices, FillsFourCornersOnlyWithRoomForThem) {
    PrimVertex v[4];
    for (PrimVertex& x : v) x = PrimVertex{0, 0, 0, 0, 0.25f, 0.5f, 0.75f, 1.0f, 0.1f, 0.2f};
    EXPECT_EQ(advRectToVertices(v, sizeof v - 1, 1, 2, 3, 10, 20), -1);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(advRectToVertices(v, sizeof v, 1, 2, 3, 10, 20), 2);
    const float xs[4] = {1, 11, 11, 1}, ys[4] = {2, 2, 22, 22};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, xs[i]);
        EXPECT_EQ(v[i].y, ys[i]);
        EXPECT_EQ(v[i].z, 3.0f);
        EXPECT_EQ(v[i].w, 1.0f);
        EXPECT_EQ(v[i].r, 0.25f);  // the rest is left as it was
        EXPECT_EQ(v[i].u, 0.1f);
    }
}

}  // namespace
