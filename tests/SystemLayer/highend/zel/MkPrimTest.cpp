// The primitive renderer without OpenGL: batching, the state setters, the matrices,
// clipping and the bounds, read from the recorded layers, and the replay of state
// commands against a recording device. The shader-set table holds stand-in pointers
// (no container exists here), so draw commands are read, never replayed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceLayer/FrameDamage.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "support/ChildProcess.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

// The debug print on, for the line a full area writes.
const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;

using velmora::test::RecordingGraphicsDevice;

// Records the values of the state calls as well as their names.
class StateRecordingDevice : public RecordingGraphicsDevice {
public:
    void SetScissor(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override {
        calls.push_back("SetScissor " + std::to_string(x0) + " " + std::to_string(y0) + " " +
                        std::to_string(x1) + " " + std::to_string(y1));
    }
    void SetCullMode(uint32_t mode) override {
        calls.push_back("SetCullMode " + std::to_string(mode));
    }
    void SetDepthFunc(uint32_t code) override {
        calls.push_back("SetDepthFunc " + std::to_string(code));
    }
    void SetDepthWrite(uint8_t write) override {
        calls.push_back("SetDepthWrite " + std::to_string(write));
    }
};

// Small areas, so the bounds are reached quickly; the vertex area holds a full batch.
constexpr uint32_t kArenaBytes = 64 * 1024;
constexpr uint32_t kVertexBytes = 2 * 1024 * 1024;
constexpr uint32_t kIndexBytes = 1024 * 1024;

// Stand-in sets: distinct addresses that are only compared.
char gSetStandIns[2][2][kPrimBlendCount + 1];
CShaderSet* StandIn(int is2D, int textured, int mode) {
    return reinterpret_cast<CShaderSet*>(&gSetStandIns[is2D][textured][mode]);
}

GptTexture MakeTexture(const char* name) {
    GptTexture texture{};
    texture.descriptor.width = 64;
    texture.descriptor.height = 64;
    std::strncpy(texture.descriptor.name, name, sizeof texture.descriptor.name - 1);
    return texture;
}

// A fan quad: top-left, top-right, bottom-right, bottom-left, texture (0, 0)-(1, 1).
std::vector<PrimVertex> Quad(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 0, 1, 1, 1, 1, 1, 0, 0},
            {x1, y0, 0, 1, 1, 1, 1, 1, 1, 0},
            {x1, y1, 0, 1, 1, 1, 1, 1, 1, 1},
            {x0, y1, 0, 1, 1, 1, 1, 1, 0, 1}};
}

std::vector<const PrimCommand*> Commands(int layer) {
    std::vector<const PrimCommand*> commands;
    for (const PrimCommand* command = gPrimContext->heads[layer]; command; command = command->next)
        commands.push_back(command);
    return commands;
}

std::vector<PrimDrawPayload> Draws(int layer) {
    std::vector<PrimDrawPayload> draws;
    for (const PrimCommand* command : Commands(layer)) {
        if (command->callback != PrimReplayDraw) continue;
        PrimDrawPayload draw;
        std::memcpy(&draw, command->payload, sizeof draw);
        draws.push_back(draw);
    }
    return draws;
}

std::vector<uint16_t> Indices(const PrimDrawPayload& draw) {
    return std::vector<uint16_t>(draw.indices, draw.indices + draw.indexCount);
}

// The matrices recorded into a layer, in order.
std::vector<Matrix44> Matrices(int layer) {
    std::vector<Matrix44> matrices;
    for (const PrimCommand* command : Commands(layer)) {
        if (command->callback == PrimReplayDraw) continue;
        // Matrix commands are the only ones with a 64-byte payload before the next record.
        const uint8_t* payload = static_cast<const uint8_t*>(command->payload);
        const uint8_t* end = command->next ? reinterpret_cast<const uint8_t*>(command->next)
                                           : gPrimContext->commands.write;
        if (end - payload >= static_cast<ptrdiff_t>(sizeof(Matrix44))) {
            Matrix44 matrix;
            std::memcpy(&matrix, payload, sizeof matrix);
            matrices.push_back(matrix);
        }
    }
    return matrices;
}

void Nothing(void*) {}

std::pair<float, float> Apply(const Matrix44& m, float x, float y) {
    float out[4];
    Matrix44TransformXYZW(out, &m, x, y, 0.0f, 1.0f);
    return {out[0], out[1]};
}

class PrimTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gPrimContext) {
            ASSERT_TRUE(PrimInit(kArenaBytes, kVertexBytes, kIndexBytes));
            for (int is2D = 0; is2D < 2; ++is2D)
                for (int textured = 0; textured < 2; ++textured)
                    for (int mode = 0; mode < kPrimBlendCustom; ++mode)
                        gPrimShaderSets[is2D][textured][mode] = StandIn(is2D, textured, mode);
            gPrimMonoShaderSet = StandIn(1, 1, kPrimBlendCount);
        }
        PrimMonoRequest = 0;
        PrimResetFrame();
        PrimBeginFrame();
        PrimSetMode(1, 3);
        gptSetBlendMode(kPrimBlendMix);
        device_.calls.clear();
    }

    StateRecordingDevice device_;
    GptTexture texture_ = MakeTexture("chara");
};

TEST_F(PrimTest, DrawsWithOneTextureMergeUntilTheStateChanges) {
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    ASSERT_TRUE(PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_));
    ASSERT_TRUE(PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_));
    gptFlush();
    std::vector<PrimDrawPayload> draws = Draws(3);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].set, StandIn(1, 1, kPrimBlendMix));
    EXPECT_EQ(draws[0].texture, &texture_);
    EXPECT_EQ(draws[0].kind, kPrimKindTriangles);
    EXPECT_EQ(Indices(draws[0]), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // A blend change, another texture and no texture each start a new draw.
    GptTexture other = MakeTexture("other");
    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    gptSetBlendMode(kPrimBlendMix);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_);
    gptSetBlendMode(kPrimBlendAdd);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &other);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    PrimFlushBatch();
    draws = Draws(3);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].set, StandIn(1, 1, kPrimBlendMix));
    EXPECT_EQ(draws[1].set, StandIn(1, 1, kPrimBlendAdd));
    EXPECT_EQ(draws[2].texture, &other);
    EXPECT_EQ(draws[3].set, StandIn(1, 0, kPrimBlendAdd));
    EXPECT_EQ(draws[3].texture, nullptr);
}

TEST_F(PrimTest, StripsAndFansBecomeOneTriangleListAndLineStripsALineList) {
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    PrimDrawPrimitives(kPrimTriangleStrip, quad.data(), 2, &texture_);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_);
    // A three-segment rule: four points, three lines.
    PrimDrawPrimitives(kPrimLineStrip, quad.data(), 3, nullptr);
    PrimFlushBatch();
    const std::vector<PrimDrawPayload> draws = Draws(3);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Indices(draws[0]), (std::vector<uint16_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(draws[1].kind, kPrimKindLines);
    EXPECT_EQ(Indices(draws[1]), (std::vector<uint16_t>{0, 1, 1, 2, 2, 3}));
}

TEST_F(PrimTest, WithoutABlendModeOrInCustomNothingIsDrawn) {
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    PrimSetMode(1, 4);  // a mode switch forgets the blend mode
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    gptFlush();
    PrimSetMode(1, 3);
    gptFlush();  // so does the flush
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    gptSetBlendMode(kPrimBlendCustom);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    gptSetBlendMode(7);  // no such mode
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    gptFlush();
    for (int layer = 0; layer < 5; ++layer)
        EXPECT_TRUE(Draws(layer).empty()) << layer;
}

TEST_F(PrimTest, TheScissorDropsAQuadOutsideAndCutsOnePartlyInside) {
    PrimSetScissor(100, 100, 200, 200);
    uint8_t* const before = gPrimContext->vertices.write;
    const std::vector<PrimVertex> outside = Quad(300, 300, 400, 400);
    PrimDrawPrimitives(kPrimTriangleFan, outside.data(), 2, &texture_);
    EXPECT_EQ(gPrimContext->vertices.write, before);

    const std::vector<PrimVertex> across = Quad(50, 50, 150, 150);
    PrimDrawPrimitives(kPrimTriangleFan, across.data(), 2, &texture_);
    ASSERT_EQ(gPrimContext->vertices.write, before + 4 * 24);
    struct Expected {
        float x, y, u, v;
    };
    const Expected corners[4] = {
        {100, 100, 0.5f, 0.5f}, {150, 100, 1, 0.5f}, {150, 150, 1, 1}, {100, 150, 0.5f, 1}};
    for (int k = 0; k < 4; ++k) {
        float at[5];
        std::memcpy(at, before + 24 * k, sizeof at);
        EXPECT_FLOAT_EQ(at[0], corners[k].x) << k;
        EXPECT_FLOAT_EQ(at[1], corners[k].y) << k;
        EXPECT_FLOAT_EQ(at[3], corners[k].u) << k;
        EXPECT_FLOAT_EQ(at[4], corners[k].v) << k;
    }
}

