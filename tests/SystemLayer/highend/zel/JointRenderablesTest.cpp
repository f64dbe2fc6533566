// The joint renderables driven by the real joint update, drawing into the logging
// primitive renderer and the recording model stand-in.
#include "SystemLayer/highend/zel/JointRenderables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/FakePrimitiveRenderer.h"
#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/Lumenreel.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiFile.h"
#include "lrd/LrdWriter.h"
#include "support/StubLog.h"
#include "ti/TiWriter.h"
#include "zkn2/Zkn2Writer.h"

namespace {

constexpr int32_t kJoint = 3;

// Gives the payload of the controller in slot 0, or null when that slot is empty. The payload
// belongs to the controller, so the pointer has to be fetched again after another attachment
// replaces it.
template <typename Payload>
Payload* SlotPayload(int32_t joint, int32_t layer) {
    JointController* controller = GetJointController(joint, layer, 0);
    return controller != nullptr ? GetControllerPayload<Payload>(controller) : nullptr;
}

// Sets the position of layer 0 only, with z at 0; the joint picks it up at its next update.
void Place(int32_t joint, float x, float y) {
    SetLayerChannel(GetJointLayer(joint, 0), kJointChannelPosition, x, y, 0.0f);
}

// Gives each test one live joint, kJoint, with draws and calls being recorded. A test attaches a
// renderable, changes the layer, and lets Update run the real joint update, then reads the draws
// and calls that came out.
class JointRenderablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitJointSystem({64, 256}));
        LumenreelInitSystem();
        InitGameSpeed(1.0f);
        ASSERT_EQ(ActorCreateJoint(kJoint, 1), kJoint);
        FakePrimKeepDraws(true);
        StubRecordCalls(true);
        StubClearCalls();
    }
    void TearDown() override {
        StubRecordCalls(false);
        FakePrimKeepDraws(false);
        ShutdownJointSystem();
        LumenreelShutdownSystem();
        // The game speed is global and one test sets its factor to 0, so it is put back for
        // whatever runs next.
        InitGameSpeed(1.0f);
    }
    // The draw calls of one update.
    size_t Update(int32_t joint = kJoint) {
        // Switching the recording on again starts an empty list, so the result counts this update
        // alone and draw 0 is its first.
        FakePrimKeepDraws(true);
        UpdateJoint(joint);
        return FakePrimDraws().size();
    }
};

