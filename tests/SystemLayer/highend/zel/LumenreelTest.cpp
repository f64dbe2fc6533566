// The frame-animation player and its key events on files written by the LRD writer,
// set up through LumenreelInitFileWork as the container upload sets them up, and played
// by the real joint update frame by frame.
#include "SystemLayer/highend/zel/Lumenreel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/GameSpeed.h"
#include "SystemLayer/highend/zel/JointRenderables.h"
#include "SystemLayer/highend/zel/ObjectRegistry.h"
#include "SystemLayer/highend/zel/Random.h"
#include "SystemLayer/highend/zel/Shake.h"
#include "SystemLayer/highend/zel/SoundEmitters.h"
#include "SystemLayer/highend/zel/Updaters.h"
#include "lrd/LrdWriter.h"
#include "support/FakeSoundPlayers.h"
#include "support/StubLog.h"

namespace {

constexpr int32_t kGroup = 5;

// A file work with its copy behind it, as the upload lays them out.
struct LoadedFile {
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> block;
    size_t size = 0;
    LR_FileWork* work() const { return reinterpret_cast<LR_FileWork*>(block.get()); }
    uint8_t* image() const { return block.get() + kLrpFileWorkBytes; }
};

LoadedFile Load(const std::string& text, LrpSystem* system = LumenreelGetSystem()) {
    const std::vector<uint8_t> bytes = lrd::Build(lrd::Parse(text));
    LoadedFile file;
    file.size = bytes.size();
    const size_t total = (kLrpFileWorkBytes + bytes.size() + 63) / 64 * 64;
    file.block.reset(static_cast<uint8_t*>(std::aligned_alloc(64, total)));
    std::memset(file.block.get(), 0, total);
    std::memcpy(file.image(), bytes.data(), bytes.size());
    file.work()->imageSize = bytes.size();
    LumenreelInitFileWork(system, file.work(), file.image(), kGroup);
    return file;
}

// Where the resource record's run-time handle word lies in the image.
uint8_t* ResourceHandleWord(const LoadedFile& file, int32_t resource) {
    const uint8_t* section = LumenreelWorkSection(file.work(), kLrdSectionResources);
    return file.image() + (section - file.image()) + resource * kLrdResourceSize +
           kLrdResourceHandleOffset;
}

// What a test renderable on layer 7 was sent with the select message.
std::vector<int32_t> gSelected;
int32_t SelectRecorder(Joint*, JointController*, uint32_t message, void* data, void*) {
    if (message == kJointMsgSelect) gSelected.push_back(*static_cast<const int32_t*>(data));
    return 0;
}

class LumenreelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitJointSystem({kActorJointCount, kActorControllerCount}));
        LumenreelInitSystem();
        ASSERT_NE(LumenreelGetSystem(), nullptr);
        InitGameSpeed(1.0f);
        RandomSeed(1);
        gSelected.clear();
        StubRecordCalls(true);
        StubClearCalls();
    }
    void TearDown() override {
        StubRecordCalls(false);
        ShutdownJointSystem();
        LumenreelShutdownSystem();
        InitGameSpeed(1.0f);
    }

    // Starts the named animation of the file on a new joint of the group; its index.
    int32_t Start(const LoadedFile& file, const char* name, JointOwner* owner = nullptr) {
        const int32_t before = CountGroupJoints(kGroup);
        EXPECT_EQ(LumenreelStartByName(0, file.work(), kGroup, name, owner, nullptr, -1), 1);
        EXPECT_EQ(CountGroupJoints(kGroup), before + 1);
        int32_t joint = -1;
        for (int32_t j = 0; j < GetJointCount(); ++j)
            if (IsJointLive(j) && GetJointGroup(j) == kGroup) joint = j;
        return joint;
    }
    // The joint's layer-1 position x after each of count updates (NaN once it is gone).
    std::vector<float> Run(int32_t joint, int32_t count, int32_t channel = kJointChannelPosition) {
        std::vector<float> values;
        for (int32_t i = 0; i < count; ++i) {
            UpdateJoint(joint);
            float v[3];
            GetLayerChannel(GetJointLayer(joint, kLrpUpdaterLayer), channel, v);
            values.push_back(IsJointLive(joint) ? v[0] : NAN);
        }
        return values;
    }
};