TEST_F(PrimTest, ColourBytesAreClampedAndScaledBy254Point9) {
    struct Case {
        float component;
        uint8_t byte;
    };
    const Case cases[] = {{1.0f, 254}, {0.5f, 127}, {0.0f, 0}, {2.0f, 254}, {-1.0f, 0}};
    for (const Case& c : cases) {
        uint8_t* at = gPrimContext->vertices.write;
        const PrimVertex point = {0, 0, 0, 1, c.component, 0, 0, 1, 0, 0};
        ASSERT_TRUE(PrimDrawPrimitives(kPrimPoints, &point, 1, nullptr));
        EXPECT_EQ(at[12], c.byte) << c.component;  // flat format: colour at 12
        EXPECT_EQ(at[15], 254);
    }
}

TEST_F(PrimTest, ModeSwitchesPickTheDefaultLayerAndRecordDepthAndCull) {
    PrimSetMode(1, -1);
    EXPECT_EQ(gPrimContext->layer, 3);
    PrimSetMode(0, -1);
    EXPECT_EQ(gPrimContext->layer, 2);
    EXPECT_EQ(PrimIs2D(), 0);
    PrimSetMode(1, 5);  // refused
    PrimSetMode(1, 0x7fffffff);
    EXPECT_EQ(gPrimContext->layer, 2);
    EXPECT_EQ(PrimIs2D(), 0);

    PrimReplayLayer(2);
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"SetScissor 0 0 1919 1079", "SetDepthFunc 7",
                                                       "SetDepthWrite 1", "SetCullMode 0"}));
}

TEST_F(PrimTest, SettersRecordOnlyChangesWithTheDeviceCodes) {
    gptSetCullMode(1);
    gptSetCullMode(1);
    gptSetCullMode(3);  // off
    gptSetCullMode(9);  // stored, not recorded
    gptSetDepthState(kPrimDepthAlways, 1);
    gptSetDepthState(kPrimDepthNever, 1);
    gptSetDepthState(kPrimDepthGreaterEqual, 2);
    gptResetViewMatrix();
    gptResetViewMatrix();
    EXPECT_EQ(Matrices(3).size(), 1u);
    device_.calls.clear();
    PrimReplayLayer(3);
    EXPECT_EQ(device_.calls,
              (std::vector<std::string>{"SetScissor 0 0 1919 1079", "SetDepthFunc 7",
                                        "SetDepthWrite 0", "SetCullMode 0", "SetCullMode 1",
                                        "SetCullMode 0", "SetDepthFunc 7", "SetDepthWrite 1",
                                        "SetDepthFunc 0", "SetDepthFunc 6", "SetDepthWrite 0"}));
    device_.calls.clear();
    PrimReplayLayer(5);
    PrimReplayLayer(-1);
    EXPECT_TRUE(device_.calls.empty());
}

TEST_F(PrimTest, TheTwoDimensionalMatrixMapsTheVirtualScreenOntoClipSpace) {
    gptResetViewMatrix();
    ASSERT_TRUE(gptSetScreenSize(960, 540));
    gptSetScreenSize(0, 540);   // ignored
    gptSetScreenSize(960, -1);  // ignored
    const std::vector<Matrix44> matrices = Matrices(3);
    ASSERT_EQ(matrices.size(), 2u);
    struct Case {
        float x, y, clipX, clipY;
    };
    for (const Case& c : {Case{0, 0, -1, 1}, Case{1920, 1080, 1, -1}, Case{960, 540, 0, 0},
                          Case{480, 810, -0.5f, -0.5f}}) {
        const auto [x, y] = Apply(matrices[0], c.x, c.y);
        EXPECT_NEAR(x, c.clipX, 1e-6) << c.x;
        EXPECT_NEAR(y, c.clipY, 1e-6) << c.y;
    }
    for (const Case& c : {Case{0, 0, -1, 1}, Case{960, 540, 1, -1}, Case{480, 270, 0, 0}}) {
        const auto [x, y] = Apply(matrices[1], c.x, c.y);
        EXPECT_NEAR(x, c.clipX, 1e-6) << c.x;
        EXPECT_NEAR(y, c.clipY, 1e-6) << c.y;
    }
}