TEST_F(JointRenderablesTest, ARibbonStartsOnItsEdgeAndTheTailChasesTheHead) {
    const float a[3] = {0.0f, -5.0f, 0.0f}, b[3] = {0.0f, 5.0f, 0.0f};
    ASSERT_EQ(AttachRibbonRenderable(kJoint, 0, nullptr, 1, 2, 40, a, b), 1);
    auto* ribbon = SlotPayload<RibbonPayload>(kJoint, 0);
    EXPECT_EQ(ribbon->renderWord, kRibbonRenderWord);
    EXPECT_EQ(ribbon->trail.segments, 32);  // 40 kept as 32
    EXPECT_EQ(GetJoint(kJoint)->drawLayer, 2u);
    Place(kJoint, 100.0f, 50.0f);
    EXPECT_EQ(Update(), 0u);  // drawn before its first advance: nothing
    // 32 segments need 33 points. Before the ribbon has moved they all lie on the edge given at
    // attachment, shifted by the joint: 50 - 5 is 45 for row A and 50 + 5 is 55 for row B.
    for (int i = 0; i <= 32; ++i) {
        EXPECT_FLOAT_EQ(ribbon->trail.rowA[i][0], 100.0f);
        EXPECT_FLOAT_EQ(ribbon->trail.rowA[i][1], 45.0f);
        EXPECT_FLOAT_EQ(ribbon->trail.rowB[i][1], 55.0f);
    }
    EXPECT_EQ(Update(), 32u);
    const FakePrimDraw& first = FakePrimDraws()[0];
    EXPECT_EQ(first.type, 2);
    // Along the trail v falls from 1 at the head by 1/32 per segment, and u goes across the ribbon
    // from one row to the other.
    EXPECT_FLOAT_EQ(first.vertices[0].v, 1.0f);
    EXPECT_FLOAT_EQ(first.vertices[2].v, 1.0f - 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(first.vertices[1].u, 1.0f);
    // A move: the head follows at once, point 1 by half the way (dt 1 over interval 2).
    Place(kJoint, 120.0f, 50.0f);
    Update();
    EXPECT_FLOAT_EQ(ribbon->trail.rowA[0][0], 120.0f);
    Place(kJoint, 120.0f, 50.0f);
    Update();
    // After two updates point 1 lies at 100 + 20 / 2 = 110 and point 2 is still at 100, so a move
    // passes down the trail point by point.
    EXPECT_FLOAT_EQ(ribbon->trail.rowA[1][0], 110.0f);
    EXPECT_FLOAT_EQ(ribbon->trail.rowA[2][0], 100.0f);
}

TEST_F(JointRenderablesTest, AtGameSpeedZeroTheRibbonStandsStillAndItsClockStops) {
    const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(AttachRibbonRenderable(kJoint, 0, nullptr, 0, 0, -3, a, b), 1);
    auto* ribbon = SlotPayload<RibbonPayload>(kJoint, 0);
    EXPECT_EQ(ribbon->trail.interval, 1);  // below 1 counts as 1
    // A negative segment count is raised to 0, just as 40 was cut to 32 in the test before.
    EXPECT_EQ(ribbon->trail.segments, 0);
    ASSERT_EQ(AttachRibbonRenderable(kJoint, 0, nullptr, 0, 4, 8, a, b), 1);
    // The second attachment replaced the controller in the slot, so the earlier pointer no longer
    // stands for this ribbon.
    ribbon = SlotPayload<RibbonPayload>(kJoint, 0);
    Update();
    GetGameSpeed()->factor = 0.0f;
    const float clock = ribbon->trail.clock;
    Place(kJoint, 30.0f, 0.0f);
    Update();
    EXPECT_FLOAT_EQ(ribbon->trail.clock, clock);
    // The head takes the joint's place at any speed, but the points behind it need time to pass,
    // so point 1 stays at 0.
    EXPECT_FLOAT_EQ(ribbon->trail.rowA[0][0], 30.0f);
    EXPECT_FLOAT_EQ(ribbon->trail.rowA[1][0], 0.0f);
}

TEST_F(JointRenderablesTest, AFrameAnimationChildIsReleasedAfterItsJointsEnd) {
    const std::vector<uint8_t> bytes = lrd::Build(lrd::Parse(R"(
animation a flags 9
track 9
key 0
key 2
)"));
    // aligned_alloc wants a size that is a multiple of the alignment, so the total is rounded up
    // to 64: 130 bytes would become 192.
    const size_t total = (kLrpFileWorkBytes + bytes.size() + 63) / 64 * 64;
    std::unique_ptr<uint8_t, decltype(&std::free)> block(
        static_cast<uint8_t*>(std::aligned_alloc(64, total)), &std::free);
    std::memset(block.get(), 0, total);
    // One block holds the work area followed by the file image. The image and its size have to be
    // in place before LumenreelInitFileWork is called on them.
    auto* work = reinterpret_cast<LR_FileWork*>(block.get());
    std::memcpy(block.get() + kLrpFileWorkBytes, bytes.data(), bytes.size());
    work->imageSize = bytes.size();
    LumenreelInitFileWork(LumenreelGetSystem(), work, block.get() + kLrpFileWorkBytes, 7);
    // This joint is made with the same number, 7, that the child animation is given below. It
    // would disappear if the child's release destroyed joints by that number.
    const int32_t bystander = ActorCreateJoint(20, 7);

    ASSERT_EQ(AttachLumenreelChild(kJoint, 0, work, 7), 1);
    EXPECT_EQ(GetJoint(kJoint)->drawLayer, 0u);
    JointOwner* owner = GetLayerChildOwner(kJoint, 0);
    ASSERT_NE(owner, nullptr);
    // The system picks the child's joint itself, so the test finds it through the owner that the
    // layer holds.
    const int32_t child = GetOwnerFirstJoint(owner);
    ASSERT_GE(child, 0);
    EXPECT_EQ(GetLayerChildOwner(kJoint, 1), nullptr);
    float speed = 0.5f;
    // The renderable passes the speed on to the owner of the child joints. It is set back to 1
    // below so that the animation runs to its end at normal speed.
    SendControllerMessage(kJoint, 0, 0, kJointMsgSpeed, &speed, nullptr);
    EXPECT_FLOAT_EQ(owner->speedFactor, 0.5f);
    speed = 1.0f;
    SendControllerMessage(kJoint, 0, 0, kJointMsgSpeed, &speed, nullptr);

    Place(kJoint, 7.0f, 0.0f);
    UpdateJoint(kJoint);  // the sync hands the layer's matrix to the owner
    EXPECT_FLOAT_EQ(owner->matrix.m[12], 7.0f);
    EXPECT_TRUE(HasJointController(kJoint, 0, 0));
    // The child joint is a joint of its own and has to be updated separately. The limit of ten
    // makes an animation that does not end fail the assertion instead of looping for ever.
    for (int i = 0; i < 10 && IsJointLive(child); ++i)
        UpdateJoint(child);
    ASSERT_FALSE(IsJointLive(child));
    UpdateJoint(kJoint);  // released at this sync; its release destroys nothing more
    EXPECT_FALSE(HasJointController(kJoint, 0, 0));
    EXPECT_TRUE(IsJointLive(bystander));
    EXPECT_TRUE(IsJointLive(kJoint));
}

// The model's one corner at the origin lies 1000 units deep once loaded: under the
// current projection it keeps that depth, on the virtual screen it becomes -0.025. Its
// texture scrolls by the frame over 60, so the u of the draw tells the frame drawn.
TEST_F(JointRenderablesTest, OnlyAType4ModelOnAFrameAnimationJointDrawsInScreenSpace) {
    // The joint keeps a pointer to this work area, so it has to stay alive while the joint is
    // updated.
    alignas(16) LR_FileWork work{};
    Matrix44Identity(&work.matrix);
    work.scaleX = 2.0f;
    work.scaleY = 3.0f;
    Joint* joint = GetJoint(kJoint);
    joint->runMode = kJointRunUpdateOnly;
    joint->animationWork = &work;
    const std::vector<uint8_t> image = zkn2::Build(zkn2::Parse(
        "position 0 0 -1000\nposition 1 0 -1000\nposition 0 1 -1000\nmesh scroll 1 0\ntriangle 0 1 2\n"));
    Zkn2Handle* model = Zkn2Create(1, image.data(), image.size());
    ASSERT_NE(model, nullptr);
    Place(kJoint, 10.0f, 20.0f);
    struct Case {
        uint32_t type;
        float x, y, z;
    } const cases[] = {{kJointControllerRenderable, 10.0f, 20.0f, 1000.0f},
                       {kJointControllerRenderableAlt, 980.0f, 600.0f, -0.025f}};
    for (const Case& c : cases) {
        // Attaching again replaces the first model and starts a new instance, so the second case
        // also draws at frame 0 and ends at frame 1.
        ASSERT_EQ(AttachModelRenderable(kJoint, 0, model, 1, c.type), 1);
        ASSERT_EQ(Update(), 1u);
        const PrimVertex& corner = FakePrimDraws()[0].vertices[0];
        EXPECT_FLOAT_EQ(corner.x, c.x) << c.type;
        EXPECT_FLOAT_EQ(corner.y, c.y) << c.type;
        EXPECT_FLOAT_EQ(corner.z, c.z) << c.type;
        EXPECT_FLOAT_EQ(corner.u, 0.0f);  // drawn at frame 0, advanced after the draw
        EXPECT_FLOAT_EQ(SlotPayload<ModelPayload>(kJoint, 0)->instance.frame, 1.0f);
    }
    Zkn2Destroy(model);
}

TEST_F(JointRenderablesTest, ARectangleWithoutATextureMapsOverItsOwnSize) {
    ASSERT_EQ(AttachRectQuad(kJoint, 0, 4.0f, 2.0f, 0, 64.0f, 32.0f, nullptr, 0, 16.0f, 8.0f, 32.0f,
                             16.0f, true),
              1);
    EXPECT_EQ(GetJoint(kJoint)->drawLayer, 3u);
    Place(kJoint, 100.0f, 200.0f);
    ASSERT_EQ(Update(), 1u);
    const std::vector<PrimVertex>& v = FakePrimDraws()[0].vertices;
    // The corners go round from the top left: x is 100 + 4 and then 64 more, y is 200 + 2 and then
    // 32 more. Without a texture the source rectangle is divided by the quad's size, so u runs
    // from 16 / 64 to 48 / 64 and v from 8 / 32 to 24 / 32.
    const float expected[4][4] = {{104, 202, 0.25f, 0.25f},
                                  {168, 202, 0.75f, 0.25f},
                                  {168, 234, 0.75f, 0.75f},
                                  {104, 234, 0.25f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
    }
    // A texture of 128 x 64 texels maps over the texture instead; a zero size divides by 1.
    GptTexture texture{};
    texture.descriptor.width = 128;
    texture.descriptor.height = 64;
    AttachRectQuad(kJoint, 0, 0, 0, 0, 64, 32, &texture, 0, 16, 8, 32, 16, false);
    EXPECT_EQ(GetJoint(kJoint)->drawLayer, 1u);
    // The coordinates are worked out at attachment, so they can be read from the payload without
    // an update.
    EXPECT_FLOAT_EQ(SlotPayload<RectPayload>(kJoint, 0)->u[1], 48.0f / 128.0f);
    AttachRectQuad(kJoint, 0, 0, 0, 0, 0, 0, nullptr, 0, 2, 3, 1, 1, false);
    // With a size of 0 the divisor becomes 1 and the sums come through unchanged: 2 + 1 is 3 for u
    // and 3 + 1 is 4 for v.
    EXPECT_FLOAT_EQ(SlotPayload<RectPayload>(kJoint, 0)->u[1], 3.0f);
    EXPECT_FLOAT_EQ(SlotPayload<RectPayload>(kJoint, 0)->v[2], 4.0f);
}

TEST_F(JointRenderablesTest, ASpriteIsAUnitSquareSizedByTheLayerScale) {
    ASSERT_EQ(AttachSpriteQuad(kJoint, 0, nullptr, 0, 0.5f, 0.25f, 0.5f, 0.5f), 1);
    SetLayerChannel(GetJointLayer(kJoint, 0), kJointChannelScale, 10.0f, 20.0f, 1.0f);
    StubClearCalls();
    ASSERT_EQ(Update(), 1u);
    const std::vector<PrimVertex>& v = FakePrimDraws()[0].vertices;
    // The square reaches 0.5 to each side of the joint before scaling, so a scale of 10 by 20 puts
    // the left edge at -5 and the lower edge at 10. The source starts at 0.5 and 0.25 and is 0.5
    // wide and high, ending at 1.0 and 0.75.
    EXPECT_FLOAT_EQ(v[0].x, -5.0f);
    EXPECT_FLOAT_EQ(v[2].y, 10.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f);
    EXPECT_FLOAT_EQ(v[3].v, 0.75f);
    // The layer has no render state word here, so these are the sprite's own defaults. They differ
    // from those of the rectangle in the next test.
    const std::vector<std::string> defaults = {"gptSetDepthState 4 1", "gptSetCullMode 0 0",
                                               "gptSetBlendMode 0 0", "gptDrawPrimitive 2 2"};
    EXPECT_EQ(StubCalls(), defaults);
}

TEST_F(JointRenderablesTest, TheRenderStateWordSetsDepthCullAndBlend) {
    // Bits 0x2 and 0x4 set the two depth arguments independently. Of the cull bits 0x80 wins over
    // 0x100, and of the blend bits 0x20000 wins over 0x40000, as the rows with both show. Bit
    // 0x10000 changes none of the three calls.
    struct Case {
        uint32_t word;
        const char* depth;
        const char* cull;
        const char* blend;
    } const cases[] = {
        {0x0, "gptSetDepthState 0 0", "gptSetCullMode 0 0", "gptSetBlendMode 0 0"},
        {0x2, "gptSetDepthState 4 0", "gptSetCullMode 0 0", "gptSetBlendMode 0 0"},
        {0x6, "gptSetDepthState 4 1", "gptSetCullMode 0 0", "gptSetBlendMode 0 0"},
        {0x4, "gptSetDepthState 0 1", "gptSetCullMode 0 0", "gptSetBlendMode 0 0"},
        {0x80, "gptSetDepthState 0 0", "gptSetCullMode 1 0", "gptSetBlendMode 0 0"},
        {0x180, "gptSetDepthState 0 0", "gptSetCullMode 1 0", "gptSetBlendMode 0 0"},
        {0x100, "gptSetDepthState 0 0", "gptSetCullMode 2 0", "gptSetBlendMode 0 0"},
        {0x20000, "gptSetDepthState 0 0", "gptSetCullMode 0 0", "gptSetBlendMode 2 0"},
        {0x60000, "gptSetDepthState 0 0", "gptSetCullMode 0 0", "gptSetBlendMode 2 0"},
        {0x40000, "gptSetDepthState 0 0", "gptSetCullMode 0 0", "gptSetBlendMode 3 0"},
        {0x10000, "gptSetDepthState 0 0", "gptSetCullMode 0 0", "gptSetBlendMode 0 0"},
    };
    for (const Case& c : cases) {
        StubClearCalls();
        ApplyRenderState(c.word);
        const std::vector<std::string> expected = {c.depth, c.cull, c.blend};
        EXPECT_EQ(StubCalls(), expected) << std::hex << c.word;
    }
    // A rectangle honours its layer's word; without one it takes its defaults.
    AttachRectQuad(kJoint, 0, 0, 0, 0, 1, 1, nullptr, 0, 0, 0, 1, 1, false);
    StubClearCalls();
    Update();
    EXPECT_EQ(StubCalls()[0], "gptSetDepthState 0 0");
    EXPECT_EQ(StubCalls()[2], "gptSetBlendMode 2 0");
    // The word combines 0x40000, 0x100, 0x4 and 0x2, so it differs from the rectangle's defaults
    // in depth, cull and blend at once.
    GetJointLayer(kJoint, 0)->renderState = 0x40106;
    StubClearCalls();
    Update();
    EXPECT_EQ(StubCalls()[0], "gptSetDepthState 4 1");
    EXPECT_EQ(StubCalls()[1], "gptSetCullMode 2 0");
    EXPECT_EQ(StubCalls()[2], "gptSetBlendMode 3 0");
}

// --- Layouts ---------------------------------------------------------------------

// An accepted layout image with a registered texture for entry 0.
class LayoutFixture {
public:
    // The texture is registered before the build because its id is written into the image bytes.
    // The file is taken by value, so the caller's copy keeps its own handle, and a file without
    // textures is left as it is.
    explicit LayoutFixture(ti::File file) {
        texture_.descriptor.width = 64;
        texture_.descriptor.height = 64;
        id_ = ObjectIdFor(&texture_, kObjectTexture);
        if (!file.textures.empty()) file.textures[0].handle = id_;
        bytes_ = ti::Build(file);
        EXPECT_TRUE(TI_AcceptImage(bytes_.data(), bytes_.size()));
    }
    ~LayoutFixture() {
        // The image is known by its address, so it is forgotten while the bytes still exist. A
        // fixture must therefore outlive the updates that draw from it.
        TI_ForgetImage(bytes_.data());
        ObjectIdRelease(&texture_);
    }
    uint8_t* image() { return bytes_.data(); }
    GptTexture* texture() { return &texture_; }

private:
    GptTexture texture_{};
    uint32_t id_ = 0;
    std::vector<uint8_t> bytes_;
};

// Item n: a 10 x 10 texel square at (n, 0).
ti::Item Square(int32_t n, int32_t texture = 0) {
    ti::Item item;
    item.texture = texture;
    const int32_t texel[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    std::memcpy(item.texel, texel, sizeof texel);
    // The offset tells the items apart: the x of a drawn corner shows which item it came from.
    item.x = static_cast<float>(n);
    return item;
}

// Items and children are both given as a first index and a count into the file's tables, so the
// children of a part have to be neighbours in the part list.
ti::Part PartOf(int32_t first, int32_t count, int32_t firstChild = 0, int32_t children = 0) {
    ti::Part part;
    part.firstItem = first;
    part.itemCount = count;
    part.firstChild = firstChild;
    part.childCount = children;
    return part;
}

TEST_F(JointRenderablesTest, ALayoutFadesOutAtAlphaFiveHundredthsAndScrollsByTheFraction) {
    ti::File file;
    file.textures = {{"page.tid"}};
    file.parts = {PartOf(0, 1)};
    file.items = {Square(0)};
    LayoutFixture layout(file);
    ASSERT_EQ(AttachLayoutRenderable(kJoint, 0, layout.image(), 0, 1.0f, 1.0f), 1);
    // Message 0 cut the name at its extension, in place.
    TiImage image;
    TiHeader header;
    ASSERT_TRUE(TI_FindImage(layout.image(), &image));
    ASSERT_TRUE(TI_ReadHeader(image, &header));
    EXPECT_EQ(TI_TextureName(image, header, 0), "page");
    JointLayer* layer = GetJointLayer(kJoint, 0);
    // The limit itself counts as faded out: 0.05 draws nothing, while 0.06 draws with that alpha.
    SetLayerChannel(layer, kJointChannelAlpha, 0.05f, 0, 0);
    EXPECT_EQ(Update(), 0u);
    SetLayerChannel(layer, kJointChannelAlpha, 0.06f, 0, 0);
    SetLayerChannel(layer, kJointChannelUv, 2.25f, -1.5f, 0);
    ASSERT_EQ(Update(), 1u);
    const FakePrimDraw& quad = FakePrimDraws()[0];
    EXPECT_EQ(quad.texture, layout.texture());
    // Only the fraction of the scroll is used and it keeps its sign, so 2.25 becomes 0.25 and -1.5
    // becomes -0.5, not 0.5.
    EXPECT_FLOAT_EQ(quad.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(quad.vertices[0].v, -0.5f);
    // Layout positions count from the centre of the screen at (960, 540), so the item's corner at
    // 0 lands on 960 and its lower edge at 540 + 10 = 550.
    EXPECT_FLOAT_EQ(quad.vertices[0].x, 960.0f);
    EXPECT_FLOAT_EQ(quad.vertices[2].y, 550.0f);
    EXPECT_FLOAT_EQ(quad.vertices[0].a, 0.06f);
}

TEST_F(JointRenderablesTest, ALayoutDrawsThePartsOfItsPageWithTheirChildren) {
    ti::File file;
    file.textures = {{"t"}};
    // Part 0 has the part at index 2 as its only child. A part's selection is the page it is drawn
    // on, and 5 is not shown here, so part 2 can appear only through its parent.
    file.parts = {PartOf(0, 1, 2, 1), PartOf(1, 1), PartOf(2, 1)};
    file.parts[0].x = 100.0f;
    file.parts[1].selection = 1;
    file.parts[2].selection = 5;  // a child of part 0 only
    file.parts[2].x = 7.0f;
    file.items = {Square(0), Square(1), Square(2)};
    file.items[2].blend = kTiBlendAdd;
    LayoutFixture layout(file);
    AttachLayoutRenderable(kJoint, 0, layout.image(), 0, 2.0f, 1.0f);
    StubClearCalls();
    ASSERT_EQ(Update(), 2u);
    EXPECT_FLOAT_EQ(FakePrimDraws()[0].vertices[0].x, 960.0f + 200.0f);
    // The child adds its parent's offset to its own and the sum is scaled by 2 about the centre:
    // 960 + 2 * (100 + 7 + 2) is 1178.
    EXPECT_FLOAT_EQ(FakePrimDraws()[1].vertices[0].x, 960.0f + 2.0f * (100.0f + 7.0f + 2.0f));
    EXPECT_EQ(StubCalls()[0], "PrimSetViewMatrix none");
    EXPECT_EQ(StubCalls()[3], "gptSetBlendMode 0 0");
    // Depth, cull and blend are set again for the second item, four calls after the first, so an
    // additive item does not pass its blending on to others.
    EXPECT_EQ(StubCalls()[7], "gptSetBlendMode 2 0");
    uint32_t page = 1;
    SendControllerMessage(kJoint, 0, 0, kJointMsgSelect, &page, nullptr);
    ASSERT_EQ(Update(), 1u);
    // Page 1 holds only part 1, which has no offset of its own, so its item at 1 lands on 960 + 2
    // * 1 = 962.
    EXPECT_FLOAT_EQ(FakePrimDraws()[0].vertices[0].x, 962.0f);
}

TEST_F(JointRenderablesTest, DamagedLayoutsDrawWhatIsValidAndNothingElse) {
    struct Case {
        const char* what;
        std::vector<ti::Part> parts;
        std::vector<ti::Item> items;
        size_t draws;
    };
    // The part's items are taken up to the end of the table, so a start of 1 among three items
    // draws two. A negative start draws nothing, even though -5 + 7 would reach both items. Items
    // whose texture index is 1 or -1 are left out, as there is one texture.
    const std::vector<Case> cases = {
        {"item range past the table", {PartOf(1, 1000)}, {Square(0), Square(1), Square(2)}, 2},
        {"negative item range", {PartOf(-5, 7)}, {Square(0), Square(1)}, 0},
        {"cyclic child list", {PartOf(0, 1, 0, 1)}, {Square(0)}, 1},
        {"two parts that list each other",
         {PartOf(0, 1, 1, 1), PartOf(1, 1, 0, 1)},
         {Square(0), Square(1)},
         4},
        {"child range past the table", {PartOf(0, 1, 1, 100000)}, {Square(0)}, 1},
        {"texture index past the table",
         {PartOf(0, 3)},
         {Square(0, 1), Square(1, -1), Square(2, 0)},
         1},
    };
    for (const Case& c : cases) {
        ti::File file;
        file.textures = {{"t"}};
        file.parts = c.parts;
        // With all parts on page 0, the two that list each other are each drawn once for
        // themselves and once as the other's child, which makes the four draws. The part that
        // lists itself is drawn once.
        for (ti::Part& part : file.parts)
            part.selection = 0;
        file.parts.resize(c.parts.size());
        file.items = c.items;
        LayoutFixture layout(file);
        AttachLayoutRenderable(kJoint, 0, layout.image(), 0, 1.0f, 1.0f);
        EXPECT_EQ(Update(), c.draws) << c.what;
    }
    // An image that was never accepted draws nothing.
    std::vector<uint8_t> stray = ti::Build({"TIB", {{"t"}}, {PartOf(0, 1)}, {Square(0)}});
    AttachLayoutRenderable(kJoint, 0, stray.data(), 0, 1.0f, 1.0f);
    EXPECT_EQ(Update(), 0u);
}

}  // namespace
