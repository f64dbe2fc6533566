// Picture-animation instances drawn by the real device: a picture at rest shows its
// texture 1:1, a cross-fade at 0.5 the mean of its two textures, a texture with an alpha
// plane takes its alpha from the plane's red, and nearly clear fragments leave the
// background alone. Pixels are read back from the offscreen target.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/ShaderObjects.h"
#include "DeviceLayer/Texture.h"
#include "DeviceLayer/Win32ShaderProgram.h"
#include "MaTestPicture.h"
#include "MaTestTextures.h"
#include "SystemLayer/highend/zel/MkPrim.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MA_Draw.h"
#include "support/GlTestEnvironment.h"

namespace {

using Rgba = std::array<int, 4>;
// Size of the offscreen frame in pixels. Setup, read-back and Frame::At share it, so a change here
// moves them together.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Allowed difference per colour channel on the 0 to 255 scale, which absorbs rounding in sampling
// and blending.
constexpr int kTolerance = 3;

struct InstanceDeleter {
    // unique_ptr calls this for non-null pointers only, so an MA_PlayInit that returned null never
    // reaches MA_Destroy.
    void operator()(MaInstance* instance) const { MA_Destroy(instance); }
};
using Instance = std::unique_ptr<MaInstance, InstanceDeleter>;

// A device texture of one or two layers filled by fill(layer, x, y) -> RGBA.
CTexture* MakeTexture(const char* name, int width, int height, uint32_t layers,
                      const std::function<Rgba(uint32_t, int, int)>& fill) {
    CTexture* texture = CTexture::CreateColor(name, nullptr, layers);
    if (texture == nullptr) return nullptr;
    // One placeholder byte handed over as the source data; the real pixels are written through the
    // lock below.
    const uint8_t anything = 0;
    for (uint32_t layer = 0; layer < layers; ++layer) {
        if (!texture->CreateLayerSurface(layer, &anything, 6, width, height, 1)) return nullptr;
        uint8_t* pixels = static_cast<uint8_t*>(texture->LockLayer(layer, 1));
        if (pixels == nullptr) return nullptr;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgba c = fill(layer, x, y);
                // Rows are written without padding, four bytes per pixel: in a 16 wide texture
                // pixel (3, 2) starts at byte (2 * 16 + 3) * 4 = 140. Values must fit 0 to 255,
                // since the cast would wrap larger ones.
                for (int k = 0; k < 4; ++k) pixels[(y * width + x) * 4 + k] = static_cast<uint8_t>(c[k]);
            }
        texture->UnlockLayer(layer);
    }
    return texture;
}

// A frame read back as RGBA bytes, row by row. At uses the same origin as the position given to
// DrawAt and does no bounds check of its own.
struct Frame {
    std::vector<uint8_t> rgba;
    Rgba At(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
};

::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance) {
    // The loop stops before the fourth channel, so the alpha in an expected colour is never
    // compared; that is why some tests write 255 there and others 0.
    for (int c = 0; c < 3; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ") against (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

// One frame: the instance updated once and queued at (x, y) in the 2D layer, replayed
// over the background colour into the offscreen target and read back.
Frame DrawAt(MaInstance* instance, float x, float y, const float* background) {
    PrimResetFrame();
    PrimBeginFrame();
    // The 3 given here has to match the layer replayed below, or the queued command would not be
    // found.
    PrimSetMode(1, 3);
    MA_Update(instance);
    Matrix44 place;
    Matrix44Translation(&place, x, y, 0.0f);
    PrimSetViewMatrix(&place);
    EXPECT_EQ(MA_QueueDraw(instance), 1);
    // The view matrix is reset before the replay, so the placement must already have been taken up
    // by the queued command.
    gptResetViewMatrix();
    gptFlush();
    EXPECT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    gfxSetClearColor(background[0], background[1], background[2], 1.0f);
    // Clearing comes before the replay; otherwise pixels the picture leaves untouched would show
    // an earlier frame instead of the background.
    gfxClear(0);
    PrimReplayLayer(3);
    Frame frame{velmora::test::ReadFrameRgba(0, 0, kWidth, kHeight)};
    gfxEndRenderTarget();
    PrimResetFrame();
    return frame;
}

// A picture, its pool textures linked into its records, and an instance of it.
class MaDrawGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        // The primitive context is global and outlives a single suite, so it is created only when
        // nothing else in the process has done so.
        if (gPrimContext == nullptr) {
            ASSERT_TRUE(gptInit(kWidth, kHeight));
        }
        ASSERT_TRUE(MA_InitShaders());
    }
    void TearDown() override {
        // The instance goes first because it plays the picture whose records point at the pool
        // textures; those in turn wrap the device textures, which are destroyed last.
        instance_.reset();
        for (GptTexture* texture : pool_) MaTestReleaseTexture(texture);
        for (CTexture*& texture : devices_) CTexture::Destroy(&texture);
    }

    // Texture n is linked into record n, so the vector must follow the order of the texture lines
    // in the description. The checks are EXPECT, not ASSERT, because gtest's fatal assertions need
    // a void function; callers therefore assert on the returned pointer.
    MaInstance* Play(const std::string& description, std::vector<CTexture*> textures) {
        picture_ = std::make_unique<MaTestPicture>(description);
        EXPECT_TRUE(picture_->accepted());
        for (uint32_t n = 0; n < textures.size(); ++n) {
            EXPECT_NE(textures[n], nullptr);
            devices_.push_back(textures[n]);
            pool_.push_back(MaTestLinkTexture(picture_->image(), n, textures[n], true));
        }
        instance_.reset(MA_PlayInit(picture_->image(), 1));
        EXPECT_NE(instance_, nullptr);
        return instance_.get();
    }

    // Declared before instance_ and so destroyed after it, which keeps the image alive as long as
    // the instance.
    std::unique_ptr<MaTestPicture> picture_;
    Instance instance_;
    std::vector<GptTexture*> pool_;
    std::vector<CTexture*> devices_;
};

