// The screen effect and the message-window shake over the real managers, with frames
// at 60 per second from a recording device and the logging primitive renderer: fades
// with delays, fade-outs, channels past the last, the filter requests and the
// greyscale flush, the draw tasks and their hooks, the snapshot region, the busy test;
// shake tasks made, started and ended by the page flush.
#include "Game/scene/AdvScreenEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../AdvSaveTestEngine.h"
#include "Game/AdvDisplayParam.h"
#include "Game/scene/AdvTalkShake.h"
#include "SystemLayer/highend/zel/GameCore.h"
#include "support/RecordingGraphicsDevice.h"

namespace {

// Drives the screen effect and the window shake one hand-counted frame at a time and reads the
// results from their state and from the logged renderer calls. Each fixture builds its manager
// task in SetUp and kills it in TearDown, so a test starts with no earlier fade or shake. The path
// is the same throughout: a request is set, frames move it on, and then a draw and flush, a hook
// or an offset query shows its effect. The environment variable is set during static
// initialisation, before a fixture runs, and both SetUps check that this worked.
const bool kDebugOn = setenv("VELMORA_DEBUG", "1", 1) == 0;
// Byte offset of the screen effect in a snapshot: a 4-byte mode, then five 4-byte levels, so it
// covers bytes 2460 to 2483.
constexpr size_t kRegion = 2460;

// The calls of the logging renderer that name one of these.
std::vector<std::string> Logged(std::initializer_list<const char*> names) {
    // Matches by prefix, so a name finds its call whatever arguments follow it. The order of the
    // calls is kept, which lets a test check the sequence as well.
    std::vector<std::string> out;
    for (const std::string& call : StubCalls())
        for (const char* name : names)
            if (call.rfind(name, 0) == 0) out.push_back(call);
    return out;
}

class ScreenEffect : public ::testing::Test {
protected:
    // The engine data has to exist before the manager is made. Recording starts last, with an
    // emptied log, so calls made while setting up do not count.
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        data = AdvSaveTestEngine();
        ASSERT_NE(data, nullptr);
        data->tint[0] = 255;
        data->tint[1] = 204;
        data->tint[2] = 153;
        manage = advScreenEffectManageCreate(nullptr, 2);
        ASSERT_NE(manage, nullptr);
        work = advScreenEffectManageGetWork();
        ASSERT_NE(work, nullptr);
        StubRecordCalls(true);
        StubClearCalls();
    }
    void TearDown() override {
        StubRecordCalls(false);
        // Killing the manager must also clear the global work pointer, or the next test would find
        // the work of a dead task.
        KillTask(manage);
        EXPECT_EQ(advScreenEffectManageGetWork(), nullptr);
    }
    // One update is one step of 1/60 s, the rate the device member reports.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i)
            advScreenEffectManageUpdate();
    }
    // Draws through the channel and flushes: the flush as the renderer logged it.
    static std::vector<std::string> DrawAndFlush(uint32_t channel) {
        // The log is emptied first, so the result holds the flush of this draw and none from
        // before.
        StubClearCalls();
        advScreenEffectDrawChannel(channel);
        advScreenEffectFlush();
        return Logged({"PrimFlushMono"});
    }

    // As a member the device exists before SetUp and outlives TearDown, so the manager has a frame
    // rate for its whole life.
    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    AdvEngine_GlobalData* data = nullptr;
    Task* manage = nullptr;
    AdvScreenEffectManageWork* work = nullptr;
};