TEST_F(PrimTest, EachLayerIsReplayedFromTheFullScreenScissor) {
    PrimSetScissor(10.9f, 20, 30, 40);
    PrimSetScissor(10.9f, 20, 30, 40);  // unchanged: nothing recorded
    PrimSetMode(1, 4);
    PrimSetScissor(-5, 0, 1e30f, 50);
    PrimDisableScissor();
    PrimDisableScissor();
    device_.calls.clear();
    PrimReplayLayer(3);
    PrimReplayLayer(4);
    std::vector<std::string> scissors;
    for (const std::string& call : device_.calls)
        if (call.rfind("SetScissor", 0) == 0) scissors.push_back(call);
    EXPECT_EQ(scissors,
              (std::vector<std::string>{"SetScissor 0 0 1919 1079", "SetScissor 10 20 30 40",
                                        "SetScissor 0 0 1919 1079", "SetScissor 0 0 65535 50",
                                        "SetScissor 0 0 1919 1079"}));
}

TEST_F(PrimTest, MonotoneAppliesToTwoDimensionalTexturedBatches) {
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_);
    PrimMonoRequest = 1;
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_);  // a new batch
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    PrimMonoRequest = 0;
    PrimFlushBatch();
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, &texture_);
    PrimMonoRequest = 1;
    PrimFlushMono();  // what was just drawn turns monotone
    PrimMonoRequest = 0;
    const std::vector<PrimDrawPayload> draws = Draws(3);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].set, StandIn(1, 1, kPrimBlendMix));
    EXPECT_EQ(draws[1].set, gPrimMonoShaderSet);
    EXPECT_EQ(draws[2].set, StandIn(1, 0, kPrimBlendMix)) << "untextured keeps its set";
    EXPECT_EQ(draws[3].set, gPrimMonoShaderSet);
}

TEST_F(PrimTest, ALoadingTextureDrawsUntextured) {
    GptTexture loading = MakeTexture("");
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    EXPECT_TRUE(gptDrawPrimitive(kPrimTriangleFan, quad.data(), 2, &loading));
    loading = MakeTexture("named");
    loading.descriptor.height = 0;
    gptDrawPrimitive(kPrimTriangleFan, quad.data(), 2, &loading);
    gptFlush();
    const std::vector<PrimDrawPayload> draws = Draws(3);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, nullptr);
    EXPECT_EQ(draws[0].set, StandIn(1, 0, kPrimBlendMix));
}

TEST_F(PrimTest, AfterTheFullResetCommandsStayInTheSelectedLayer) {
    PrimResetFrame();  // layer 3 selected, every list empty
    PrimBeginFrame();  // layer number 0, the block of layer 3 still selected
    gptSetCullMode(1);
    EXPECT_EQ(gPrimContext->heads[0], nullptr);
    EXPECT_EQ(Commands(3).size(), 1u);
}

TEST_F(PrimTest, BadCountsAndBatchesPastTheIndexRangeAreHandled) {
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    uint8_t* const before = gPrimContext->vertices.write;
    EXPECT_FALSE(PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 0, nullptr));
    EXPECT_FALSE(PrimDrawPrimitives(kPrimTriangleFan, quad.data(), -3, nullptr));
    EXPECT_FALSE(PrimDrawPrimitives(9, quad.data(), 1, nullptr));
    EXPECT_FALSE(PrimDrawPrimitives(kPrimTriangleList, quad.data(), 0x7fffffff, nullptr));
    EXPECT_EQ(gPrimContext->vertices.write, before);

    std::vector<PrimVertex> points(65536, quad[0]);
    EXPECT_FALSE(PrimDrawPrimitives(kPrimPoints, points.data(), 65536, nullptr))
        << "past the 16-bit indices";
    EXPECT_EQ(gPrimContext->vertices.write, before);
    ASSERT_TRUE(PrimDrawPrimitives(kPrimPoints, points.data(), 65535, nullptr));
    ASSERT_TRUE(PrimDrawPrimitives(kPrimPoints, points.data(), 1, nullptr));
    PrimFlushBatch();
    const std::vector<PrimDrawPayload> draws = Draws(3);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].indexCount, 65535);
    EXPECT_EQ(draws[0].indices[65534], 65534);
    EXPECT_EQ(Indices(draws[1]), std::vector<uint16_t>{0});
}