const float kBlack[3] = {0.0f, 0.0f, 0.0f};

TEST_F(MaDrawGlTest, APictureAtRestShowsItsTextureOneToOne) {
    // Neighbouring texels differ by 4 in red and 8 in green, both above the tolerance of 3, so a
    // shift by one pixel fails. The largest values, 63 * 4 = 252, 31 * 8 = 248 and 128 + 63 = 191,
    // still fit a byte.
    auto gradient = [](uint32_t, int x, int y) { return Rgba{x * 4, y * 8, 128 + x, 255}; };
    MaInstance* instance = Play("texture t 64 32\ngroup g texture t\npart p scale 64 32\ngrid 1 1 0 0 1 1\n",
                                {MakeTexture("gradient", 64, 32, 1, gradient)});
    ASSERT_NE(instance, nullptr);
    const Frame frame = DrawAt(instance, 100, 200, kBlack);
    // Mismatches are counted so that a broken picture gives one failure instead of up to 2048.
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if (!Near(frame.At(100 + x, 200 + y), gradient(0, x, y), kTolerance)) ++wrong;
    EXPECT_EQ(wrong, 0);
    // One point just beyond each edge: x 99 and 100 + 64 = 164, y 199 and 200 + 32 = 232. They
    // must be exactly black, so an edge that bleeds outwards is caught.
    for (const auto& outside : {std::array<int, 2>{99, 210}, {164, 210}, {130, 199}, {130, 232}})
        EXPECT_TRUE(Near(frame.At(outside[0], outside[1]), {0, 0, 0, 0}, 0)) << outside[0] << ", " << outside[1];
}

TEST_F(MaDrawGlTest, ACrossFadeAtHalfShowsTheMeanOfItsTextures) {
    auto red = [](uint32_t, int, int) { return Rgba{200, 40, 0, 255}; };
    auto blue = [](uint32_t, int, int) { return Rgba{0, 100, 240, 255}; };
    MaInstance* instance = Play(R"(texture a 16 16
texture b 16 16
group g texture a
part p scale 64 64
grid 1 1 0 0 1 1
track 0 default 1
track 5
clip 0
layer 0 0.5 textures a b
)",
                                {MakeTexture("red", 16, 16, 1, red), MakeTexture("blue", 16, 16, 1, blue)});
    ASSERT_NE(instance, nullptr);
    const Frame frame = DrawAt(instance, 300, 300, kBlack);
    // Confirms that the entry really had two layers, so the mean below comes from the cross-fade.
    ASSERT_EQ(instance->drawEntries[0].layerCount, 2u);
    // The centre of the 64 pixel square placed at 300. Half of each texture gives (200 + 0) / 2 =
    // 100, (40 + 100) / 2 = 70 and (0 + 240) / 2 = 120.
    EXPECT_TRUE(Near(frame.At(332, 332), {100, 70, 120, 255}, kTolerance));
}

