// Mesh models without OpenGL: the image checks, the Z flip, the instance and what a
// draw records into the primitive layers (state, vertices and batches), from models
// that the writer makes. The shader-set table holds stand-in pointers, so draw
// commands are read, never replayed.
#include "SystemLayer/highend/zel/Zkn2Model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/MkPrim.h"
#include "support/RecordingAllocHooks.h"
#include "zkn2/Zkn2Writer.h"

namespace {

using velmora::test::RecordingAllocHooks;

// A square of two triangles over four positions at z 0, one mesh with the given
// fields over both: a red triangle and a green one.
const char* const kPositions =
    "position 100 100 0\nposition 200 100 0\nposition 200 200 0\nposition 100 200 0\n";
std::string Square(const std::string& fields) {
    return std::string(kPositions) + "mesh " + fields +
           "\n"
           "triangle 0 1 2 uv 0 0 1 0 1 1 rgb 1 0 0 1 0 0 1 0 0\n"
           "triangle 0 2 3 uv 0 0 1 1 0 1 rgb 0 1 0 0 1 0 0 1 0\n";
}
const std::string kSquare = Square("");

std::vector<uint8_t> Image(const std::string& description) {
    return zkn2::Build(zkn2::Parse(description));
}

// The vertex as the 2D areas keep it.
struct Vertex {
    float x, y, z, u, v;
    uint8_t rgba[4];
};

struct Draw {
    GptTexture* texture;
    std::vector<Vertex> vertices;  // in index order
};

char gSetStandIns[2][2][kPrimBlendCount + 1];

class Zkn2Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gPrimContext) {
            ASSERT_TRUE(PrimInit(256 * 1024, 1024 * 1024, 512 * 1024));
            for (int is2D = 0; is2D < 2; ++is2D)
                for (int textured = 0; textured < 2; ++textured)
                    for (int mode = 0; mode < kPrimBlendCustom; ++mode)
                        gPrimShaderSets[is2D][textured][mode] =
                            reinterpret_cast<CShaderSet*>(&gSetStandIns[is2D][textured][mode]);
        }
        // Layer 3 in 2D; nothing here resets the batch fully, which would forget the layer.
        PrimSetMode(1, 3);
        PrimResetFrame();
        texture_.descriptor.width = texture_.descriptor.height = 16;
        std::strcpy(texture_.descriptor.name, "scroll");
    }
    void TearDown() override {
        for (Zkn2Handle* handle : handles_)
            Zkn2Destroy(handle);
    }

    Zkn2Handle* Create(const std::vector<uint8_t>& image) {
        Zkn2Handle* handle = Zkn2Create(1, image.data(), image.size());
        if (handle) handles_.push_back(handle);
        return handle;
    }
    // A model drawn once by a fresh instance that the caller may adjust first.
    template <typename Adjust>
    std::vector<Draw> DrawModel(const std::string& description, Adjust adjust) {
        Zkn2Handle* handle = Create(Image(description));
        EXPECT_NE(handle, nullptr);
        if (!handle) return {};
        for (uint32_t m = 0; m < handle->meshCount; ++m)
            Zkn2SetMeshTexture(handle, m, &texture_);
        Zkn2Instance instance;
        Zkn2InstanceInit(&instance, handle);
        adjust(instance);
        Zkn2Draw(&instance);
        PrimFlushBatch();
        return Draws();
    }
    std::vector<Draw> DrawModel(const std::string& description) {
        return DrawModel(description, [](Zkn2Instance&) {});
    }

    static std::vector<const PrimCommand*> Commands() {
        std::vector<const PrimCommand*> commands;
        for (const PrimCommand* c = gPrimContext->heads[3]; c; c = c->next)
            commands.push_back(c);
        return commands;
    }
    static std::vector<Draw> Draws() {
        std::vector<Draw> draws;
        for (const PrimCommand* command : Commands()) {
            if (command->callback != PrimReplayDraw) continue;
            PrimDrawPayload payload;
            std::memcpy(&payload, command->payload, sizeof payload);
            Draw draw{payload.texture, {}};
            const size_t stride = payload.texture ? 24 : 16;
            for (int32_t i = 0; i < payload.indexCount; ++i) {
                const auto* at =
                    static_cast<const uint8_t*>(payload.vertices) + payload.indices[i] * stride;
                Vertex v{};
                std::memcpy(&v.x, at, 12);
                if (payload.texture) std::memcpy(&v.u, at + 12, 8);
                std::memcpy(v.rgba, at + stride - 4, 4);
                draw.vertices.push_back(v);
            }
            draws.push_back(draw);
        }
        return draws;
    }

    GptTexture texture_{};
    std::vector<Zkn2Handle*> handles_;
};

