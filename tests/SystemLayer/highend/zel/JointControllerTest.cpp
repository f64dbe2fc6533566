/*
 * Drives the joint system with a fake renderable and a fake updater and compares what they were
 * called with, and in what order, against expected lists. The fakes write to file-level globals:
 * an event log, the answers they are to give, and the values seen at the last sync. SetUp builds a
 * fresh pool and resets the log, the answers and the release hook, so a test attaches controllers,
 * sets answers, calls UpdateJoint or a kill function and then reads the globals. Several tests
 * finish by emptying the ring of free controllers, which shows whether one was lost or returned
 * twice.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/JointSystem.h"

namespace {

// What the test controllers saw, in order: "u<slot>@<layer>" for an updater call,
// "r<message>@<layer>" for a renderable message.
std::vector<std::string> gEvents;
// Answers of the test renderable by message, and of the test updater.
int32_t gRenderAnswer[16];
// One answer serves every updater, so a test that needs different answers changes it between
// updates.
int32_t gUpdaterAnswer;
// What the renderable saw with its last sync message.
float gSeenColour[3];
float gSeenAlpha;
uint32_t gSeenRenderState;
Matrix44 gSeenMatrix;
// Run by the renderable on its release message, when set.
void (*gOnRelease)(Joint* joint) = nullptr;

// Stands in for a real renderable: it logs the message, runs the release hook if one is set, and
// returns the answer stored for that message. Only sync and draw carry a layer number in the log;
// other messages, such as "r4" for a release, are logged by number alone.
int32_t TestRenderable(Joint* joint, JointController* /*controller*/, uint32_t message, void* data,
                       void* /*arg*/) {
    if (message == kJointMsgSync) {
        // The values are copied out through the parameter pointers here because the tests look at
        // them after UpdateJoint has returned. With several renderables on a joint, the globals
        // hold what the last one synced saw.
        const auto* params = static_cast<const JointDrawParams*>(data);
        for (int i = 0; i < 3; ++i) gSeenColour[i] = params->colour[i];
        gSeenAlpha = *params->alpha;
        gSeenRenderState = params->renderState;
        gSeenMatrix = *params->matrix;
        gEvents.push_back("r11@" + std::to_string(params->layer));
    } else if (message == kJointMsgDraw) {
        gEvents.push_back("r1@" + std::to_string(static_cast<const JointDrawParams*>(data)->layer));
    } else {
        gEvents.push_back("r" + std::to_string(message));
    }
    // The hook runs after the event is logged, so the release appears in the log ahead of anything
    // the hook itself sets off.
    if (message == kJointMsgRelease && gOnRelease != nullptr) gOnRelease(joint);
    // The answer table has 16 entries; a message number beyond them is answered with 0.
    return message < 16 ? gRenderAnswer[message] : 0;
}

int32_t TestUpdater(int32_t slot, JointController* /*controller*/, const Matrix44* /*matrix*/,
                    JointLayer* layer) {
    gEvents.push_back("u" + std::to_string(slot));
    // The step stays in the layer, so the x of a later matrix counts how many updater calls led up
    // to it.
    layer->position[0] += 1.0f;
    return gUpdaterAnswer;
}

class JointControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that need a small pool call InitJointSystem again with their own sizes, which
        // replaces this one.
        ASSERT_TRUE(InitJointSystem({kActorJointCount, kActorControllerCount}));
        gEvents.clear();
        for (int32_t& answer : gRenderAnswer) answer = 0;
        gUpdaterAnswer = kUpdaterKeep;
        gOnRelease = nullptr;
    }
    void TearDown() override { ShutdownJointSystem(); }

    // A renderable goes into slot 0 here; updaters take the slot they are given, and the tests use
    // 1 and above for them.
    static int32_t AttachRenderable(int32_t joint, int32_t layer) {
        return AttachController(joint, layer, 0, kJointControllerRenderable, TestRenderable, 0);
    }
    static int32_t AttachUpdater(int32_t joint, int32_t layer, int32_t slot) {
        return AttachController(joint, layer, slot, kJointControllerUpdater, TestUpdater, 0);
    }
};

