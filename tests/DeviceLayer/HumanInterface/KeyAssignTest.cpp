/*
 * Checks how the key-configuration page captures an input and stores it as a binding. Keys and pad
 * values are set on the fixture's backend, and StartUp builds the sets from the devices found
 * there. A capture runs from AssignKeyBeginCapture through frames of Poll until one answers true;
 * then the captured name can be read or the input stored with AssignKey. Bindings are read and
 * written in the active set, so selecting a device changes what the same position refers to.
 */
#include "DeviceLayer/HumanInterface/KeyAssign.h"

#include <cstdlib>
#include <string>

#include "DeviceLayer/HumanInterface/InputFixture.h"

namespace {

// The diagnostics go to standard error only with the debug switch, read once.
const bool kDebugOn = (setenv("VELMORA_DEBUG", "1", 1), true);

// X, Y, Z, Rx, Ry.
constexpr uint32_t kPadAxes = 0x1F;

class KeyAssignTest : public InputTest {
protected:
    // A frame of the key-configuration page while it captures.
    bool Poll() {
        // The devices are read first, so the capture looks at this frame's state and not the last
        // one's.
        PadRead(0);
        return AssignKeyPollCapture();
    }
    static std::string Captured() {
        char name[64];
        AssignKeyGetCapturedName(name, sizeof(name));
        return name;
    }
    static std::string BindingName(int32_t entryId, int32_t slot) {
        char name[64];
        return AssignKeyGetBindingName(entryId, slot, name, sizeof(name));
    }
};

TEST_F(KeyAssignTest, AKeyHeldAtTheStartIsCapturedOnlyAfterReleaseAndPress) {
    StartUp();
    // Pressed and read before the capture begins, so the key counts as already held. It is taken
    // only after one poll has seen it released.
    Press(49);
    PadRead(0);
    AssignKeyBeginCapture();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(Poll());
    Release(49);
    EXPECT_FALSE(Poll());
    Press(49);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(Captured(), "n Key");
    EXPECT_FALSE(AssignKeyIsCapturedBound());
    // Every action stays held back while the page captures.
    KeyConfigSet* set = GetKeyConfigSets()->active;
    for (int32_t a = 0; a < kInputActionCount; ++a)
        EXPECT_EQ(KeyConfigAction(set, a)->state, kActionBlocked) << a;
}

TEST_F(KeyAssignTest, WithTheMouseSetActiveOnlyKeysAreCaptured) {
    StartUp();
    ASSERT_EQ(GetKeyConfigSets()->active->device, GetMouseDevice());
    AssignKeyBeginCapture();
    // The button stays down to the end, so the key below is captured while it is held.
    backend.mouse.rgbButtons[0] = 0x80;
    EXPECT_FALSE(Poll());
    EXPECT_FALSE(Poll());
    Press(200);  // Up: bound already
    EXPECT_TRUE(Poll());
    EXPECT_EQ(Captured(), "Up Key");
    EXPECT_TRUE(AssignKeyIsCapturedBound());
}

TEST_F(KeyAssignTest, AxesAreScannedAfterButtons) {
    backend.AddPad(1, kPadAxes, 10, 1);
    StartUp();
    ASSERT_EQ(GetKeyConfigSets()->active->device->kind, kDeviceJoystick);
    AssignKeyBeginCapture();
    EXPECT_FALSE(Poll());  // nothing held: the marks clear
    backend.pads[0].state.rgbButtons[3] = 0x80;
    // Button and axis are both new in this frame; the axis, scanned later, is the one that
    // remains.
    backend.pads[0].state.lX = 65536;
    EXPECT_TRUE(Poll());
    EXPECT_EQ(Captured(), "Positive x Axis");
    // A key pressed in the same frame wins over the pad's objects.
    AssignKeyBeginCapture();
    backend.pads[0].state.rgbButtons[3] = 0;
    // Back to the middle of the range, so this poll finds nothing held and the hat and key below
    // count as new.
    backend.pads[0].state.lX = 32768;
    EXPECT_FALSE(Poll());
    backend.pads[0].state.rgdwPOV[0] = 0;
    Press(57);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(Captured(), "Space Key");
}

TEST_F(KeyAssignTest, BindingsAreReadWrittenAndNamedByPosition) {
    StartUp();
    EXPECT_EQ(BindingName(24, 0), "k Key");  // position 14: decide
    EXPECT_EQ(BindingName(24, 1), "Return Key");
    EXPECT_EQ(BindingName(10, 1), "NONE");             // W has no second key
    EXPECT_EQ(BindingName(9, 0), BindingName(18, 0));  // any other id: action 0, up
    EXPECT_EQ(BindingName(9, 0), "Up Key");
    int32_t type = -1;
    int32_t index = -1;
    AssignKeyGetBinding(14, 1, &type, &index);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(index, 28);
    // Type 3 is a button, and mouse buttons are named by icon from 540 up, so index 4 gives 544.
    AssignKeySetBinding(14, 1, 3, 4);
    EXPECT_EQ(BindingName(24, 1), "#Icon[544] Button");

    // A captured key stored by position and slot.
    AssignKeyBeginCapture();
    Press(48);
    ASSERT_TRUE(Poll());
    testing::internal::CaptureStderr();
    // Position 0 stores into action 12, and position 14 above is decide: positions follow the
    // page's order, not the action numbers.
    AssignKey(0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "AssignKey: SetBinding action=12, type=1, offset=48\n");
    EXPECT_EQ(BindingName(10, 1), "b Key");
}

TEST_F(KeyAssignTest, PositionsAndSlotsOutsideTheirRangeOnlyWriteTheirMessage) {
    StartUp();
    const std::string position = "AssignKey: 0>cursol_position || 20<=cursol_position\n";
    const std::string slot = "AssignKey: 0>binding || 1<binding\n";
    const struct {
        int32_t position;
        int32_t slot;
        const std::string& message;
    } cases[] = {{20, 0, position}, {-1, 0, position}, {0, 2, slot}, {0, -1, slot}};
    // Positions run from 0 to 19 and slots from 0 to 1. Each of the three calls writes the message
    // once and returns before touching anything, so type keeps its 77.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        AssignKey(c.position, c.slot);
        AssignKeySetBinding(c.position, c.slot, 1, 1);
        int32_t type = 77;
        AssignKeyGetBinding(c.position, c.slot, &type, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message + c.message + c.message);
        EXPECT_EQ(type, 77);
    }
    EXPECT_EQ(BindingName(10, 0), "w Key");
}