TEST_F(Zkn2Test, HandlesAreMadeOnANamedCopyAndFreedWithIt) {
    const std::vector<uint8_t> image = Image(kSquare + "mesh\nmesh\n");
    RecordingAllocHooks hooks;
    Zkn2Handle* handle = Zkn2Create(1, image.data(), image.size());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(hooks.Names(), (std::vector<std::string>{"Zkn2File", "Zkn2Handle"}));
    EXPECT_NE(handle->image, image.data());
    EXPECT_EQ(handle->copy, handle->image);
    EXPECT_EQ(handle->meshCount, 3u);
    EXPECT_EQ(handle->attributes, nullptr);
    EXPECT_EQ(handle->flags, nullptr);
    // The texture table: one a mesh, and nothing at or past the count.
    EXPECT_TRUE(Zkn2SetMeshTexture(handle, 2, &texture_));
    EXPECT_FALSE(Zkn2SetMeshTexture(handle, 3, &texture_));
    EXPECT_EQ(Zkn2GetMeshTexture(handle, 2), &texture_);
    EXPECT_EQ(Zkn2GetMeshTexture(handle, 0), nullptr);
    EXPECT_EQ(Zkn2GetMeshTexture(handle, 3), nullptr);
    Zkn2Destroy(handle);
    Zkn2Destroy(nullptr);
    EXPECT_EQ(hooks.Live(), 0u);

    // Either allocation failing leaves nothing behind.
    for (size_t failing : {0u, 1u}) {
        hooks.FailAllocation(failing);
        EXPECT_EQ(Zkn2Create(1, image.data(), image.size()), nullptr) << failing;
        EXPECT_EQ(hooks.Live(), 0u) << failing;
    }
}