// Every controller can be taken once and only once: no index sits in the ring twice and
// none was lost from it.
void ExpectRingWhole() {
    // Nothing taken here is put back, so this belongs at the end of a test, once no joint holds a
    // controller. One that is still attached would leave the set smaller than the controller
    // count.
    std::set<int32_t> taken;
    for (int32_t index; (index = TakeFreeController()) >= 0;) {
        EXPECT_TRUE(taken.insert(index).second) << "controller " << index << " taken twice";
        GetController(index)->type = kJointControllerUpdater;  // hold it while counting
    }
    EXPECT_EQ(static_cast<int32_t>(taken.size()), GetControllerCount());
}

TEST_F(JointControllerTest, AttachingFillsTheSlotAndMakesTheJointWhole) {
    ASSERT_EQ(CreateJoint(3, 0, nullptr), 3);
    // The joint is hidden and frozen first, so that finding every flag set afterwards proves the
    // attachment did it.
    SetJointActiveFlags(3, true, true, false);
    const int32_t index = AttachController(3, 2, 4, kJointControllerUpdater, TestUpdater, 77);
    ASSERT_GE(index, 0);
    EXPECT_EQ(GetJoint(3)->flags, kJointFlagsAll);  // shown and unfrozen
    EXPECT_EQ(GetJointLayer(3, 2)->slots[4], index);
    const JointController* controller = GetJointController(3, 2, 4);
    ASSERT_EQ(controller, GetController(index));
    EXPECT_EQ(controller->type, kJointControllerUpdater);
    EXPECT_EQ(controller->user, 77u);
    EXPECT_TRUE(HasJointController(3, 2, 4));
    EXPECT_FALSE(HasJointController(3, 2, 5));

    // A free joint becomes live, without an owner.
    EXPECT_GE(AttachUpdater(8, 0, 1), 0);
    EXPECT_TRUE(IsJointLive(8));
    // A type the system does not know is refused.
    EXPECT_EQ(AttachController(3, 0, 0, kJointControllerFree, TestRenderable, 0), -1);
}

TEST_F(JointControllerTest, AttachingIntoAnOccupiedSlotReleasesTheOldRenderableFirst) {
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    const int32_t first = AttachRenderable(1, 0);
    gEvents.clear();
    // The new controller is taken from the ring before the old one is given back, which is why the
    // two indices differ.
    const int32_t second = AttachRenderable(1, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r4"}));
    EXPECT_EQ(GetController(first)->type, kJointControllerFree);
    EXPECT_EQ(GetJointLayer(1, 0)->slots[0], second);
}

TEST_F(JointControllerTest, AnExhaustedRingRefusesAndTheSlotKeepsItsController) {
    // With only three controllers, the three attachments below use up the ring, and replacing slot
    // 0 would need a fourth.
    ASSERT_TRUE(InitJointSystem({4, 3}));
    ASSERT_EQ(CreateJoint(0, 0, nullptr), 0);
    const int32_t kept = AttachRenderable(0, 0);
    ASSERT_GE(AttachUpdater(0, 0, 1), 0);
    ASSERT_GE(AttachUpdater(0, 0, 2), 0);
    gEvents.clear();
    EXPECT_EQ(AttachRenderable(0, 0), -1);
    EXPECT_EQ(GetJointLayer(0, 0)->slots[0], kept);
    EXPECT_TRUE(gEvents.empty());  // the old renderable was not told to release
    EXPECT_EQ(TakeFreeController(), -1);
    // Freed controllers come back round the ring.
    EXPECT_EQ(KillController(0, 0, 1), 1);
    EXPECT_EQ(KillController(0, 0, 1), 1);  // an empty slot
    // The one controller freed by the kill is enough for this attachment, even on another layer
    // and slot.
    EXPECT_GE(AttachUpdater(0, 3, 6), 0);
}

TEST_F(JointControllerTest, UpdateRunsUpdatersCompositionTintAndRenderableInOrder) {
    ASSERT_EQ(CreateJoint(2, 0, nullptr), 2);
    // Slot 3 is filled before slot 1 on purpose: the expected log has "u1" first, so updaters run
    // by slot number and not by the order of attachment.
    AttachUpdater(2, 0, 3);
    AttachUpdater(2, 0, 1);
    AttachRenderable(2, 0);
    AttachUpdater(2, 1, 6);
    AttachRenderable(2, 1);
    EXPECT_EQ(UpdateJoint(2), 1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"u1", "u3", "r11@0", "r1@0", "r7", "u6", "r11@1",
                                                 "r1@1", "r7"}));
    // Layer 1's renderable sees layer 0's updates (two steps of 1) and its own (one).
    EXPECT_FLOAT_EQ(gSeenMatrix.m[12], 3.0f);

    struct Case {
        bool hide, freeze;
        uint32_t mask;
        std::vector<std::string> events;
    };
    // Hiding the joint or masking out the draw flag drops only the draw message, so updaters, sync
    // and advance go on. Freezing it or masking out the update flag leaves the draw messages
    // alone. The joint's own flags and the global mask lead to the same lists.
    const Case cases[] = {
        {true, false, kJointFlagsAll, {"u1", "u3", "r11@0", "r7", "u6", "r11@1", "r7"}},
        {false, true, kJointFlagsAll, {"r1@0", "r1@1"}},
        {false, false, ~kJointFlagDraw, {"u1", "u3", "r11@0", "r7", "u6", "r11@1", "r7"}},
        {false, false, ~kJointFlagUpdate, {"r1@0", "r1@1"}},
    };
    for (const Case& c : cases) {
        SetJointActiveFlags(2, c.hide, c.freeze, false);
        SetJointEnableMask(c.mask);
        gEvents.clear();
        EXPECT_EQ(UpdateJoint(2), 1);
        EXPECT_EQ(gEvents, c.events) << c.hide << c.freeze << " mask " << std::hex << c.mask;
    }
    EXPECT_EQ(UpdateJoint(9), -1);
}

