// The sound emitters over the real multimedia manager, whose cue-sheet players are a
// fake with statuses the tests set, each scenario in a forked child.
#include "SystemLayer/highend/zel/SoundEmitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "SystemLayer/highend/zel/JointSystem.h"
#include "SystemLayer/highend/zel/multimedia/Multimedia.h"
#include "support/FakeSoundPlayers.h"

namespace {

#define CHILD_CHECK(cond)                                                                  \
    do {                                                                                   \
        if (!(cond))                                                                       \
            failures += std::string(#cond) + " (line " + std::to_string(__LINE__) + ")\n"; \
    } while (0)

// Runs body in a child with the joint pool, the manager over the fake players and the
// emitter list of the actor module.
void RunWithEmitters(const std::function<std::string()>& body) {
    const testchild::Result result = fakesound::RunWithSound([&](fakesound::Players&) {
        if (!InitJointSystem({kActorJointCount, kActorControllerCount}))
            return std::string("no joints");
        InitSoundEmitters(kEmitterEntrySize, kEmitterRequestedCount);
        InitSoundEmitters(kEmitterEntrySize, kEmitterRequestedCount);  // a second call does nothing
        std::string failures = body();
        ShutdownSoundEmitters();
        ShutdownJointSystem();
        return failures;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// An effect of cue 5 of instance 1, started now.
mmHandle* PlayCue(int32_t cue = 5) {
    return mmPlaySE(1, cue, 0, 0);
}

bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-5f;
}

TEST(SoundEmittersTest, CopiesOfOneCueStartedInOneFrameAreTurnedDownOnceTogether) {
    RunWithEmitters([] {
        std::string failures;
        CHILD_CHECK(GetEmitterCapacity() == 29);
        mmHandle* copies[3];
        for (mmHandle*& h : copies) {
            h = PlayCue();
            CHILD_CHECK(h != nullptr &&
                        RegisterEmitter(kEmitterSoundEffect, 1, 0, h->id) == kEmitterRegistered);
        }
        mmHandle* other = PlayCue(6);  // another cue: a group of its own
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 1, 0, other->id) == kEmitterRegistered);
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 1, 0, other->id) == kEmitterKnown);
        CHILD_CHECK(mmHandleGetVolume(copies[0]) == 1.0f);  // nothing changes before the pass
        UpdateActorSoundEmitters();
        for (mmHandle* h : copies) {
            CHILD_CHECK(Near(mmHandleGetVolume(h), 1.3f / 3.0f));
            CHILD_CHECK(Near(h->currentVolume, 1.3f / 3.0f));  // without a fade
            CHILD_CHECK(Near(FindEmitter(h->id)->volume, 1.3f / 3.0f));
        }
        CHILD_CHECK(mmHandleGetVolume(other) == 1.0f);

        // A fourth copy a frame later is alone in its group; the three are not touched again.
        mmHandle* fourth = PlayCue();
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 1, 0, fourth->id) == kEmitterRegistered);
        UpdateActorSoundEmitters();
        CHILD_CHECK(mmHandleGetVolume(fourth) == 1.0f);
        CHILD_CHECK(Near(mmHandleGetVolume(copies[1]), 1.3f / 3.0f));

        SetEmitterVolume(fourth->id, 0.25f, 1);
        CHILD_CHECK(FindEmitter(fourth->id)->volume == 0.25f && mmHandleGetVolume(fourth) == 0.25f);
        CHILD_CHECK(fourth->currentVolume == 1.0f);  // fading
        SetEmitterPositional(fourth->id, 1, true);
        CHILD_CHECK(FindEmitter(fourth->id)->kind ==
                    (kEmitterSoundEffect | kEmitterPositional | kEmitterFollowsJoint));
        SetEmitterPositional(12345, 1, true);  // no emitter: nothing
        return failures;
    });
}