// Two meshes run over triangle 1: its Z values are negated once, as are the positions'.
TEST_F(Zkn2Test, TheZFlipNegatesEachTriangleOnceAndLeavesTheCallersImage) {
    const std::vector<uint8_t> image = Image(
        "position 0 0 5\nposition 1 0 -2\nposition 0 1 0\n"
        "mesh first 0 count 2\nmesh first 1 count 1\nmesh first 2 count 0\n"
        "triangle 0 1 2 z 1 lastz 2\ntriangle 0 1 2 z 3 4 5 6 lastz 7\ntriangle 0 1 2 z 8 lastz "
        "9\n");
    const std::vector<uint8_t> before = image;
    Zkn2Handle* handle = Create(image);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(image, before);
    const auto at = [](const uint8_t* base, size_t offset) {
        float value;
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(at(handle->positions, 8), -5.0f);
    EXPECT_EQ(at(handle->positions, 20), 2.0f);
    const uint8_t* shared = handle->triangles + kZkn2TriangleSize;
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(at(shared, 100 + 12 * k), -(3.0f + k)) << k;
    EXPECT_EQ(at(shared, 148), -7.0f);
    EXPECT_EQ(at(handle->triangles, 100), -1.0f);
    EXPECT_EQ(at(handle->triangles, 148), -2.0f);
    // No mesh runs over the third.
    EXPECT_EQ(at(shared + kZkn2TriangleSize, 100), 8.0f);
    EXPECT_EQ(at(shared + kZkn2TriangleSize, 148), 9.0f);
}

// Each damage is refused before anything is read or allocated past the image.
TEST_F(Zkn2Test, DamagedImagesAreRefused) {
    const std::string alphas = "alpha 1\nalpha 1\nalpha 1\nalpha 1\n";
    const std::vector<uint8_t> good = Image(kSquare + alphas + "flags 1\n");
    ASSERT_TRUE(Zkn2CheckImage(good.data(), good.size()));
    const auto descriptor = [](uint32_t section) {
        return kZkn2DescriptorTable + section * kZkn2DescriptorSize;
    };
    const auto put = [](std::vector<uint8_t> image, size_t at, uint32_t value) {
        std::memcpy(image.data() + at, &value, sizeof value);
        return image;
    };
    const uint32_t meshes = [&] {
        uint32_t offset;
        std::memcpy(&offset, good.data() + descriptor(0) + 4, 4);
        return offset;
    }();
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    const Case cases[] = {
        {"shorter than the header",
         std::vector<uint8_t>(good.begin(), good.begin() + kZkn2HeaderSize - 1)},
        {"no magic", put(good, 0, 0)},
        {"meshes past the end",
         put(good, descriptor(0) + 4, static_cast<uint32_t>(good.size()) - 100)},
        {"a mesh count far past the end", put(good, descriptor(0), 0x00E50000u)},
        {"triangles past the end", put(good, descriptor(1), 1000)},
        {"positions past the end",
         put(good, descriptor(2) + 4, static_cast<uint32_t>(good.size()) - 8)},
        {"alphas past the end", put(good, descriptor(14), 0x04000000u)},
        {"no byte of the flags", put(good, descriptor(15) + 4, static_cast<uint32_t>(good.size()))},
        {"a run past section 1", put(good, meshes + kZkn2MeshTriangleCount, 3)},
        {"a run starting past section 1", put(good, meshes + kZkn2MeshFirstTriangle, 0xFFFFFFFFu)},
        {"a corner past the positions",
         Image("position 0 0 0\nposition 0 0 0\nposition 0 0 0\nmesh\ntriangle 0 1 3\n")},
        {"a corner past the alphas", Image(kSquare + "alpha 1\nalpha 1\nalpha 1\n")},
        {"five Z values", Image(std::string(kPositions) + "mesh\ntriangle 0 1 2 zcount 5\n")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Zkn2CheckImage(c.image.data(), c.image.size())) << c.what;
        EXPECT_EQ(Zkn2Create(1, c.image.data(), c.image.size()), nullptr) << c.what;
    }
    // A triangle that no mesh runs over is never read.
    const std::vector<uint8_t> spare =
        Image(std::string(kPositions) + "mesh first 0 count 0\ntriangle 9 9 9 zcount 60\n");
    EXPECT_TRUE(Zkn2CheckImage(spare.data(), spare.size()));
}

// Positions laid over the mesh record: position 0's z is the mesh's triangle count,
// which the flip would turn into a run far past section 1. What the flip leaves is
// checked again: the image is refused, and a caller's own image is given back as it was.
TEST_F(Zkn2Test, AFlipThatBreaksTheLayoutIsRefusedAndUndone) {
    std::vector<uint8_t> image = Image(kPositions + std::string("mesh\ntriangle 0 1 2\n"));
    const auto word = [&](size_t at) {
        uint32_t value;
        std::memcpy(&value, image.data() + at, 4);
        return value;
    };
    const auto descriptor = [](uint32_t section) {
        return kZkn2DescriptorTable + section * kZkn2DescriptorSize;
    };
    const size_t positions = descriptor(kZkn2SectionPositions);
    const uint32_t mesh = word(descriptor(kZkn2SectionMeshes) + 4);
    ASSERT_TRUE(Zkn2CheckImage(image.data(), image.size()));
    const uint32_t over = mesh + kZkn2MeshTriangleCount - 8;
    std::memcpy(image.data() + positions + 4, &over, 4);
    ASSERT_EQ(word(mesh + kZkn2MeshTriangleCount), 1u);
    const std::vector<uint8_t> before = image;
    EXPECT_FALSE(Zkn2CheckImage(image.data(), image.size()));
    EXPECT_EQ(Zkn2Create(1, image.data(), image.size()), nullptr);
    EXPECT_EQ(Zkn2Create(0, image.data(), image.size()), nullptr);
    EXPECT_EQ(image, before);
}

TEST_F(Zkn2Test, InstancesStartPlainAndTheFrameRestartsPastTheLimit) {
    Zkn2Instance instance;
    std::memset(&instance, 0xA5, sizeof instance);
    Zkn2InstanceInit(&instance, nullptr);
    EXPECT_EQ(instance.flags, 0u);
    EXPECT_EQ(instance.frame, 0.0f);
    EXPECT_EQ(instance.r + instance.g + instance.b + instance.alpha, 4.0f);
    EXPECT_EQ(instance.u + instance.v, 0.0f);
    EXPECT_EQ(instance.matrix, nullptr);
    Zkn2Draw(&instance);  // without a handle: nothing

    Zkn2SetFlags(&instance, 3, 1);
    EXPECT_EQ(instance.flags, 3u);
    Zkn2SetFlags(&instance, 1, 2);  // any value but 1 clears
    EXPECT_EQ(instance.flags, 2u);

    struct Case {
        float frame, delta, expected;
    };
    for (const Case& c : {Case{9000000.0f, 1.0f, 1.0f}, Case{-9000000.0f, 0.5f, 0.5f},
                          Case{8999999.0f, 1.0f, 9000000.0f}, Case{-8999999.0f, -1.0f, -9000000.0f},
                          Case{10.0f, 0.25f, 10.25f}}) {
        instance.frame = c.frame;
        Zkn2AdvanceFrame(&instance, c.delta);
        EXPECT_EQ(instance.frame, c.expected) << c.frame << " + " << c.delta;
    }
}

TEST_F(Zkn2Test, AlphaBelowTheThresholdDrawsNothing) {
    EXPECT_TRUE(DrawModel(kSquare, [](Zkn2Instance& i) { Zkn2SetAlpha(&i, 0.009f); }).empty());
    EXPECT_TRUE(Commands().empty());
    const std::vector<Draw> draws =
        DrawModel(kSquare, [](Zkn2Instance& i) { Zkn2SetAlpha(&i, 0.01f); });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices.size(), 6u);
}

