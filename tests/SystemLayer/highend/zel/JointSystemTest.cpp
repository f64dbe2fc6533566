/*
 * Exercises the joint pool through its public calls, with joints addressed by index and all state
 * held globally by the system. The fixture starts that system before each test and shuts it down
 * afterwards, and a few tests restart it themselves with smaller pools. The composition tests
 * follow one path: create joints, write channels on their layers, store parent links straight into
 * the joint record, then compose and compare with a matrix or sum worked out separately. Because
 * parent links are stored unchecked, bad, dead and cyclic links are dealt with when the chain is
 * walked, not when it is written.
 */
#include "SystemLayer/highend/zel/JointSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>


namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// A failed start-up is fatal in SetUp, so GoogleTest skips the test body but still calls TearDown.
// TearDown also follows tests that shut the system down themselves, so shutting down with nothing
// started must be harmless.
class JointSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitJointSystem({kActorJointCount, kActorControllerCount})); }
    void TearDown() override { ShutdownJointSystem(); }
};

// Compares with EXPECT, so one run reports every element that differs. Callers pass 1e-4 where
// several rotations and scales multiply up and the default of 1e-5 is too tight.
void ExpectMatrixNear(const Matrix44& actual, const Matrix44& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

Matrix44 Identity() {
    Matrix44 m;
    Matrix44SetIdentity(&m);
    return m;
}

Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44Translation(&m, x, y, z);
    return m;
}

void SetPosition(int32_t joint, int32_t layer, float x, float y, float z) {
    SetLayerChannel(GetJointLayer(joint, layer), kJointChannelPosition, x, y, z);
}

// With the default flags of 0 the owner's transform is not applied, so results hold only the
// joint's layers and its parent chain. The out pointer needs room for three floats.
void WorldPosition(int32_t joint, int32_t layer, float* out, uint32_t flags = 0) {
    GetJointWorldPosition(flags, joint, layer, &out[0], &out[1], &out[2]);
}

TEST_F(JointSystemTest, StartUpStampsGenerationsInIndexOrderAndEveryResetStampsANewOne) {
    EXPECT_EQ(GetJointGeneration(0), 1u);
    // Start-up stamps the free joints too: index 0 gets 1 and the last index gets the pool size.
    EXPECT_EQ(GetJointGeneration(kActorJointCount - 1), static_cast<uint32_t>(kActorJointCount));
    // The counter restarted, so the first stamp after start-up repeats joint 0's.
    ASSERT_EQ(CreateJoint(7, 3, nullptr), 7);
    const uint32_t first = GetJointGeneration(7);
    EXPECT_EQ(first, 1u);
    // Destroying stamps as well as creating, so the three values read from joint 7 rise strictly
    // and a stale holder is caught both while the slot is free and after it is reused.
    DestroyJoint(7);
    const uint32_t destroyed = GetJointGeneration(7);
    ASSERT_EQ(CreateJoint(7, 3, nullptr), 7);
    const uint32_t second = GetJointGeneration(7);
    EXPECT_LT(first, destroyed);
    EXPECT_LT(destroyed, second);
    // A holder that kept the first stamp sees the joint as gone.
    EXPECT_TRUE(IsJointLive(7));
    EXPECT_NE(GetJointGeneration(7), first);
}

