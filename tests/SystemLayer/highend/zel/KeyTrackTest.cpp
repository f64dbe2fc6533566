/*
 * Checks clip selection, frame stepping, key evaluation and the refusal of damaged bytes for sets
 * of keyframe tracks. The Make functions fill a keytrack::Set description, keytrack::Build turns
 * it into bytes, and KeyTrackOpenSet opens those bytes as the KeyTrackSet that the other calls
 * take. KeyTrackInitState must then prepare the KeyTrackState, which carries the current clip,
 * frame, fade and per-track slots from one call to the next. The last two tests patch a built
 * image before opening it.
 */
#include "SystemLayer/highend/zel/KeyTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "keytrack/KeyTrackBuilder.h"
#include "support/ExactBuffer.h"

namespace {

// Component c is value times c + 1, so MakeKey(10, 4) holds 4, 8, 12, 16 and a swapped component
// shows up as the wrong multiple.
keytrack::Key MakeKey(int32_t frame, float value, uint32_t flags = 0) {
    keytrack::Key key;
    key.frame = frame;
    for (int c = 0; c < 4; ++c) key.values[c] = value * static_cast<float>(c + 1);
    key.flags = flags;
    return key;
}

// Each clip gets two entries, entry 0 with the given keys and entry 1 empty, so a lookup of entry
// 2 finds nothing. With the default loopEnd a clip runs on without wrapping. The end of the loop
// comes before its start in the argument list.
keytrack::Clip MakeClip(std::vector<keytrack::Key> keys, uint32_t flags = 0,
                        uint32_t loopEnd = 0xFFFFFFFFu, uint32_t loopStart = 0) {
    keytrack::Clip clip;
    clip.flags = flags;
    clip.loopEnd = loopEnd;
    clip.loopStart = loopStart;
    clip.tracks.push_back({std::move(keys)});
    clip.tracks.push_back({});  // track 1 has no keys in any clip
    return clip;
}

// The vectors come out as 1, 2, 3, 4 and -1, -2, -3, -4, so reading the wrong one shows in the
// sign and a wrong component in the size.
keytrack::Track MakeTrack(float defaultValue, uint32_t flags = 0) {
    keytrack::Track track;
    track.defaultValue = defaultValue;
    track.flags = flags;
    for (int c = 0; c < 4; ++c) {
        track.vectorA[c] = 1.0f + c;
        track.vectorB[c] = -1.0f - c;
    }
    return track;
}

// A set's bytes in a block of exactly their size, so a read past the end is caught.
class Image : public ExactBuffer {
public:
    using ExactBuffer::ExactBuffer;
    bool Open(KeyTrackSet* set) const { return KeyTrackOpenSet(data(), size(), 0, set); }
};

// image_ keeps the built bytes alive beside set_ until the test ends, because the set is opened
// over those bytes and not over the description.
class KeyTrackTest : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE returns from Load but not from the calling test, which would then go on
    // with a state that KeyTrackInitState has not prepared.
    void Load(const keytrack::Set& description) {
        image_ = std::make_unique<Image>(keytrack::Build(description));
        ASSERT_TRUE(image_->Open(&set_));
        KeyTrackInitState(&set_, &state_);
    }

    std::unique_ptr<Image> image_;
    KeyTrackSet set_{};
    KeyTrackState state_{};
};

