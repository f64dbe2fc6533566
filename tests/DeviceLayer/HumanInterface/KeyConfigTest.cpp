#include "DeviceLayer/HumanInterface/KeyConfig.h"

#include <iterator>
#include <string>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/HumanInterface/InputFixture.h"
#include "DeviceLayer/IniFile.h"
#include "DeviceLayer/ProcessLocks.h"
#include "platform/steam/SteamApi.h"
#include "support/StorefrontSandbox.h"

namespace {

constexpr const char16_t* kMouseSection = u"Controller {6f1d2b60-d5a0-11cf-bfc7-444553540000}";
constexpr const char16_t* kPadSection = u"Controller {0300a001-045e-028e-0102-030405060708}";

// X, Y, Z, Rx, Ry.
constexpr uint32_t kPadAxes = 0x1F;

class KeyConfigTest : public InputTest {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        ASSERT_TRUE(SteamAPI_Init());
        CloudSetRemoteStorage(SteamRemoteStorage());
    }
    void TearDown() override {
        InputTest::TearDown();
        CloudSetRemoteStorage(nullptr);
    }

    static void Store(const char16_t* section, const char16_t* key, const char16_t* value) {
        ASSERT_TRUE(IniWriteString(section, key, value, IniGetFilePath()));
    }
    static std::u16string Stored(const char16_t* section, const char16_t* key) {
        char16_t value[256];
        IniReadString(section, key, u"(missing)", value, 256, IniGetFilePath());
        return value;
    }
    static KeyConfigSet* Active() { return GetKeyConfigSets()->active; }
    static InputBinding Binding(int32_t action, int32_t slot) {
        const InputBinding* binding = KeyConfigAction(Active(), action)->bindings.At(slot);
        return binding ? *binding : InputBinding{-9, -9};
    }

    StorefrontSandbox sandbox_;
};

TEST_F(KeyConfigTest, EveryStartWritesTheActiveSet) {
    StartUp();
    EXPECT_EQ(Stored(u"System", u"Controller"), kMouseSection);
    const char16_t* expected[kInputActionCount] = {
        u"1,200,0,0", u"1,208,0,0", u"1,203,0,0",  u"1,205,0,0", u"1,37,1,28",
        u"1,38,1,14", u"1,24,1,57", u"1,23,1,157", u"1,15,0,0",  u"1,48,0,0",
        u"1,36,1,71", u"1,39,1,73", u"1,17,0,0",   u"1,31,0,0",  u"1,30,0,0",
        u"1,32,0,0",  u"1,72,0,0",  u"1,76,1,82",  u"1,75,0,0",  u"1,77,0,0",
    };
    for (int i = 0; i < kInputActionCount; ++i) {
        char16_t key[8] = u"Input00";
        key[5] = static_cast<char16_t>(u'0' + i / 10);
        key[6] = static_cast<char16_t>(u'0' + i % 10);
        EXPECT_EQ(Stored(kMouseSection, key), expected[i]) << i;
    }
    // An edited binding is kept by the next start.
    Store(kMouseSection, u"Input05", u"1,57");
    StartUp();
    EXPECT_EQ(Binding(5, 0), (InputBinding{1, 57}));
    EXPECT_EQ(Binding(5, 1), (InputBinding{1, 14}));
    EXPECT_EQ(Stored(kMouseSection, u"Input05"), u"1,57,1,14");
}

TEST_F(KeyConfigTest, StoredBindingsReplaceTheDefaults) {
    backend.AddPad(1, kPadAxes, 10, 1);
    Store(kPadSection, u"Input04", u"3,0,0,0");
    Store(kPadSection, u"Input05", u"1,28");
    StartUp();
    ASSERT_EQ(Active()->device, Joystick());
    EXPECT_EQ(Binding(4, 0), (InputBinding{3, 0}));
    EXPECT_EQ(Binding(4, 1), (InputBinding{0, 0}));
    EXPECT_EQ(Binding(5, 0), (InputBinding{1, 28}));
    EXPECT_EQ(Binding(5, 1), (InputBinding{0, 0}));
    EXPECT_EQ(Binding(6, 0), (InputBinding{3, 2}));  // no key: the default
}