// Colours are the corner's times the instance's; alphas the section-14 value of the
// corner's index (1 without the section) times the instance's; positions go through
// the model matrix.
TEST_F(Zkn2Test, CornersTakeTheirColourAlphaAndPositionFromTheModelAndInstance) {
    Matrix44 moved;
    Matrix44Identity(&moved);
    moved.m[12] = 10.0f;
    for (bool withAlphas : {false, true}) {
        PrimResetFrame();
        const std::string description =
            kSquare + (withAlphas ? "alpha 1\nalpha 0.5\nalpha 0\nalpha 1\n" : "");
        const std::vector<Draw> draws = DrawModel(description, [&](Zkn2Instance& i) {
            Zkn2SetColor(&i, 0.5f, 1.0f, 1.0f);
            Zkn2SetAlpha(&i, 0.5f);
            Zkn2SetMatrix(&i, &moved);
        });
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(draws[0].texture, nullptr);  // the mesh is not textured
        const std::vector<Vertex>& v = draws[0].vertices;
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].x, 110.0f);
        EXPECT_EQ(v[1].x, 210.0f);
        EXPECT_EQ(v[2].y, 200.0f);
        EXPECT_EQ(v[0].rgba[0], 127);  // 1 x 0.5
        EXPECT_EQ(v[3].rgba[1], 254);
        const uint8_t expected[6] = {127, 127, 127, 127, 127, 127};
        const uint8_t scaled[6] = {127, 63, 0, 127, 0, 127};
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(v[k].rgba[3], withAlphas ? scaled[k] : expected[k]) << k;
    }
}

TEST_F(Zkn2Test, BlendKindsCullAndDepthFieldsSetTheLayerState) {
    struct Case {
        const char* fields;
        int32_t blend, depthWrite, depthFunc, cull;
    };
    for (const Case& c :
         {Case{"", kPrimBlendMix, 1, kPrimDepthLess, kPrimCullOff},
          Case{"blend 1", kPrimBlendAdd, 0, kPrimDepthLess, kPrimCullOff},
          Case{"blend 2", kPrimBlendSubtract, 0, kPrimDepthLess, kPrimCullOff},
          Case{"blend 5", kPrimBlendMix, 1, kPrimDepthLess, kPrimCullOff},
          Case{"blend 6", kPrimBlendMix, 0, kPrimDepthLess, kPrimCullOff},
          Case{"blend 7 cull depthalways", kPrimBlendMix, 0, kPrimDepthAlways, kPrimCullNone},
          Case{"blend 9", kPrimBlendMix, 1, kPrimDepthLess, kPrimCullOff}}) {
        PrimResetFrame();
        Zkn2Handle* handle = Create(Image(Square(c.fields)));
        ASSERT_NE(handle, nullptr);
        Zkn2Instance instance;
        Zkn2InstanceInit(&instance, handle);
        Zkn2Draw(&instance);
        const PrimLayerState& state = *gPrimContext->state;
        EXPECT_EQ(state.blendMode, c.blend) << c.fields;
        EXPECT_EQ(state.depthWrite, c.depthWrite) << c.fields;
        EXPECT_EQ(state.depthFunc, c.depthFunc) << c.fields;
        EXPECT_EQ(state.cullMode, c.cull) << c.fields;
    }
}

