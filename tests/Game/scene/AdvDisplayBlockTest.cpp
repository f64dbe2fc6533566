// Display blocks: move requests started on the channels, the frame steps of tweens,
// rotations and shakes, the matrix, the stored form of a request, and the camera
// record's evaluation built on them.
#include "Game/scene/AdvDisplayBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Game/AdvDisplayParam.h"

namespace {

// Gives a block whose channels stand at their rest values. The tests lean on those: position,
// offset and rotation begin at 0, while scale and colour begin at 1, which is where the timed
// scale and green cases below start from.
AdvDispParam Block() {
    AdvDispParam block{};
    advDispInit(&block);
    return block;
}

// Zeroes the request before blanking it, because advDispMoveBlank leaves rotation, scale and
// colour times, easing types and the turn count as they were. Without the zeroing, a test that
// sets only a flag would run with an undefined duration.
AdvDispMove Request() {
    AdvDispMove request{};
    advDispMoveBlank(&request);
    return request;
}

// Each case is sampled at 0, 0.5 and 1 second. advDispRefresh gives the first sample, since it
// writes the channel values into block.value without letting time pass.
TEST(DisplayBlock, AMoveRequestStartsTheChannelsOfItsFlags) {
    struct Case {
        const char* what;
        void (*set)(AdvDispMove*);
        // Index into block.value of the one number the case watches; the three floats after it are
        // that number at the three samples.
        uint32_t value;
        float atStart, atHalf, atEnd;
    } cases[] = {
        {"instant position x", [](AdvDispMove* r) {
             // A channel request is value, easing type and time in milliseconds. With a time of 0
             // the target is already there at the first refresh.
             r->flags = kAdvMovePositionX;
             r->position[0] = {100, kEaseLinear, 0};
         },
         kAdvDispPositionX, 100.0f, 100.0f, 100.0f},
        {"timed position y", [](AdvDispMove* r) {
             r->flags = kAdvMovePositionY;
             r->position[1] = {-200, kEaseLinear, 1000};
         },
         kAdvDispPositionY, 0.0f, -100.0f, -200.0f},
        {"negative time offset x", [](AdvDispMove* r) {
             // A time below 0 acts like 0, so the target 30 is reached at once and the easing type
             // has no effect.
             r->flags = kAdvMoveOffsetX;
             r->offset[0] = {30, kEaseSineIn, -5};
         },
         kAdvDispOffsetX, 30.0f, 30.0f, 30.0f},
        {"scale in percent", [](AdvDispMove* r) {
             // Scale is requested in percent: 250 ends at 2.5. Halfway from the rest value 1 that
             // is 1 + 1.5 / 2 = 1.75.
             r->flags = kAdvMoveScaleY;
             r->scale[1] = {250, kEaseLinear, 1000};
         },
         kAdvDispScaleY, 1.0f, 1.75f, 2.5f},
        {"scale 100 stays 1", [](AdvDispMove* r) { r->flags = kAdvMoveScaleX; },
         kAdvDispScaleX, 1.0f, 1.0f, 1.0f},
        {"colour in 255ths", [](AdvDispMove* r) {
             // Colour is requested in 255ths, and one type and time serve the whole colour: 51 /
             // 255 = 0.2, and halfway down from 1 it is 0.6.
             r->flags = kAdvMoveColour;
             r->colour[1] = 51;
             r->colourType = kEaseLinear;
             r->colourTime = 1000;
         },
         kAdvDispGreen, 1.0f, 0.6f, 0.2f},
        {"colour 255 stays 1", [](AdvDispMove* r) { r->flags = kAdvMoveColour; }, kAdvDispBlue,
         1.0f, 1.0f, 1.0f},
        {"a group without its flag", [](AdvDispMove* r) { r->position[0] = {100, 1, 0}; },
         kAdvDispPositionX, 0.0f, 0.0f, 0.0f},
    };
    // A fresh block and request per case keep one case's flags and tweens out of the next. The
    // last case fills in position x but sets no flag, so the value must stay at 0.
    for (const Case& c : cases) {
        AdvDispParam block = Block();
        AdvDispMove request = Request();
        c.set(&request);
        advDispApplyMove(&block, &request);
        advDispRefresh(&block);
        EXPECT_NEAR(block.value[c.value], c.atStart, 1e-5f) << c.what;
        advDispUpdate(&block, 0.5f);
        EXPECT_NEAR(block.value[c.value], c.atHalf, 1e-5f) << c.what;
        // The block must report motion after half a second exactly when the value still has some
        // way to go. A new case therefore needs different half and end values if it is timed, and
        // equal ones if it is instant.
        EXPECT_EQ(advDispIsMoving(&block), c.atHalf != c.atEnd) << c.what;
        advDispUpdate(&block, 0.5f);
        EXPECT_NEAR(block.value[c.value], c.atEnd, 1e-5f) << c.what;
        EXPECT_FALSE(advDispIsMoving(&block)) << c.what;
    }
}

// The first request has reached 50 of 100 when the second one replaces it. The new tween runs from
// 50 to 0 over its own full second, so half a second later the value is 25.
TEST(DisplayBlock, ATimedGroupTurnsFromWhereTheValueStands) {
    AdvDispParam block = Block();
    AdvDispMove request = Request();
    request.flags = kAdvMovePositionX;
    request.position[0] = {100, kEaseLinear, 1000};
    advDispApplyMove(&block, &request);
    advDispUpdate(&block, 0.5f);
    request.position[0] = {0, kEaseLinear, 1000};
    advDispApplyMove(&block, &request);
    advDispUpdate(&block, 0.5f);
    EXPECT_FLOAT_EQ(block.value[kAdvDispPositionX], 25.0f);
    // Finishing puts the channel on its target without further time, and the value is written at
    // once, with no refresh needed.
    advDispFinishAll(&block);
    EXPECT_FLOAT_EQ(block.value[kAdvDispPositionX], 0.0f);
    EXPECT_FALSE(advDispIsMoving(&block));
}

// Rotation is kept in turns: 1 whole turn plus 90 / 360, times direction -1, gives -1.25 turns.
// The end value is -450 degrees and halfway is -225; neither is folded back into one turn.
TEST(DisplayBlock, TurnsWithADirectionEndPastOneTurnWithoutReduction) {
    AdvDispParam block = Block();
    AdvDispMove request = Request();
    request.flags = kAdvMoveRotation;
    request.rotation = {90, kEaseLinear, 1000};
    request.turns = 1;
    request.direction = -1;
    advDispApplyMove(&block, &request);
    advDispUpdate(&block, 0.5f);
    EXPECT_FLOAT_EQ(block.value[kAdvDispRotation], -225.0f);
    EXPECT_TRUE(advDispIsMoving(&block));
    advDispUpdate(&block, 0.5f);
    EXPECT_FLOAT_EQ(block.value[kAdvDispRotation], -450.0f);
    EXPECT_FALSE(advDispIsMoving(&block));

    // The next request starts from the turns reduced into one turn only when above 1.
    request.rotation = {30, kEaseLinear, 0};
    request.turns = 2;
    request.direction = 0;
    advDispApplyMove(&block, &request);
    // Applying the request leaves the start value alone: -1.25 is not above 1, so it is not
    // reduced. The target is 2 + 30 / 360 turns, or 750 degrees, which the refresh then shows as
    // 30.
    EXPECT_FLOAT_EQ(block.rotation.current, -1.25f);
    advDispRefresh(&block);
    EXPECT_NEAR(block.value[kAdvDispRotation], 30.0f, 1e-3f) << "750 degrees reduced by 2 turns";
}

// Subtracting one turn at a time would not finish for 1e30, as a float that large does not change
// when 1 is taken away. Infinity and NaN have no remainder at all and must become 0.
TEST(DisplayBlock, AHugeOrInfiniteTurnCountEndsAtOnce) {
    const float turns[] = {1e30f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 2.0f, 3.25f};
    // The reduction leaves a whole number of turns at 1 and not at 0: 2.0 gives 1.0, while 3.25
    // gives 0.25. The 1e30 entry is a whole number too, so it also ends at 1.
    const float reduced[] = {1.0f, 0.0f, 0.0f, 1.0f, 0.25f};
    for (size_t i = 0; i < std::size(turns); ++i) {
        // First way in: a request reduces the turn count the channel already holds before it
        // starts a new tween from it.
        AdvDispParam block = Block();
        block.rotation.current = turns[i];
        AdvDispMove request = Request();
        request.flags = kAdvMoveRotation;
        advDispApplyMove(&block, &request);
        EXPECT_FLOAT_EQ(block.rotation.current, reduced[i]) << turns[i];

        // Second way in: the step reduces the sampled value. Both ends of the curve hold the same
        // number, so the sample is that number at any progress, and 2.0 turns come out as 360
        // degrees.
        AdvRotationChannel channel{};
        channel.curve.to = turns[i];
        channel.curve.from = turns[i];
        EXPECT_FLOAT_EQ(advDispRotationStep(&channel, 0.0f), reduced[i] * 360.0f) << turns[i];
    }
    // One second divided by a period of 1e-30 asks for about 1e30 turns in a single step. The
    // angle must still be finite and the stored count must stay within one turn.
    AdvRotationChannel freeRun{};
    freeRun.mode = -1;
    freeRun.period = 1e-30f;  // a turn in no time at all
    const float degrees = advDispRotationStep(&freeRun, 1.0f);
    EXPECT_TRUE(std::isfinite(degrees));
    EXPECT_LE(std::fabs(freeRun.current), 1.0f);
}

// A turn count of -1 selects the free run, where the time becomes the length of one turn and the
// direction its sign: 2000 ms and -1 give a period of -2 seconds.
TEST(DisplayBlock, AFreeRunTurnsOnlyWhileARotationTweenRuns) {
    AdvDispParam block = Block();
    AdvDispMove request = Request();
    request.flags = kAdvMoveRotation;
    request.turns = -1;
    request.rotation.time = 2000;  // a turn every 2 s
    request.direction = -1;
    advDispApplyMove(&block, &request);
    EXPECT_EQ(block.rotation.mode, -1);
    EXPECT_FLOAT_EQ(block.rotation.period, -2.0f);
    advDispUpdate(&block, 0.5f);
    // advDispUpdate does not step a free run by itself, so half a second passes and the angle is
    // still 0.
    EXPECT_FLOAT_EQ(block.value[kAdvDispRotation], 0.0f) << "no tween runs";

    // Stepping a copy directly shows the motion itself without touching the block. Half a second
    // over -2 is -0.25 turn; three more seconds bring it to -1.75, which is reduced to -0.75, or
    // -270 degrees.
    AdvRotationChannel channel = block.rotation;
    EXPECT_FLOAT_EQ(advDispRotationStep(&channel, 0.5f), -90.0f);
    EXPECT_FLOAT_EQ(advDispRotationStep(&channel, 3.0f), -360.0f * 0.75f) << "kept within -1..1";
}

// Builds a request of kind 0 with amplitude 10. The default period of 4 keeps the wave short
// enough to work out by hand: its phases repeat as 0.5, 0, 0.5, 1.
AdvShakeRequest Shake(uint8_t mode, float duration, int16_t period = 4) {
    return AdvShakeRequest{0, mode, period, 10.0f, duration};
}

// Collects the x offset after each update. The wave's counter moves by one per update whatever the
// delta is, so the number of frames picks the phase and the delta only drives the timer. Shakes on
// the other axes do not show here.
std::vector<float> ShakeSteps(AdvDispParam* block, int frames, float delta) {
    std::vector<float> offsets;
    for (int i = 0; i < frames; ++i) {
        advDispUpdate(block, delta);
        offsets.push_back(block->value[kAdvDispShakeX]);
    }
    return offsets;
}

TEST(DisplayBlock, ATimedShakeHoldsFullStrengthAndKeepsTheBlockBusy) {
    AdvDispParam block = Block();
    AdvDispMove request = Request();
    request.flags = kAdvMoveShake0;
    request.shake[0] = Shake(0, 1.0f);
    advDispApplyMove(&block, &request);
    EXPECT_TRUE(advDispIsMoving(&block)) << "the shake timer runs";
    // Counter 1: phase |2 x (1 - 2) / 4| = 0.5; counter 2: 0; counter 3: 0.5; counter 4
    // (0): 1. The wave is -amplitude x cos(18 x phase).
    const float half = -10.0f * std::cos(9.0f);
    // Four steps of 0.25 use up the one second. The wave itself would give about -6.6 at the
    // fourth step, but the timer has run out by then and the offset is 0.
    const std::vector<float> offsets = ShakeSteps(&block, 5, 0.25f);
    const float expected[] = {half, -10.0f, half, 0.0f, 0.0f};
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_NEAR(offsets[i], expected[i], 1e-4f) << "frame " << i;
    EXPECT_FALSE(advDispIsMoving(&block));

    // With a duration of 0 there is no offset at all.
    AdvDispParam still = Block();
    // The amplitude is still 10, so it is the empty duration alone that keeps this shake from
    // starting.
    request.shake[0] = Shake(0, 0.0f);
    advDispApplyMove(&still, &request);
    EXPECT_FALSE(advDispIsMoving(&still));
    EXPECT_EQ(ShakeSteps(&still, 3, 0.25f), (std::vector<float>{0, 0, 0}));
}

// For a continuous shake the duration is the time to grow in, not the length. After half of it,
// the first wave value is scaled by 0.5, which gives about 4.56.
TEST(DisplayBlock, AContinuousShakeOutlivesTheFinishAndAStopFadesItOut) {
    AdvDispParam block = Block();
    AdvDispMove request = Request();
    request.flags = kAdvMoveShake1;
    request.shake[1] = Shake(kAdvShakeRequestContinuous, 1.0f);
    advDispApplyMove(&block, &request);
    advDispUpdate(&block, 0.5f);
    EXPECT_NEAR(block.value[kAdvDispShakeY], 0.5f * -10.0f * std::cos(9.0f), 1e-4f)
        << "grows in";
    advDispFinishAll(&block);
    // Finishing clears the offset and ends the growing in, but the shake stays on. It no longer
    // counts as motion, so waiting for the block to come to rest does not hang on an endless
    // shake.
    EXPECT_EQ(block.value[kAdvDispShakeY], 0.0f);
    EXPECT_FALSE(advDispIsMoving(&block));
    // No time passes, yet the counter moves on to 2, where the phase is 0 and the cosine 1: the
    // full -10 appears.
    advDispUpdate(&block, 0.0f);
    EXPECT_NEAR(block.value[kAdvDispShakeY], -10.0f, 1e-4f) << "goes on at full strength";

    // A stop request turns its duration into a fade-out. The keep mark drops at once, while the
    // wave runs on at counter 3 with half strength after half a second.
    request.shake[1] = Shake(kAdvShakeRequestStop, 1.0f);
    advDispApplyMove(&block, &request);
    EXPECT_EQ(block.shake[1].keep, 0);
    advDispUpdate(&block, 0.5f);
    EXPECT_NEAR(block.value[kAdvDispShakeY], 0.5f * -10.0f * std::cos(9.0f), 1e-4f)
        << "half faded";
    advDispUpdate(&block, 0.5f);
    EXPECT_EQ(block.value[kAdvDispShakeY], 0.0f);
    advDispUpdate(&block, 0.5f);
    EXPECT_EQ(block.value[kAdvDispShakeY], 0.0f);
}

// The counter starts again after 120 updates. Period 8 fits 15 times, so the wave goes on
// unbroken; 120 leaves 1 over when divided by 7, so that wave jumps at the wrap.
TEST(DisplayBlock, TheCosineWaveRepeatsOnlyWhenItsPeriodDividesTheCounter) {
    for (int16_t period : {8, 7}) {
        AdvShakeChannel channel{};
        AdvShakeRequest request = Shake(kAdvShakeRequestContinuous, 0.0f, period);
        // With a duration of 0 a continuous shake is at full strength from its first step, unlike
        // a timed one, which then gives nothing. The steps can therefore all use a delta of 0.
        advDispShakeStart(&channel, &request);
        std::vector<float> offsets;
        for (int i = 0; i < 240; ++i)
            offsets.push_back(advDispShakeStep(&channel, 0.0f));
        bool repeats = true;
        // Exact comparison of floats is right here: equal counters go through the same arithmetic
        // and give the same bits. The 240 steps cover two rounds of the counter, so the wrap lies
        // inside the compared range.
        for (size_t i = period; i < offsets.size(); ++i)
            repeats &= offsets[i] == offsets[i - period];
        EXPECT_EQ(repeats, 120 % period == 0) << period;
        EXPECT_EQ(offsets[0], offsets[120]) << "the counter wraps at 120";
    }
}

// The request carries a third shake, but applying it starts no timer and moves no axis, even with
// its flag set and a continuous mode.
TEST(DisplayBlock, ShakeTwoIsCarriedButNeverStarted) {
    AdvDispParam block = Block();
    AdvDispMove request = Request();
    request.flags = kAdvMoveShake2;
    request.shake[2] = Shake(kAdvShakeRequestContinuous, 1.0f);
    advDispApplyMove(&block, &request);
    EXPECT_FALSE(advDispIsMoving(&block));
    EXPECT_EQ(ShakeSteps(&block, 2, 0.5f), (std::vector<float>{0, 0}));
    EXPECT_EQ(block.value[kAdvDispShakeZ], 0.0f);
}

// The numbers go straight into block.value because the matrix is built from there and not from the
// channels.
TEST(DisplayBlock, TheMatrixTranslatesRotatesAndScales) {
    AdvDispParam block = Block();
    block.value[kAdvDispPositionX] = 100.0f;
    block.value[kAdvDispPositionY] = 50.0f;
    block.value[kAdvDispOffsetX] = 20.0f;
    block.value[kAdvDispOffsetY] = 10.0f;
    block.value[kAdvDispRotation] = 90.0f;
    block.value[kAdvDispScaleX] = 2.0f;
    block.value[kAdvDispScaleY] = 3.0f;
    block.value[kAdvDispRed] = 0.5f;     // not in the matrix
    block.value[kAdvDispShakeX] = 7.0f;  // nor is this
    Matrix44 matrix;
    advDispBuildMatrix(&block, &matrix);
    // The offset is taken from the position before any turning or scaling: 100 - 20 = 80 and 50 -
    // 10 = 40. At 90 degrees the x axis, scaled by 2, becomes (0, 2) and the y axis, scaled by 3,
    // becomes (-3, 0).
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 80, 40, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(matrix.m[i], expected[i], 1e-5f) << i;
}

TEST(DisplayBlock, MergingCopiesOnlyTheFlaggedGroups) {
    AdvDispMove into = Request();
    into.flags = kAdvMovePositionX;
    into.waitFlags = kAdvMovePositionX;
    into.position[0] = {5, 1, 100};
    AdvDispMove from = Request();
    from.flags = kAdvMoveOffsetY | kAdvMoveColour | kAdvMoveShake2;
    from.waitFlags = kAdvMoveShake2;
    // Filled in without its flag, so the merge must pass over it and leave the 5 already in the
    // target.
    from.position[0] = {9, 9, 9};
    from.offset[1] = {-4, 2, 300};
    from.scale[2] = {50, 4, 10};
    from.colour[0] = 12;
    from.colourTime = 40;
    from.shake[2] = Shake(2, 1.5f);
    advDispMoveMerge(&into, &from);
    EXPECT_EQ(into.position[0].value, 5);
    EXPECT_EQ(into.offset[1].time, 300);
    EXPECT_EQ(into.scale[2].value, 100) << "scale z is never copied";
    EXPECT_EQ(into.colour[0], 12);
    EXPECT_EQ(into.colourTime, 40);
    EXPECT_EQ(into.shake[2].duration, 1.5f);
    // Both flag words are joined, not replaced, so groups requested earlier remain requested and
    // waited for.
    EXPECT_EQ(into.flags, kAdvMovePositionX | from.flags);
    EXPECT_EQ(into.waitFlags, kAdvMovePositionX | kAdvMoveShake2);
}

// The stored form written out byte by byte.
std::vector<uint8_t> StoredRequest() {
    // The form is little-endian and 108 bytes long: 34 up to the padding after the direction, 18
    // for scale, 10 for colour, 2 of padding, three shakes of 12, and two flag words.
    std::vector<uint8_t> bytes;
    auto u8 = [&](uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); };
    // The comma operator runs the low byte before the high one. Passing both as arguments of one
    // call would leave their order open.
    auto u16 = [&](uint32_t v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto f32 = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    };
    // The values encode their group, so a field read from the wrong place shows: group 1 is
    // position y with value 11, group 3 is offset y with time 300, group 4 is the rotation with
    // type 8.
    for (int group = 0; group < 5; ++group)  // position, offset, rotation
        u16(10 * group + 1), u16(group == 4 ? 8 : 1), u16(100 * group);
    u16(0xFFFE);  // turns -2
    u8(0xFF);     // direction -1
    u8(0);
    for (int group = 0; group < 3; ++group)
        u16(150 + group), u16(2), u16(500);
    u16(255), u16(128), u16(0), u16(16), u16(0xFC18);  // rgb, type, time -1000
    // Padding from byte 62 to 64, which puts the shakes and their floats on multiples of four.
    u16(0);
    u8(2), u8(3), u16(6), f32(2.5f), f32(0.75f);  // shake 0
    u8(0), u8(2), u16(0xFFFF), f32(-1.0f), f32(0.0f);
    u8(1), u8(0), u16(12), f32(4.0f), f32(10.0f);
    u32(0x7FF), u32(0x101);
    return bytes;
}

