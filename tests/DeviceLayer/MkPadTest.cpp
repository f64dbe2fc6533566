/*
 * Drives the pad state one simulated frame at a time and checks what it reports for held,
 * triggered, released, repeated and long-pressed buttons, for the sticks, and for message
 * functions. A test sets key or device values first, then calls Frame, since the update turns
 * those inputs into the state read through pad_. Time advances by frame count at 60 frames a
 * second, so expected delays are given as frame numbers. Emulated touch input is shared state
 * outside the pad and is reset after each test.
 */
#include "DeviceLayer/MkPad.h"

#include <vector>

#include "DeviceLayer/HumanInterface/HumanInterfaceDevice.h"
#include "DeviceLayer/HumanInterface/InputFixture.h"

namespace {

// The tests expect this key to set MkPadDecideMask and the next one to set kMkPadUp.
constexpr int kDecideKey = 37;  // K
constexpr int kUpKey = 200;

class MkPadTest : public InputTest {
protected:
    void SetUp() override {
        MkPadInitialize();
        pad_ = MkPadGetState(0);
        ASSERT_NE(pad_, nullptr);
    }
    void TearDown() override {
        MkPadFinalize();
        // Clears injected presses and mouse buttons, which the tests write directly, so that they
        // cannot leak into the next test.
        TouchEmulationReset();
        InputTest::TearDown();
    }

    // One frame at 60 a second.
    void Frame() { MkPadUpdate(60.0f, 0); }

    // The frames, from 0, on which the mask repeated while `frames` frames ran.
    std::vector<int> Repeats(uint32_t mask, int frames) {
        std::vector<int> pulses;
        for (int frame = 0; frame < frames; ++frame) {
            // The frame runs before the check, so input set just before the call shows up as frame
            // 0.
            Frame();
            if (pad_->IsRepeated(mask)) pulses.push_back(frame);
        }
        return pulses;
    }

    // The left stick's up action at a value that gives the raw y byte wanted.
    void LeftStickUp(FixedValueDevice& device, float value) {
        device.values[kObjectAxis][2] = value;  // -Y drives action 12
    }

