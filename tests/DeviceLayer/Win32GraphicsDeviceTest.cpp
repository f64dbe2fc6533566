/*
 * Drives the Win32 graphics device through the gfx facade and reads the outcome back from OpenGL,
 * as state values or as pixels. The DeviceTest cases work on the device that EnsureGraphicsDevice
 * provides, at 1920 x 1080, and put back the callbacks and switches they change, because device
 * state can outlast a test. The picture tests fill the offscreen target, end it, end the frame and
 * then read the window. The TimingTest cases swap in a device of their own and move a clock by
 * hand, so frame lengths are exact.
 */
#include "DeviceLayer/Win32GraphicsDevice.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/RenderTarget.h"
#include "DeviceLayer/ShaderObjects.h"
#include "support/GlTestEnvironment.h"

namespace {

// The vector starts at -1, so a query that writes nothing shows up as a mismatch instead of as a
// plausible zero. The count has to cover what GL writes for that name, such as 4 for GL_VIEWPORT,
// because glGetIntegerv isn't told the size of the buffer.
std::vector<GLint> Integers(GLenum which, int count) {
    std::vector<GLint> values(static_cast<size_t>(count), -1);
    glGetIntegerv(which, values.data());
    return values;
}

// Floats come back as GL holds them, so values with an exact binary form can be compared for
// equality. The count follows the same rule as in Integers: 2 for GL_DEPTH_RANGE, 4 for a colour.
std::vector<GLfloat> Floats(GLenum which, int count) {
    std::vector<GLfloat> values(static_cast<size_t>(count), -1.0f);
    glGetFloatv(which, values.data());
    return values;
}

// A 1920 x 1080 RGBA picture, rows top first, into the bound framebuffer as it stands
// (no scissor, blending, alpha, depth or stencil test).
void DrawPixelsTopFirst(const std::vector<uint8_t>& picture) {
    // With a buffer bound here, glDrawPixels would take the pointer as an offset into that buffer
    // instead of as client memory.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // The enable flags are pushed so that the caller gets its scissor, blend and depth switches
    // back at the pop, whatever they were.
    glPushAttrib(GL_ENABLE_BIT);
    for (const GLenum test : {GL_SCISSOR_TEST, GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST})
        glDisable(test);
    for (int row = 0; row < 1080; ++row) {
        // Window positions count from the bottom and bypass the matrices and the viewport. Picture
        // row 0 lands at y 1079 and row 1079 at y 0. Each row is drawn by itself because
        // glDrawPixels stacks rows upwards, which would turn a top-first picture over.
        glWindowPos2i(0, 1079 - row);
        glDrawPixels(1920, 1, GL_RGBA, GL_UNSIGNED_BYTE, picture.data() + size_t{1920} * 4 * row);
    }
    glPopAttrib();
}

// Fixture for tests on the current device. It keeps the Win32 type at hand because scissor
// scaling, the current set and the offscreen target are reached through the device itself here and
// not through a gfx function.
class DeviceTest : public velmora::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(velmora::test::EnsureGraphicsDevice());
        // The cast is unchecked, so the current device has to be an IWin32GraphicsDevice. It comes
        // after the assertion, which stops the setup when there is no device.
        device_ = static_cast<IWin32GraphicsDevice*>(gfxGetGraphicsDevice());
    }
    IWin32GraphicsDevice* device_ = nullptr;
};

TEST_F(DeviceTest, InitializeLeavesTheStateOfAFullTarget) {
    EXPECT_EQ(Integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 1920, 1080}));
    EXPECT_EQ(Floats(GL_DEPTH_RANGE, 2), (std::vector<GLfloat>{0.0f, 1.0f}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(Integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{0, 0, 1920, 1080}));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Floats(GL_POINT_SIZE, 1)[0], 15.0f);
    EXPECT_EQ(Floats(GL_LINE_WIDTH, 1)[0], 1.0f);
    // The clear values are read after a clear, so the checks hold whether the device passes them
    // to GL at the start or at the clear.
    gfxClear(0);
    const std::vector<GLfloat> colour = Floats(GL_COLOR_CLEAR_VALUE, 4);
    // 0.09 and 0.13 have no exact float form, hence the tolerance. The alpha of 1.0 is exact and
    // is compared directly.
    EXPECT_NEAR(colour[0], 0.09f, 1e-6f);
    EXPECT_NEAR(colour[1], 0.13f, 1e-6f);
    EXPECT_NEAR(colour[2], 0.5f, 1e-6f);
    EXPECT_EQ(colour[3], 1.0f);
    EXPECT_EQ(Floats(GL_DEPTH_CLEAR_VALUE, 1)[0], 1.0f);
    EXPECT_EQ(Integers(GL_DEPTH_WRITEMASK, 1)[0], GL_TRUE);
    EXPECT_TRUE(gfxIsSkinningSupported());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Scissor corners are inclusive and count from the top, while GL wants a lower-left corner and a
