// The key configuration of the options over the fake input devices: the keyboard's
// capture with the already-bound question, "NONE", the defaults, the save on leaving;
// with pads, the device question, the keyboard editing the mouse device's set, the pad
// pictures and their swap, and the pad chosen becoming the active set.
#include <gtest/gtest.h>

#include <string>

#include "DeviceLayer/CloudStorage.h"
#include "DeviceLayer/HumanInterface/KeyAssign.h"
#include "DeviceLayer/HumanInterface/KeyConfig.h"
#include "DeviceLayer/HumanInterface/ctrl/Controller.h"
#include "DeviceLayer/IniFile.h"
#include "OptionsFixture.h"
#include "platform/steam/SteamApi.h"
#include "support/FakeInputBackend.h"
#include "support/StorefrontSandbox.h"

namespace {

constexpr uint32_t kPadAxes = 0x1F;
constexpr int kKeyN = 49;   // "n Key", bound to nothing
constexpr int kKeyUp = 200;  // bound to up

class KeyConfig : public optiontest::Options<3> {
protected:
    void SetUp() override {
        Options::SetUp();
        ASSERT_TRUE(SteamAPI_Init());
        CloudSetRemoteStorage(SteamRemoteStorage());
        beforeFrame = [] { PadRead(0); };
    }
    void TearDown() override {
        Options::TearDown();
        KeyConfigSetsClear();
        InputDevicesDestroy();
        PadEmulationReset();
        CloudSetRemoteStorage(nullptr);
    }
    void StartDevices() { stmCtrlSetSamplingMode(); }
    // Opens the options and their key configuration.
    void OpenKeys() {
        Open();
        Frames(12);
        OpenCategory(3);
    }
    void TypeKey(int code) {
        backend.keys[code] = 0x80;
        Frames(2);
        backend.keys[code] = 0;
        Frames(2);
    }
    static std::string Name(int32_t position) {
        char name[64];
        return AssignKeyGetBindingName(position + kAssignEntryIdBase, 0, name, sizeof name);
    }
    static std::u16string Stored(const char16_t* section, const char16_t* key) {
        char16_t value[256];
        IniReadString(section, key, u"(missing)", value, 256, IniGetFilePath());
        return value;
    }
    static WindowRecord* Keys() {
        return Window("uiOptionKeyConfig");
    }
    static std::string Text(WindowRecord* window) {
        return window != nullptr && window->textEntry.text != nullptr ? window->textEntry.text : "";
    }