TEST_F(ScreenEffect, AFadeInWaitsForItsDelayThenRisesOverItsTime) {
    // The fade time comes before the delay: 1 s of rise after 2 s of waiting. The effect counts as
    // fading from the request on, even while the level is still 0.
    advScreenEffectSetFade(kAdvScreenEffectTint, 2, 1.0f, 2.0f);
    EXPECT_EQ(work->mode, kAdvScreenEffectTint);
    EXPECT_TRUE(advScreenEffectIsFading(work));
    Frames(120);
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(2), 0.0f) << "two seconds of delay";
    // Half of the one-second rise, so about 0.5. The tolerance of 0.02 is a little more than one
    // step of 1/60.
    Frames(30);
    EXPECT_NEAR(advScreenEffectGetLevel(2), 0.5f, 0.02f);
    Frames(32);  // sixty steps of 1/60 s add up to a little less than 1 s
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(2), 1.0f);
    EXPECT_FALSE(advScreenEffectIsFading(work));
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(3), 0.0f) << "other channels untouched";

    // Out again: the tint keeps its kind and weakens to nothing.
    advScreenEffectSetFade(kAdvScreenEffectNone, 2, 0.5f, 0.0f);
    EXPECT_EQ(work->mode, kAdvScreenEffectTint);
    // 15 of the 30 frames that half a second takes, so the level has come down from 1 to about
    // 0.5. The 16 frames further on make 31, one more than needed.
    Frames(15);
    EXPECT_NEAR(advScreenEffectGetLevel(2), 0.5f, 0.02f);
    EXPECT_EQ(DrawAndFlush(2), std::vector<std::string>{"PrimFlushMono 1 0"});
    Frames(16);
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(2), 0.0f);
    EXPECT_EQ(DrawAndFlush(2), std::vector<std::string>{"PrimFlushMono 0 0"})
        << "at level 0 nothing is requested";
}

TEST_F(ScreenEffect, ZeroOrUnusableTimesReachTheTargetNextFrameAndChannel5IsIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        uint32_t mode;
        float fade, delay;
    } cases[] = {{kAdvScreenEffectWhite, 0.0f, 0.0f}, {kAdvScreenEffectTint, nan, inf},
                 {kAdvScreenEffectWhite, -1.0f, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Without the reset the level 1 left by the previous case would let the next one pass
        // without doing anything.
        advScreenEffectReset();
        advScreenEffectSetFade(c.mode, 1, c.fade, c.delay);
        Frames(1);
        EXPECT_FLOAT_EQ(advScreenEffectGetLevel(1), 1.0f);
        EXPECT_EQ(work->mode, c.mode);
    }
    // Read with no frame in between: unlike the raises above, this fade-out takes effect inside
    // the call.
    advScreenEffectSetFade(kAdvScreenEffectNone, 1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(1), 0.0f) << "mode 0 without a time: at once";

    // Comparing the whole work byte by byte also catches a changed mode or timer, not just a
    // level. Valid channels are 0 to 4, so 5 is the first one refused and 200 lies far outside.
    std::vector<uint8_t> before(sizeof *work);
    std::memcpy(before.data(), work, sizeof *work);
    advScreenEffectSetFade(kAdvScreenEffectTint, 5, 1.0f, 1.0f);
    advScreenEffectSetFade(kAdvScreenEffectWhite, 200, 1.0f, 1.0f);
    EXPECT_EQ(std::memcmp(before.data(), work, sizeof *work), 0);
}

TEST_F(ScreenEffect, OnlyATintAboveLevel0FlushesInGreyscale) {
    // mode, level -> the renderer's greyscale flag at the flush.
    struct Case {
        uint32_t mode;
        bool raised;
        bool greyscale;
    } cases[] = {{kAdvScreenEffectTint, true, true},
                 {kAdvScreenEffectTint, false, false},
                 {kAdvScreenEffectWhite, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.raised ? " raised" : " at 0"));
        advScreenEffectReset();
        advScreenEffectSetFade(c.mode, 0, 0.0f, 0.0f);
        // Raising and then dropping at once leaves the mode at tint with level 0, so this case
        // shows that the level alone can keep the greyscale off.
        if (!c.raised) advScreenEffectSetFade(kAdvScreenEffectNone, 0, 0.0f, 0.0f);
        Frames(1);
        StubClearCalls();
        advScreenEffectDrawChannel(0);
        // Read between draw and flush: drawing the channel makes the request, and the flush then
        // acts on it.
        EXPECT_EQ(advScreenEffectGetGreyscale(), c.greyscale);
        advScreenEffectFlush();
        // The comparison is ordered: the four render states have to be set before the flush, which
        // comes last.
        EXPECT_EQ(Logged({"PrimSetCullMode", "PrimSetDepthFunc", "PrimSetDepthWrite",
                          "PrimSetBlendMode", "PrimFlushMono"}),
                  (std::vector<std::string>{"PrimSetCullMode 0 0", "PrimSetDepthFunc 4 0",
                                            "PrimSetDepthWrite 1 0", "PrimSetBlendMode 0 0",
                                            c.greyscale ? "PrimFlushMono 1 0"
                                                        : "PrimFlushMono 0 0"}));
    }
    // A channel past the last asks for nothing.
    EXPECT_EQ(DrawAndFlush(7), std::vector<std::string>{"PrimFlushMono 0 0"});
}