TEST_F(JointSystemTest, CreationRefusesLiveJointsAndAFullPool) {
    ASSERT_EQ(CreateJoint(4, 9, nullptr), 4);
    const uint32_t generation = GetJointGeneration(4);
    // A refused creation returns -1 and must leave the live joint as it was: group 9 stays, and so
    // does the stamp that holders compare.
    EXPECT_EQ(CreateJoint(4, 1, nullptr), -1);
    EXPECT_EQ(GetJointGroup(4), 9);
    EXPECT_EQ(GetJointGeneration(4), generation);
    EXPECT_EQ(GetJoint(4)->flags, kJointFlagsAll);
    EXPECT_EQ(GetJointLiveState(4), 2);
    EXPECT_EQ(GetJointLiveState(5), 0);

    // Starting again without a shutdown replaces the pool. With only three joints, the fourth
    // group creation below finds no free slot and returns -1.
    ASSERT_TRUE(InitJointSystem({3, 4}));
    EXPECT_EQ(CreateJointInGroup(1, nullptr), 0);
    EXPECT_EQ(CreateJointInGroup(1, nullptr), 1);
    EXPECT_EQ(CreateJointInGroup(2, nullptr), 2);
    EXPECT_EQ(CreateJointInGroup(1, nullptr), -1);
    EXPECT_EQ(CountGroupJoints(1), 2);
    DestroyGroupJoints(1);
    EXPECT_EQ(CountGroupJoints(1), 0);
    EXPECT_TRUE(IsJointLive(2));
    // Joint 1 was freed with group 1, so it can be created again by index; joint 2 belongs to
    // group 2 and is still live, which makes the second call fail.
    EXPECT_EQ(ActorCreateJoint(1, 6), 1);
    EXPECT_EQ(GetJoint(1)->runMode, kJointRunScript);
    // A failed script creation leaves the live joint's run mode alone.
    EXPECT_EQ(ActorCreateJoint(2, 6), -1);
    EXPECT_EQ(GetJoint(2)->runMode, kJointRunNone);
}

TEST_F(JointSystemTest, OwnerListsLinkAtTheTailAndUnlinkFromTheMiddle) {
    JointOwner owner;
    InitJointOwner(&owner);
    // An owner with no joints is valid input and yields a count of 0.
    EXPECT_EQ(DestroyOwnerJoints(&owner), 0);
    for (int32_t index : {10, 20, 30}) ASSERT_EQ(CreateJoint(index, 0, &owner), index);
    EXPECT_EQ(GetOwnerFirstJoint(&owner), 10);
    EXPECT_EQ(owner.lastJoint, 30);
    EXPECT_EQ(GetNextOwnerJoint(10), 20);

    // Removing the middle joint has to mend both neighbours: 10 must point forward to 30 and 30
    // back to 10, while the owner's two ends stay put.
    DestroyJoint(20);
    EXPECT_EQ(GetNextOwnerJoint(10), 30);
    EXPECT_EQ(GetJoint(30)->prevInOwner, 10);
    EXPECT_EQ(owner.firstJoint, 10);
    EXPECT_EQ(owner.lastJoint, 30);

    // Removing the tail must pull lastJoint back to 10, otherwise joint 40 would be linked behind
    // a dead joint.
    DestroyJoint(30);
    EXPECT_EQ(owner.lastJoint, 10);
    EXPECT_EQ(GetNextOwnerJoint(10), -1);
    ASSERT_EQ(CreateJoint(40, 0, &owner), 40);
    EXPECT_EQ(GetJointOwner(40), &owner);
    // The return value counts the joints destroyed, here 10 and 40, and both ends of the list go
    // back to -1.
    EXPECT_EQ(DestroyOwnerJoints(&owner), 2);
    EXPECT_EQ(owner.firstJoint, -1);
    EXPECT_EQ(owner.lastJoint, -1);
    EXPECT_FALSE(IsJointLive(10));
    EXPECT_FALSE(IsJointLive(40));
}

