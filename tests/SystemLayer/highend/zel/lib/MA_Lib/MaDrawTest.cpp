/*
 * Checks which shader set, uniforms, texture bindings and device calls MA_DrawInstance produces
 * for one draw entry, without OpenGL. The fixture plays a one-part picture, fills the global table
 * gMaShaderSets with sets that record what they are given, and keeps a device that logs its calls.
 * Most tests edit the draw entry by hand, draw, and then read the recorders and the log; the last
 * one goes through the command queue and its replay. Since the table and the primitive context are
 * global, each test has to leave them without pointers to its own objects.
 */
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "MaTestPicture.h"
#include "MaTestTextures.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

// A shader set without OpenGL that records the named parameters and the bindings.
class RecordingShaderSet : public IShaderSet {
public:
    struct Parameter {
        uint32_t semantic;
        std::string name;
        std::vector<float> values;
    };
    // One texture binding. The layer is 0 for a texture's colour and 1 for its alpha plane.
    struct Texture {
        std::string sampler;
        CTexture* texture;
        uint32_t layer;
    };
    std::vector<Parameter> parameters;
    std::vector<Texture> textures;

    // Returns the first parameter of that name, or null. The pointer leads into the vector, so it
    // must not be kept across another SetParameter.
    const Parameter* Find(const std::string& name) const {
        for (const Parameter& p : parameters)
            if (p.name == name) return &p;
        return nullptr;
    }