TEST_F(KeyAssignTest, ResetToDefaultsMakesTheMouseSetActive) {
    backend.AddPad(1, kPadAxes, 10, 1);
    StartUp();
    ASSERT_EQ(AssignKeyGetDeviceCount(), 2);
    KeyConfigSets* sets = GetKeyConfigSets();
    KeyConfigSet* padSet = sets->active;
    ASSERT_NE(padSet->device, GetMouseDevice());
    // Both sets are edited away from their defaults, so that the reset has something to undo in
    // each.
    AssignKeySetBinding(14, 0, 3, 9);
    AssignKeySelectDevice(1);
    AssignKeySetBinding(14, 0, 1, 57);
    AssignKeySelectDevice(5);  // no such set: nothing
    EXPECT_EQ(sets->active->device, GetMouseDevice());
    EXPECT_EQ(sets->previous, padSet);
    AssignKeySelectDevice(0);
    // Called with the pad's set active, so the switch to the mouse's set is the reset's own doing,
    // and the pad's set becomes the previous one.
    AssignKeyResetAllToDefault();
    EXPECT_EQ(sets->active->device, GetMouseDevice());
    EXPECT_EQ(sets->previous, padSet);
    EXPECT_EQ(BindingName(24, 0), "k Key");
    AssignKeySelectDevice(0);
    EXPECT_EQ(BindingName(24, 0), "Button 1");  // the pad comes first: rebuilt too
}

}  // namespace