TEST_F(LumenreelTest, TracksInterpolateHoldTheirEndsAndStep) {
    const LoadedFile file = Load(R"(
animation a kind 0
track 0
key 5 10 20 30
key 15 20 40 60
track 1
key 3 1 2 3
track 2
key 0 1 1 1
key 4 2 2 2 step
track 4
key 0 0
key 10 1 curve
key 20 0
)");
    const int32_t joint = Start(file, "a");
    ASSERT_GE(joint, 0);
    EXPECT_EQ(GetJoint(joint)->runMode, kJointRunUpdateOnly);
    EXPECT_EQ(GetJoint(joint)->drawLayer, 2u);
    const JointLayer* layer = GetJointLayer(joint, kLrpUpdaterLayer);
    struct Expect {
        int32_t frame;
        float x, rotationY, scale, colour;
    };
    const Expect table[] = {
        {0, 10, 2, 1, 1}, {3, 10, 2, 1, 1}, {4, 10, 2, 2, 1}, {10, 15, 2, 2, 1}, {20, 20, 2, 2, 1}};
    int32_t frame = 0;
    for (const Expect& e : table) {
        while (frame <= e.frame) {
            UpdateJoint(joint);
            ++frame;
        }
        SCOPED_TRACE(e.frame);
        EXPECT_FLOAT_EQ(layer->position[0], e.x);
        EXPECT_FLOAT_EQ(layer->rotation[1], e.rotationY);  // one key holds everywhere
        EXPECT_FLOAT_EQ(layer->scale[0], e.scale);         // the step into frame 4
        EXPECT_FLOAT_EQ(layer->colour[0], e.colour);       // empty: neutral 1
    }
    // The curve from frame 10 runs through (0, 0), (10, 1), (20, 0): at 15 a parabola's 0.75.
    LumenreelAnimState* state = LumenreelJointState(joint);
    ASSERT_NE(state, nullptr);
    state->frame = 15.0f;
    LumenreelChannels channels;
    EXPECT_EQ(LumenreelStep(state, &channels, joint, 1.0f), kLrpStepGoesOn);
    EXPECT_NEAR(channels.alpha, 0.75f, 1e-5f);
    EXPECT_EQ(channels.uv[0], 0.0f);
    EXPECT_TRUE(IsJointLive(joint));  // without flag 0x8 it never ends by itself
}

TEST_F(LumenreelTest, ABranchBackRestartsEveryTrackAndSeeksTheEventsInTheSameStep) {
    // Each pass over frame 2 adds 1 to global 0; the counter in global 1 jumps back twice.
    const LoadedFile file = Load(R"(
animation loop flags 8
track 0
key 0 0
key 4 4
key 8 8
key 12 12
track 8
key 2 event 14 params 0 1 0 1 1
key 8 event 2 params 2 1 1 1 2
)");
    const int32_t joint = Start(file, "loop");
    const std::vector<float> x = Run(joint, 40);
    EXPECT_FLOAT_EQ(x[7], 7.0f);
    EXPECT_FLOAT_EQ(x[8], 2.0f);  // update 9: frame 8 branched back to 2 before the tracks ran
    EXPECT_FLOAT_EQ(x[9], 3.0f);
    EXPECT_EQ(LrdGetGlobalFlag(file.work(), 0), 3u);  // the stretch played three times
    EXPECT_EQ(LrdGetGlobalFlag(file.work(), 1), 0u);  // and the counter is back at 0
    EXPECT_FALSE(IsJointLive(joint));                 // then it went on to its end
}

TEST_F(LumenreelTest, ABranchToItsOwnFrameHoldsTheAnimationUntilItsConditionFails) {
    const LoadedFile file = Load(R"(
animation hold
track 0
key 0 0
key 10 10
track 8
key 5 event 2 params 5 3 1 2 0
)");
    const int32_t joint = Start(file, "hold");
    const std::vector<float> held = Run(joint, 12);
    for (int32_t i = 5; i < 12; ++i)
        EXPECT_FLOAT_EQ(held[i], 5.0f) << i;
    LrdSetGlobalFlag(file.work(), 2, 1);  // global 2 is no longer 0
    const std::vector<float> free = Run(joint, 3);
    EXPECT_GT(free[2], 5.0f);
}