// An answer of 1 means selected, -1 refused. Refusing a missing or keyless clip also drops the
// current clip to -1 and the frame to 0, unless the current clip has the hold flag. Refusals by
// the unselectable and no-restart flags leave clip and frame as they were.
TEST_F(KeyTrackTest, SelectingFollowsTheClipFlags) {
    keytrack::Set description;
    const std::vector<keytrack::Key> keys = {MakeKey(0, 1.0f), MakeKey(10, 2.0f)};
    description.clips = {
        MakeClip(keys),                                 // 0
        MakeClip({}),                                   // 1: no key at all
        MakeClip(keys, kKeyClipHold),                   // 2
        MakeClip(keys, kKeyClipCrossFade),              // 3
        MakeClip(keys, kKeyClipNoRestart),              // 4
        MakeClip(keys, kKeyClipUnselectable),           // 5
    };
    description.tracks = {MakeTrack(0.5f)};
    Load(description);

    struct Case {
        int32_t from;  // the current clip, at frame 7
        int32_t select;
        int32_t answer;
        int32_t clip;
        float frame;
        // -1 stands for no fade running; a selection that cross-fades starts it at 1.
        float fade;
    };
    const Case cases[] = {
        {-1, 1, -1, -1, 0.0f, -1.0f},  // a clip without keys cannot be selected
        {2, 1, -1, 2, 7.0f, -1.0f},    // and a holding current clip stays
        {0, 1, -1, -1, 0.0f, -1.0f},
        {2, 99, -1, 2, 7.0f, -1.0f},
        {0, 99, -1, -1, 0.0f, -1.0f},
        {0, -3, -1, -1, 0.0f, -1.0f},
        {0, 5, -1, 0, 7.0f, -1.0f},
        {0, 0, 1, 0, 0.0f, -1.0f},  // the current clip again restarts
        {3, 3, 1, 3, 0.0f, 1.0f},   // and cross-fades when it asks for it
        {-1, 3, 1, 3, 0.0f, -1.0f}, // not from no clip
        {4, 4, -1, 4, 7.0f, -1.0f}, // unless it has no-restart
        {0, 4, 1, 4, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        KeyTrackInitState(&set_, &state_);
        // The clip is written straight into the state, so the starting point does not depend on
        // the selection rules under test. KeyTrackInitState has to come first, as it resets the
        // state left by the previous case.
        state_.clip = c.from;
        // Frame 7 tells a state that was left alone from one that was restarted at 0.
        KeyTrackSetFrame(&state_, 7.0f);
        EXPECT_EQ(KeyTrackSelectClip(&set_, &state_, c.select), c.answer) << c.from << " -> " << c.select;
        EXPECT_EQ(state_.clip, c.clip) << c.from << " -> " << c.select;
        EXPECT_EQ(state_.frame, c.frame) << c.from << " -> " << c.select;
        EXPECT_EQ(state_.fade, c.fade) << c.from << " -> " << c.select;
    }
    EXPECT_EQ(KeyTrackSelectClip(nullptr, &state_, 0), -1);
}

TEST_F(KeyTrackTest, AdvancingWrapsInsideTheLoop) {
    keytrack::Set description;
    const std::vector<keytrack::Key> keys = {MakeKey(0, 1.0f)};
    // Loops from 10 to 20, from 15 to 15 and from 20 to 10, then a clip without a loop.
    description.clips = {MakeClip(keys, 0, 20, 10), MakeClip(keys, 0, 15, 15), MakeClip(keys, 0, 10, 20),
                         MakeClip(keys)};
    // The description has no tracks; the set must open all the same, and stepping needs none.
    Load(description);

    struct Case {
        int32_t clip;
        float frame, dt, expected;
        // The new frame truncated, so 10.5 answers 10. A held clip answers its unchanged frame,
        // while a step as small as 0.0005 is not applied and answers -1.
        int32_t answer;
    };
    // A step of ten million frames wraps at once, to where the overshoot leaves it.
    const float kHugeWrap = std::fmod(19.5f + 1.0e7f - 20.0f, 10.0f) + 10.0f;
    // A step that crosses the end keeps its overshoot modulo the loop length: 19.5 + 11.5 = 31 is
    // 11 past 20, 11 mod 10 is 1, and 10 + 1 gives 11. For the huge step the expected value uses
    // the same float arithmetic, because floats near ten million are whole numbers and the half
    // frame is rounded away.
    const Case cases[] = {
        {0, 19.5f, 1.0f, 10.5f, 10},
        {0, 19.5f, 11.5f, 11.0f, 11},  // two wraps
        {0, 19.0f, 1.0f, 10.0f, 10},   // landing on the end
        {0, 12.0f, 3.0f, 15.0f, 15},
        {0, 25.0f, 1.0f, 26.0f, 26},   // already beyond the end
        {0, 12.0f, -3.0f, 9.0f, 9},
        {1, 14.5f, 1.0f, 14.5f, 14},   // start equal to the end holds
        {2, 9.5f, 1.0f, 9.5f, 9},      // so does a start beyond the end
        {3, 5.0f, 2.5f, 7.5f, 7},      // no loop
        {0, 11.0f, 0.0005f, 11.0f, -1},
        {0, 19.5f, 1.0e7f, kHugeWrap, static_cast<int32_t>(kHugeWrap)},
    };
    for (const Case& c : cases) {
        state_.clip = c.clip;
        KeyTrackSetFrame(&state_, c.frame);
        const int32_t answer = KeyTrackAdvance(&set_, &state_, c.dt);
        EXPECT_FLOAT_EQ(state_.frame, c.expected) << c.clip << " " << c.frame << " + " << c.dt;
        EXPECT_EQ(answer, c.answer) << c.clip << " " << c.frame << " + " << c.dt;
    }
    state_.clip = -1;
    EXPECT_EQ(KeyTrackAdvance(&set_, &state_, 1.0f), -1);
    // There are clips 0 to 3, so 4 is the first index out of range.
    state_.clip = 4;
    EXPECT_EQ(KeyTrackAdvance(&set_, &state_, 1.0f), -1);

    // A cross-fade lasts 50 frames at step 1.
    state_.fade = 1.0f;
    // The clip is still the invalid 4, so this also shows that a fade runs down when no frame can
    // advance. One step takes off 1/50: 1 becomes 0.98.
    KeyTrackAdvance(&set_, &state_, 1.0f);
    EXPECT_FLOAT_EQ(state_.fade, 0.98f);
    // With the step above this makes 51, one more than the fade needs, so rounding in the repeated
    // subtraction cannot leave a small rest.
    for (int i = 0; i < 50; ++i) KeyTrackAdvance(&set_, &state_, 1.0f);
    EXPECT_EQ(state_.fade, -1.0f);
}

// For a frame between keys A and B, the flags of B choose a straight line, a step or a curve, and
// the key reported back is A. Outside the keys, the nearest end key gives the value.
TEST_F(KeyTrackTest, EvaluationInterpolatesByTheFlagsOfTheKeyThatEndsTheSegment) {
    auto curveKey = [](int32_t frame, uint32_t flags = 0) {
        keytrack::Key key;
        key.frame = frame;
        // y = x^4 / 1000: only a curve through all five points meets it between them.
        const float x = static_cast<float>(frame);
        for (int c = 0; c < 4; ++c) key.values[c] = x * x * x * x / 1000.0f;
        key.flags = flags;
        return key;
    };
    // Values of x^2 / 10 tell a curve through three keys from a line: at frame 15 the parabola
    // gives 22.5, while a line from 10 to 40 would give 25.
    auto squareKey = [](int32_t frame, uint32_t flags = 0) {
        keytrack::Key key;
        key.frame = frame;
        for (float& value : key.values) value = static_cast<float>(frame * frame) / 10.0f;
        key.flags = flags;
        return key;
    };
    keytrack::Set description;
    description.clips = {
        MakeClip({MakeKey(0, 0.0f), MakeKey(10, 4.0f)}),
        MakeClip({MakeKey(5, 1.0f), MakeKey(15, 3.0f)}),
        MakeClip({MakeKey(0, 0.0f), MakeKey(10, 4.0f, kKeyStep)}),
        MakeClip({squareKey(0), squareKey(10), squareKey(20, kKeyCurve)}),
        MakeClip({curveKey(0), curveKey(10), curveKey(20, kKeyCurve), curveKey(30), curveKey(40)}),
        MakeClip({MakeKey(3, 2.0f)}),
    };
    description.tracks = {MakeTrack(0.0f), MakeTrack(0.0f)};
    Load(description);

    struct Case {
        int32_t clip;
        float frame;
        float expected;  // component 0; the others are its multiples
        int32_t keyFrame;
    };
    // In clip 1 frame 5.9 truncates to 5, the first key's own frame, so it yields 1 and not 1.18.
    // Frame 6 is past it and gives 1 + (6 - 5) / 10 * (3 - 1) = 1.2.
    const Case cases[] = {
        {0, 2.5f, 1.0f, 0},      // a quarter of the way
        {0, 10.0f, 4.0f, 10},    // the last key
        {0, 99.0f, 4.0f, 10},
        {1, 0.0f, 1.0f, 5},      // before the first key
        {1, 5.9f, 1.0f, 5},      // the lookup compares truncated frames
        {1, 6.0f, 1.2f, 5},
        {2, 2.5f, 0.0f, 0},      // a step holds the earlier key
        {3, 15.0f, 22.5f, 10},   // through the key before, A and B: 0.1 x 15^2
        {4, 15.0f, 50.625f, 10}, // through five keys: 15^4 / 1000
        {5, 100.0f, 2.0f, 3},    // a single key
    };
    for (const Case& c : cases) {
        // -9 is no expected result, so a component that was not written stands out.
        float out[4] = {-9.0f, -9.0f, -9.0f, -9.0f};
        KeyTrackKey key{};
        ASSERT_TRUE(KeyTrackEvaluateRaw(&set_, c.clip, 0, c.frame, out, &key)) << c.clip;
        // squareKey and curveKey give each component the same value, whereas MakeKey doubles the
        // second one.
        const float multiple = (c.clip == 3 || c.clip == 4) ? 1.0f : 2.0f;
        // The tolerance grows with the result, since float error does: 50.625 may be off by about
        // 0.005.
        const float tolerance = 1e-4f * std::fmax(1.0f, c.expected);
        EXPECT_NEAR(out[0], c.expected, tolerance) << c.clip << " at " << c.frame;
        EXPECT_NEAR(out[1], c.expected * multiple, tolerance * multiple) << c.clip << " at " << c.frame;
        EXPECT_EQ(key.frame, c.keyFrame) << c.clip << " at " << c.frame;
    }
    float out[4] = {-9.0f, -9.0f, -9.0f, -9.0f};
    EXPECT_FALSE(KeyTrackEvaluateRaw(&set_, 0, 1, 2.0f, out));  // no keys
    EXPECT_FALSE(KeyTrackEvaluateRaw(&set_, 0, 2, 2.0f, out));  // no such entry
    EXPECT_FALSE(KeyTrackEvaluateRaw(&set_, 9, 0, 2.0f, out));  // no such clip
    EXPECT_EQ(out[0], -9.0f);
}

TEST_F(KeyTrackTest, EvaluationWithStateFallsBackToTheDefaultAndCrossFades) {
    keytrack::Set description;
    description.clips = {
        MakeClip({MakeKey(0, 1.0f)}),
        MakeClip({MakeKey(0, 3.0f)}, kKeyClipCrossFade),
    };
    // Each default is distinct and exact in a float, so 15.25 can come from track 15 alone.
    for (int t = 0; t < 20; ++t) description.tracks.push_back(MakeTrack(0.25f + t, kKeyTrackFades));
    Load(description);
    // KeyTrackInitState seeds both the current value and the fade source of a slot from the
    // track's default.
    EXPECT_EQ(state_.slots[15].current[3], 15.25f);
    EXPECT_EQ(state_.slots[15].fadeSource[0], 15.25f);

    float out[4];
    EXPECT_FALSE(KeyTrackEvaluate(&set_, &state_, 0, out));  // no clip yet
    ASSERT_EQ(KeyTrackSelectClip(&set_, &state_, 0), 1);
    EXPECT_FALSE(KeyTrackEvaluate(&set_, &state_, 1, out));  // a track without keys
    for (float value : out) EXPECT_EQ(value, 1.25f);
    out[0] = -9.0f;
    EXPECT_FALSE(KeyTrackEvaluate(&set_, &state_, 40, out));  // no record: out untouched
    EXPECT_EQ(out[0], -9.0f);

    // This evaluation has to precede the next selection: the value it leaves in the slot, 1, is
    // what the cross-fade starts from. Without it the fade would start from the default 0.25.
    ASSERT_TRUE(KeyTrackEvaluate(&set_, &state_, 0, out));
    EXPECT_EQ(state_.slots[0].current[0], 1.0f);
    ASSERT_EQ(KeyTrackSelectClip(&set_, &state_, 1), 1);
    EXPECT_EQ(state_.fade, 1.0f);
    // 25 steps of 1/50 bring the fade to one half, so component 0 is 0.5 * 1 + 0.5 * 3 = 2 and
    // component 3 is 8.
    for (int i = 0; i < 25; ++i) KeyTrackAdvance(&set_, &state_, 1.0f);
    ASSERT_TRUE(KeyTrackEvaluate(&set_, &state_, 0, out));
    EXPECT_NEAR(out[0], 0.5f * 1.0f + 0.5f * 3.0f, 1e-5f);
    EXPECT_NEAR(out[3], 0.5f * 4.0f + 0.5f * 12.0f, 1e-5f);

    float vector[4];
    EXPECT_EQ(KeyTrackGetVectorA(&set_, 3, vector), 1);
    EXPECT_EQ(vector[2], 3.0f);
    EXPECT_EQ(KeyTrackGetVectorB(&set_, 3, vector), 1);
    EXPECT_EQ(vector[2], -3.0f);
    // An index without a record answers -1 and still clears the output, whose first component held
    // -1 from the read before.
    EXPECT_EQ(KeyTrackGetVectorA(&set_, 20, vector), -1);
    EXPECT_EQ(vector[0], 0.0f);
    EXPECT_EQ(KeyTrackGetVectorB(&set_, -1, vector), -1);
}

// Damage written into a good set's header or clip record, each refusing the whole set.
TEST(KeyTrackSetTest, DamagedSetsAreRefused) {
    keytrack::Set description;
    description.clips = {MakeClip({MakeKey(0, 1.0f), MakeKey(4, 2.0f)})};
    description.tracks = {MakeTrack(1.0f)};
    description.recordSize = 48;
    const std::vector<uint8_t> good = keytrack::Build(description);
    {
        KeyTrackSet set;
        ASSERT_TRUE(Image(good).Open(&set));
        EXPECT_EQ(set.recordSize, 48u);
    }
    // Takes the low two bytes of the header's first word, which is enough while the test image
    // stays under 64 KiB.
    const uint32_t clipOffset = good[0] | good[1] << 8;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"clip table past the image", 0, 0xFFFFFFF0u},
        {"huge clip count", 4, 0x7FFFFFFFu},
        {"track table past the image", 8, static_cast<uint32_t>(good.size())},
        {"huge track count", 12, 0xFFFFFFFFu},
        {"record size of 8", 16, 8},
        {"entries past the image", clipOffset, 0xFFFFFF00u},
        {"huge entry count", clipOffset + 4, 0x10000000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // Replaces one 32-bit field, least significant byte first.
        for (int i = 0; i < 4; ++i) bytes[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        KeyTrackSet set;
        EXPECT_FALSE(Image(bytes).Open(&set)) << c.what;
        EXPECT_EQ(set.data, nullptr) << c.what;
    }
    KeyTrackSet set;
    // Twelve bytes end just before the track count at offset 12.
    const std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 12);
    EXPECT_FALSE(Image(shortHeader).Open(&set));
    // An offset one past the size: size minus offset would wrap to a huge size_t instead of going
    // negative.
    EXPECT_FALSE(KeyTrackOpenSet(good.data(), good.size(), good.size() + 1, &set));
}

