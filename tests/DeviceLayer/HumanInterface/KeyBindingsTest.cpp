/*
 * Checks how bindings become action values and how keys and bindings are named. The value tests
 * put numbers into a fixed-value device or press keys on the backend, run ActionsUpdate directly
 * or through PadRead, and look at the action's value and state. Pressed keys need an
 * InputDevicesUpdate or PadRead before an action can see them, while the fixed-value device's
 * numbers count at the next ActionsUpdate. The naming tests compare tables of codes with the
 * expected text.
 */
#include "DeviceLayer/HumanInterface/KeyBindings.h"

#include <string>

#include "DeviceLayer/HumanInterface/InputFixture.h"

namespace {

std::string Name(const prController* device, int32_t type, int32_t index) {
    char out[64];
    BindingDisplayName(device, type, index, out, sizeof(out));
    return out;
}

std::string Key(int32_t code) {
    char out[64];
    KeyName(code, out, sizeof(out));
    return out;
}

TEST_F(InputTest, ActionValuesFollowTheirStrongestBinding) {
    FixedValueDevice pad(kDeviceJoystick);
    KeyConfigSet* set = ActivePadSet(pad);
    InputAction* decide = KeyConfigAction(set, 4);  // button 0
    InputAction* right = KeyConfigAction(set, 15);  // +X
    // A raw 128 ends up as 1.0: the action's value is capped.
    pad.values[kObjectButton][0] = 128.0f;          // a pad button as the device reports it
    pad.values[kObjectAxis][1] = 0.5f;
    ActionsUpdate(set);
    EXPECT_EQ(decide->value, 1.0f);
    EXPECT_EQ(decide->state, kActionPressed);
    EXPECT_EQ(right->value, 0.5f);
    EXPECT_EQ(right->state, 0u);  // exactly 0.5 is not pressed
    pad.values[kObjectAxis][1] = 0.51f;
    ActionsUpdate(set);
    EXPECT_EQ(right->state, kActionPressed);
    // The handled-marks stay while the action is held, and go with it.
    decide->state |= 1;
    ActionsUpdate(set);
    EXPECT_EQ(decide->state, kActionPressed | 1);
    pad.values[kObjectButton][0] = 0.0f;
    ActionsUpdate(set);
    EXPECT_EQ(decide->state, 0u);
}

TEST_F(InputTest, KeysIgnoredLeaveOnlyTheOtherBindings) {
    StartUp();
    FixedValueDevice pad(kDeviceJoystick);
    KeyConfigSet* set = ActivePadSet(pad);
    InputAction* decide = KeyConfigAction(set, 4);
    BindingAppend(decide, kObjectKey, 37);
    Press(37);
    InputDevicesUpdate();
    ActionsUpdate(set);
    EXPECT_EQ(decide->value, 1.0f);
    // The key is still down and the devices are not read again, so the drop to zero comes from the
    // switch alone.
    InputSetKeysIgnored(true);
    ActionsUpdate(set);
    EXPECT_EQ(decide->value, 0.0f);
    pad.values[kObjectButton][0] = 1.0f;
    ActionsUpdate(set);
    EXPECT_EQ(decide->value, 1.0f);
}

TEST_F(InputTest, AltWithEnterBlocksTheActionUntilReleased) {
    StartUp();
    KeyConfigSet* mouseSet = GetKeyConfigSets()->active;
    ASSERT_EQ(mouseSet->device, GetMouseDevice());
    InputAction* decide = KeyConfigAction(mouseSet, 4);  // K, Return
    // 0x38 is Alt and 0x1C is Return (28). K (37) is held as well, so the block is seen to cover
    // the whole action and not just the Return binding.
    Press(0x38);
    Press(0x1C);
    Press(37);
    PadRead(0);
    EXPECT_EQ(decide->state, kActionBlocked);
    EXPECT_EQ(PadGetHeld(0) & kPadDecide, 0u);
    Release(0x38);
    PadRead(0);
    EXPECT_EQ(decide->state, kActionBlocked);  // still held through K and Return
    // Only a frame with both of the action's keys up lifts the block; letting go of Alt alone did
    // not.
    Release(0x1C);
    Release(37);
    PadRead(0);
    EXPECT_EQ(decide->state, 0u);
    Press(37);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0) & kPadDecide, kPadDecide);
}

TEST_F(InputTest, KeysAreNamedByTheirCharacterElseByTheTable) {
    const struct {
        int32_t code;
        const char* name;
    } cases[] = {
        {30, "a"},        {203, "Left"},    {0, ""},          {212, ""},     {181, "Numpad /"},
        {71, "Numpad 7"}, {82, "Numpad 0"}, {83, "Numpad ."}, {55, "*"},     {74, "-"},
        {28, "Return"},   {156, "Enter"},   {57, "Space"},    {1, "Escape"}, {39, ";"},
        {300, ""},        {-1, ""},
    };
    // Codes without a name, negative or past the table give an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(Key(c.code), c.name) << c.code;
}

// Axis directions come in pairs, negative first: index 7 is 3 * 2 + 1, the positive side of the
// fourth axis. Hats have four directions each, so 6 is 4 + 2, the third direction of the second
// hat. Pad buttons are shown counting from 1, and without a device a button is named as a pad's.
TEST_F(InputTest, BindingsAreNamedForTheirDevice) {
    StartUp();
    const prMouse* mouse = GetMouseDevice();
    FixedValueDevice pad(kDeviceJoystick);
    const struct {
        const prController* device;
        int32_t type;
        int32_t index;
        const char* name;
    } cases[] = {
        {&pad, 2, 7, "Positive x Rot"},
        {&pad, 2, 2, "Negative y Axis"},
        {&pad, 4, 6, "POV 2 Left"},
        {&pad, 3, 0, "Button 1"},
        {mouse, 3, 0, "#Icon[540] Button"},
        {mouse, 1, 37, "k Key"},
        {&pad, 0, 0, ""},
        {&pad, 9, 0, ""},
        // Stored numbers out of range name nothing.
        {&pad, 2, 12, ""},
        {&pad, 2, -1, ""},
        {mouse, 3, 8, ""},
        {mouse, 2, 40, ""},
        {&pad, 4, 16, ""},
        {&pad, 4, -1, ""},
        {mouse, 1, 99999, ""},
        {nullptr, 3, 2, "Button 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Name(c.device, c.type, c.index), c.name) << c.type << "," << c.index;
    }
}

}  // namespace