TEST_F(PrimTest, FullAreasDropTheDrawAndAFullArenaRecordsNothing) {
    // Flat points fill the vertex area (16 bytes each) before the index area (2 bytes).
    std::vector<PrimVertex> points(60000, PrimVertex{1, 2, 0, 1, 1, 1, 1, 1, 0, 0});
    int drawn = 0;
    while (PrimDrawPrimitives(kPrimPoints, points.data(), 60000, nullptr))
        ++drawn;
    EXPECT_EQ(drawn, static_cast<int>(kVertexBytes / (60000 * 16)));
    EXPECT_LE(gPrimContext->vertices.write, gPrimContext->vertices.last + 1);
    EXPECT_EQ(Draws(3).size(), static_cast<size_t>(drawn))
        << "the open batch was flushed, not lost";
    EXPECT_EQ(gPrimContext->batch.vertexCount, 0);

    PrimResetFrame();
    int recorded = 0;
    for (int k = 0; k < 100000 && PrimCommandAlloc(Nothing, 4, 4); ++k)
        ++recorded;
    EXPECT_GT(recorded, 0);
    EXPECT_LT(recorded, 100000);
    EXPECT_LE(gPrimContext->commands.write, gPrimContext->commands.last);
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    gptSetBlendMode(kPrimBlendAdd);  // stored, nothing to record
    PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr);
    PrimFlushBatch();  // the draw has no room and is dropped
    EXPECT_EQ(Commands(3).size(), static_cast<size_t>(recorded));
    EXPECT_EQ(PrimCommandAlloc(Nothing, size_t{1} << 40, 4), nullptr);
    EXPECT_EQ(PrimCommandAlloc(Nothing, 4, size_t{1} << 40), nullptr);
    PrimResetFrame();
}

// Dropping a draw for want of room is said once in the debug print, not every frame:
// two frames that fill the vertex area, then one that fills the command arena.
TEST_F(PrimTest, AFullAreaIsSaidOnceInTheDebugPrint) {
    ASSERT_TRUE(kDebugOn);
    gPrimContext->overflowReported = false;
    std::vector<PrimVertex> points(60000, PrimVertex{1, 2, 0, 1, 1, 1, 1, 1, 0, 0});
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 2; ++frame) {
        while (PrimDrawPrimitives(kPrimPoints, points.data(), 60000, nullptr)) {
        }
        PrimResetFrame();
        PrimBeginFrame();
        PrimSetMode(1, 3);
    }
    while (PrimCommandAlloc(Nothing, 4, 4)) {
    }
    PrimResetFrame();
    const std::string print = testing::internal::GetCapturedStderr();
    const std::string line =
        "MkPrim : the vertex area is full; the frame's later draws are dropped\n";
    EXPECT_EQ(print, line);
}