TEST_F(LumenreelTest, AtSpeedZeroDueEventsFireButTheFrameStands) {
    const LoadedFile file = Load(R"(
animation still
track 0
key 0 0
key 10 10
track 8
key 0 event 14 params 0 1 0 1 1
key 0 event 14 params 0 1 0 1 1
key 1 event 14 params 0 1 3 1 1
)");
    GetGameSpeed()->factor = 0.0f;
    const int32_t joint = Start(file, "still");
    const std::vector<float> x = Run(joint, 5);
    EXPECT_EQ(LrdGetGlobalFlag(file.work(), 0), 2u);
    EXPECT_EQ(LrdGetGlobalFlag(file.work(), 3), 0u);
    EXPECT_EQ(x[4], 0.0f);
    EXPECT_EQ(LumenreelJointState(joint)->frame, 0.0f);
    // The owner's speed factor multiplies the advance too.
    GetGameSpeed()->factor = 1.0f;
    JointOwner owner;
    InitJointOwner(&owner);
    owner.speedFactor = 0.5f;
    const int32_t slow = Start(file, "still", &owner);
    Run(slow, 4);
    EXPECT_EQ(LumenreelJointState(slow)->frame, 2.0f);
}

TEST_F(LumenreelTest, FlagEightEndsOnlyOnceTheLastTrackReachesItsLastKey) {
    const LoadedFile file = Load(R"(
animation end flags 8
track 9
key 0
key 10
track 8
key 3 event 12 params
)");
    const int32_t joint = Start(file, "end");
    for (int32_t update = 1; update <= 10; ++update)
        ASSERT_EQ(UpdateJoint(joint), 1) << update;
    EXPECT_EQ(UpdateJoint(joint), 2);  // frame 10: every track at its last key, no event left
    EXPECT_FALSE(IsJointLive(joint));
}

TEST_F(LumenreelTest, ACameraAimsTheSceneCameraAndARootMovesTheFileFrame) {
    const LoadedFile camera = Load(R"(
animation cam kind 2
track 0
key 0 1 2 3
animation far kind 2
track 0
key 0 1 2 3
track 2
key 0 0 0 10
)");
    float eye[3];
    Run(Start(camera, "cam"), 1);
    JointGetCameraPosition(eye);
    EXPECT_FLOAT_EQ(eye[0], 1.0f);  // an empty scale track: distance 0
    EXPECT_FLOAT_EQ(eye[2], 3.0f);
    const int32_t far = Start(camera, "far");
    Run(far, 1);
    JointGetCameraPosition(eye);
    EXPECT_FLOAT_EQ(eye[2], 13.0f);
    EXPECT_EQ(GetJointLayer(far, kLrpUpdaterLayer)->scale[2],
              1.0f);  // the scale went to the colour
    EXPECT_EQ(GetJointLayer(far, kLrpUpdaterLayer)->colour[2], 10.0f);

    const LoadedFile root = Load(R"(
design 1280 720
animation frame kind 3
track 0
key 0 0.5 0.25 0
)");
    EXPECT_FLOAT_EQ(root.work()->scaleX, 1.5f);
    const int32_t joint = Start(root, "frame");
    EXPECT_EQ(GetJoint(joint)->drawLayer, 1u);
    Run(joint, 1);
    EXPECT_FLOAT_EQ(root.work()->matrix.m[12], -640.0f);
    EXPECT_FLOAT_EQ(root.work()->matrix.m[13], -180.0f);
}