TEST_F(MaDrawGlTest, AnAlphaPlaneGivesTheAlphaFromItsRed) {
    // Layer 0 carries the colour (its own alpha 0), layer 1 the alpha in its red:
    // 128 on the left half, 255 on the right.
    auto planes = [](uint32_t layer, int x, int) {
        return layer == 0 ? Rgba{200, 100, 50, 0} : Rgba{x < 8 ? 128 : 255, 0, 0, 255};
    };
    MaInstance* instance = Play("texture t 16 16\ngroup g texture t\npart p scale 64 64\ngrid 1 1 0 0 1 1\n",
                                {MakeTexture("planes", 16, 16, 2, planes)});
    ASSERT_NE(instance, nullptr);
    const Frame frame = DrawAt(instance, 500, 100, kBlack);
    // Pixel 10 of 64 falls on texel column 2, in the left half: 128 / 255 is about 0.5, which
    // halves (200, 100, 50) over black. Pixel 54 below falls on column 13, where alpha 255 gives
    // the full colour. Using the colour layer's own alpha of 0 would leave both black.
    EXPECT_TRUE(Near(frame.At(510, 130), {100, 50, 25, 0}, kTolerance));
    EXPECT_TRUE(Near(frame.At(554, 130), {200, 100, 50, 0}, kTolerance));
}

TEST_F(MaDrawGlTest, NearlyClearFragmentsLeaveTheBackground) {
    // Alpha 2 (below 0.01) on the left half, 3 (above) on the right.
    auto faint = [](uint32_t, int x, int) { return Rgba{255, 255, 255, x < 8 ? 2 : 3}; };
    MaInstance* instance = Play("texture t 16 16\ngroup g texture t\npart p scale 64 64\ngrid 1 1 0 0 1 1\n",
                                {MakeTexture("faint", 16, 16, 1, faint)});
    ASSERT_NE(instance, nullptr);
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    const Frame frame = DrawAt(instance, 700, 100, blue);
    // Alpha 2 is 2 / 255 = 0.0078. With tolerance 0, even the faint red and green that blending
    // would add makes this fail.
    EXPECT_TRUE(Near(frame.At(710, 130), {0, 0, 255, 0}, 0));
    // Alpha 3 is 3 / 255 = 0.0118, so white adds about 3 to a background without red; 2 leaves
    // room for rounding.
    EXPECT_GE(frame.At(754, 130)[0], 2);
}

TEST_F(MaDrawGlTest, AnEntryWhoseTextureIsNotReadyWaits) {
    auto grey = [](uint32_t, int, int) { return Rgba{90, 90, 90, 255}; };
    MaInstance* instance = Play("texture t 16 16\ngroup g texture t\npart p scale 64 64\ngrid 1 1 0 0 1 1\n",
                                {MakeTexture("grey", 16, 16, 1, grey)});
    ASSERT_NE(instance, nullptr);
    MaTestSetReady(pool_[0], false);
    // DrawAt still expects the queueing to succeed here: a texture that is not ready suppresses
    // the drawing, not the command. The second draw uses the same instance, which shows that the
    // entry was skipped and not dropped.
    EXPECT_TRUE(Near(DrawAt(instance, 900, 100, kBlack).At(930, 130), {0, 0, 0, 0}, 0));
    MaTestSetReady(pool_[0], true);
    EXPECT_TRUE(Near(DrawAt(instance, 900, 100, kBlack).At(930, 130), {90, 90, 90, 0}, kTolerance));
}

// Start-up without one of the programs: the sets stay null and nothing draws with them.
LoadShaderCallback gRealLoader = nullptr;
// Stands in for the real loader and fails for one program id alone. It finds the real loader
// through a global, so gRealLoader must be set before this function is installed.
int32_t LoaderWithoutDual(uint32_t id, const void** data, uint32_t* size) {
    return id == kMaProgramDual ? -1 : gRealLoader(id, data, size);
}

TEST(MaShaderStartup, AMissingProgramLeavesTheSetsNull) {
    ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
    CShaderContainer* container = gfxGetShaderContainer();
    ASSERT_NE(container, nullptr);
    // The shader container is shared by the process. Once MaDrawGlTest has loaded the programs the
    // failure can't be provoked, so this test runs in full only where they are still absent, for
    // instance when it is selected alone.
    if (container->FindFragmentProgram("fp_MA_Dual") != nullptr) GTEST_SKIP() << "the programs exist already";
    gRealLoader = ShaderProgramGetLoadCallback();
    ShaderProgramSetLoadCallback(LoaderWithoutDual);
    EXPECT_FALSE(MA_InitShaders());
    EXPECT_EQ(MA_InitShadersAtStartup(), 1);  // the start-up call answers 1 all the same
    // Put back before the remaining checks, so that later loads in this process use the real
    // loader again.
    ShaderProgramSetLoadCallback(gRealLoader);
    for (auto& row : gMaShaderSets)
        for (CShaderSet* set : row) EXPECT_EQ(set, nullptr);
}

}  // namespace