TEST_F(JointControllerTest, AnUpdaterThatFinishesIsReleasedAndOneThatAnswersTwoEndsTheJoint) {
    ASSERT_EQ(CreateJoint(4, 0, nullptr), 4);
    const int32_t updater = AttachUpdater(4, 0, 2);
    // A finished updater loses its own slot and controller, yet the joint lives on and UpdateJoint
    // still returns 1.
    gUpdaterAnswer = kUpdaterFinished;
    EXPECT_EQ(UpdateJoint(4), 1);
    EXPECT_EQ(GetJointLayer(4, 0)->slots[2], -1);
    EXPECT_EQ(GetController(updater)->type, kJointControllerFree);

    AttachUpdater(4, 1, 1);
    AttachRenderable(4, 1);
    AttachRenderable(4, 0);
    AttachUpdater(4, 2, 1);
    gUpdaterAnswer = kUpdaterDestroyJoint;
    gEvents.clear();
    // The result 2 tells the caller that the joint ended during its own update, so its index is
    // free again.
    EXPECT_EQ(UpdateJoint(4), 2);
    // Layer 0 drew; layer 1's updater ended the joint, so its renderable only released
    // and layer 2 never ran.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r11@0", "r1@0", "r7", "u1", "r4", "r4"}));
    EXPECT_FALSE(IsJointLive(4));
    ExpectRingWhole();
}

TEST_F(JointControllerTest, AColourFactorOfExactlyOneLeavesTheOwnerTintUnclamped) {
    JointOwner owner;
    InitJointOwner(&owner);
    owner.colour[0] = owner.colour[1] = owner.colour[2] = 1.5f;
    owner.alpha = 2.0f;
    ASSERT_EQ(CreateJoint(1, 0, &owner), 1);
    AttachRenderable(1, 0);
    SetLayerChannel(GetJointLayer(1, 0), kJointChannelColour, 1.0f, 0.99f, 0.5f);
    SetLayerChannel(GetJointLayer(1, 0), kJointChannelAlpha, 1.5f, 0.0f, 0.0f);
    UpdateJoint(1);
    // The owner's 1.5 times a factor of 1.0 is left at 1.5. With 0.99 the product 1.485 is clamped
    // to 1, and with 0.5 it is 0.75, below the limit. Alpha is not clamped: 2.0 times 1.5 gives
    // 3.0.
    EXPECT_FLOAT_EQ(gSeenColour[0], 1.5f);
    EXPECT_FLOAT_EQ(gSeenColour[1], 1.0f);
    EXPECT_FLOAT_EQ(gSeenColour[2], 0.75f);
    EXPECT_FLOAT_EQ(gSeenAlpha, 3.0f);
    EXPECT_EQ(gSeenRenderState, kJointRenderStateNone);

    // Options bit 0: the update does not start from the owner.
    GetJoint(1)->options = kJointOptionNoOwnerBase;
    UpdateJoint(1);
    // Without the owner the tint starts from 1, so the layer's own factors come through: 1.0 for
    // red and 1.5 for alpha.
    EXPECT_FLOAT_EQ(gSeenColour[0], 1.0f);
    EXPECT_FLOAT_EQ(gSeenAlpha, 1.5f);

    // An owner's override replaces the layer's word outright, so 0x6 is seen and not 0x2. An
    // override that contains the none value gives way to the layer again.
    owner.renderStateOverride = 0x6;
    GetJointLayer(1, 0)->renderState = 0x2;
    UpdateJoint(1);
    EXPECT_EQ(gSeenRenderState, 0x6u);
    owner.renderStateOverride = kJointRenderStateNone | 0x6;
    UpdateJoint(1);
    EXPECT_EQ(gSeenRenderState, 0x2u);
}