// Scroll periods are seconds at 60 frames: 0.5 moves u by 1 at frame 30; a period of
// 0 does not scroll; without the scroll field nothing moves. The instance's offset
// always applies.
TEST_F(Zkn2Test, TheTextureScrollMovesByFramesOverThePeriod) {
    struct Case {
        const char* fields;
        float du, dv;
    };
    for (const Case& c : {Case{"scroll 0.5 0", 1.25f, 0.5f}, Case{"scroll 0 0.25", 0.25f, 2.5f},
                          Case{"", 0.25f, 0.5f}}) {
        PrimResetFrame();
        const std::vector<Draw> draws =
            DrawModel(Square(std::string("textured ") + c.fields), [](Zkn2Instance& i) {
                Zkn2SetUvOffset(&i, 0.25f, 0.5f);
                Zkn2AdvanceFrame(&i, 30.0f);
            });
        ASSERT_EQ(draws.size(), 1u) << c.fields;
        EXPECT_EQ(draws[0].texture, &texture_);
        ASSERT_EQ(draws[0].vertices.size(), 6u);
        EXPECT_FLOAT_EQ(draws[0].vertices[1].u, 1.0f + c.du) << c.fields;
        EXPECT_FLOAT_EQ(draws[0].vertices[2].v, 1.0f + c.dv) << c.fields;
    }
}

// Screen-space drawing sets the virtual screen once a mesh (one matrix command each),
// so a mesh's triangles are one batch; with the flags bit, far points move towards the
// centre.
TEST_F(Zkn2Test, ScreenSpaceMeshesSetTheScreenOnceAndBatchTheirTriangles) {
    const std::string model =
        "position 0 0 1000\nposition 1920 0 1000\nposition 960 540 0\nposition 1920 1080 -1000\n"
        "mesh\ntriangle 0 1 2\ntriangle 1 3 2\ntriangle 0 3 2\n"
        "mesh\ntriangle 0 1 3\ntriangle 2 1 0\n";
    for (bool depthScale : {false, true}) {
        PrimResetFrame();
        const std::vector<Draw> draws = DrawModel(model + (depthScale ? "flags 1\n" : "flags 0\n"),
                                                  [](Zkn2Instance& i) { Zkn2SetFlags(&i, 1, 1); });
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].vertices.size(), 9u);
        EXPECT_EQ(draws[1].vertices.size(), 6u);
        size_t matrices = 0;
        for (const PrimCommand* command : Commands()) {
            const auto* payload = static_cast<const uint8_t*>(command->payload);
            const auto* end = command->next ? reinterpret_cast<const uint8_t*>(command->next)
                                            : gPrimContext->commands.write;
            if (command->callback != PrimReplayDraw &&
                end - payload >= static_cast<ptrdiff_t>(sizeof(Matrix44)))
                ++matrices;
        }
        EXPECT_EQ(matrices, 3u);  // the view's reset, then one a mesh
        // Position 0 is stored at z 1000, so -1000 after the flip: half way to the
        // centre with depth scaling, and at depth 0.025.
        const Vertex& far = draws[0].vertices[0];
        EXPECT_FLOAT_EQ(far.x, depthScale ? 480.0f : 0.0f);
        EXPECT_FLOAT_EQ(far.y, depthScale ? 270.0f : 0.0f);
        EXPECT_FLOAT_EQ(far.z, 0.025f);
        const Vertex& centre = draws[0].vertices[2];
        EXPECT_FLOAT_EQ(centre.x, 960.0f);
        EXPECT_FLOAT_EQ(centre.z, 0.0f);
    }
}

}  // namespace