TEST_F(LumenreelTest, StartingByNameAndFindingJointsByName) {
    const LoadedFile file = Load(R"(
animation b priority 2500 layer 9 flags 0x1810
animation b
animation c kind 1 flags 0x40
)");
    EXPECT_EQ(LumenreelStartByName(0, file.work(), kGroup, "none", nullptr, nullptr, -1), 0);
    EXPECT_EQ(LumenreelStartByName(0, nullptr, kGroup, "b", nullptr, nullptr, -1), 0);
    EXPECT_EQ(CountGroupJoints(kGroup), 0);
    const LoadedFile noAuto = Load("animation x\n");
    EXPECT_EQ(LumenreelStartByName(0, noAuto.work(), kGroup, nullptr, nullptr, nullptr, -1), 0);
    EXPECT_EQ(CountGroupJoints(kGroup), 0);

    JointOwner owner;
    InitJointOwner(&owner);
    const float at[3] = {7, 8, 9};
    EXPECT_EQ(LumenreelStartByName(0, file.work(), kGroup, "b", &owner, at, -1), 2);
    EXPECT_EQ(LumenreelStartByName(1, file.work(), kGroup, "b", &owner, at, -1),
              -1);  // the group is busy
    const int32_t first = LumenreelFindJoint(&owner, "b", 0),
                  second = LumenreelFindJoint(&owner, "b", 1);
    EXPECT_EQ(first, GetOwnerFirstJoint(&owner));
    EXPECT_EQ(second, GetNextOwnerJoint(first));
    EXPECT_EQ(LumenreelFindJoint(&owner, "b", 2), -1);
    EXPECT_EQ(GetJointLayer(second, 0)->position[1], 8.0f);
    // The first record: priority clamped for the VM, an out-of-range layer class as 0, layer 7
    // camera facing without its x and y axes.
    EXPECT_EQ(GetJoint(first)->drawPriority, 1999u);
    EXPECT_EQ(GetJoint(first)->drawLayer, 1u);  // a 2D part of class 0
    EXPECT_EQ(GetJointLayer(first, kLrpPartLayer)->mode, kJointModeFaceCamera);
    EXPECT_EQ(GetJointLayer(first, kLrpPartLayer)->axisFlags, kJointAxisZ);
    EXPECT_STREQ(GetPlayingAnimationName(GetJointController(first, 1, 1)), "b");
    // Variables of the owner's joints.
    EXPECT_EQ(LumenreelOwnerSetLocalVar(&owner, 3, 42), 2);
    EXPECT_EQ(LumenreelJointGetLocalVar(second, 3), 42);
    EXPECT_EQ(LumenreelJointGetLocalVar(second, 16), -1);
    uint32_t value = 0;
    EXPECT_EQ(LumenreelSetOwnerVar(&owner, 1, 9), 1);
    EXPECT_EQ(LumenreelGetOwnerVar(&owner, 1, &value), 1);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(LumenreelGetOwnerVar(&owner, 4, &value), -1);
    EXPECT_EQ(LrdGetGlobalFlag(file.work(), 64), 0u);
    EXPECT_EQ(LrdSetGlobalFlag(file.work(), 64, 1), 0);

    // Layer class 1 from flag 0x40 on a 2D part: actor layer 3.
    EXPECT_EQ(LumenreelStartByName(0, file.work(), kGroup + 1, "c", &owner, nullptr, -1), 1);
    EXPECT_EQ(GetJoint(LumenreelFindJoint(&owner, "c", 0))->drawLayer, 3u);
}

TEST_F(LumenreelTest, TweenEventsDrawTheirRandomValuesAndDurations) {
    // Scale of layer 2, absolute, x drawn between 1 and 3 and copied to y and z; then a
    // relative position tween whose duration is drawn between 5 and 10.
    const LoadedFile file = Load(R"(
animation t
track 8
key 0 event 5 size 64 params 65 2 2 1 0 3 0 0 1 0 0 0 0 0 2 2
key 1 event 5 params 8 3 0 10 5 1 1 1 0 0 0 0 0
)");
    const int32_t joint = Start(file, "t");
    Run(joint, 2);
    const JointController* tween = GetJointController(joint, 3, kJointChannelPosition);
    ASSERT_NE(tween, nullptr);
    const int32_t duration = reinterpret_cast<const TweenPayload*>(tween->payload)->duration;
    EXPECT_GE(duration, 5);
    EXPECT_LE(duration, 10);
    Run(joint, 3);
    const JointLayer* scaled = GetJointLayer(joint, 2);
    EXPECT_GE(scaled->scale[0], 1.0f);
    EXPECT_LE(scaled->scale[0], 3.0f);
    EXPECT_EQ(scaled->scale[1], scaled->scale[0]);
    EXPECT_EQ(scaled->scale[2], scaled->scale[0]);
}