TEST_F(ScreenEffect, TheDrawTasksFollowChannel4AndTheirHooksFlushWhatTheyRequested) {
    // The phases are made only when no game core exists yet, and before the hooks are put in
    // place.
    ASSERT_TRUE(GetGameCore() || CreateGameCorePhases());
    advScreenEffectHookDraw();
    std::vector<AdvScreenEffectDraw*> draws;
    // The children come in the order of their kinds, so the index into draws serves as the kind in
    // the checks below.
    for (Task* child = manage->firstChild; child; child = child->next) {
        EXPECT_STREQ(GetTaskName(child), "AdvScreenEffect");
        draws.push_back(reinterpret_cast<AdvScreenEffectDraw*>(GetTaskUserData(child)));
    }
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NE(draws[0]->startHook, nullptr);
    EXPECT_NE(draws[1]->endHook, nullptr);
    EXPECT_EQ(draws[2]->startHook, nullptr) << "kind 2 hooks nothing";
    EXPECT_STREQ(GetTaskName(draws[0]->startHook), "AdvScreenEffectStart");
    EXPECT_STREQ(GetTaskName(draws[1]->endHook), "AdvScreenEffectEnd");

    advScreenEffectSetFade(kAdvScreenEffectTint, 4, 0.0f, 0.0f);
    Frames(1);
    EXPECT_EQ(draws[0]->mode, kAdvScreenEffectTint);
    EXPECT_FLOAT_EQ(draws[1]->level, 1.0f);
    StubClearCalls();
    // The hooks are stepped by hand, start before end: the start hook makes the request and the
    // end hook flushes it.
    for (Task* hook : {draws[0]->startHook, draws[0]->endHook})
        hook->callback(&gTaskSystem.manager, kTaskMsgStep, hook);
    EXPECT_EQ(draws[0]->drawn, 1);
    EXPECT_EQ(Logged({"PrimFlushMono"}), std::vector<std::string>{"PrimFlushMono 1 0"});

    // The next update clears drawn; an end hook without a request flushes nothing.
    Frames(1);
    EXPECT_EQ(draws[0]->drawn, 0);
    StubClearCalls();
    // No start hook ran since the update, so there is no request for this end hook to flush.
    draws[1]->endHook->callback(&gTaskSystem.manager, kTaskMsgStep, draws[1]->endHook);
    EXPECT_TRUE(Logged({"PrimFlushMono"}).empty());
}

TEST_F(ScreenEffect, TheSnapshotKeepsTheModeAndEachLevelsEndAndRestoresThemAtOnce) {
    advScreenEffectSetFade(kAdvScreenEffectTint, 3, 2.0f, 0.0f);
    // 30 frames are a quarter of the 2 s fade, so the current level is near 0.25 while its end is
    // 1.
    Frames(30);
    // The 0xEE filling shows which bytes the capture wrote.
    std::vector<uint8_t> snapshot(kAdvSnapshotFixedSize, 0xEE);
    advScreenEffectCaptureState(AdvSnapOf(snapshot.data()));
    uint32_t mode = 0;
    float levels[5] = {};
    std::memcpy(&mode, snapshot.data() + kRegion, 4);
    std::memcpy(levels, snapshot.data() + kRegion + 4, sizeof levels);
    EXPECT_EQ(mode, kAdvScreenEffectTint);
    EXPECT_FLOAT_EQ(levels[3], 1.0f) << "the fade's end, not where it stands";
    EXPECT_FLOAT_EQ(levels[0], 0.0f);
    EXPECT_EQ(snapshot[kRegion + 24], 0xEE) << "24 bytes and no more";

    // Level and mode are both changed first, so the values checked after the restore can only come
    // from the snapshot.
    advScreenEffectReset();
    work->mode = kAdvScreenEffectWhite;
    advScreenEffectRestoreState(AdvSnapOf(snapshot.data()));
    EXPECT_EQ(work->mode, kAdvScreenEffectTint);
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(3), 1.0f);
    EXPECT_FALSE(advScreenEffectIsFading(work));
    // More frames must not move the level, which would happen if part of the old fade were still
    // running.
    Frames(5);
    EXPECT_FLOAT_EQ(advScreenEffectGetLevel(3), 1.0f);
}