TEST_F(JointControllerTest, ARenderableIsReleasedWhenItsAnswersSumToOneOrMore) {
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    struct Case {
        int32_t sync, draw, advance;
        bool released;
    };
    // The three answers of one update are added up: 1 - 1 + 0 is 0 and keeps the renderable, 2 + 0
    // - 1 is 1 and releases it. In the last row a 32-bit sum would wrap to -2 and keep it, so the
    // sum has to be wider.
    const Case cases[] = {
        {1, -1, 0, false},
        {0, 0, 1, true},
        {0, 0, 0, false},
        {2, 0, -1, true},
        {0x7FFFFFFF, 0x7FFFFFFF, 0, true},  // summed without overflow
    };
    for (const Case& c : cases) {
        const int32_t index = AttachRenderable(1, 0);
        gRenderAnswer[kJointMsgSync] = c.sync;
        gRenderAnswer[kJointMsgDraw] = c.draw;
        gRenderAnswer[kJointMsgAdvance] = c.advance;
        gEvents.clear();
        UpdateJoint(1);
        EXPECT_EQ(GetJointLayer(1, 0)->slots[0] == -1, c.released) << c.sync << c.draw << c.advance;
        EXPECT_EQ(gEvents.back() == "r4", c.released);
        // A renderable that was kept is removed by hand, so the next case starts with an empty
        // slot. Otherwise its attachment would be a replacement and would send a release of its
        // own.
        if (!c.released) KillController(1, 0, 0);
        EXPECT_EQ(GetController(index)->type, kJointControllerFree);
    }
}

TEST_F(JointControllerTest, MessagesReachOnlyRenderablesAndAnAnswerOfOneReleasesTheLayer) {
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    AttachRenderable(1, 3);
    AttachUpdater(1, 3, 2);
    int32_t value = 5;
    EXPECT_EQ(SendControllerMessage(1, 3, 2, kJointMsgSelect, &value, nullptr), -1);  // updater
    EXPECT_EQ(SendControllerMessage(1, 3, 4, kJointMsgSelect, &value, nullptr), -1);  // empty
    EXPECT_EQ(SendControllerMessage(2, 3, 0, kJointMsgSelect, &value, nullptr), -1);  // free
    // A message sent directly follows another rule than an update: an answer of 7 is just handed
    // back, and only the answer 1 releases the layer, including the updater beside the renderable.
    gRenderAnswer[kJointMsgSelect] = 7;
    EXPECT_EQ(SendControllerMessage(1, 3, 0, kJointMsgSelect, &value, nullptr), 7);
    EXPECT_TRUE(HasJointController(1, 3, 2));
    gRenderAnswer[kJointMsgSpeed] = 1;
    EXPECT_EQ(SendControllerMessage(1, 3, 0, kJointMsgSpeed, &value, nullptr), 1);
    EXPECT_FALSE(HasJointController(1, 3, 0));
    EXPECT_FALSE(HasJointController(1, 3, 2));
}

void DestroyJointOne(Joint* /*joint*/) {
    // The hook is cleared first, because DestroyJoint sends release messages too and would
    // otherwise run this function again.
    gOnRelease = nullptr;
    DestroyJoint(1);
}

void ReleaseOwnLayer(Joint* /*joint*/) {
    // The hook stays set, so this ends only if the nested call does not send the release to the
    // same renderable a second time.
    KillLayerControllers(1, 0);
}