TEST_F(KeyConfigTest, TheStoredSetIsActiveWhenItsDeviceIsPresent) {
    backend.AddPad(1, kPadAxes, 10, 1);
    const struct {
        const char16_t* stored;
        bool mouse;
    } cases[] = {
        {kMouseSection, true},
        {u"controller {6F1D2B60-D5A0-11CF-BFC7-444553540000}", true},
        {kPadSection, false},
        {u"Controller {01234567-89ab-cdef-0123-456789abcdef}", false},  // absent
        {u"", false},
    };
    for (const auto& c : cases) {
        Store(u"System", u"Controller", c.stored);
        StartUp();
        EXPECT_EQ(Active()->device == GetMouseDevice(), c.mouse)
            << std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored));
    }
    // With only the mouse's set, it is the first and active one whatever was stored.
    backend.pads.clear();
    Store(u"System", u"Controller", kPadSection);
    StartUp();
    EXPECT_EQ(Active()->device, GetMouseDevice());
}

// A stored row that names no key, or cannot be read, is refused whole: its action
// keeps both default bindings (so decide still leaves the title's first page), the
// file gets the defaults back, and standard error names the row once.
TEST_F(KeyConfigTest, DamagedRowsKeepTheirDefaultsAndAreNamedOnce) {
    const struct {
        const char16_t* key;
        const char16_t* stored;
        const char16_t* saved;
    } refused[] = {
        {u"Input00", u"99999,-5,4,-1", u"1,200,0,0"},               // no such type
        {u"Input01", u"2,40,3,8", u"1,208,0,0"},                    // a mouse has 6 axis directions
        {u"Input02", u"1,-1,1,256", u"1,203,0,0"},                  // negative, past key 255
        {u"Input03", u"abc", u"1,205,0,0"},                         // not numbers
        {u"Input04", u"99999999,-1,7,4294967296", u"1,37,1,28"},    // over 32 bits
        {u"Input05", u"1,12345678901234567890", u"1,38,1,14"},
        {u"Input06", u"-2147483648,0", u"1,24,1,57"},
        {u"Input07", u"1", u"1,23,1,157"},                          // a type without its key
        {u"Input08", u"1,15,3", u"1,15,0,0"},
        {u"Input09", u"1,48,1,30,1", u"1,48,0,0"},                  // five numbers
        {u"Input10", u"1,36x", u"1,36,1,71"},
        {u"Input11", u"0,7", u"1,39,1,73"},                         // none, yet with an index
        {u"Input12", u"", u"1,17,0,0"},
        {u"Input15", u"1,0,1,0", u"1,32,0,0"},                      // codes no key has
        {u"Input16", u"1,255,1,254", u"1,72,0,0"},
    };
    for (const auto& c : refused)
        Store(kMouseSection, c.key, c.stored);
    // Rows the game writes, or a hand writes tidily, are taken.
    Store(kMouseSection, u"Input13", u" 1 , 57 ");
    Store(kMouseSection, u"Input14", u"-1,-1,1,40");
    Store(kMouseSection, u"Input17", u"1,76,0,0");  // the second binding none
    testing::internal::CaptureStderr();
    StartUp();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Binding(13, 0), (InputBinding{1, 57}));
    EXPECT_EQ(Binding(14, 0), (InputBinding{1, 30}));
    EXPECT_EQ(Binding(14, 1), (InputBinding{1, 40}));
    EXPECT_EQ(Binding(17, 0), (InputBinding{1, 76}));
    EXPECT_EQ(Binding(17, 1), (InputBinding{0, 0}));
    Press(37);
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0) & kPadDecide, kPadDecide);
    size_t lines = 0;
    for (size_t at = said.find("settings: ["); at != std::string::npos;
         at = said.find("settings: [", at + 1))
        ++lines;
    EXPECT_EQ(lines, std::size(refused)) << said;
    for (const auto& c : refused) {
        const std::string key(c.key, c.key + 7);
        const std::u16string stored(c.stored);
        const std::string row = key + " = \"" + std::string(stored.begin(), stored.end()) + "\"";
        EXPECT_NE(said.find(row), std::string::npos) << row << "\n" << said;
        EXPECT_EQ(Stored(kMouseSection, c.key), c.saved) << key;
    }
    // The file now holds the defaults: the next start has nothing to refuse.
    testing::internal::CaptureStderr();
    StartUp();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("settings: ["), std::string::npos);
}