TEST_F(LumenreelTest, KillAttachSelectAndShakeEvents) {
    const LoadedFile file = Load(R"(
animation k kind 0
track 0
key 0 0
key 20 20
track 8
key 1 event 3 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7 0
key 2 event 6 params 4 2 6
key 3 event 9 params 0 7 999
key 4 event 13 params 0x12 1 1 1 20 5 6 7 0 0
key 6 event 9 params 0 1 0
resource m file models/box.zkn kind 1
)");
    const std::vector<uint8_t> before(file.image(), file.image() + file.size);
    const int32_t joint = Start(file, "k");
    ASSERT_GE(
        AttachController(joint, kLrpPartLayer, 0, kJointControllerRenderable, SelectRecorder, 0),
        0);
    Run(joint, 3);
    // The model's handle is 0: nothing attached, but p15 still went to layer 7's renderable;
    // then the select event's value drawn between 4 and 6.
    ASSERT_EQ(gSelected.size(), 2u);
    EXPECT_EQ(gSelected[0], 7);
    EXPECT_GE(gSelected[1], 4);
    EXPECT_LE(gSelected[1], 6);
    EXPECT_TRUE(StubCalls().empty());
    EXPECT_EQ(GetJointLayer(joint, kLrpPartLayer)->renderState & 0x1800, 0x800u);
    Run(joint, 1);  // kill 999: the renderable goes
    EXPECT_FALSE(HasJointController(joint, kLrpPartLayer, 0));
    Run(joint, 1);  // the shake: amplitude 0 without flag 0x1, the file untouched
    const ShakeEffect* shake = GetJointShake();
    EXPECT_NE(shake->flags & kShakeActive, 0u);
    EXPECT_EQ(shake->flags & kShakeFadeAtEnd, kShakeFadeAtEnd);
    EXPECT_EQ(shake->joint, joint);
    EXPECT_EQ(shake->amplitudeTo[0], 0.0f);
    EXPECT_EQ(shake->amplitudeTo[1], 6.0f);
    EXPECT_EQ(shake->amplitudeTo[2], 0.0f);
    EXPECT_EQ(std::vector<uint8_t>(file.image(), file.image() + file.size), before);
    // Kill code 0 on layer 1 at frame 6 stops the animation where it stands (before its
    // tracks ran); the joint lives on.
    const std::vector<float> frozen = Run(joint, 4);
    EXPECT_FLOAT_EQ(frozen[0], 5.0f);
    EXPECT_FLOAT_EQ(frozen[1], 5.0f);
    EXPECT_FLOAT_EQ(frozen[3], 5.0f);
    EXPECT_TRUE(IsJointLive(joint));
    EXPECT_EQ(LumenreelJointState(joint), nullptr);
}

TEST_F(LumenreelTest, AttachAndTrailEventsResolveTheirResourcesThroughTheRegistry) {
    const LoadedFile file = Load(R"(
animation a kind 1
track 8
key 0 event 3 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 0
key 0 event 3 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 1
key 0 event 11 params 0x40000001 2 8 0 1 0 0 2 0 0 3 0 0 4 0 0
resource m file box.zkn kind 1
resource l file page.tib kind 5
)");
    int model = 0, layout = 0;
    const uint32_t modelId = ObjectIdFor(&model, kObjectMesh);
    std::memcpy(ResourceHandleWord(file, 0), &modelId, 4);
    const uint32_t layoutId = ObjectIdFor(&layout, kObjectLayout);
    std::memcpy(ResourceHandleWord(file, 1), &layoutId, 4);
    ObjectIdRelease(&layout);  // a stale id is no object
    const int32_t joint = Start(file, "a");
    Run(joint, 1);
    ObjectIdRelease(&model);
    // The model went onto layer 7 and the trail's two ribbons then onto layers 7 and 6;
    // the stale layout attached nothing.
    for (const int32_t layer : {7, 6}) {
        const JointController* controller = GetJointController(joint, layer, 0);
        ASSERT_NE(controller, nullptr);
        const auto* ribbon = reinterpret_cast<const RibbonPayload*>(controller->payload);
        EXPECT_EQ(ribbon->renderWord, kRibbonRenderWord);
        EXPECT_EQ(ribbon->trail.interval, 2);
        EXPECT_EQ(ribbon->trail.segments, 8);
        EXPECT_EQ(ribbon->trail.edgeA[0], layer == 7 ? 1.0f : 3.0f);
        EXPECT_EQ(ribbon->trail.edgeB[0], layer == 7 ? 2.0f : 4.0f);
    }
    EXPECT_EQ(GetJointLayer(joint, 7)->renderState, 0x1401u | 0x20000u);
    EXPECT_EQ(GetJointLayer(joint, 6)->renderState, 0x1401u | 0x20000u);
}