TEST(SoundEmittersTest, AFullTableRefusesTheThirtiethEmitterAndItsSoundPlaysOn) {
    RunWithEmitters([] {
        std::string failures;
        // Handles the manager does not know (no registry id has bit 31) still fill the
        // table and form no group.
        for (uint32_t id = 0x80000000u; id < 0x80000000u + 29; ++id)
            CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 1, 0, id) == kEmitterRegistered);
        mmHandle* h = PlayCue();
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 1, 0, h->id) == kEmitterFull);
        CHILD_CHECK(FindEmitter(h->id) == nullptr);
        CHILD_CHECK(mmHandleIsPlaying(h));
        // The pass forgets the emitters without a playing sound, which makes room again.
        UpdateActorSoundEmitters();
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 1, 0, h->id) == kEmitterRegistered);
        return failures;
    });
}

TEST(SoundEmittersTest, StopsMatchOwnersOfTheRegisteredJointAndStoredGroups) {
    RunWithEmitters([] {
        std::string failures;
        JointOwner first, second;
        InitJointOwner(&first);
        InitJointOwner(&second);
        CHILD_CHECK(CreateJoint(3, 9, &first) == 3);
        CHILD_CHECK(CreateJoint(4, 0, &second) == 4);
        mmHandle* oldSound = PlayCue(1);
        mmHandle* voice = PlayCue(2);
        mmHandle* effect = PlayCue(3);
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 3, 9, oldSound->id) == 0);
        CHILD_CHECK(RegisterEmitter(kEmitterVoice, 4, 0, voice->id) == 0);
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 4, 0, effect->id) == 0);
        // Joint 3 is recycled under the second owner: its old sound is not the new joint's.
        DestroyJoint(3);
        CHILD_CHECK(CreateJoint(3, 0, &second) == 3);
        StopOwnerEmitters(&second, kEmitterVoice);
        CHILD_CHECK(!mmHandleIsPlaying(voice));
        CHILD_CHECK(mmHandleIsPlaying(effect));  // another kind
        StopOwnerEmitters(&second, kEmitterKindMask);
        CHILD_CHECK(!mmHandleIsPlaying(effect));
        CHILD_CHECK(mmHandleIsPlaying(oldSound));
        StopOwnerEmitters(&first, kEmitterKindMask);  // its joint is gone
        CHILD_CHECK(mmHandleIsPlaying(oldSound));
        // The group stored at registration still matches.
        StopGroupEmitters(0, kEmitterKindMask);
        CHILD_CHECK(mmHandleIsPlaying(oldSound));
        StopGroupEmitters(9, kEmitterSoundEffect);
        CHILD_CHECK(!mmHandleIsPlaying(oldSound));
        return failures;
    });
}

TEST(SoundEmittersTest, AnEmitterIsRemovedOnceItsSoundStopsAndFollowsOnlyItsOwnJoint) {
    RunWithEmitters([] {
        std::string failures;
        CHILD_CHECK(CreateJoint(7, 0, nullptr) == 7);
        mmHandle* h = PlayCue();
        CHILD_CHECK(RegisterEmitter(kEmitterSoundEffect, 7, 0, h->id) == 0);
        SetEmitterPositional(h->id, 7, true);
        SoundEmitter* emitter = FindEmitter(h->id);
        CHILD_CHECK(FollowEmitterJoint(emitter));
        DestroyJoint(7);
        CHILD_CHECK(CreateJoint(7, 0, nullptr) == 7);
        CHILD_CHECK(!FollowEmitterJoint(emitter));
        UpdateActorSoundEmitters();
        CHILD_CHECK(FindEmitter(h->id) != nullptr);  // still playing
        fakesound::Current()->status[h->soundPlayer] = kAtomExStatusPlayEnd;
        UpdateActorSoundEmitters();
        CHILD_CHECK(FindEmitter(h->id) == nullptr);
        for (int32_t slot = 0; slot < GetEmitterCapacity(); ++slot)
            CHILD_CHECK(GetEmitterAt(slot) == nullptr);
        return failures;
    });
}

}  // namespace