// size. Corners 0 and 1919 therefore give a width of 1920.
TEST_F(DeviceTest, ScissorsAreScaledToTheViewportAndFlipped) {
    // Each pair holds a centre and a half extent: 960 and 960 span 0 to 1920, 540 and 540 span 0
    // to 1080, and 0.5 with 0.5 gives the depth range 0 to 1.
    gfxSetViewport(960, 960, 540, 540, 0.5f, 0.5f);
    EXPECT_EQ(Integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 1920, 1080}));
    EXPECT_EQ(Floats(GL_DEPTH_RANGE, 2), (std::vector<GLfloat>{0.0f, 1.0f}));
    gfxSetScissor(0, 0, 1919, 1079);
    EXPECT_EQ(Integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{0, 0, 1920, 1080}));

    // This viewport is 960 x 540, half the full size on both axes, so the same full-screen corners
    // shrink to a box of 960 x 540.
    gfxSetViewport(480, 480, 270, 270, 0.5f, 0.5f);
    gfxSetScissor(0, 0, 1919, 1079);
    EXPECT_EQ(Integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{0, 0, 960, 540}));

    gfxSetViewport(960, 960, 540, 540, 0.5f, 0.5f);
    device_->SetScissorScaling(false);
    // With scaling off, the numbers show the flip alone: the width is 199 - 100 + 1 = 100, the
    // height is 149 - 50 + 1 = 100, and the lower edge is 1080 - 1 - 149 = 930.
    gfxSetScissor(100, 50, 199, 149);
    device_->SetScissorScaling(true);
    EXPECT_EQ(Integers(GL_SCISSOR_BOX, 4), (std::vector<GLint>{100, 930, 100, 100}));

    // Out-of-range floats are clamped, not undefined.
    gfxSetViewport(1e30f, -1e30f, 0.0f, 1e30f, 0.5f, 0.5f);
    // An ordinary viewport has to take full effect right after the extreme one, with nothing of
    // the clamped values left in it.
    gfxSetViewport(960, 960, 540, 540, 0.5f, 0.5f);
    EXPECT_EQ(Integers(GL_VIEWPORT, 4), (std::vector<GLint>{0, 0, 1920, 1080}));
}

// Codes outside the known range have to leave GL in a defined state. Cull code 3 follows the
// clockwise mode here, and culling stays on with GL_CW as the front face.
TEST_F(DeviceTest, UnknownCullAndDepthCodes) {
    gfxSetCullMode(kCullClockwiseFront);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integers(GL_FRONT_FACE, 1)[0], GL_CW);
    gfxSetCullMode(3);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(Integers(GL_FRONT_FACE, 1)[0], GL_CW);
    gfxSetCullMode(kCullNone);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // The known codes sampled here follow GL's own order, so the function is GL_NEVER plus the
    // code: 3 gives GL_LEQUAL and 6 gives GL_GEQUAL. Code 9 would run past GL_ALWAYS to a value
    // that is no depth function, and it falls back to GL_LESS.
    struct Case {
        uint32_t code;
        GLenum function;
    } cases[] = {{0, GL_NEVER}, {3, GL_LEQUAL}, {6, GL_GEQUAL}, {7, GL_ALWAYS}, {9, GL_LESS}};
    for (const Case& c : cases) {
        gfxSetDepthFunc(c.code);
        EXPECT_EQ(Integers(GL_DEPTH_FUNC, 1)[0], static_cast<GLint>(c.function)) << c.code;
    }
}