TEST_F(LumenreelTest, SoundEventsPlayCuesBySystemIndexAndByResourceName) {
    const testchild::Result result = fakesound::RunWithSound([this](fakesound::Players& players) {
        std::string failures;
        InitSoundEmitters(kEmitterEntrySize, kEmitterRequestedCount);
        const LoadedFile file = Load(R"(
animation s
track 8
key 0 event 10 params 0 0 0 0 0 0 1 0 0
key 1 event 10 params 0 0 0 0 0 0 39 0 0
key 2 event 10 params 0 3 0 0 0 0 0 0 0
key 3 event 10 params 6 3 0.5 0 0 0 0 0 1
key 4 event 10 params 0 3 0 0 0 0 0 0 2
key 5 event 10 params 0 3 0 0 0 0 0 0 9
resource 711001 file se/blood.acb kind 7
resource hit file se/blood.acb kind 7
resource other file se/whoosh.acb kind 7
)");
        int bank = 0;
        const uint32_t id = ObjectIdFor(&bank, kObjectCueSheet);
        for (int32_t r = 0; r < 3; ++r)
            std::memcpy(ResourceHandleWord(file, r), &id, 4);
        const int32_t joint = Start(file, "s");
        Run(joint, 6);
        // Index 1 of the cue table is 98; 39 is outside it; "711001" is silent; "blood" is
        // cue 10, another name cue 14; resource 9 does not exist.
        if (players.cues != std::vector<int32_t>{98, 10, 14}) failures += "cues\n";
        int32_t emitters = 0;
        for (int32_t slot = 0; slot < GetEmitterCapacity(); ++slot) {
            const SoundEmitter* emitter = GetEmitterAt(slot);
            if (emitter == nullptr) continue;
            ++emitters;
            if (emitter->joint != joint || emitter->group != kGroup) failures += "emitter joint\n";
            if (emitter->volume == 0.5f &&
                emitter->kind != (kEmitterSoundEffect | kEmitterPositional | kEmitterFollowsJoint))
                failures += "positional\n";
        }
        if (emitters != 2) failures += "emitters " + std::to_string(emitters) + "\n";
        ObjectIdRelease(&bank);
        ShutdownSoundEmitters();
        return failures;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

// A handler that answers none of the result bits.
uint32_t AnswersNothing(LumenreelAnimState* state, const LrdEvent*, const uint32_t*, int32_t) {
    state->localVars[0] += 1;
    return 0;
}

TEST_F(LumenreelTest, DamagedFilesStepToAnEnd) {
    LumenreelRegisterEvent(LumenreelGetSystem(), 20, AnswersNothing);
    EXPECT_EQ(LumenreelRegisterEvent(LumenreelGetSystem(), 64, AnswersNothing), 0);  // ignored
    const LoadedFile file = Load(R"(
animation d flags 8
track 0
key 0 0
key 5 5
key 9 9
track 8
key 0 event 20
key 1 event 1 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 99 0
key 1 event 3 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 99
key 1 event 5 params 0 9 0 1 0 1 1 1 0 0 0 0 0
key 1 event 10 params 0 0 0 0 0 0 -1 0 0
key 1 event 14 params 0 7 0 0 1
key 1 event 2 params 0 1 1 99 0
key 2 event 63
key 3 event 0
)");
    // Key 1 of track 0 links back to key 0 (a cycle); the last event lies past the end.
    const LrdImage image = LumenreelWorkFile(file.work());
    const uint8_t* keys = LrdGetSection(image, kLrdSectionKeys);
    uint8_t* key1 = file.image() + (keys - file.image()) + 1 * kLrdKeySize;
    const int32_t zero = 0;
    std::memcpy(key1 + 20, &zero, 4);
    uint8_t* lastEvent = file.image() + (keys - file.image()) + 11 * kLrdKeySize;
    const uint32_t past = static_cast<uint32_t>(file.size) + 100;
    std::memcpy(lastEvent + 12, &past, 4);
    const int32_t joint = Start(file, "d");
    Run(joint, 30);
    EXPECT_EQ(CountGroupJoints(kGroup), 1);                   // no spawn of animation 99
    EXPECT_EQ(LumenreelJointState(joint)->localVars[0], 1u);  // the silent handler ran once
    EXPECT_TRUE(StubCalls().empty());
    EXPECT_TRUE(IsJointLive(joint));  // the event past the end stalls its track
}

TEST(LumenreelSystemTest, WithoutTheSystemBlockNothingStartsOrSteps) {
    ASSERT_TRUE(InitJointSystem({kActorJointCount, kActorControllerCount}));
    const LoadedFile file = Load("animation a flags 1\ntrack 0\nkey 0 1\n", nullptr);
    EXPECT_EQ(file.work()->system, nullptr);
    EXPECT_EQ(LumenreelStartByName(0, file.work(), kGroup, nullptr, nullptr, nullptr, -1), 0);
    EXPECT_EQ(StartLumenreel(3, file.work(), 0), -1);
    EXPECT_EQ(CountGroupJoints(kGroup), 0);
    // A work set up with a design size of 0 scales by 1.
    const LoadedFile flat = Load("design 0 0\nanimation a\n", nullptr);
    EXPECT_EQ(flat.work()->scaleX, 1.0f);
    EXPECT_EQ(flat.work()->scaleY, 1.0f);
    ShutdownJointSystem();
}

}  // namespace