// What a row may name follows the set's device: a pad has 32 buttons and 16 hat
// directions, a mouse 8 buttons. A refused row is written back with its defaults in its
// own section, the active one or not, and the other rows there stay as they were.
TEST_F(KeyConfigTest, StoredObjectsAreCheckedAgainstTheSetsDevice) {
    backend.AddPad(1, kPadAxes, 10, 1);
    Store(kPadSection, u"Input04", u"3,20");
    Store(kPadSection, u"Input05", u"4,16");
    Store(kMouseSection, u"Input04", u"3,20");
    testing::internal::CaptureStderr();
    StartUp();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(Active()->device, Joystick());
    EXPECT_EQ(Binding(4, 0), (InputBinding{3, 20}));
    EXPECT_EQ(Binding(5, 0), (InputBinding{3, 1}));  // the pad's default
    EXPECT_NE(said.find("Input05 = \"4,16\""), std::string::npos) << said;
    EXPECT_NE(said.find("Input04 = \"3,20\""), std::string::npos) << said;  // the mouse's row
    EXPECT_EQ(Stored(kPadSection, u"Input05"), u"3,1,0,0");
    EXPECT_EQ(Stored(kMouseSection, u"Input04"), u"1,37,1,28");
    EXPECT_EQ(Stored(kMouseSection, u"Input05"), u"(missing)");
    EXPECT_EQ(Stored(u"System", u"Controller"), kPadSection);
    testing::internal::CaptureStderr();
    StartUp();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("settings: ["), std::string::npos);
}

TEST_F(KeyConfigTest, StickBytesFromActionPairs) {
    FixedValueDevice pad(kDeviceJoystick);
    ActivePadSet(pad);
    uint8_t x = 0;
    uint8_t y = 0;
    PadGetLeftStick(0, &x, &y);
    EXPECT_EQ(x, 127);  // before the first frame
    EXPECT_EQ(y, 127);
    PadRead(0);
    PadGetLeftStick(0, &x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 127);
    PadGetRightStick(0, &x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 127);
    const struct {
        float right;  // action 15, +X
        float left;   // action 14, -X
        uint8_t lx;
    } cases[] = {
        {1.0f, 1.0f, 0},                     // both: the negative side wins
        {0.3f, 0.0f, (13106 + 32768) >> 8},  // 0.3 / 0.75 x 32767
        {0.8f, 0.0f, 255},                   // beyond 0.75: full
        {0.01f, 0.0f, 128},                  // too little to move
        {0.011f, 0.0f, (int(0.011f / 0.75f * 32767) + 32768) >> 8},
    };
    for (const auto& c : cases) {
        pad.values[kObjectAxis][1] = c.right;
        pad.values[kObjectAxis][0] = c.left;
        PadRead(0);
        PadGetLeftStick(0, &x, &y);
        EXPECT_EQ(x, c.lx) << c.right << " " << c.left;
    }
    pad.values[kObjectAxis][1] = pad.values[kObjectAxis][0] = 0.0f;
    pad.values[kObjectAxis][2] = 1.0f;  // -Y: up
    pad.values[kObjectAxis][8] = 1.0f;  // -Ry: the second stick up
    PadRead(0);
    PadGetLeftStick(0, &x, &y);
    EXPECT_EQ(y, 0);
    PadGetRightStick(0, &x, &y);
    EXPECT_EQ(y, 0);
    PadEmulationReset();
    PadGetRightStick(0, &x, &y);
    EXPECT_EQ(x, 127);
}

TEST_F(KeyConfigTest, PadButtonsDriveThePadWord) {
    backend.AddPad(1, kPadAxes, 10, 1);
    StartUp();
    const struct {
        int button;
        uint32_t bit;
    } cases[] = {{0, kPadDecide}, {1, kPadCancel}, {2, 0x4000}, {3, 0x8000},
                 {4, 0x100},      {5, 0x200},      {6, 0x20},   {7, 0x10}};
    for (const auto& c : cases) {
        backend.pads[0].state.rgbButtons[c.button] = 0x80;
        PadRead(0);
        EXPECT_EQ(PadGetHeld(0), c.bit) << c.button;
        backend.pads[0].state.rgbButtons[c.button] = 0;
    }
    backend.pads[0].state.rgdwPOV[0] = 13500;
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), kPadDown | kPadRight);
}

TEST_F(KeyConfigTest, WithoutAnySetThePadRestsAndNothingIsWritten) {
    KeyConfigSetsClear();
    PadRead(0);
    EXPECT_EQ(PadGetHeld(0), 0u);
    uint8_t x = 0;
    uint8_t y = 0;
    PadGetLeftStick(0, &x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, 127);
    KeyConfigSave();
    EXPECT_EQ(Stored(u"System", u"Controller"), u"(missing)");
}

}  // namespace