// ---- Message-window shake ----

class TalkShake : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDebugOn);
        ASSERT_NE(AdvSaveTestEngine(), nullptr);
        manage = advTalkShakeManageCreate(nullptr, 12);
        ASSERT_NE(manage, nullptr);
    }
    void TearDown() override { KillTask(manage); }
    // One frame of every shake task.
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            for (Task* child = manage->firstChild; child;) {
                // The next child is read before the step, because the current one may be killed
                // and could then no longer lead on.
                Task* next = child->next;
                if (child->callback(&gTaskSystem.manager, kTaskMsgStep, child) == kTaskStepKill)
                    KillTask(child);
                child = next;
            }
    }

    velmora::test::RecordingGraphicsDevice device{60.0f, 1.0f};
    Task* manage = nullptr;
};

TEST_F(TalkShake, ATaskWithOnlyATimeEndsTheFrameAfterItStarts) {
    // The time is in hundredths of a second, so 50 gives 0.5 s, and it is set for both axes. The
    // window number becomes the kind of the task.
    advTalkShakeSetTime(3, 50);
    AdvTalkShakeState* state = advTalkShakeFind(3);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(GetTaskKind(state->task), 3u);
    EXPECT_FLOAT_EQ(state->request[0].duration, 0.5f);
    EXPECT_FLOAT_EQ(state->request[1].duration, 0.5f);
    EXPECT_EQ(state->pending, 0u);
    Frames(3);
    EXPECT_NE(advTalkShakeFind(3), nullptr) << "not started: it waits";
    advTalkShakeStartAll();
    EXPECT_EQ(state->active, 1);
    // No axis has a pending shake, so the started task ends on its first frame and does not wait
    // out the 0.5 s.
    Frames(1);
    EXPECT_EQ(advTalkShakeFind(3), nullptr);
}

TEST_F(TalkShake, TheFlushStartsTheLastRequestAndTheTaskEndsWhenItHasDiedAway) {
    // Amplitudes are in hundredths: 2000 gives 20.0 for X and 300 gives 3.0 for Y, the limits
    // checked in the loop below.
    advTalkShakeSetX(0, 0, 0, 8, 500);
    advTalkShakeSetX(0, 0, 0, 12, 2000);  // the second request wins
    advTalkShakeSetY(0, 2, 0, 6, 300);
    advTalkShakeSetTime(0, 25);
    AdvTalkShakeState* state = advTalkShakeFind(0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->request[0].period, 12);
    EXPECT_FLOAT_EQ(state->request[0].amplitude, 20.0f);
    EXPECT_EQ(state->request[1].kind, 2);
    EXPECT_EQ(state->pending, kAdvTalkShakePendingX | kAdvTalkShakePendingY);

    testing::internal::CaptureStderr();
    advTalkShakeStartAll();
    EXPECT_EQ(state->pending, kAdvTalkShakePendingX | kAdvTalkShakePendingY) << "bits stay";
    float largest = 0.0f;
    int frames = 0;
    // The limit of 60 frames makes a shake that does not end fail the count below instead of
    // looping on.
    for (; frames < 60 && advTalkShakeFind(0); ++frames) {
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(advTalkShakeGetOffset(0, &x, &y));
        largest = std::fmax(largest, std::fabs(x));
        EXPECT_LE(std::fabs(x), 20.0f);
        EXPECT_LE(std::fabs(y), 3.0f);
        Frames(1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "advTalkShake : window 0 starts its shake\n"
              "advTalkShake : window 0 ends its shake\n");
    EXPECT_GT(largest, 5.0f) << "it did shake";
    // 0.25 s at 60 frames a second is 15 frames, with up to two more allowed for rounding and the
    // ending frame.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 17) << "a quarter of a second";
    // Both start at 1 so that the 0 read afterwards must have been written by the failed query.
    float x = 1.0f, y = 1.0f;
    EXPECT_FALSE(advTalkShakeGetOffset(0, &x, &y));
    EXPECT_EQ(x, 0.0f);
}

}  // namespace