    MkPadState* pad_ = nullptr;
};

TEST_F(MkPadTest, AHeldButtonRepeatsOnThePressThenAfterTheDelayThenAtTheInterval) {
    Press(kDecideKey);
    // The first delay of 0.3 s is 18 frames and later repeats come 3 frames apart. Running 28
    // frames covers 0 to 27, so the pulse on 27 is included.
    EXPECT_EQ(Repeats(MkPadDecideMask, 28), (std::vector<int>{0, 18, 21, 24, 27}));
    EXPECT_TRUE(pad_->IsHeld(MkPadDecideMask));
    Release(kDecideKey);
    Frame();
    EXPECT_TRUE(pad_->IsReleased(MkPadDecideMask));
    EXPECT_FALSE(pad_->IsHeld(MkPadDecideMask));
    EXPECT_FALSE(pad_->IsRepeated(MkPadDecideMask));
}

TEST_F(MkPadTest, OnlyOneButtonRepeatsAtATime) {
    Press(kDecideKey);
    Repeats(MkPadDecideMask, 20);
    Press(kUpKey);
    // Decide already owns the repeat, so up stays silent even though 60 frames are far more than
    // its own delay.
    EXPECT_TRUE(Repeats(kMkPadUp, 60).empty());
    // Once decide goes, up (held all along) takes the repeat over.
    Release(kDecideKey);
    EXPECT_FALSE(Repeats(kMkPadUp, 30).empty());
    // One frame with the key up ends the old hold, so the next press starts a fresh sequence: a
    // pulse at once and another 18 frames later.
    Release(kUpKey);
    Frame();
    Press(kUpKey);
    EXPECT_EQ(Repeats(kMkPadUp, 19), (std::vector<int>{0, 18}));
}

TEST_F(MkPadTest, OfButtonsPressedTogetherTheHighestBitRepeats) {
    Press(kDecideKey);
    Press(kUpKey);
    Frame();
    EXPECT_EQ(pad_->repeatOwner, MkPadDecideMask);
    EXPECT_TRUE(pad_->IsTriggered(kMkPadUp));
    EXPECT_FALSE(pad_->IsRepeated(kMkPadUp));
    EXPECT_TRUE(pad_->IsRepeated(MkPadDecideMask));
}

TEST_F(MkPadTest, ALongPressFiresOnceWhenTheHoldPassesOneSecond) {
    Press(kDecideKey);
    int fired = 0;
    for (int frame = 0; frame < 150; ++frame) {
        // Read before the update so that the two values bracket the crossing: the flag may appear
        // only on the frame where the hold time goes from at most 1 second to above it. The 150
        // frames last 2.5 seconds, which leaves room for a wrong second firing.
        const float before = pad_->timer[12].holdTime;
        Frame();
        if (pad_->longPress & MkPadDecideMask) {
            ++fired;
            EXPECT_LE(before, 1.0f);
            EXPECT_GT(pad_->timer[12].holdTime, 1.0f);
        }
    }
    EXPECT_EQ(fired, 1);
}

TEST_F(MkPadTest, TheLeftStickDrivesTheDirectionsInModeTwo) {
    FixedValueDevice device(kDeviceJoystick);
    ActivePadSet(device);
    pad_->SetStickDirectionMode(kMkPadDirectionsStick1);
    LeftStickUp(device, 1.0f);
    Frame();
    EXPECT_EQ(pad_->stick[1].rawY, 0);
    EXPECT_TRUE(pad_->IsHeld(kMkPadUp));
    EXPECT_EQ(pad_->GetStickAxis(1, 1), -1.0f);
    // The Frame above already used up frame 0, so these numbers are one lower than the real
    // frames. At full tilt the interval is 0.3 - 0.25 x 1 = 0.05 s, or 3 frames.
    EXPECT_EQ(Repeats(kMkPadUp, 26), (std::vector<int>{17, 20, 23}));  // frames 18, 21, 24

    // Raw 60 (value 0.375): the repeats come every 0.3 - 0.25 x 0.375 s.
    LeftStickUp(device, 0.0f);
    Frame();
    LeftStickUp(device, 0.395f);
    const std::vector<int> slow = Repeats(kMkPadUp, 46);
    EXPECT_EQ(pad_->stick[1].rawY, 60);
    EXPECT_EQ(slow, (std::vector<int>{0, 18, 31, 44}));

    const struct {
        float value;
        uint8_t raw;
        // The direction switches between raw 80 and 79: 80 is still neutral and 79 counts as up.
        bool up;
    } edges[] = {{0.2779f, 80, false}, {0.285f, 79, true}};
    for (const auto& edge : edges) {
        LeftStickUp(device, edge.value);
        Frame();
        EXPECT_EQ(pad_->stick[1].rawY, edge.raw);
        EXPECT_EQ(pad_->IsHeld(kMkPadUp) != 0, edge.up) << int(edge.raw);
    }
    // Without the mode the stick drives nothing.
    pad_->SetStickDirectionMode(kMkPadDirectionsNone);
    LeftStickUp(device, 1.0f);
    Frame();
    EXPECT_FALSE(pad_->IsHeld(kMkPadUp));
}

TEST_F(MkPadTest, InjectedDecideAndTheRightButtonCountOnlyForTheirOwnMask) {
    Frame();
    TouchEmulation* touch = MkPadGetTouchEmulation();
    // Set after Frame, because an update would clear it before it could be read. The query must
    // name the decide mask alone; a combined mask gives 0.
    touch->injectedDecide = 1;
    EXPECT_EQ(pad_->IsTriggered(MkPadDecideMask), MkPadDecideMask);
    EXPECT_EQ(pad_->IsTriggered(MkPadDecideMask | MkPadCancelMask), 0u);
    Frame();  // every update clears the injected press
    EXPECT_EQ(pad_->IsTriggered(MkPadDecideMask), 0u);
    touch->pressed[kMouseRight] = 1;
    EXPECT_EQ(pad_->IsTriggered(MkPadCancelMask), MkPadCancelMask);
    EXPECT_EQ(pad_->IsTriggered(MkPadDecideMask | MkPadCancelMask), 0u);
}

TEST_F(MkPadTest, StickTableAndAxes) {
    // Bytes 96 to 160 form the dead zone and give 0. Below it the value is (byte - 96) / 96, above
    // it (byte - 160) / 96, so the low end reaches -1 but the high end stops at 95/96.
    EXPECT_EQ(MkPadStickTable[0], -1.0f);
    EXPECT_EQ(MkPadStickTable[255], 95.0f / 96.0f);
    EXPECT_EQ(MkPadStickTable[96], 0.0f);
    EXPECT_EQ(MkPadStickTable[160], 0.0f);
    EXPECT_EQ(MkPadStickTable[95], -1.0f / 96.0f);
    EXPECT_EQ(MkPadStickTable[161], 1.0f / 96.0f);
    // Stick or axis numbers past the end give a neutral 0 instead of failing.
    EXPECT_EQ(pad_->GetStickAxis(2, 0), 0.0f);
    EXPECT_EQ(pad_->GetStickAxis(0, 2), 0.0f);
    EXPECT_EQ(pad_->GetStickExtra(2), 0u);
    EXPECT_TRUE(MkPadHasStick(1));
    EXPECT_FALSE(MkPadHasStick(2));
    EXPECT_EQ(MkPadGetState(1), nullptr);
    // The right stick is stick 0.
    FixedValueDevice device(kDeviceJoystick);
    ActivePadSet(device);
    device.values[kObjectAxis][7] = 1.0f;  // +Rx: action 19
    Frame();
    EXPECT_EQ(pad_->stick[0].rawX, 255);
    EXPECT_EQ(pad_->GetStickAxis(0, 0), 95.0f / 96.0f);
    EXPECT_EQ(pad_->GetStickAxis(1, 0), 0.0f);
}

std::vector<int> gHeard;
int32_t HearA(int32_t message, uintptr_t user, int32_t, int32_t) {
    // Packs receiver and message into one number: user 2 hearing message 1 records 21. The log is
    // global because a plain function pointer carries no state of its own.
    gHeard.push_back(static_cast<int>(user) * 10 + message);
    return 0;
}

TEST_F(MkPadTest, MessagesReachTheNewestFunctionFirst) {
    const HIDDesc desc = {306, 1};
    ASSERT_TRUE(HIDInitialize(&desc));
    MkPadHookInputDevice();
    MkPad_MessageFunction_Entry* first = MkPadAddMessageFunction(HearA, 1);
    MkPad_MessageFunction_Entry* second = MkPadAddMessageFunction(HearA, 2);
    ASSERT_NE(first, nullptr);
    HIDUpdate();
    // One HIDUpdate sends message 0 and then message 1, and each goes through the whole list,
    // newest function first, before the next is sent.
    EXPECT_EQ(gHeard, (std::vector<int>{20, 10, 21, 11}));
    EXPECT_EQ(MkPadRemoveMessageFunction(nullptr), -1);
    EXPECT_EQ(MkPadRemoveMessageFunction(second), 1);
    gHeard.clear();
    HIDUpdate();
    EXPECT_EQ(gHeard, (std::vector<int>{10, 11}));
    MkPadMessageListClear();
    gHeard.clear();
    HIDUpdate();
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(MkPadTest, ResetClearsTheFrameButKeepsTheSettings) {
    Press(kDecideKey);
    Frame();
    pad_->SetStickDirectionMode(kMkPadDirectionsStick1);
    pad_->Reset();
    EXPECT_EQ(pad_->held, 0u);
    EXPECT_EQ(pad_->timer[12].countdown, 0.0f);
    // 0x7F is 127, inside the table's dead zone, so a reset stick reads as centred.
    EXPECT_EQ(pad_->stick[0].rawX, 0x7F);
    EXPECT_EQ(pad_->resetWord, 1);
    EXPECT_EQ(pad_->GetStickDirectionMode(), kMkPadDirectionsStick1);
    EXPECT_EQ(pad_->firstDelay, 0.3f);
}

}  // namespace