// A set-up that could not make an area leaves a renderer that does nothing.
// The rectangles a frame's draws differ in from the last frame's, on a 1920x1080
// target: a textured card, a flat panel, a blended quad over the panel's corner and a
// line of glyphs in one draw. Each case changes the second frame; what it must find is
// the changed draws' pixels (old and new), rounded outward by a pixel, and nothing of
// the draws that stayed, even of one blended over a changed draw; of a draw that
// changed only in its vertices, the pixels of the primitives that changed.
TEST_F(PrimTest, TheChangedRectanglesAreThoseOfTheDrawsAddedRemovedOrChanged) {
    GptTexture other = MakeTexture("other");
    struct Frame {
        float panelX = 1000;     // the panel's left edge
        GptTexture* card;        // the card's texture
        float overAlpha = 0.5f;  // the blended quad's alpha
        bool panel = true;       // the panel is drawn
        bool overFirst = false;  // the blended quad is drawn before the panel
        int32_t overBlend = kPrimBlendMix;
        bool scissor = false;  // the panel is cut to 1000..1099 x 500..699
        int glyphs = 4;        // 30x40 quads 40 pixels apart from (1500, 200)
        float lastGlyphAlpha = 1.0f;
        GptTexture* line;  // the glyphs' texture
    };
    const auto record = [&](const Frame& frame) {
        PrimResetFrame();
        PrimBeginFrame();
        PrimSetMode(1, 3);
        gptSetDefaultScreenSize();
        const auto draw = [](const std::vector<PrimVertex>& quad, GptTexture* texture, int32_t blend) {
            gptSetBlendMode(blend);
            gptDrawPrimitive(kPrimTriangleFan, quad.data(), 2, texture);
            PrimFlushBatch();
        };
        draw(Quad(100, 100, 300, 400), frame.card, kPrimBlendMix);
        std::vector<PrimVertex> over = Quad(1150, 650, 1400, 800);
        for (PrimVertex& v : over)
            v.a = frame.overAlpha;
        const auto drawOver = [&] { draw(over, nullptr, frame.overBlend); };
        if (frame.overFirst) drawOver();
        if (frame.panel) {
            if (frame.scissor) PrimSetScissor(1000, 500, 1099, 699);
            draw(Quad(frame.panelX, 500, frame.panelX + 200, 700), nullptr, kPrimBlendMix);
            PrimDisableScissor();
        }
        if (!frame.overFirst) drawOver();
        gptSetBlendMode(kPrimBlendMix);
        for (int g = 0; g < frame.glyphs; ++g) {
            std::vector<PrimVertex> glyph = Quad(1500.0f + 40.0f * g, 200, 1530.0f + 40.0f * g, 240);
            for (PrimVertex& v : glyph)
                v.a = g == frame.glyphs - 1 ? frame.lastGlyphAlpha : 1.0f;
            gptDrawPrimitive(kPrimTriangleFan, glyph.data(), 2, frame.line);
        }
        PrimFlushBatch();
        FrameDraws records;
        EXPECT_TRUE(PrimCollectDrawRecords(1920, 1080, nullptr, 0, &records));
        return records;
    };
    const Frame base{.card = &texture_, .line = &texture_};
    const FrameDraws before = record(base);
    ASSERT_EQ(before.draws.size(), 4u);
    // The draws' own pixels, a pixel more on each side.
    const DamageRect card{99, 99, 301, 401}, panel{999, 499, 1201, 701}, over{1149, 649, 1401, 801};
    const DamageRect moved{1019, 499, 1221, 701};
    const DamageRect line{1499, 199, 1651, 241}, lastGlyph{1619, 199, 1651, 241}, fifthGlyph{1659, 199, 1691, 241};
    struct Case {
        const char* what;
        Frame frame;
        std::vector<DamageRect> expected;
    };
    Frame movedPanel = base, otherTexture = base, fainter = base, removed = base, swapped = base,
          added = base, reblended = base, scissored = base, longer = base, fading = base, otherLine = base,
          shorter = base;
    movedPanel.panelX = 1020;
    otherTexture.card = &other;
    fainter.overAlpha = 0.25f;
    removed.panel = false;
    swapped.overFirst = true;
    reblended.overBlend = kPrimBlendAdd;
    scissored.scissor = true;
    longer.glyphs = 5;
    shorter.glyphs = 3;
    fading.lastGlyphAlpha = 0.5f;
    otherLine.line = &other;
    const Case cases[] = {
        {"the same draws", base, {}},
        // The blended quad over the panel stays: it is drawn again inside the rectangle.
        {"the panel moved", movedPanel, {UnionOf(panel, moved)}},
        {"the card's texture replaced", otherTexture, {card}},
        {"the blended quad's colour", fainter, {over}},
        {"the blended quad's blend", reblended, {over}},
        {"the panel removed", removed, {panel}},
        {"the panel cut by a scissor", scissored, {panel}},
        // Order matters where draws overlap: one of the two is taken as changed.
        {"the blended quad drawn under the panel", swapped, {panel}},
        // The line's glyphs that stayed are drawn alike in the same order.
        {"a glyph added to the line", longer, {fifthGlyph}},
        {"the line's last glyph removed", shorter, {lastGlyph}},
        {"the line's last glyph fading in", fading, {lastGlyph}},
        {"the line's texture replaced", otherLine, {line}},
    };
    for (const Case& c : cases) {
        const std::vector<DamageRect> rects = FindChangedRects(before, record(c.frame), 3);
        ASSERT_EQ(rects.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].x0, c.expected[i].x0) << c.what;
            EXPECT_EQ(rects[i].y0, c.expected[i].y0) << c.what;
            EXPECT_EQ(rects[i].x1, c.expected[i].x1) << c.what;
            EXPECT_EQ(rects[i].y1, c.expected[i].y1) << c.what;
        }
    }
    // A draw added to the end: its pixels alone; draws far apart stay apart.
    added.panelX = 1000;
    FrameDraws more = record(added);
    more.draws.push_back({0x1234, {1700, 900, 1720, 920}});
    const std::vector<DamageRect> rects = FindChangedRects(before, more, 3);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (DamageRect{1700, 900, 1720, 920}));
    const std::vector<DamageRect> two = FindChangedRects(record(movedPanel), record(otherTexture), 3);
    EXPECT_EQ(two, (std::vector<DamageRect>{card, UnionOf(panel, moved)}));
    EXPECT_EQ(FindChangedRects(record(movedPanel), record(otherTexture), 1),
              (std::vector<DamageRect>{UnionOf(card, UnionOf(panel, moved))}));
    // Two changes that cross join however much their union wastes: apart, the pixels
    // they share would be drawn twice. One near them but apart stays apart.
    FrameDraws crossing;
    crossing.draws = {{0x1, {100, 500, 1100, 510}}, {0x2, {600, 10, 610, 1010}}, {0x3, {1500, 10, 1510, 1010}}};
    EXPECT_EQ(FindChangedRects(FrameDraws{}, crossing, 3),
              (std::vector<DamageRect>{{100, 10, 1100, 1010}, {1500, 10, 1510, 1010}}));
}