TEST(DisplayBlock, ARequestIsReadFromItsStoredFormWithinItsBytes) {
    std::vector<uint8_t> bytes = StoredRequest();
    ASSERT_EQ(bytes.size(), kAdvDispMoveSize);
    bytes.push_back(0xAA);  // what follows in a snapshot is not read
    AdvDispMove request{};
    ASSERT_TRUE(advDispMoveRead(bytes.data(), bytes.size(), &request));
    EXPECT_EQ(request.position[1].value, 11);
    EXPECT_EQ(request.offset[1].time, 300);
    EXPECT_EQ(request.rotation.type, 8);
    EXPECT_EQ(request.turns, -2);
    EXPECT_EQ(request.direction, -1);
    EXPECT_EQ(request.scale[2].value, 152);
    EXPECT_EQ(request.colour[1], 128);
    EXPECT_EQ(request.colourType, 16);
    EXPECT_EQ(request.colourTime, -1000);
    EXPECT_EQ(request.shake[0].kind, 2);
    EXPECT_EQ(request.shake[0].mode, 3);
    EXPECT_EQ(request.shake[0].period, 6);
    EXPECT_EQ(request.shake[0].amplitude, 2.5f);
    EXPECT_EQ(request.shake[1].period, -1);
    EXPECT_EQ(request.shake[2].duration, 10.0f);
    EXPECT_EQ(request.flags, 0x7FFu);
    EXPECT_EQ(request.waitFlags, 0x101u);

    // The buffer starts as 0x55 and is one byte too long. Equality with the source shows that the
    // padding is written as zeros as well, and the last byte shows where writing stops.
    std::vector<uint8_t> written(kAdvDispMoveSize + 1, 0x55);
    ASSERT_TRUE(advDispMoveWrite(&request, written.data(), written.size()));
    EXPECT_TRUE(std::equal(written.begin(), written.end() - 1, bytes.begin()))
        << "the same bytes written back";
    EXPECT_EQ(written.back(), 0x55) << "and nothing after them";
    EXPECT_FALSE(advDispMoveWrite(&request, written.data(), kAdvDispMoveSize - 1));

    // Fewer than 108 bytes: refused, and the request left blank.
    EXPECT_FALSE(advDispMoveRead(bytes.data(), kAdvDispMoveSize - 1, &request));
    // The request still held the values read before, so a flag word of 0, scale 100 and colour 255
    // can only come from the refused read blanking it.
    EXPECT_EQ(request.flags, 0u);
    EXPECT_EQ(request.scale[0].value, 100);
    EXPECT_EQ(request.colour[2], 255);
    EXPECT_FALSE(advDispMoveRead(nullptr, kAdvDispMoveSize, &request));
}

TEST(DisplayBlock, BlankingKeepsTheEasingOfRotationScaleAndColour) {
    AdvDispMove request{};
    // Gives every 16-bit field the value 0x1111, so a field that blanking skips can be told from
    // one it sets. Position, offset, shakes and flags are cleared whole; rotation, scale and
    // colour lose their values but keep type and time.
    std::memset(&request, 0x11, sizeof request);
    advDispMoveBlank(&request);
    EXPECT_EQ(request.position[0].type, 0);
    EXPECT_EQ(request.offset[1].time, 0);
    EXPECT_EQ(request.rotation.value, 0);
    EXPECT_EQ(request.rotation.type, 0x1111);
    EXPECT_EQ(request.turns, 0x1111);
    EXPECT_EQ(request.scale[2].value, 100);
    EXPECT_EQ(request.scale[2].time, 0x1111);
    EXPECT_EQ(request.colour[0], 255);
    EXPECT_EQ(request.colourType, 0x1111);
    EXPECT_EQ(request.shake[1].amplitude, 0.0f);
    EXPECT_EQ(request.flags | request.waitFlags, 0u);
}

}  // namespace