// A null target means the device's offscreen picture and not the window. Ending the target is what
// returns to framebuffer 0 and clears the current target.
TEST_F(DeviceTest, ANullTargetBindsTheOffscreenTargetUntilItIsResolved) {
    CRenderTarget* offscreen = device_->GetOffscreenTarget();
    ASSERT_NE(offscreen, nullptr);
    const GLint framebuffer =
        static_cast<GLint>(static_cast<IWin32RenderTarget*>(offscreen->GetNative())->GetFramebuffer());
    EXPECT_TRUE(gfxSetRenderTarget(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(Integers(GL_FRAMEBUFFER_BINDING, 1)[0], framebuffer);
    EXPECT_EQ(device_->GetCurrentRenderTarget(), offscreen);
    gfxEndRenderTarget();
    EXPECT_EQ(Integers(GL_FRAMEBUFFER_BINDING, 1)[0], 0);
    EXPECT_EQ(device_->GetCurrentRenderTarget(), nullptr);

    // Null surfaces lead to the same framebuffer as a null target, so both entry points share the
    // fallback.
    gfxSetRenderSurfaces(nullptr, nullptr);
    EXPECT_EQ(Integers(GL_FRAMEBUFFER_BINDING, 1)[0], framebuffer);
    gfxEndRenderTarget();
}

// Beginning the set that is already current is no shortcut: the set is ended first, which switches
// its vertex arrays off. A caller has to set its vertex streams again after each UseShaderSet,
// even for the same set.
TEST_F(DeviceTest, UsingTheCurrentSetEndsAndBeginsItAgain) {
    CShaderSet* set = gfxFindShaderSetByName("draw2dflat");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(device_->UseShaderSet(set, 1));
    // Three vertices of 16 bytes. Their contents don't matter, since nothing is drawn and the test
    // looks just at whether the array is enabled.
    const uint8_t vertices[16 * 3] = {};
    gfxSetVertexStream(0, vertices);
    const GLuint position = static_cast<GLuint>(set->GetWin32()->GetAttributeLocation(kAttributePosition));
    GLint enabled = 0;
    glGetVertexAttribiv(position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);

    // The second use keeps the program bound and the set current, so the disabled array is the
    // visible trace of the end in between.
    ASSERT_TRUE(device_->UseShaderSet(set, 1));
    glGetVertexAttribiv(position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "the set was ended";
    EXPECT_EQ(Integers(GL_CURRENT_PROGRAM, 1)[0], static_cast<GLint>(set->GetWin32()->GetGlProgram()));
    EXPECT_EQ(device_->GetCurrentShaderSet(), set);
    gfxEndShaderSet();
    EXPECT_EQ(device_->GetCurrentShaderSet(), nullptr);
    gfxGetShaderContainer()->ReleaseShaderSet(set);  // the find's reference
}

// --- Frame timing, on a device of the test's own with the clock injected -------------

uint32_t gNow = 0;
// Time stands still between calls to Frame, which makes a frame of exactly 0 milliseconds
// possible.
uint32_t FakeClock() {
    return gNow;
}

// What the present callback saw at its last call. It is global because the callback is a plain
// function, so a test has to reset it before counting calls.
struct PresentRecord {
    uintptr_t first = 0, second = 0;
    float deltaSeen = 0.0f;
    int calls = 0;
};
PresentRecord gPresent;
// The callback receives two words and no device, so it finds the device here. SetUp fills this in
// before a frame can end.
IWin32GraphicsDevice* gTimedDevice = nullptr;
void RecordPresent(uintptr_t first, uintptr_t second) {
    gPresent.first = first;
    gPresent.second = second;
    // The delta is read during the call, not afterwards, which is how a test can tell that the
    // frame was already measured when the callback ran.
    gPresent.deltaSeen = gTimedDevice->GetFrameDelta();
    ++gPresent.calls;
}

// Fixture with a separate device, so the frame history starts fresh in each test and the fake
// clock times no other device's frames.
class TimingTest : public velmora::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        saved_ = gfxGetGraphicsDevice();
        // The clock and its start value are in place before Initialize, so the first frame is
        // measured from 5000: after Frame(16) the clock reads 5016 and the frame counts as 16
        // milliseconds.
        gfxSetFrameClock(FakeClock);
        gNow = 5000;
        // With no device the facade answers 0 for both values, which differs from the 60 and 1.0
        // that a new device reports before its first frame.
        gfxUseGraphicsDevice(nullptr);
        EXPECT_EQ(gfxGetFrameRate(), 0.0f) << "no device";
        EXPECT_EQ(gfxGetFrameDelta(), 0.0f);
        gfxUseGraphicsDevice(&device_);
        const DisplayDesc display = {64, 64, 64, 64, 3, 6, 0x10002, 0};
        ASSERT_TRUE(device_.Initialize(&display));
        EXPECT_EQ(gfxGetFrameRate(), 60.0f);
        EXPECT_EQ(gfxGetFrameDelta(), 1.0f);
        gTimedDevice = &device_;
    }
    void TearDown() override {
        // The device is finalized while it is still the current one. The saved device then goes
        // back, because DeviceTest finds its device through gfxGetGraphicsDevice.
        device_.Finalize();
        gfxUseGraphicsDevice(saved_);
        gfxSetFrameClock(nullptr);
    }
    // The clock moves before the frame ends, so the given time is the length of the frame that
    // this call closes.
    void Frame(uint32_t milliseconds) {
        gNow += milliseconds;
        device_.EndFrame();
    }

    IGraphicsDevice* saved_ = nullptr;
    IWin32GraphicsDevice device_;
};

// The delta is the time divided by 16 and capped at 20, and the frame's rate is 60 divided by the
// delta. For 33 ms that is 2.0625. For 400 ms, 25 is cut to 20, which gives a rate of 3 and an
// elapsed time of 20 x 16 ms = 320000 microseconds.
TEST_F(TimingTest, FramesAreMeasuredInSixteenMillisecondUnits) {
    struct Case {
        uint32_t milliseconds;
        float delta;
        float rate;  // this frame's entry of the ring
        uint64_t elapsed;
    } cases[] = {
        {16, 1.0f, 60.0f, 16000},
        {33, 2.0625f, 60.0f / 2.0625f, 33000},
        {400, 20.0f, 3.0f, 320000},
        // 72 minutes, and 71 minutes 35 seconds, whose microseconds wrap 32 bits.
        {72u * 60 * 1000, 20.0f, 3.0f, 320000},
        {4295000, 20.0f, 3.0f, 320000},
    };
    // The last case is the sharper test of the wrap. In 32 bits its 4295000000 microseconds would
    // become 32704, an ordinary frame of about 33 ms, while the 72 minutes would become about 25
    // seconds and still hit the cap.
    for (const Case& c : cases) {
        const float before = device_.GetFrameRate();
        Frame(c.milliseconds);
        EXPECT_EQ(device_.GetFrameDelta(), c.delta) << c.milliseconds;
        // One of sixteen entries changes from 60 to the new rate, so the average moves by a
        // sixteenth of the difference. For the 400 ms frame it is 60 + (3 - 60) / 16 = 56.4375.
        // This holds only if the ring was all 60 before, hence the refill at the end of each
        // round.
        EXPECT_NEAR(device_.GetFrameRate(), before + (c.rate - 60.0f) / 16.0f, 1e-3f) << c.milliseconds;
        EXPECT_EQ(device_.GetElapsedMicroseconds(), c.elapsed) << c.milliseconds;
        for (int i = 0; i < 16; ++i) Frame(16);  // the ring back to 60
    }
}

TEST_F(TimingTest, TheRateIsAveragedOverSixteenFrames) {
    for (int i = 0; i < 16; ++i) Frame(16);
    EXPECT_EQ(device_.GetFrameRate(), 60.0f);
    Frame(32);
    // Fifteen more frames leave the slow one as the oldest entry still counted. Its rate is 30, so
    // the average is (15 x 60 + 30) / 16 = 58.125. A sixteenth frame would push it out.
    for (int i = 0; i < 15; ++i) Frame(16);
    EXPECT_EQ(device_.GetFrameRate(), 58.125f);
}

// A frame of zero length has no usable rate, since 60 would be divided by 0. The device keeps the
// earlier delta and average, and the next frame of 16 ms is measured normally.
TEST_F(TimingTest, AFrameEndWithinTheSameMillisecondKeepsTheLastTiming) {
    Frame(33);
    const float rate = device_.GetFrameRate();
    Frame(0);
    EXPECT_EQ(device_.GetFrameDelta(), 2.0625f);
    EXPECT_EQ(device_.GetFrameRate(), rate);
    Frame(16);
    EXPECT_EQ(device_.GetFrameDelta(), 1.0f);
}

TEST_F(TimingTest, ThePresentCallbackComesLastWithItsWords) {
    gPresent = {};
    EXPECT_EQ(device_.SetPresentCallback(nullptr, 1, 2), nullptr);
    EXPECT_EQ(device_.SetPresentCallback(RecordPresent, 7, 9), nullptr);
    // A null callback installs nothing, and its words 1 and 2 are dropped too, so the frame below
    // still delivers 7 and 9. The call returns null even though a callback is installed, so it
    // can't be used to ask for the current one.
    EXPECT_EQ(device_.SetPresentCallback(nullptr, 1, 2), nullptr) << "null keeps the callback";
    Frame(33);
    EXPECT_EQ(gPresent.calls, 1);
    EXPECT_EQ(gPresent.first, 7u);
    EXPECT_EQ(gPresent.second, 9u);
    EXPECT_EQ(gPresent.deltaSeen, 2.0625f) << "timing comes before the callback";
    // A real replacement returns the callback it displaces, which also confirms that the null call
    // left RecordPresent in place.
    EXPECT_EQ(device_.SetPresentCallback(RecordPresent, 0, 0), &RecordPresent);
}

// --- The window blit ----------------------------------------------------------------------

void BandedLetterbox(float* cx, float* cy, float* dw, float* dh, float* ow, float* oh) {
    *cx = 960;
    *cy = 540;
    *dw = 1920;
    *dh = 960;
    *ow = 1920;
    *oh = 1080;
}

// Fills the offscreen target with red and ends the frame.
void RedFrame() {
    // The target is ended before the frame, because the end of the frame is what carries the
    // finished offscreen picture to the window.
    gfxSetRenderTarget(nullptr, nullptr, nullptr, 0);
    gfxSetClearColor(1, 0, 0, 1);
    gfxClear(0);
    gfxEndRenderTarget();
    gfxEndFrame();
}

// The callback asks for a picture of 1920 x 960 centred at (960, 540) in a window of 1920 x 1080.
// That leaves (1080 - 960) / 2 = 60 rows for each band.
TEST_F(DeviceTest, TheBlitLetterboxesTheOffscreenPictureBetweenBlackBands) {
    const LetterboxCallback saved = gfxGetLetterboxCallback();
    gfxSetLetterboxCallback(BandedLetterbox);
    RedFrame();
    const std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
    // Rows top first: 0-59 black, 60-1019 red, 1020-1079 black.
    const auto pixel = [&](int x, int y) {
        // Four bytes per pixel, of which the first three are returned, so the window's alpha has
        // no part in the comparison.
        const size_t at = (static_cast<size_t>(y) * 1920 + x) * 4;
        return std::vector<uint8_t>(frame.begin() + at, frame.begin() + at + 3);
    };
    const std::vector<uint8_t> black = {0, 0, 0}, red = {255, 0, 0};
    // Rows 59 and 60, and 1019 and 1020, lie on either side of the band edges, so a picture off by
    // one row fails. The three columns show that the picture reaches both sides.
    for (int x : {0, 960, 1919}) {
        EXPECT_EQ(pixel(x, 0), black);
        EXPECT_EQ(pixel(x, 59), black);
        EXPECT_EQ(pixel(x, 60), red);
        EXPECT_EQ(pixel(x, 540), red);
        EXPECT_EQ(pixel(x, 1019), red);
        EXPECT_EQ(pixel(x, 1020), black);
        EXPECT_EQ(pixel(x, 1079), black);
    }
    std::vector<uint8_t> opaque = frame;  // the window shows no alpha; neither does the picture
    for (size_t at = 3; at < opaque.size(); at += 4) opaque[at] = 255;
    EXPECT_TRUE(velmora::test::WritePng("device-letterbox.png", opaque, 1920, 1080));

    gfxSetLetterboxCallback(nullptr);
    RedFrame();
    const std::vector<uint8_t> full = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
    // The offsets are the red bytes of the first pixel, the last pixel and the start of row 540.
    // The first and last lay in the black bands before, so the null callback must have let the
    // picture fill the window.
    for (size_t at : {size_t{0}, full.size() - 4, full.size() / 2}) EXPECT_EQ(full[at], 255) << at;
    gfxSetLetterboxCallback(saved);
    gfxEndShaderSet();
}

// A picture that fills the window is not blended over what the window held: a
// transparent red one replaces a green window everywhere, also where the window is
// not cleared first.
TEST_F(DeviceTest, AFullWindowPictureReplacesWhatTheWindowHeld) {
    const LetterboxCallback saved = gfxGetLetterboxCallback();
    gfxSetLetterboxCallback(nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear obeys the scissor box, so the test is switched off to turn the whole window green
    // and then back on, as the device keeps it.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    gfxSetRenderTarget(nullptr, nullptr, nullptr, 0);
    // Alpha 0 is what exposes blending: weighted by source alpha, the red would vanish and the
    // green would stay.
    gfxSetClearColor(1, 0, 0, 0);
    gfxClear(0);
    gfxEndRenderTarget();
    gfxEndFrame();
    const std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
    size_t off = 0;
    for (size_t at = 0; at < frame.size(); at += 4)
        if (frame[at] != 255 || frame[at + 1] != 0 || frame[at + 2] != 0) ++off;
    EXPECT_EQ(off, 0u) << "pixels not the picture's red";
    gfxSetLetterboxCallback(saved);
    gfxEndShaderSet();
}

// At the window's own size the blit copies the offscreen picture texel for pixel, by
// whichever sampler: a pattern that alternates every pixel comes out unblurred and
// unshifted with the full pipeline's linear sampler and without it, and the unit
// keeps the texture's own sampler afterwards.
TEST_F(DeviceTest, AFullSizePictureReachesTheWindowTexelForPixel) {
    const LetterboxCallback saved = gfxGetLetterboxCallback();
    gfxSetLetterboxCallback(nullptr);
    std::vector<uint8_t> pattern(size_t{1920} * 1080 * 4);
    for (size_t i = 0; i < pattern.size() / 4; ++i) {
        const size_t x = i % 1920, y = i / 1920;
        // Neighbours differ by the full range, so linear sampling half a texel off gives a middle
        // grey, and a shift by one pixel swaps 0 and 255.
        const uint8_t on = (x + y) % 2 ? 255 : 0;
        pattern[i * 4 + 0] = on;
        // The checkerboard repeats after two pixels, so a shift by two would pass unseen in red
        // and blue. Green changes by 14 over that distance and gives it away.
        pattern[i * 4 + 1] = static_cast<uint8_t>(x * 7 + y * 3);
        pattern[i * 4 + 2] = static_cast<uint8_t>(255 - on);
        pattern[i * 4 + 3] = 255;
    }
    std::vector<GLint> samplers;
    for (const bool full : {false, true}) {
        gfxSetFullPipeline(full);
        gfxSetRenderTarget(nullptr, nullptr, nullptr, 0);
        gfxEndShaderSet();  // the pixels go in as they are, through no program
        DrawPixelsTopFirst(pattern);
        gfxEndRenderTarget();
        gfxEndFrame();
        samplers.push_back(Integers(GL_SAMPLER_BINDING, 1)[0]);
        const std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
        size_t differing = 0;
        for (size_t at = 0; at < frame.size(); at += 4)
            if (std::memcmp(&frame[at], &pattern[at], 3) != 0) ++differing;
        EXPECT_EQ(differing, 0u) << (full ? "with" : "without") << " the full pipeline";
    }
    // Both rounds end with the same sampler bound, so the one used for the blit under the full
    // pipeline doesn't stay on the unit.
    EXPECT_EQ(samplers[0], samplers[1]);
    gfxSetFullPipeline(false);
    gfxSetLetterboxCallback(saved);
    gfxEndShaderSet();
}

// The copy onto the bound offscreen target stands only for a draw that writes every
// fragment as the program gives it over the whole target: a texture of the target's
// size and format comes over pixel for pixel (alpha too) through a set that neither
// blends nor discards, with depth off and no culling; each other case is refused and
// leaves the target as it was.
TEST_F(DeviceTest, TheCopyOfATextureStandsOnlyForAnOpaqueWholeTargetDraw) {
    const RenderTargetDesc whole = {1920, 1080, 6, 0, 0};
    const RenderTargetDesc half = {960, 540, 6, 0, 0};
    CRenderTarget* source = CRenderTarget::Create(&whole);
    CRenderTarget* small = CRenderTarget::Create(&half);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(small, nullptr);
    std::vector<uint8_t> pattern(size_t{1920} * 1080 * 4);
    for (size_t i = 0; i < pattern.size() / 4; ++i) {
        const size_t x = i % 1920, y = i / 1920;
        pattern[i * 4 + 0] = static_cast<uint8_t>(x);
        pattern[i * 4 + 1] = static_cast<uint8_t>(y);
        pattern[i * 4 + 2] = static_cast<uint8_t>(x ^ y);
        pattern[i * 4 + 3] = static_cast<uint8_t>(x + y);
    }
    gfxSetRenderTarget(source, nullptr, nullptr, 1);
    DrawPixelsTopFirst(pattern);
    gfxEndRenderTarget();

    CShaderContainer* container = gfxGetShaderContainer();
    // Each find takes a reference on its set, which the releases at the end of the test give back.
    CShaderSet* opaque = container->FindShaderSetByName("draw2dtex_noblend");
    CShaderSet* blending = container->FindShaderSetByName("draw2dtex");
    ASSERT_NE(opaque, nullptr);
    ASSERT_NE(blending, nullptr);
    struct Case {
        const char* name;
        CShaderSet* set;
        CTexture* texture;
        bool full, depthWrite, copies;
    };
    // The first case meets the conditions for a copy, and each later one breaks a single
    // condition, so a refusal points to its cause.
    const Case cases[] = {
        {"an opaque draw of the whole texture", opaque, source->GetColorTexture(), false, false, true},
        {"under the full pipeline", opaque, source->GetColorTexture(), true, false, false},
        {"a blending set", blending, source->GetColorTexture(), false, false, false},
        {"with depth writes", opaque, source->GetColorTexture(), false, true, false},
        {"a texture of another size", opaque, small->GetColorTexture(), false, false, false},
    };
    for (const Case& c : cases) {
        gfxSetFullPipeline(c.full);
        gfxSetRenderTarget(nullptr, nullptr, nullptr, 2);
        // Opaque blue is the mark of an untouched target: after a refusal each pixel must still be
        // blue.
        gfxSetClearColor(0, 0, 1, 1);
        gfxClear(0);
        // gfxCopyTextureToTarget takes just the texture, so the set, depth and cull state it
        // judges have to be in place before the call. Depth counts as off here when the function
        // is always and writes are disabled.
        ASSERT_TRUE(UploadStandardMatrices(c.set, 1));
        gfxSetDepthFunc(kDepthAlways);
        gfxSetDepthWrite(c.depthWrite ? 1 : 0);
        gfxSetCullMode(kCullNone);
        EXPECT_EQ(gfxCopyTextureToTarget(c.texture), c.copies) << c.name;
        gfxEndShaderSet();
        // The pixels are read while the offscreen target is still bound. No frame is ended in this
        // test, so the picture never goes through the window blit.
        const std::vector<uint8_t> frame = velmora::test::ReadFrameRgba(0, 0, 1920, 1080);
        size_t differing = 0;
        for (size_t at = 0; at < frame.size(); at += 4) {
            const uint8_t blue[4] = {0, 0, 255, 255};
            if (std::memcmp(&frame[at], c.copies ? &pattern[at] : blue, 4) != 0) ++differing;
        }
        EXPECT_EQ(differing, 0u) << c.name;
        gfxEndRenderTarget();
    }
    gfxSetFullPipeline(false);
    container->ReleaseShaderSet(opaque);
    container->ReleaseShaderSet(blending);
    CRenderTarget::Destroy(&small);
    CRenderTarget::Destroy(&source);
}

}  // namespace