// A frame that draws through another set than the 2D ones, or holds another module's
// command, or samples a texture it must not, is not described.
TEST_F(PrimTest, ThreeDimensionalDrawsAndForeignCommandsAreNotDescribed) {
    FrameDraws records;
    const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
    gptDrawPrimitive(kPrimTriangleFan, quad.data(), 2, nullptr);
    gptFlush();
    EXPECT_TRUE(PrimCollectDrawRecords(1920, 1080, nullptr, 0, &records));
    EXPECT_EQ(records.draws.size(), 1u);
    // Before any matrix the draw may reach anywhere.
    EXPECT_EQ(records.draws[0].rect, (DamageRect{0, 0, 1920, 1080}));

    PrimSetMode(0, 2);
    gptSetBlendMode(kPrimBlendMix);
    gptDrawPrimitive(kPrimTriangleFan, quad.data(), 2, nullptr);
    gptFlush();
    EXPECT_FALSE(PrimCollectDrawRecords(1920, 1080, nullptr, 0, &records));

    PrimResetFrame();
    PrimBeginFrame();
    PrimSetMode(1, 3);
    PrimCommandAlloc(Nothing, 0, 0);
    EXPECT_FALSE(PrimCollectDrawRecords(1920, 1080, nullptr, 0, &records));
}

TEST(PrimSetUpTest, WithoutItsVertexAreaEveryEntryPointDoesNothing) {
    const testchild::Result result = testchild::Run([] {
        static PrimContext* const earlier = gPrimContext;  // kept reachable for the leak check
        gPrimContext = nullptr;
        StateRecordingDevice device;
        std::string failures;
        const auto expect = [&](bool ok, const char* what) {
            if (!ok) failures += std::string(what) + "\n";
        };
        expect(!PrimInit(kArenaBytes, 0, kIndexBytes), "PrimInit answers false");
        expect(gptInit(1920, 1080), "gptInit still answers true");
        const std::vector<PrimVertex> quad = Quad(0, 0, 10, 10);
        PrimSetMode(1, 3);
        gptSetBlendMode(kPrimBlendMix);
        expect(!PrimDrawPrimitives(kPrimTriangleFan, quad.data(), 2, nullptr), "no draw");
        expect(gptDrawPrimitive(kPrimTriangleFan, quad.data(), 2, nullptr),
               "gptDrawPrimitive answers true");
        expect(PrimCommandAlloc(Nothing, 4, 4) == nullptr, "no command");
        gptFlush();
        gptSetScreenSize(960, 544);
        PrimSetScissor(0, 0, 10, 10);
        PrimReplayLayer(3);
        PrimResetFrame();
        expect(
            device.calls.empty() || device.calls == std::vector<std::string>{"SetPresentCallback"},
            "no device call");
        (void)earlier;
        return failures;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

}  // namespace