TEST_F(JointControllerTest, ReleasesThatReenterTheSystemKeepTheRingWhole) {
    ASSERT_TRUE(InitJointSystem({4, 16}));
    // A renderable whose release destroys its joint: the layer walk stops there.
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    AttachRenderable(1, 0);
    AttachUpdater(1, 0, 1);
    AttachUpdater(1, 0, 6);
    AttachRenderable(1, 5);
    gOnRelease = DestroyJointOne;
    // The first release destroys the joint while this call is still walking layer 0. The walk must
    // not then free slots 1 and 6 again, and the renderable on layer 5 goes with the joint.
    KillLayerControllers(1, 0);
    EXPECT_FALSE(IsJointLive(1));
    EXPECT_FALSE(HasJointController(1, 5, 0));

    // A renderable whose release reaches its own slot again.
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    AttachRenderable(1, 0);
    AttachUpdater(1, 0, 3);
    gOnRelease = ReleaseOwnLayer;
    DestroyJoint(1);
    gOnRelease = nullptr;
    EXPECT_FALSE(IsJointLive(1));
    ExpectRingWhole();
}

// Out-of-range joints, layers and slots are answered as for a free joint.
TEST_F(JointControllerTest, ArgumentsOutsideThePoolAreAnsweredAsFree) {
    // Joint 0 is live, so the rows with a bad layer or slot are refused for their range and not
    // because the joint is free.
    ASSERT_EQ(CreateJoint(0, 0, nullptr), 0);
    struct Case {
        int32_t joint, layer, slot;
    };
    const Case cases[] = {
        {-1, 0, 0}, {kActorJointCount, 0, 0}, {0, kJointLayerCount, 0}, {0, 0, kJointSlotCount},
        {0, -1, 0}, {0, 0, -1},                {INT32_MIN, 0, 0},       {INT32_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.joint << " " << c.layer << " " << c.slot);
        EXPECT_EQ(AttachController(c.joint, c.layer, c.slot, kJointControllerUpdater, TestUpdater, 0), -1);
        EXPECT_EQ(KillController(c.joint, c.layer, c.slot), -1);
        KillLayerControllers(c.joint, c.layer);
        EXPECT_EQ(SendControllerMessage(c.joint, c.layer, c.slot, 2, nullptr, nullptr), -1);
        EXPECT_EQ(GetJointController(c.joint, c.layer, c.slot), nullptr);
        EXPECT_FALSE(HasJointController(c.joint, c.layer, c.slot));
        if (c.layer != 0) {
            EXPECT_EQ(GetJointLayer(c.joint, c.layer), nullptr);
        }
        // What follows depends on the joint index alone. For joint 0 these calls are valid and
        // would destroy the joint that the last checks need.
        if (c.joint == 0) continue;
        EXPECT_EQ(GetJoint(c.joint), nullptr);
        EXPECT_EQ(GetJointLayer(c.joint, 0), nullptr);
        EXPECT_FALSE(IsJointLive(c.joint));
        EXPECT_EQ(GetJointLiveState(c.joint), 0);
        EXPECT_EQ(GetJointGroup(c.joint), -1);
        EXPECT_EQ(GetJointOwner(c.joint), nullptr);
        EXPECT_EQ(GetNextOwnerJoint(c.joint), -1);
        EXPECT_EQ(CreateJoint(c.joint, 0, nullptr), -1);
        EXPECT_EQ(ActorCreateJoint(c.joint, 0), -1);
        EXPECT_EQ(UpdateJoint(c.joint), -1);
        EXPECT_EQ(ActorUpdateJoint(c.joint, 3), -1);
        // These calls return nothing; the checks after the loop show that they left joint 0 and
        // the ring as they were.
        DestroyJoint(c.joint);
        ResetJoint(c.joint);
        SetJointActiveFlags(c.joint, true, true, true);
        SetJointDrawLayer(c.joint, 2);
        Matrix44 matrix;
        // For a joint outside the pool the matrix still gets written, as the identity, and the
        // colour below comes out as 1. Callers can use both without checking the joint first.
        ComputeJointMatrix(kJointComposeFromOwner, c.joint, 7, &matrix);
        EXPECT_EQ(matrix.m[0], 1.0f);
        EXPECT_EQ(matrix.m[12], 0.0f);
        float r, g, b, a;
        GetJointLayerColor(c.joint, 7, &r, &g, &b, &a);
        EXPECT_EQ(r, 1.0f);
    }
    EXPECT_EQ(GetJoint(0)->layers[0].slots[0], -1);
    ExpectRingWhole();
}

}  // namespace