    StorefrontSandbox sandbox;
    FakeInputBackend backend;
};

TEST_F(KeyConfig, AKeyAlreadyBoundAsksWithItsNameTwiceAndYesBindsItHereToo) {
    StartDevices();
    ASSERT_EQ(AssignKeyGetDeviceCount(), 1);
    OpenKeys();
    ASSERT_NE(Keys(), nullptr);
    const std::string decideKey = Name(12);  // row 0's action
    EXPECT_NE(Text(Keys()).find("#FontPos[704,0]" + decideKey), std::string::npos);

    // A key nothing uses is bound at once.
    Decide();
    EXPECT_NE(Window("uiSimpleWnd"), nullptr) << "the press-a-key prompt";
    TypeKey(kKeyN);
    EXPECT_EQ(Name(12), "n Key");
    EXPECT_EQ(Window("uiSimpleWnd"), nullptr);
    EXPECT_NE(Text(Keys()).find("n Key"), std::string::npos);

    // The up key: asked, no leaves it, yes binds it to this action as well.
    const std::string upName = "Up Key";
    const int32_t kUpPosition = 8;  // the up action's position
    ASSERT_EQ(Name(kUpPosition), upName);
    Frames(2);
    Decide();
    TypeKey(kKeyUp);
    EXPECT_EQ(std::string(confTestLastMessage()),
              "[" + upName + "] is taken; bind [" + upName + "] here too?");
    EXPECT_EQ(confTestLastParam().word[16], 0xFFFFFFFFu) << "cancel answers no";
    confTestSetAnswer(2);
    Frame();
    confTestSetAnswer(0);
    EXPECT_EQ(Name(12), "n Key");
    Frames(2);
    Decide();
    TypeKey(kKeyUp);
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    Frame();
    EXPECT_EQ(Name(12), upName);
    EXPECT_EQ(Name(kUpPosition), upName) << "the other action keeps it too";
}

TEST_F(KeyConfig, DefaultsRestoreTheBindingsAndTheBlocksKeysAndLeavingSaves) {
    StartDevices();
    const std::string original = Name(12);
    advConfigSetKeyAssign(0, 4096);
    AssignKeySetBinding(12, 0, 0, 0);  // unbound
    OpenKeys();
    EXPECT_NE(Text(Keys()).find("#FontPos[704,0]NONE"), std::string::npos);
    for (int i = 0; i < 10; ++i)
        Press(kMkPadDown);  // row 10, the defaults
    Decide();
    EXPECT_STREQ(confTestLastMessage(), "S167");
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    EXPECT_EQ(Name(12), original);
    EXPECT_EQ(advConfigGetKeyAssign(0), 16u);
    EXPECT_EQ(GetKeyConfigSets()->active->device, GetMouseDevice());

    // Leaving the key configuration writes the set, even when the options then go back.
    IniWriteString(u"System", u"Controller", u"(old)", IniGetFilePath());
    Press(kMkPadDown);  // back
    Decide();
    Frames(3);
    EXPECT_NE(Stored(u"System", u"Controller"), u"(old)");
    Cancel();
    Cancel();
    confTestSetAnswer(1);
    Frames(4);
    EXPECT_FALSE(Running());
    EXPECT_NE(Stored(u"System", u"Controller"), u"(old)");
}

// Questions whose window cannot be made answer no: the defaults stay unrestored, a key
// already bound is not bound here too, and the rows take input again at once.
TEST_F(KeyConfig, QuestionsWhoseWindowCannotOpenAnswerNo) {
    StartDevices();
    AssignKeySetBinding(12, 0, 0, 0);  // unbound
    OpenKeys();
    confTestRefuseWindow(true);
    // Row 0 against the up key, which is taken.
    Decide();
    TypeKey(kKeyUp);
    EXPECT_EQ(confTestLastParam().word[16], 0xFFFFFFFFu) << "the bound question was asked";
    EXPECT_EQ(Name(12), "NONE");
    Frames(2);
    Decide();
    EXPECT_NE(Window("uiSimpleWnd"), nullptr) << "the rows take input again";
    TypeKey(kKeyN);
    EXPECT_EQ(Name(12), "n Key");
    // The defaults, row 10.
    for (int i = 0; i < 10; ++i)
        Press(kMkPadDown);
    Decide();
    EXPECT_STREQ(confTestLastMessage(), "S167");
    Frame();
    EXPECT_EQ(Name(12), "n Key") << "not restored";
    Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionKeyConfig"), 79) << "the cursor moves on to back";
}

// With a pad, the device question that cannot open answers no: the pad's set is edited.
TEST_F(KeyConfig, ADeviceQuestionThatCannotOpenEditsThePadsSet) {
    backend.AddPad(1, kPadAxes, 10, 1);
    StartDevices();
    confTestRefuseWindow(true);
    OpenKeys();
    Frames(2);
    EXPECT_FALSE(optionKeyConfigIsKeyboard());
    EXPECT_EQ(GetKeyConfigSets()->active->device, GetKeyConfigSets()->sets.At(0)->device);
}

TEST_F(KeyConfig, WithTwoPadsTheKeyboardEditsTheMouseDevicesSet) {
    backend.AddPad(1, kPadAxes, 10, 1);
    backend.AddPad(2, kPadAxes, 10, 1);
    StartDevices();
    ASSERT_GE(AssignKeyGetDeviceCount(), 3);
    OpenKeys();
    confTestSetAnswer(1);  // the keyboard
    Frame();
    confTestSetAnswer(0);
    EXPECT_EQ(GetKeyConfigSets()->active->device, GetMouseDevice());
    EXPECT_TRUE(optionKeyConfigIsKeyboard());
}

TEST_F(KeyConfig, PadPicturesSwapOnlyWithAnotherRowAndThePadChosenBecomesActive) {
    backend.AddPad(1, kPadAxes, 10, 1);
    StartDevices();
    OpenKeys();
    confTestSetAnswer(2);  // the pad
    Frame();
    confTestSetAnswer(0);
    Frames(2);
    EXPECT_FALSE(optionKeyConfigIsKeyboard());
    prController* pad = GetKeyConfigSets()->sets.At(0)->device;
    EXPECT_EQ(GetKeyConfigSets()->active->device, pad);
    const std::string row0 = Name(12), row1 = Name(18);
    ASSERT_NE(row0, row1);
    const auto pick = [&](int downs) {
        Decide();  // the picker
        Frames(12);
        for (int i = 0; i < downs; ++i)
            Press(kMkPadDown);
        Decide();
        Frames(3);
    };
    // Row 1's picture is found from its button's name; picking row 0's own picture
    // changes nothing, picking row 1's swaps the two buttons.
    const char* const kNames[] = {"Button 4", "Button 3", "Button 5", "Button 6",
                                  "Button 7", "Button 8", "Button 1", "Button 2"};
    int own = -1, other = -1;
    for (int p = 0; p < 8; ++p) {
        if (row0 == kNames[p]) own = p;
        if (row1 == kNames[p]) other = p;
    }
    ASSERT_GE(own, 0) << row0;
    ASSERT_GE(other, 0) << row1;
    pick(own);
    EXPECT_EQ(Name(12), row0);
    pick(other);
    EXPECT_EQ(Name(12), row1);
    EXPECT_EQ(Name(18), row0);

    // Leaving stores the pad's set as the active one: the next load takes it.
    for (int i = 0; i < 11; ++i)
        Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionKeyConfig"), 79);
    Decide();
    Frames(3);
    AssignKeySelectDevice(1);
    KeyConfigLoad();
    EXPECT_EQ(GetKeyConfigSets()->active->device, pad);
    EXPECT_EQ(Name(12), row1) << "the swapped buttons were saved";
}

}  // namespace
