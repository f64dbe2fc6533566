/*
 * Drives pads, the keyboard and the mouse through a fake input backend and checks the values that
 * come out. A test adds its pads, calls StartUp to build the device list, writes raw state or key
 * bytes into the backend, and runs InputDevicesUpdate so that the new state is taken in before
 * anything is read. The fixture destroys the devices and clears the key sets after each test. The
 * last test needs no devices and checks the ARRAY template by itself.
 */
#include "DeviceLayer/HumanInterface/ctrl/Controller.h"

#include <string>

#include "DeviceLayer/HumanInterface/InputFixture.h"

namespace {

// X, Y, Z, Rx, Ry, Rz.
constexpr uint32_t kSixAxes = 0x3F;

// A hat gives hundredths of a degree clockwise from up, and its four objects are up, down, left
// and right in that order. A diagonal sets two of them, as 4500 sets up and right, while 6000
// reads as up alone.
TEST_F(InputTest, HatValuesGiveTheirDirections) {
    backend.AddPad(1, kSixAxes, 12, 1);
    StartUp();
    struct Case {
        DWORD hat;
        bool up, down, left, right;
    };
    const Case cases[] = {
        {6000, true, false, false, false}, {9000, false, false, false, true},
        {4500, true, false, false, true},  {18000, false, true, false, false},
        {22500, false, true, true, false}, {27000, false, false, true, false},
        {31500, true, false, true, false}, {kDiPovCentred, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hat);
        backend.pads[0].state.rgdwPOV[0] = c.hat;
        InputDevicesUpdate();
        prJoystick* pad = Joystick();
        EXPECT_EQ(pad->GetObjectValue(kObjectHat, 0), c.up ? 1.0f : 0.0f);
        EXPECT_EQ(pad->GetObjectValue(kObjectHat, 1), c.down ? 1.0f : 0.0f);
        EXPECT_EQ(pad->GetObjectValue(kObjectHat, 2), c.left ? 1.0f : 0.0f);
        EXPECT_EQ(pad->GetObjectValue(kObjectHat, 3), c.right ? 1.0f : 0.0f);
    }
}

// An axis is read as two objects, the low half at 2n and the high half at 2n + 1, so a full push
// to one side leaves the other half at zero.
TEST_F(InputTest, AxesReadFromTheCentreOutsideTheDeadZone) {
    backend.AddPad(1, kSixAxes, 12, 1);
    StartUp();
    prJoystick* pad = Joystick();
    backend.pads[0].state.lX = 32768;
    InputDevicesUpdate();
    EXPECT_EQ(pad->GetObjectValue(kObjectAxis, 0), 0.0f);
    EXPECT_EQ(pad->GetObjectValue(kObjectAxis, 1), 0.0f);
    backend.pads[0].state.lX = 65536;
    InputDevicesUpdate();
    EXPECT_EQ(pad->GetObjectValue(kObjectAxis, 1), 1.0f);
    EXPECT_EQ(pad->GetObjectValue(kObjectAxis, 0), 0.0f);
    backend.pads[0].state.lRy = 55000;
    InputDevicesUpdate();
    // Ry is axis 4, so its high half is object 9. 55000 lies 0.678 of the way from the centre to
    // the end; taking off the 0.3 dead zone and dividing by the remaining 0.7 gives about 0.541.
    EXPECT_FLOAT_EQ(pad->GetObjectValue(kObjectAxis, 9),
                    ((55000 - 32768) / 32768.0f - 0.3f) / 0.7f);
    // A pad button reads as the pad reports it; the bindings clamp it.
    backend.pads[0].state.rgbButtons[3] = 0x80;
    InputDevicesUpdate();
    EXPECT_EQ(pad->GetObjectValue(kObjectButton, 3), 128.0f);
}

TEST_F(InputTest, ObjectsOutsideADeviceReadNothing) {
    backend.AddPad(1, 0x03, 4, 1);  // X and Y only
    StartUp();
    prJoystick* pad = Joystick();
    // A Z of 0 would be a full push to the low side on a pad that has the axis, so a zero at
    // object 4 shows that the axis mask is respected.
    backend.pads[0].state.lZ = 0;
    backend.pads[0].state.rgdwPOV[0] = 0;
    Press(30);
    InputDevicesUpdate();
    EXPECT_EQ(pad->GetObjectValue(kObjectAxis, 4), 0.0f);  // no Z axis
    const struct {
        int32_t type;
        int32_t index;
    } hostile[] = {{kObjectAxis, 12},   {kObjectAxis, -1}, {kObjectButton, 32},
                   {kObjectButton, -5}, {kObjectHat, 16},  {kObjectHat, -1},
                   {kObjectKey, 256},   {kObjectKey, -1},  {7, 0}};
    for (const auto& h : hostile) {
        EXPECT_EQ(pad->GetObjectValue(h.type, h.index), 0.0f) << h.type << "," << h.index;
        EXPECT_EQ(GetMouseDevice()->GetObjectValue(h.type, h.index), 0.0f);
    }
    // These indices are in range for a pad but lie past the mouse's own objects.
    EXPECT_EQ(GetMouseDevice()->GetObjectValue(kObjectButton, 8), 0.0f);
    EXPECT_EQ(GetMouseDevice()->GetObjectValue(kObjectAxis, 6), 0.0f);
    // Keys read the keyboard on every device.
    EXPECT_EQ(pad->GetObjectValue(kObjectKey, 30), 1.0f);
    EXPECT_EQ(GetMouseDevice()->GetObjectValue(kObjectKey, 30), 1.0f);
}

// The weaker pad is added first, so the order below comes from the scores and not from the order
// of arrival. The keyboard and the mouse follow the pads.
TEST_F(InputTest, DevicesAreListedByScore) {
    backend.AddPad(1, 0x07, 4, 0);  // 2 x (12 + 4) + 50 = 82
    backend.AddPad(2, kSixAxes, 12, 1);
    StartUp();
    InputSystem* input = GetInputSystem();
    ASSERT_EQ(input->devices.count, 4);
    // The same sum as above, with the hat counted once: 2 x (24 + 12 + 1) + 50 = 124.
    EXPECT_EQ(input->devices.At(0)->score, 124);
    EXPECT_EQ(input->devices.At(1)->score, 82);
    EXPECT_EQ(input->devices.At(2), GetKeyboardDevice());
    EXPECT_EQ(input->devices.At(3), GetMouseDevice());
    EXPECT_EQ(input->devices.At(0)->axisMask, kSixAxes);
    EXPECT_EQ(input->devices.At(0)->GetButtonCount(), 12);
    // The system devices keep the GUIDs they have on Windows.
    EXPECT_STREQ(GetKeyboardDevice()->guidTextSave, "{6f1d2b61-d5a0-11cf-bfc7-444553540000}");
    EXPECT_STREQ(GetMouseDevice()->guidTextLoad, "{6f1d2b60-d5a0-11cf-bfc7-444553540000}");
}

TEST_F(InputTest, LeftAltTakesBothEntersAndKeypadEnterIsReturn) {
    StartUp();
    prKeyboard* keyboard = GetKeyboardDevice();
    Press(0x9C);
    InputDevicesUpdate();
    // Keypad Enter (0x9C) also sets the byte of Return (0x1C), so code that looks for Return sees
    // either key.
    EXPECT_TRUE(keyboard->keys[0x1C] & 0x80);
    EXPECT_TRUE(keyboard->keys[0x9C] & 0x80);
    Press(0x1C);
    Press(0x38);
    InputDevicesUpdate();
    // The backend still holds both Enter keys down here; the update clears their bytes because
    // left Alt (0x38) is down.
    EXPECT_FALSE(keyboard->keys[0x1C] & 0x80);
    EXPECT_FALSE(keyboard->keys[0x9C] & 0x80);
}

TEST_F(InputTest, KeyTakeTriggerAnswersOncePerPress) {
    StartUp();
    Press(37);
    InputDevicesUpdate();
    EXPECT_TRUE(KeyTakeTrigger(37));
    // The key stays down through these frames, and the press has already been taken. A release
    // seen by an update must come before the next press counts.
    for (int frame = 0; frame < 3; ++frame) {
        InputDevicesUpdate();
        EXPECT_FALSE(KeyTakeTrigger(37));
    }
    Release(37);
    InputDevicesUpdate();
    EXPECT_FALSE(KeyTakeTrigger(37));
    Press(37);
    InputDevicesUpdate();
    EXPECT_TRUE(KeyTakeTrigger(37));
    EXPECT_FALSE(KeyTakeTrigger(256));
    EXPECT_FALSE(KeyTakeTrigger(-1));
}

TEST_F(InputTest, NothingIsReadWithoutTheFocus) {
    backend.AddPad(1, kSixAxes, 12, 1);
    backend.focus = false;
    StartUp();
    Press(37);
    backend.pads[0].state.rgbButtons[0] = 0x80;
    backend.pads[0].state.lX = 65536;
    InputDevicesUpdate();
    EXPECT_EQ(GetKeyboardDevice()->keys[37], 0);
    EXPECT_EQ(Joystick()->GetObjectValue(kObjectButton, 0), 0.0f);
    EXPECT_EQ(Joystick()->GetObjectValue(kObjectAxis, 1), 0.0f);
    // With the focus back the devices are acquired again and read from the next frame.
    backend.focus = true;
    InputDevicesUpdate();
    InputDevicesUpdate();
    EXPECT_TRUE(GetKeyboardDevice()->keys[37] & 0x80);
    EXPECT_EQ(Joystick()->GetObjectValue(kObjectButton, 0), 128.0f);
    // A pad that goes reads centred.
    backend.pads[0].attached = false;
    InputDevicesUpdate();
    EXPECT_EQ(Joystick()->GetObjectValue(kObjectButton, 0), 0.0f);
    EXPECT_EQ(Joystick()->GetObjectValue(kObjectAxis, 1), 0.0f);
}

TEST_F(InputTest, ArraysReportEachDeletionOnStandardOutput) {
    ARRAY<int> array;
    EXPECT_STREQ(array.name, "NO NAME");
    array.AppendNew(3);
    array.Append(nullptr);
    array.Append(new int(7));
    testing::internal::CaptureStdout();
    // The array holds three zeroed ints, the null and the seven. The printed numbers count from
    // the start of the deleted range, and the null at offset 1 prints nothing, which gives 0 and
    // 2.
    array.DeleteRange(2, 3);  // the third element, the null one, the seven
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DeleteFrom 0\nDeleteFrom 2\n");
    ASSERT_EQ(array.count, 2);
    EXPECT_EQ(*array.At(1), 0);
    EXPECT_EQ(array.At(2), nullptr);
    testing::internal::CaptureStdout();
    array.DeleteRange(5, 1);  // outside: nothing
    array.Clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DeleteFrom 0\nDeleteFrom 1\n");
    EXPECT_EQ(array.capacity, 0);
}

}  // namespace