    bool LinkPrograms(const char*, uint32_t, CShaderProgram*, CShaderProgram*, const ShaderSetBlendDesc*) override {
        return true;
    }
    void Release() override {}
    const char* GetName() const override { return "recording"; }
    uint32_t GetId() const override { return 0; }
    // Always ready, so a skipped draw in these tests can't be blamed on the shader set.
    bool IsReady() const override { return true; }
    void ClearVertexElements() override {}
    void ClearVertexStreams() override {}
    bool AddVertexElement(uint16_t, uint16_t, uint32_t, uint8_t, int32_t) override { return true; }
    bool BindPosition(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindColor(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindNormal(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindTangent(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindBinormal(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindBlendIndices(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindBlendWeight(uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindTexCoord(uint32_t, uint16_t, uint16_t, uint32_t, uint8_t) override { return true; }
    bool BindInstanceMatrix(uint16_t, uint16_t) override { return true; }
    bool BindMatrixColumns(uint16_t, uint16_t) override { return true; }
    bool AddVertexStream(uint16_t, uint16_t, uint32_t) override { return true; }
    bool CommitVertexDeclaration() override { return true; }
    void ReleaseProgram() override {}
    bool Begin(uint32_t) override { return true; }
    void End() override {}
    CShaderProgram* GetVertexProgram() const override { return nullptr; }
    CShaderProgram* GetFragmentProgram() const override { return nullptr; }
    void SetParameter(uint32_t semantic, const char* name, uint32_t, uint32_t size, const float* data) override {
        // The size is in bytes: 16 bytes give 4 floats. The values are copied because the caller's
        // buffer need not outlive the call. A call without a name is not recorded.
        if (name != nullptr) parameters.push_back({semantic, name, std::vector<float>(data, data + size / 4)});
    }
    // The setters left empty here leave no trace, so a draw that switched to one of them would
    // show up as missing parameters or bindings in the tests.
    void SetParameterArray(uint32_t, const char*, uint32_t, const float*) override {}
    void SetParameterNamed(uint32_t, const char*, uint32_t, uint32_t, const float*) override {}
    void SetParameterArrayNamed(uint32_t, const char*, uint32_t, const float*) override {}
    void SetTextureUnit(int32_t, CTexture*) override {}
    void SetTexture(uint32_t, const char*, CTexture*) override {}
    void SetTextureUnit(int32_t, CTexture*, uint32_t) override {}
    // The overload that names a layer is the one recorded, since the layer tells the colour from
    // the alpha plane.
    void SetTexture(uint32_t semantic, const char* name, CTexture* texture, uint32_t layer) override {
        EXPECT_EQ(semantic, kSemanticTexture);
        textures.push_back({name, texture, layer});
    }
    void AddRef() override {}
    void ReleaseRef() override {}
    bool IsReferenced() const override { return true; }
    bool HasInstanceMatrix() const override { return false; }
    uintptr_t ExchangeUserData(uintptr_t) override { return 0; }
    uintptr_t GetUserData() const override { return 0; }
    void SetUserWord0(uintptr_t) override {}
    void SetUserWord1(uintptr_t) override {}
    uintptr_t GetUserWord0() const override { return 0; }
    uintptr_t GetUserWord1() const override { return 0; }
};

// A device texture of one or two layers (no OpenGL: the layers stay empty).
struct FakeTexture {
    // Declared before the wrapper, which holds its address; members are built in this order and
    // destroyed in reverse, so the wrapper never outlives what it points to.
    IWin32Texture native;
    CTexture wrapper{&native};
    explicit FakeTexture(uint32_t layers) { native.Initialize("fake", nullptr, layers); }
    ~FakeTexture() { native.Release(); }
};

// A picture of one part over two texture records, with the four recording sets in the
// table and the device recording its calls.
class MaDrawTest : public ::testing::Test {
protected:
    // Also called in the middle of a test to start a new case, after TearDown. The table's first
    // index is layers minus one, the second planes minus one.
    void SetUp() override {
        ASSERT_TRUE(picture_.accepted());
        instance_ = MA_PlayInit(picture_.image(), 1);
        ASSERT_NE(instance_, nullptr);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                // The set forwards to its recorder, so the calls made on table entry [i][j] can be
                // read from recorders_[i][j].
                sets_[i][j] = std::make_unique<CShaderSet>(&recorders_[i][j]);
                gMaShaderSets[i][j] = sets_[i][j].get();
            }
    }
    // Besides ending a test this prepares the next case within one, so it returns the members to a
    // state from which SetUp can run again, and does not rely on the fixture being destroyed.
    void TearDown() override {
        // The table is global and holds plain pointers into sets_. They are cleared here so that
        // none is left dangling once the sets are replaced or destroyed.
        for (auto& row : gMaShaderSets)
            for (CShaderSet*& set : row) set = nullptr;
        MA_Destroy(instance_);
        instance_ = nullptr;
        for (GptTexture* texture : pool_) MaTestReleaseTexture(texture);
        pool_.clear();
        // The picture is kept from case to case, so a texture linked earlier would otherwise still
        // sit in its record. Both records are unlinked, whether or not the case had linked them.
        for (uint32_t n = 0; n < 2; ++n) MaTestUnlink(picture_.image(), n);
        device_.calls.clear();
        for (auto& row : recorders_)
            for (RecordingShaderSet& r : row) r = RecordingShaderSet{};
    }

    // Links a pool texture (ready or not, with the device texture) into record n.
    void Link(uint32_t n, CTexture* device, bool ready = true) {
        // pool_ grows in the order of the calls; its index is not the record number.
        pool_.push_back(MaTestLinkTexture(picture_.image(), n, device, ready));
    }
    // The picture has a single part, so the tests work on the first draw entry.
    MaDrawEntry& Entry() { return instance_->drawEntries[0]; }
    // The set that drew, as [layers - 1][planes - 1]; -1 when none did.
    int Drawn() const {
        int drawn = -1;
        for (int i = 0; i < 4; ++i)
            if (!recorders_[i / 2][i % 2].parameters.empty()) {
                EXPECT_EQ(drawn, -1) << "two sets drew";
                drawn = i;
            }
        return drawn;
    }
    const RecordingShaderSet& Recorder(int index) const { return recorders_[index / 2][index % 2]; }
    int Draws() const {
        // Counts the indexed draws in the device log since the last TearDown.
        return static_cast<int>(std::count(device_.calls.begin(), device_.calls.end(), "DrawIndexedTriangles"));
    }

    // The group uses texture a alone; texture b is there so that record 1 exists for an entry's
    // second layer. The one-cell grid gives one quad, hence six indices.
    MaTestPicture picture_{R"(texture a 16 16
texture b 16 16
group g texture a
part p scale 16 16
grid 1 1 0 0 1 1
)"};
    MaInstance* instance_ = nullptr;
    velmora::test::RecordingGraphicsDevice device_;
    // Declared before sets_, whose members point at these recorders, so that the sets are
    // destroyed first.
    RecordingShaderSet recorders_[2][2];
    std::unique_ptr<CShaderSet> sets_[2][2];
    std::vector<GptTexture*> pool_;
};

TEST_F(MaDrawTest, TheSetFollowsLayersAndPlanes) {
    FakeTexture flat(1), planes(2);
    struct Case {
        const char* what;
        uint32_t layers;
        CTexture* first;   // null: no run-time texture
        CTexture* second;
        bool firstReady;
        int set;  // -1: not drawn
        std::vector<std::string> samplers;
    };
    // The set index is 2 * (layers - 1) + (planes - 1), and samplers lists the expected bindings
    // in order. In the row where record 1 has no texture, the plane count of 2 found on record 0
    // stays in force: the set is 2 * 1 + 1 = 3, yet only the first texture's two samplers are
    // bound. A layer count above 2 is treated as 2.
    const Case cases[] = {
        {"one layer, one plane", 1, &flat.wrapper, nullptr, true, 0, {"AlbedoTexture"}},
        {"one layer, an alpha plane", 1, &planes.wrapper, nullptr, true, 1, {"AlbedoTexture", "AlbedoTextureAlpha"}},
        {"two layers, one plane", 2, &flat.wrapper, &flat.wrapper, true, 2, {"AlbedoTexture", "AlbedoTexture1"}},
        {"two layers, alpha planes", 2, &planes.wrapper, &planes.wrapper, true, 3,
         {"AlbedoTexture", "AlbedoTextureAlpha", "AlbedoTexture1", "AlbedoTextureAlpha1"}},
        {"a layer count of 5 counts as 2", 5, &flat.wrapper, &flat.wrapper, true, 2, {"AlbedoTexture", "AlbedoTexture1"}},
        {"no run-time texture: no binding", 1, nullptr, nullptr, true, 0, {}},
        {"planes from the last layer looked at", 2, &planes.wrapper, nullptr, true, 3,
         {"AlbedoTexture", "AlbedoTextureAlpha"}},
        {"a texture not ready skips the entry", 2, &flat.wrapper, &flat.wrapper, false, -1, {}},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp for the first row, so the restart begins with the
        // second.
        if (&c != cases) {  // a fresh instance, table and recorders for each case
            TearDown();
            SetUp();
        }
        // A null texture leaves the record unlinked, which is a different case from a linked
        // texture that is not ready: the first still draws, the second skips the entry.
        if (c.first != nullptr) Link(0, c.first, c.firstReady);
        if (c.second != nullptr) Link(1, c.second);
        // The entry is written directly and no update follows, so nothing overwrites these values
        // before the draw.
        Entry().layerCount = c.layers;
        Entry().texture0 = 0;
        Entry().texture1 = 1;
        MA_DrawInstance(instance_);
        EXPECT_EQ(Drawn(), c.set) << c.what;
        EXPECT_EQ(Draws(), c.set >= 0 ? 1 : 0) << c.what;
        if (c.set >= 0) {
            std::vector<std::string> samplers;
            for (const auto& t : Recorder(c.set).textures) samplers.push_back(t.sampler);
            EXPECT_EQ(samplers, c.samplers) << c.what;
            // Samplers with Alpha in their name must read layer 1 of the texture, the others layer
            // 0.
            for (const auto& t : Recorder(c.set).textures)
                EXPECT_EQ(t.layer, t.sampler.find("Alpha") != std::string::npos ? 1u : 0u) << c.what;
        }
    }
}

TEST_F(MaDrawTest, ACrossFadingEntrySetsItsUniformsAndBindings) {
    FakeTexture first(1), second(1);
    Link(0, &first.wrapper);
    Link(1, &second.wrapper);
    MaDrawEntry& e = Entry();
    e.layerCount = 2;
    e.texture0 = 0;
    e.texture1 = 1;
    // The values expected back are exact binary fractions and all differ, so they can be compared
    // with == and a swapped offset shows.
    e.uvOffset0[0] = 0.125f;
    e.uvOffset0[1] = 0.25f;
    e.uvOffset1[0] = -0.5f;
    e.uvOffset1[1] = 0.75f;
    e.blend = 0.375f;
    // Must not turn up in any uniform: with two layers the draw takes dualAlpha, 0.5, instead.
    e.alpha = 0.9f;
    e.dualAlpha = 0.5f;
    MA_DrawInstance(instance_);
    ASSERT_EQ(Drawn(), 2);
    const RecordingShaderSet& r = Recorder(2);
    const struct {
        const char* name;
        uint32_t semantic;
        std::vector<float> values;
    } expected[] = {
        {"ParamUVAdd0", kSemanticUnknown, {0.125f, 0.25f}},
        {"ParamUVAdd1", kSemanticUnknown, {-0.5f, 0.75f}},
        {"ParamLayerT", kSemanticUnknown, {0.375f}},
        {"ParamColorAll", kSemanticColor, {1.0f, 1.0f, 1.0f, 0.5f}},  // the dual alpha
    };
    // The loop compares by position, so the order in which the uniforms are set is part of the
    // check; the size is asserted first because the loop indexes the recorded list.
    ASSERT_EQ(r.parameters.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(r.parameters[i].name, expected[i].name);
        EXPECT_EQ(r.parameters[i].semantic, expected[i].semantic) << expected[i].name;
        EXPECT_EQ(r.parameters[i].values, expected[i].values) << expected[i].name;
    }
    ASSERT_EQ(r.textures.size(), 2u);
    EXPECT_EQ(r.textures[0].texture, &first.wrapper);
    EXPECT_EQ(r.textures[1].texture, &second.wrapper);
    // Cull and depth first, then the set, the stream, the draw and the set's end.
    const std::vector<std::string> order = {"SetCullMode", "SetDepthFunc", "UseShaderSet", "SetVertexStream",
                                            "DrawIndexedTriangles", "EndShaderSet"};
    // Comparing the whole log also rejects additional device calls, not just a wrong order.
    EXPECT_EQ(device_.calls, order);
}

TEST_F(MaDrawTest, OneLayerUsesItsOwnAlphaAndOffset) {
    Entry().alpha = 0.25f;
    Entry().dualAlpha = 0.75f;
    Entry().uvOffset0[0] = 0.5f;
    MA_DrawInstance(instance_);
    ASSERT_EQ(Drawn(), 0);
    const RecordingShaderSet& r = Recorder(0);
    // Offset and colour only: the second offset and the blend factor are not set when there is one
    // layer. The colour carries alpha, 0.25, and not dualAlpha, 0.75.
    ASSERT_EQ(r.parameters.size(), 2u);
    EXPECT_EQ(r.parameters[0].values, (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(r.Find("ParamColorAll")->values, (std::vector<float>{1.0f, 1.0f, 1.0f, 0.25f}));
}

TEST_F(MaDrawTest, MissingSetsAndIndicesOutsideTheInstanceDrawNothing) {
    // Just the row for two layers is emptied; the one-layer sets remain, so the draws below depend
    // on the index range alone.
    gMaShaderSets[1][0] = gMaShaderSets[1][1] = nullptr;  // as after a failed start-up
    Entry().layerCount = 2;
    MA_DrawInstance(instance_);
    EXPECT_EQ(Draws(), 0);
    Entry().layerCount = 1;
    // The quad has six indices, so a start of 1 would end at 1 + 6 = 7. The whole entry is refused
    // rather than drawn in part.
    Entry().firstIndex = 1;  // one past: the six indices would end beyond the instance's
    MA_DrawInstance(instance_);
    EXPECT_EQ(Draws(), 0);
    // Back in range the same instance draws, so the two refusals above left it usable.
    Entry().firstIndex = 0;
    MA_DrawInstance(instance_);
    EXPECT_EQ(Draws(), 1);
}

TEST_F(MaDrawTest, QueueingRecordsOneCommandThatDrawsWhenReplayedAndFailsWhenFull) {
    // Another test in the process may have created the context already, possibly with other sizes;
    // the fill loop below therefore has a limit of its own.
    if (gPrimContext == nullptr) {
        ASSERT_TRUE(PrimInit(4096, 4096, 4096));
    }
    PrimResetFrame();
    PrimSetMode(1, 3);
    ASSERT_EQ(MA_QueueDraw(instance_), 1);
    PrimReplayLayer(3);
    // The count covers the queueing as well as the replay, so a total of 1 also shows that
    // queueing alone did not draw.
    EXPECT_EQ(Draws(), 1);
    // Starts at 1 for the command queued above. The loop ends at the first refusal or at the
    // limit, and the check after it tells the two apart.
    int queued = 1;
    while (MA_QueueDraw(instance_) == 1 && queued < 1000000) ++queued;
    EXPECT_LT(queued, 1000000);  // the arena filled up and the next one answered 0
    EXPECT_EQ(MA_QueueDraw(instance_), 0);
    // Resetting the frame gives the arena back, which the successful queueing after it confirms.
    PrimResetFrame();
    EXPECT_EQ(MA_QueueDraw(instance_), 1);
    // The queued command refers to instance_, which TearDown destroys, so it must not stay in the
    // global context.
    PrimResetFrame();
}

}  // namespace