// Keys outside the image: the entry reads as one without keys; nothing is read past the end.
TEST(KeyTrackSetTest, KeysOutsideTheImageCountAsNone) {
    keytrack::Set description;
    description.clips = {MakeClip({MakeKey(0, 1.0f), MakeKey(4, 2.0f)})};
    description.tracks = {MakeTrack(7.0f)};
    std::vector<uint8_t> bytes = keytrack::Build(description);
    const uint32_t clipOffset = bytes[0] | bytes[1] << 8;
    // The first word of the clip record leads to its entries, and the key count lies 4 bytes into
    // an entry.
    const uint32_t entryOffset = bytes[clipOffset] | bytes[clipOffset + 1] << 8;
    bytes[entryOffset + 4] = 0xFF;  // key count 255
    const Image image(bytes);
    KeyTrackSet set;
    ASSERT_TRUE(image.Open(&set));
    KeyTrackState state;
    KeyTrackInitState(&set, &state);
    EXPECT_EQ(KeyTrackSelectClip(&set, &state, 0), -1);
    float out[4];
    EXPECT_FALSE(KeyTrackEvaluateRaw(&set, 0, 0, 1.0f, out));
    // Selecting has just refused this clip, so it is set by hand to reach evaluation, which
    // reports failure but fills in the default 7.
    state.clip = 0;
    EXPECT_FALSE(KeyTrackEvaluate(&set, &state, 0, out));
    EXPECT_EQ(out[0], 7.0f);
}

}  // namespace
