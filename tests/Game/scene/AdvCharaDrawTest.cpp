// Character drawing, read from the recording renderer: the body quad's corners and
// texture coordinates, the cross-fade's two slots and their alphas, the eye and mouth
// overlays and a correction moving them, the face-only picture, the seven translucent
// body pieces around the overlays, the hooks' registration and replacement, and the
// draws a damaged record or a missing texture must not make.
#include "Game/scene/AdvCharaDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Game/AdvEngineParams.h"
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