TEST_F(JointSystemTest, ActiveFlagsTouchOnlyLiveJointsAndRestoreEveryBitFirst) {
    // A free joint's flag word stays 0. Writing the usual all-but-some-bits pattern here would set
    // bits on a joint that does not exist.
    SetJointActiveFlags(3, true, false, false);
    EXPECT_EQ(GetJoint(3)->flags, 0u);

    ASSERT_EQ(CreateJoint(3, 5, nullptr), 3);
    SetJointActiveFlags(3, true, true, true);
    EXPECT_EQ(GetJoint(3)->flags, ~(kJointFlagDraw | kJointFlagUpdate | kJointFlagScript));
    // A true argument clears its bit. The call starts from the full word, so the draw and script
    // bits cleared just above come back and only the update bit is missing; calls do not
    // accumulate.
    SetJointActiveFlags(3, false, true, false);
    EXPECT_EQ(GetJoint(3)->flags, ~kJointFlagUpdate);
    SetJointActiveFlags(3, false, false, false);
    EXPECT_EQ(GetJoint(3)->flags, kJointFlagsAll);

    ASSERT_EQ(CreateJoint(4, 5, nullptr), 4);
    // Even a group word of 0 keeps the live bit, so flag changes cannot free a joint by accident.
    // Joint 6 is not live and stays at 0.
    SetGroupJointFlags(5, 0);
    EXPECT_EQ(GetJoint(3)->flags, kJointFlagLive);
    EXPECT_EQ(GetJoint(4)->flags, kJointFlagLive);
    EXPECT_EQ(GetJoint(6)->flags, 0u);
    SetGroupActiveFlags(5, true, false, false);
    EXPECT_EQ(GetJoint(4)->flags, ~kJointFlagDraw);

    // The global mask gates the bits without touching the joints' words.
    EXPECT_FALSE(IsJointFlagEnabled(4, kJointFlagDraw));
    EXPECT_TRUE(IsJointFlagEnabled(4, kJointFlagScript));
    // Joint 4 still has its script bit set, so only the global mask can turn this answer to false.
    SetJointEnableMask(~kJointFlagScript);
    EXPECT_FALSE(IsJointFlagEnabled(4, kJointFlagScript));
}

TEST_F(JointSystemTest, LayerChannelsReadAndWriteTheirValues) {
    JointLayer* layer = GetJointLayer(0, 2);
    ASSERT_NE(layer, nullptr);
    // Alpha takes just the first value; the two 9s must be ignored, and reading alpha back repeats
    // 0.25 in all three outputs.
    SetLayerChannel(layer, kJointChannelAlpha, 0.25f, 9.0f, 9.0f);
    SetLayerChannel(layer, kJointChannelUv, 0.5f, 0.75f, 9.0f);
    // Channel 9 is not a known one and falls back to position, which is why reading channels 9, 0
    // and position gives 1, 2, 3 alike.
    SetLayerChannel(layer, 9, 1.0f, 2.0f, 3.0f);
    SetLayerChannel(layer, kJointChannelRotation, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(layer->changeMask & kJointChangeMaskMarked, kJointChangeMaskMarked);

    struct Case {
        int32_t channel;
        float expected[3];
    };
    const Case cases[] = {
        {kJointChannelAlpha, {0.25f, 0.25f, 0.25f}},
        {kJointChannelUv, {0.5f, 0.75f, -7.0f}},  // the third output is not written
        {9, {1.0f, 2.0f, 3.0f}},
        {0, {1.0f, 2.0f, 3.0f}},
        {kJointChannelPosition, {1.0f, 2.0f, 3.0f}},
        {kJointChannelRotation, {0.1f, 0.2f, 0.3f}},
        {kJointChannelScale, {1.0f, 1.0f, 1.0f}},
        {kJointChannelColour, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        // The -7 fill shows which outputs a read leaves alone, as with the third one for UV.
        float out[3] = {-7.0f, -7.0f, -7.0f};
        GetLayerChannel(layer, c.channel, out);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.expected[i]) << "channel " << c.channel;
    }
}

TEST_F(JointSystemTest, ANeutralNormalLayerLeavesTheMatrixBitForBit) {
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    Matrix44 in;
    for (int i = 0; i < 16; ++i) in.m[i] = 0.1f * static_cast<float>(i) - 0.37f;
    // Multiplying by an identity would add +0 products and turn this -0 into +0. The byte
    // comparison sees that difference where a float comparison would not, so it proves that no
    // multiplication took place.
    in.m[5] = -0.0f;
    Matrix44 out = in;
    // Input and output are the same matrix, so composition has to work in place.
    ComposeJointLayer(1, 0, &out, &out, 0);
    EXPECT_EQ(std::memcmp(&out, &in, sizeof in), 0);

    // Steps that the flags skip count as neutral too.
    JointLayer* layer = GetJointLayer(1, 0);
    SetLayerChannel(layer, kJointChannelScale, 2.0f, 2.0f, 2.0f);
    SetLayerChannel(layer, kJointChannelPosition, 4.0f, 0.0f, 0.0f);
    ComposeJointLayer(1, 0, &out, &out, kJointComposeNoScale | kJointComposeNoTranslate);
    EXPECT_EQ(std::memcmp(&out, &in, sizeof in), 0);
    // A mode above 4 leaves it too.
    SetLayerMode(layer, 9);
    // The flags are 0 again, so the mode alone keeps the scale of 2 and the shift of 4 out of the
    // result.
    ComposeJointLayer(1, 0, &out, &out, 0);
    EXPECT_EQ(std::memcmp(&out, &in, sizeof in), 0);
}

TEST_F(JointSystemTest, NormalLayersComposeAsTranslationRotationScaleBelowTheOwner) {
    JointOwner owner;
    InitJointOwner(&owner);
    SetJointOwnerTransform(&owner, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
    EXPECT_EQ(owner.flags & 1u, 1u);
    ASSERT_EQ(CreateJoint(2, 0, &owner), 2);
    JointLayer* layer = GetJointLayer(2, 0);
    SetLayerChannel(layer, kJointChannelPosition, 1.0f, 2.0f, 3.0f);
    SetLayerChannel(layer, kJointChannelRotation, 0.3f, -0.4f, 0.5f);
    SetLayerChannel(layer, kJointChannelScale, 1.5f, 1.0f, 0.5f);
    SetPosition(2, 1, 0.0f, 10.0f, 0.0f);

    Matrix44 expected;
    // The product runs owner, layer 0, layer 1 from left to right. Layer 1's shift of 10 is
    // therefore scaled and turned by layer 0 and then scaled by the owner's 2.
    Matrix44Mul(&expected, &owner.matrix,
                BuildTransformMatrix(1.0f, 2.0f, 3.0f, 0.3f, -0.4f, 0.5f, 1.5f, 1.0f, 0.5f));
    Matrix44 second = Translation(0.0f, 10.0f, 0.0f);
    Matrix44Mul(&expected, &expected, &second);
    Matrix44 actual;
    ComputeJointMatrix(kJointComposeFromOwner, 2, 1, &actual);
    ExpectMatrixNear(actual, expected, 1e-4f);
    // Without flags bit 0 the owner is not applied; a negative last layer applies none.
    ComputeJointMatrix(0, 2, -1, &actual);
    ExpectMatrixNear(actual, Identity());

    // Setting a ready-made matrix clears bit 0 of the owner's flags, which setting the transform
    // from its parts had raised.
    SetJointOwnerMatrix(&owner, &second);
    EXPECT_EQ(owner.flags & 1u, 0u);
}

TEST_F(JointSystemTest, ADestroyedParentIsCutOffAtTheChildsNextComposition) {
    JointOwner owner;
    InitJointOwner(&owner);
    SetJointOwnerTransform(&owner, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    ASSERT_EQ(CreateJoint(2, 0, &owner), 2);
    SetPosition(1, 0, 10.0f, 0.0f, 0.0f);
    SetPosition(2, 0, 0.0f, 1.0f, 0.0f);
    GetJoint(2)->parent = 1;
    GetJoint(2)->parentLayer = 0;

    Matrix44 matrix;
    float colour[3], alpha, uv[2];
    // The base stops short of the joint's own layers, so the child's 1 on y is absent. The 10 on x
    // comes from the parent's layer 0 and the 50 on z from the child's owner.
    ComposeJointBase(true, 2, &matrix, colour, &alpha, uv);
    ExpectMatrixNear(matrix, Translation(10.0f, 0.0f, 50.0f));

    DestroyJoint(1);
    ComposeJointBase(true, 2, &matrix, colour, &alpha, uv);
    EXPECT_EQ(GetJoint(2)->parent, -1);
    ExpectMatrixNear(matrix, Identity());  // without its owner for this frame
    ComposeJointBase(true, 2, &matrix, colour, &alpha, uv);
    ExpectMatrixNear(matrix, Translation(0.0f, 0.0f, 50.0f));  // and from the owner again
}

TEST_F(JointSystemTest, ParentLinksOutsideThePoolAreCutAndCyclesStayBounded) {
    ASSERT_EQ(CreateJoint(5, 0, nullptr), 5);
    SetPosition(5, 0, 1.0f, 0.0f, 0.0f);
    // Three kinds of bad link: one past the end of the pool, a negative index other than -1, and
    // index 6, which is in range but not live. Each is reset to -1 by the query, and the joint's
    // own position still comes out.
    for (int32_t parent : {kActorJointCount, -7, 6}) {
        GetJoint(5)->parent = parent;
        float p[3];
        WorldPosition(5, 0, p);
        EXPECT_EQ(GetJoint(5)->parent, -1) << parent;
        EXPECT_FLOAT_EQ(p[0], 1.0f) << parent;
    }

    // A joint that is its own parent: the step list ends the walk.
    GetJoint(5)->parent = 5;
    GetJoint(5)->parentLayer = 0;
    float p[3];
    WorldPosition(5, 0, p);
    // The joint's own layer gives 1 and each step through itself adds another 1, until
    // kJointMaxParentSteps steps are listed.
    EXPECT_FLOAT_EQ(p[0], 1.0f + kJointMaxParentSteps);
    // With links that add no steps the walk ends after as many links as the pool holds.
    GetJoint(5)->parentLayer = -1;
    WorldPosition(5, 0, p);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
}

TEST_F(JointSystemTest, AChainDeeperThanTheStepListDropsTheFarthestAncestors) {
    constexpr int32_t kDepth = kJointMaxParentSteps + 3;
    for (int32_t i = 0; i <= kDepth; ++i) {
        ASSERT_EQ(CreateJoint(i, 0, nullptr), i);
        SetPosition(i, 0, 1.0f, 0.0f, 0.0f);
        SetPosition(i, 1, 0.0f, 0.0f, 1000.0f);  // never applied: parents attach at layer 0
        // Joint 0 gets -1 here, which makes it the root of the chain.
        GetJoint(i)->parent = i - 1;
        GetJoint(i)->parentLayer = 0;
    }
    // Give the farthest ancestors a mark that must not show up.
    SetPosition(0, 0, 0.0f, 500.0f, 0.0f);
    float p[3];
    WorldPosition(kDepth, 0, p);
    // Each ancestor takes one step, so the list is full three ancestors before the root. Joints 0
    // to 2 drop out, and with them the 500 on y.
    EXPECT_FLOAT_EQ(p[0], 1.0f + kJointMaxParentSteps);
    EXPECT_FLOAT_EQ(p[1], 0.0f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);
    // Joints 1 to 10 add 1 each on x, while joint 0 now has 0 there and brings the 500 on y.
    WorldPosition(10, 0, p);  // a short chain reaches its root
    EXPECT_FLOAT_EQ(p[0], 10.0f);
    EXPECT_FLOAT_EQ(p[1], 500.0f);
}

TEST_F(JointSystemTest, PositionOnlyLayerTakesTheParentsPositionButNoneOfItsRotation) {
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    ASSERT_EQ(CreateJoint(2, 0, nullptr), 2);
    SetPosition(1, 0, 10.0f, 0.0f, 0.0f);
    SetLayerChannel(GetJointLayer(1, 0), kJointChannelRotation, 0.0f, 0.0f, kHalfPi);
    SetLayerChannel(GetJointLayer(1, 0), kJointChannelScale, 3.0f, 3.0f, 3.0f);
    GetJoint(2)->parent = 1;
    GetJoint(2)->parentLayer = 0;
    JointLayer* child = GetJointLayer(2, 0);
    SetPosition(2, 0, 1.0f, 0.0f, 0.0f);
    SetLayerChannel(child, kJointChannelScale, 2.0f, 2.0f, 2.0f);

    Matrix44 normal;
    // The child's (1, 0, 0) is scaled by 3 to (3, 0, 0), turned a quarter about z to (0, 3, 0) and
    // moved by 10, giving (10, 3, 0). Translation sits in elements 12 to 14.
    ComputeJointMatrix(0, 2, 0, &normal);
    EXPECT_NEAR(normal.m[12], 10.0f, 1e-5f);  // rotated and scaled by the parent
    EXPECT_NEAR(normal.m[13], 3.0f, 1e-5f);

    // In this mode the parent's position and the layer's own are simply added, 10 + 1 = 11, with
    // the parent's quarter turn and scale of 3 left out.
    SetLayerMode(child, kJointModePositionOnly);
    Matrix44 positionOnly;
    ComputeJointMatrix(0, 2, 0, &positionOnly);
    Matrix44 expected = Translation(11.0f, 0.0f, 0.0f);
    expected.m[0] = expected.m[5] = expected.m[10] = 2.0f;  // own scale, not the parent's
    ExpectMatrixNear(positionOnly, expected);
}

// The camera-facing modes against angles worked out by hand: the layer sits at P (the
// image of the origin), its own rotation sum is (0.1, 0.2, 0.3), the camera's rotation
// (0.5, 0.7, 0.9), and the eye lies 10 up and 10 back from P, at 45 degrees of pitch.
TEST_F(JointSystemTest, CameraFacingModesTurnByTheCameraAngles) {
    JointSetCameraRotation(0.5f, 0.7f, 0.9f);
    JointSetCameraPosition(3.0f, 10.0f, 10.0f);
    JointOwner owner;
    InitJointOwner(&owner);
    // The owner's 0.4 turn about x is there to be discarded: it appears neither in the rotation
    // sum nor in any expected matrix.
    SetJointOwnerTransform(&owner, 3.0f, 0.0f, 0.0f, 0.4f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f);
    ASSERT_EQ(CreateJoint(1, 0, &owner), 1);
    SetLayerChannel(GetJointLayer(1, 0), kJointChannelRotation, 0.05f, 0.1f, 0.1f);
    SetLayerChannel(GetJointLayer(1, 1), kJointChannelRotation, 0.05f, 0.1f, 0.2f);
    SetLayerChannel(GetJointLayer(1, 1), kJointChannelScale, 1.5f, 1.0f, 1.0f);
    SetLayerChannel(GetJointLayer(1, 1), kJointChannelPosition, 0.0f, 0.0f, 1.0f);

    const float quarter = std::numbers::pi_v<float> / 4.0f;
    struct Case {
        uint32_t mode, axes;
        float rx, ry, rz;
    };
    // An axis without its bit keeps the summed angle. Face-camera replaces x and y with the
    // camera's angles but adds the camera's z to the sum, 0.3 + 0.9. Upright reacts to the y bit
    // alone, so the x bit by itself changes nothing. Face-eye takes its angles from the line to
    // the eye: level offset 0 on x gives yaw 0, and 10 up over 10 back gives a pitch of minus a
    // quarter of pi.
    const Case cases[] = {
        {kJointModeFaceCamera, kJointAxisX | kJointAxisY | kJointAxisZ, 0.5f, 0.7f, 0.3f + 0.9f},
        {kJointModeFaceCamera, kJointAxisY, 0.1f, 0.7f, 0.3f},
        {kJointModeFaceCamera, 0, 0.1f, 0.2f, 0.3f},
        {kJointModeFaceCameraUpright, kJointAxisX | kJointAxisY | kJointAxisZ, 0.1f, 0.7f, 0.3f},
        {kJointModeFaceCameraUpright, kJointAxisX, 0.1f, 0.2f, 0.3f},
        {kJointModeFaceEye, kJointAxisX | kJointAxisY, -quarter, 0.0f, 0.3f},
        {kJointModeFaceEye, kJointAxisY, 0.1f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " axes " << c.axes);
        JointLayer* layer = GetJointLayer(1, 1);
        SetLayerMode(layer, c.mode);
        layer->axisFlags = c.axes;
        // P = (3, 0, 0) from the owner, whose column lengths (2) scale the layer too;
        // the owner's rotation and layer 0's own composition are discarded.
        Matrix44 expected;
        // The scale is the layer's own times the owner's column length, 1.5 * 2 = 3 on x and 1 * 2
        // on the others. The layer's shift of 1 on z is added to P without being scaled or turned.
        BuildTransformMatrixInto(&expected, 3.0f, 0.0f, 1.0f, c.rx, c.ry, c.rz, 3.0f, 2.0f, 2.0f);
        Matrix44 actual;
        ComputeJointMatrix(kJointComposeFromOwner, 1, 1, &actual);
        ExpectMatrixNear(actual, expected, 1e-4f);
    }
    // Flags bit 1 drops the translation, P included; bit 3 the scale.
    Matrix44 actual;
    // The layer still has the mode and axes of the last table row, face-eye with y only, so
    // reordering the table changes what is expected here. The yaw stays 0 because the angle is
    // still measured from P at x = 3, even though P is left out of the result.
    ComputeJointMatrix(kJointComposeFromOwner | kJointComposeNoTranslate | kJointComposeNoScale, 1,
                       1, &actual);
    Matrix44 expected;
    BuildTransformMatrixInto(&expected, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.3f, 1.0f, 1.0f, 1.0f);
    ExpectMatrixNear(actual, expected, 1e-4f);
}

TEST_F(JointSystemTest, SumsAndProductsFollowTheirLayerRules) {
    ASSERT_EQ(CreateJoint(1, 0, nullptr), 1);
    ASSERT_EQ(CreateJoint(2, 0, nullptr), 2);
    GetJoint(2)->parent = 1;
    GetJoint(2)->parentLayer = 1;
    for (int32_t joint : {1, 2}) {
        // The x rotations 1, 2 and 4 add up differently for every choice of layers, so a sum shows
        // exactly which ones were counted: 7 means all three.
        SetLayerChannel(GetJointLayer(joint, 0), kJointChannelRotation, 1.0f, 0.0f, 0.0f);
        SetLayerChannel(GetJointLayer(joint, 1), kJointChannelRotation, 2.0f, 0.0f, 0.0f);
        SetLayerChannel(GetJointLayer(joint, 2), kJointChannelRotation, 4.0f, 0.0f, 0.0f);
        SetLayerChannel(GetJointLayer(joint, 1), kJointChannelColour, 0.5f, 1.0f, 1.0f);
        SetLayerChannel(GetJointLayer(joint, 2), kJointChannelAlpha, 0.5f, 0.0f, 0.0f);
        SetLayerChannel(GetJointLayer(joint, 1), kJointChannelScale, 2.0f, 3.0f, 4.0f);
        SetLayerChannel(GetJointLayer(joint, 2), kJointChannelUv, 0.25f, 0.5f, 0.0f);
    }
    float x, y, z, a;
    SumJointLayerRotation(2, 2, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 7.0f);
    // The sum restarts at layer 1, which drops layer 0's 1 and leaves 2 + 4 = 6.
    SetLayerMode(GetJointLayer(2, 1), kJointModeFaceCamera);  // replaces the running sum
    SumJointLayerRotation(2, 2, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 6.0f);
    // Ancestors: the parent's layer 1 first, then its layer 0 (layer 2 is not applied).
    SetLayerMode(GetJointLayer(1, 0), kJointModeFaceCamera);
    // The walk reads the parent's layer 1 first, for 2, then layer 0 replaces that with its own 1.
    SumAncestorRotation(2, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 1.0f);
    GetJointLayerColor(2, 2, &x, &y, &z, &a);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    // A negative last layer applies no layers and gives the neutral colour 1.
    GetJointLayerColor(2, -1, &x, &y, &z, &a);
    EXPECT_FLOAT_EQ(x, 1.0f);
    // The child hangs on the parent's layer 1, so the 0.5 alpha on the parent's layer 2 does not
    // count and alpha stays 1.
    GetAncestorColor(2, &x, &y, &z, &a);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    ProductAncestorScale(2, &x, &y, &z);
    EXPECT_FLOAT_EQ(z, 4.0f);
    float rotation[3], scale[3];
    // Layer 1 is still in face-camera mode from above, so the rotation is its own 2 and not 1 + 2.
    SumJointLayerRotationScale(2, 1, rotation, scale);
    EXPECT_FLOAT_EQ(rotation[0], 2.0f);
    EXPECT_FLOAT_EQ(scale[1], 3.0f);
    float u, v;
    // Only layer 2 holds a UV offset, so summing up to layer 7 returns just that.
    SumJointLayerUv(2, 7, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // A free parent: nothing of the chain applies, and the query cuts no link.
    DestroyJoint(1);
    // Unlike matrix composition, which resets a dead parent link to -1, this query only reads and
    // leaves the link at 1.
    GetAncestorColor(2, &x, &y, &z, &a);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_EQ(GetJoint(2)->parent, 1);
}

TEST_F(JointSystemTest, TheTickAdvancesTheShakeOnlyWhileTheUpdateBitIsSet) {
    EXPECT_EQ(GetJointShake()->flags, 0u);  // at rest after start-up
    ShakeStart(GetJointShake(), 0, 0, 0.1f, 0, 0, 1, 0, 0, 0, 0, -1);
    TickJointSystem();
    SetJointEnableMask(~kJointFlagUpdate);
    ActorTickJoints();
    SetJointEnableMask(kJointFlagsAll);
    ActorTickJoints();
    // Two of the three ticks count, since the one with the update bit masked out must not move the
    // phase. The factor has to be this literal: kHalfPi differs from it by more than
    // EXPECT_FLOAT_EQ tolerates.
    EXPECT_FLOAT_EQ(GetJointShake()->phase[0], 2 * 0.1f * 1.570795f);
}

// Kept at namespace scope because the allocator is installed as two plain functions, which have no
// other place to record their calls.
int gAllocations = 0;
int gFrees = 0;

void* CountingAlloc(size_t size) {
    ++gAllocations;
    return std::calloc(1, size);
}

void CountingFree(void* block) {
    ++gFrees;
    std::free(block);
}

TEST_F(JointSystemTest, TheInstalledAllocatorHoldsThePools) {
    // The fixture has already built the pools with the previous allocator, so they are released
    // first and the next start-up takes its blocks from the counting pair.
    ShutdownJointSystem();
    SetJointAllocator(CountingAlloc, CountingFree);
    ASSERT_TRUE(InitJointSystem({16, 32}));
    // One start-up makes three allocations, and the shutdown below must return the same number.
    EXPECT_EQ(gAllocations, 3);
    // A later change of allocator does not free the pools through the wrong one.
    SetJointAllocator(nullptr, nullptr);
    ShutdownJointSystem();
    EXPECT_EQ(gFrees, 3);
    // After shutdown the queries must still answer, with state 0 and a null joint.
    EXPECT_EQ(GetJointLiveState(0), 0);
    EXPECT_EQ(GetJoint(0), nullptr);
    // A pool of zero joints is refused, so TearDown then runs with nothing started.
    EXPECT_FALSE(InitJointSystem({0, 32}));
}

}  // namespace
