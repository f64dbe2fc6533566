// The options over the real window system and settings block with eleven voiced
// characters: what OK, back and defaults keep, save or undo; the menu's cursor, the
// help bar and the stick mode; the slider's pointer rules; the game, auto/skip, sound
// and character windows at their limits, their label and help flips, the music level
// heard at once, the pages of characters and the test voice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DeviceLayer/LibWin.h"
#include "Game/screens/options/OptionWindow.h"
#include "OptionsFixture.h"
#include "platform/win32/Win32Window.h"
#include "support/RefusedSaves.h"

namespace {

using Options = optiontest::Options<11>;

constexpr uint32_t kOkMoves = kMkPadUp;  // from the game item, a fresh up wraps onto OK

std::string Text(WindowRecord* window) {
    return window != nullptr && window->textEntry.text != nullptr ? window->textEntry.text : "";
}

bool Heard(const std::vector<int32_t>& sounds, int32_t id) {
    for (int32_t s : sounds)
        if (s == id) return true;
    return false;
}

// ---- The controller ----

TEST_F(Options, OkSavesOnlyWhenASavedSettingChanged) {
    struct Case {
        const char* what;
        uint32_t byte;  // 440: no change
        bool saves;
    };
    for (const Case& c : {Case{"nothing", 440, false}, Case{"byte 261", 261, false},
                          Case{"byte 270", 270, false}, Case{"text speed", 262, true},
                          Case{"a key", 300, true}, Case{"a voice volume", 4 + 4 * 2 + 3, true}}) {
        SCOPED_TRACE(c.what);
        saveStarted = false;
        Open();
        Frames(12);
        if (c.byte < kAdvConfigSize) advSaveGetConfig()[c.byte] ^= 1;
        Press(kOkMoves);
        Decide();
        Frames(3);
        EXPECT_EQ(saveStarted, c.saves);
        EXPECT_GE(optiontest::Options<11>::Count(kAdvQueryApplyConfig), 1);
        if (Running()) KillTask(options);
        Frame();
        options = nullptr;
    }
}

// A save the disk refuses says so once, never "saved", and the options end after it.
TEST_F(Options, OkWhoseSaveFailsSaysSoOnceAndEnds) {
    RefusedSaves refused;
    Open();
    Frames(12);
    advSaveGetConfig()[262] ^= 1;  // the text speed
    Press(kOkMoves);
    Decide();
    for (int i = 0; i < 600 && Running(); ++i)
        Frame();
    EXPECT_TRUE(saveStarted);
    EXPECT_FALSE(Running()) << "the options wait for the save, then end";
    EXPECT_EQ(RefusedSaves::ShownFailure(), 1);
    EXPECT_EQ(RefusedSaves::ShownSaved(), 0);
    EXPECT_FALSE(refused.storage.written.empty()) << "the write was tried";
    options = nullptr;
}

TEST_F(Options, BackLeavesAtOnceUnchangedAndAsksWhenChanged) {
    Open();
    Frames(12);
    Press(kOkMoves);
    Press(kMkPadRight);  // onto back
    Decide();
    Frames(2);
    EXPECT_FALSE(Running()) << "nothing changed: no question";

    Open();
    Frames(12);
    advConfigSetTextSpeed(7);
    Press(kOkMoves);
    Press(kMkPadRight);
    Decide();
    EXPECT_STREQ(confTestLastMessage(), "S174");
    EXPECT_EQ(confTestLastParam().word[15], 0xFFFFFFFFu) << "the cursor starts on no";
    EXPECT_EQ(confTestLastParam().word[16], 0u) << "cancel does not answer";
    confTestSetAnswer(2);  // no
    Frames(3);
    confTestSetAnswer(0);
    EXPECT_TRUE(Running());
    EXPECT_EQ(advConfigGetTextSpeed(), 7u) << "the edit is kept";
    Decide();
    confTestSetAnswer(1);  // yes
    Frames(4);
    EXPECT_FALSE(Running());
    EXPECT_EQ(advConfigGetTextSpeed(), 2u) << "the snapshot is back";
    EXPECT_FALSE(saveStarted);
}

TEST_F(Options, CancelTwiceFirstJumpsToBackThenLeaves) {
    Open();
    Frames(12);
    Press(kMkPadDown);  // the sound item
    Cancel();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Result("uiOptionTop"), 24) << "on the back item";
    Cancel();
    Frames(2);
    EXPECT_FALSE(Running());
}

TEST_F(Options, DefaultsConfirmedApplyAtOnceAndBackRestoresTheStart) {
    advConfigSetBgmVolume(60);
    advConfigSetKeyAssign(0, 4096);
    Open();
    Frames(12);
    for (int i = 0; i < 5; ++i)
        Press(kMkPadDown);
    Decide();
    EXPECT_STREQ(confTestLastMessage(), "S173");
    confTestSetAnswer(1);
    Frame();
    confTestSetAnswer(0);
    EXPECT_EQ(advConfigGetBgmVolume(), 25u);
    EXPECT_EQ(advConfigGetKeyAssign(0), 16u);
    Cancel();  // onto back
    Cancel();  // the back question
    confTestSetAnswer(1);
    Frames(4);
    EXPECT_FALSE(Running());
    EXPECT_EQ(advConfigGetBgmVolume(), 60u);
    EXPECT_EQ(advConfigGetKeyAssign(0), 4096u);
}

TEST_F(Options, AKeyPressedAsAQuestionIsAnsweredNoMovesTheMenu) {
    struct Case {
        const char* question;
        std::vector<uint32_t> toItem;  // fresh presses from the game item
        int32_t on, afterDown;         // help ids: the item asked from, the one below it
    };
    for (const Case& c : {Case{"S173", {kMkPadDown, kMkPadDown, kMkPadDown, kMkPadDown, kMkPadDown}, 20, 22},
                          Case{"S174", {kOkMoves, kMkPadRight}, 24, 10}}) {
        SCOPED_TRACE(c.question);
        advHostResetConfig();
        Open();
        Frames(12);
        advConfigSetTextSpeed(7);  // so that back asks
        for (uint32_t mask : c.toItem)
            Press(mask);
        ASSERT_EQ(Result("uiOptionTop"), c.on);
        Decide();
        ASSERT_STREQ(confTestLastMessage(), c.question);
        // The answer comes in the frame of the down: the menu is back and takes it.
        confTestSetAnswer(2);
        Press(kMkPadDown);
        confTestSetAnswer(0);
        EXPECT_EQ(Window("uiConfWnd"), nullptr);
        EXPECT_EQ(Result("uiOptionTop"), c.afterDown);
        KillTask(options);
        Frame();
        velmora::test::WindowsReset();
    }
}

TEST_F(Options, TheMenuCursorWrapsOnFreshPressesOnly) {
    Open();
    Frames(12);
    struct Step {
        uint32_t mask;
        bool fresh;
        int32_t help;  // of the item reached
    };
    // Game, then OK (wrap), back, game (down from back), back again, defaults (up).
    for (const Step& s : {Step{kMkPadUp, false, 10}, Step{kMkPadUp, true, 22},
                          Step{kMkPadDown, false, 22}, Step{kMkPadRight, true, 24},
                          Step{kMkPadDown, true, 10}, Step{kMkPadUp, true, 22},
                          Step{kMkPadRight, true, 24}, Step{kMkPadUp, true, 20}}) {
        if (s.fresh) Press(s.mask);
        else Repeat(s.mask);
        EXPECT_EQ(Result("uiOptionTop"), s.help);
    }
}

TEST_F(Options, TheHelpBarShowsTheEntryAndTheCharactersName) {
    Open();
    Frames(12);
    EXPECT_EQ(Text(Window("uiOptionHelp")), "S10");
    OpenCategory(1);  // sound
    EXPECT_EQ(Text(Window("uiOptionHelp")), "S84");
    for (int i = 0; i < 4; ++i)
        Press(kMkPadDown);
    Decide();
    Frames(12);
    EXPECT_EQ(Text(Window("uiOptionHelp")), "Aoi: volume");
    Press(kMkPadDown);
    EXPECT_EQ(Text(Window("uiOptionHelp")), "Ren: volume");
}

TEST_F(Options, TheStickModeIsRestoredWhenTheOptionsEnd) {
    pad->SetStickDirectionMode(kMkPadDirectionsStick0);
    Open();
    EXPECT_EQ(pad->GetStickDirectionMode(), kMkPadDirectionsStick1);
    KillTask(options);  // the parent ends them early
    Frame();
    options = nullptr;
    EXPECT_EQ(pad->GetStickDirectionMode(), kMkPadDirectionsStick0);
}

// ---- The slider ----

TEST_F(Options, TheSliderDragsHoldsAndStepsOnTrackClicks) {
    OptionSlider slider = {};
    optionSliderPlace(&slider, 100.0f, 100.0f, 10);
    EXPECT_FLOAT_EQ(slider.step, 49.8f);
    int32_t value = 3;
    // Press on the knob at 3 (x 249..281), drag to the knob at 7, then off every knob.
    Touch().x = 260.0f;
    Touch().y = 110.0f;
    Touch().pressed[kMouseLeft] = Touch().held[kMouseLeft] = 1;
    optionSliderPointer(&slider, value, &value);
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(slider.dragging);
    Touch().pressed[kMouseLeft] = 0;
    Touch().x = 100.0f + 7 * 49.8f + 10.0f;
    optionSliderPointer(&slider, value, &value);
    EXPECT_EQ(value, 7);
    Touch().y = 400.0f;
    optionSliderPointer(&slider, value, &value);
    EXPECT_EQ(value, 7) << "the last position the pointer was on";
    Touch().held[kMouseLeft] = 0;
    optionSliderPointer(&slider, value, &value);
    EXPECT_FALSE(slider.dragging);

    struct Click {
        int32_t from;
        float x;
        int32_t to;
    };
    // Right of the knob at the maximum, left of it at 0, and one step each way.
    for (const Click& c : {Click{10, 640.0f, 10}, Click{0, 99.0f, 0}, Click{5, 600.0f, 6},
                           Click{5, 120.0f, 4}}) {
        Touch().x = c.x;
        Touch().y = 110.0f;
        Touch().pressed[kMouseLeft] = Touch().held[kMouseLeft] = 1;
        int32_t out = -1;
        optionSliderPointer(&slider, c.from, &out);
        EXPECT_EQ(out, c.to) << c.from << " at " << c.x;
        EXPECT_FALSE(slider.dragging);
    }
    Touch().pressed[kMouseLeft] = Touch().held[kMouseLeft] = 0;
}

// ---- The game and auto/skip windows ----

TEST_F(Options, SettingsStopAtTheirLimitsWithoutASound) {
    struct Case {
        int category;  // row of the top menu
        int row;       // row in the window
        void (*set)(int32_t);
        uint32_t (*get)();
        int32_t start;
        uint32_t mask;
        uint32_t expected;
        bool sound;
    };
    for (const Case& c : {
             Case{0, 2, advConfigSetWindowAlpha, advConfigGetWindowAlpha, 10, kMkPadRight, 10, false},
             Case{0, 2, advConfigSetWindowAlpha, advConfigGetWindowAlpha, 0, kMkPadLeft, 0, false},
             Case{0, 3, advConfigSetTextSpeed, advConfigGetTextSpeed, 9, kMkPadRight, 10, true},
             Case{0, 3, advConfigSetTextSpeed, advConfigGetTextSpeed, 10, kMkPadRight, 10, false},
             Case{1, 0, advConfigSetBgmVolume, advConfigGetBgmVolume, 100, kMkPadRight, 100, false},
             Case{1, 1, advConfigSetSeVolume, advConfigGetSeVolume, 0, kMkPadLeft, 0, false},
             Case{1, 3, advConfigSetVoiceVolume, advConfigGetVoiceVolume, 98, kMkPadRight, 100, true},
         }) {
        SCOPED_TRACE(::testing::Message() << "category " << c.category << " row " << c.row);
        Open();
        Frames(12);
        OpenCategory(c.category);
        for (int i = 0; i < c.row; ++i)
            Press(kMkPadDown);
        c.set(c.start);
        Sounds().clear();
        Repeat(c.mask);
        EXPECT_EQ(c.get(), c.expected);
        EXPECT_EQ(Heard(Sounds(), 3), c.sound);
        KillTask(options);
        Frame();
        options = nullptr;
        velmora::test::WindowsReset();
    }
}

TEST_F(Options, RepeatDoesNotWrapPastTheLastRowAFreshPressDoes) {
    Open();
    Frames(12);
    OpenCategory(0);
    for (int i = 0; i < 5; ++i)
        Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionGame"), 79) << "row 5, back";
    Repeat(kMkPadDown);
    EXPECT_EQ(Result("uiOptionGame"), 79);
    Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionGame"), 26) << "row 0";
}

TEST_F(Options, TheEffectSwitchGoesOffToTheRightAndTheSkipModeToAll) {
    Open();
    Frames(12);
    OpenCategory(0);
    advConfigSetEffectSwitch(1);
    for (int i = 0; i < 4; ++i)
        Press(kMkPadDown);
    Decide();  // edit the effect row
    Repeat(kMkPadRight);
    EXPECT_EQ(advConfigGetEffectSwitch(), 0u);
    EXPECT_EQ(Result("uiOptionGame"), 71) << "the off button";
    Repeat(kMkPadLeft);
    EXPECT_EQ(advConfigGetEffectSwitch(), 1u);
    Decide();  // editing ends
    for (int i = 0; i < 4; ++i)
        Press(kMkPadUp);
    Decide();  // the skip-mode row
    Repeat(kMkPadRight);
    EXPECT_EQ(advConfigGetSkipMode(), 1u);
    EXPECT_EQ(Result("uiOptionGame"), 30);
}

TEST_F(Options, AStopSwitchFlipsItsLabelAndHelpByKeyOrClickAndCancelReturnsToTheHeader) {
    Open();
    Frames(12);
    OpenCategory(0);
    Press(kMkPadDown);
    Decide();  // the auto/skip window
    Frames(12);
    WindowRecord* window = Window("uiOptionGameAutoSkip");
    ASSERT_NE(window, nullptr);
    advConfigSetSkipAllStopAtSelect(1);
    Decide();  // into the skip-all group, its speed row
    EXPECT_EQ(Result("uiOptionGameAutoSkip"), 41);
    Repeat(kMkPadRight);
    EXPECT_EQ(advConfigGetSkipAllSpeed(), 6u);
    Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionGameAutoSkip"), 42);
    // The three switches are on: three "on" labels, then two and an "off".
    auto count = [&](const char* label) {
        int n = 0;
        const std::string text = Text(window);
        for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("S37"), 3);
    Decide();
    EXPECT_EQ(advConfigGetSkipAllStopAtSelect(), 0u);
    Frame();
    EXPECT_EQ(Result("uiOptionGameAutoSkip"), 43);
    EXPECT_EQ(count("S37"), 2);
    EXPECT_EQ(count("S38"), 1);
    // Left stops at a choice again, right goes on; at either end nothing changes.
    const struct {
        uint32_t direction;
        uint32_t stop;
        int stopLabels;
    } steps[] = {{kMkPadLeft, 1, 3}, {kMkPadLeft, 1, 3}, {kMkPadRight, 0, 2}, {kMkPadRight, 0, 2}};
    for (const auto& step : steps) {
        Repeat(step.direction);
        EXPECT_EQ(advConfigGetSkipAllStopAtSelect(), step.stop);
        EXPECT_EQ(count("S37"), step.stopLabels);
    }
    // A click on the value itself, right of the row's title, flips it.
    Point(560, 340, true);
    Release();
    EXPECT_EQ(advConfigGetSkipAllStopAtSelect(), 1u);
    EXPECT_EQ(count("S37"), 3);
    Cancel();
    EXPECT_EQ(Result("uiOptionGameAutoSkip"), 40) << "back on the group's header";
    Cancel();
    Frames(2);
    EXPECT_EQ(Result("uiOptionGame"), 32) << "the game window again";
}

// ---- The sound and character windows ----

TEST_F(Options, ThePadChangesTheMusicAtOnceADragOnlyStoresIt) {
    Open();
    Frames(12);
    OpenCategory(1);
    advConfigSetBgmVolume(50);
    mmSetBGMVolume(0.5f);
    Repeat(kMkPadLeft);
    EXPECT_EQ(advConfigGetBgmVolume(), 45u);
    EXPECT_FLOAT_EQ(mmGetBGMVolume(), 0.45f);
    // The music slider's knob at 45: x 192 + 580 (the English column) + 45 x 4.98,
    // y 162 + 15 + 8.
    const float knobX = 192.0f + 580.0f + 45.0f * 4.98f + 16.0f, knobY = 162.0f + 15.0f + 8.0f + 16.0f;
    Point(knobX, knobY, true);
    Point(knobX - 10.0f * 4.98f, knobY);
    Release();
    // Knobs overlap (4.98 apart, 32 wide): the last one under the pointer wins.
    EXPECT_EQ(advConfigGetBgmVolume(), 38u);
    EXPECT_FLOAT_EQ(mmGetBGMVolume(), 0.45f) << "the level follows only when the options apply";
}

TEST_F(Options, TheLastPageHoldsOnlyItsCharactersAndTheTestVoiceHonoursTheSwitch) {
    Open();
    Frames(12);
    OpenCategory(1);
    for (int i = 0; i < 4; ++i)
        Press(kMkPadDown);
    Decide();
    Frames(12);
    WindowRecord* chara = Window("uiOptionSoundChara");
    ASSERT_NE(chara, nullptr);
    EXPECT_NE(Text(chara).find("S112"), std::string::npos) << "next on the first page";

    // The test voice of Ren (row 1), then Ren switched off: silent.
    Press(kMkPadDown);
    Press(kOptionPadTestVoice);
    EXPECT_EQ(voicesAsked, std::vector<int32_t>{20001});
    advConfigFindVoice(2)[kAdvVoiceOn] = 0;
    voicesAsked.clear();
    Press(kOptionPadTestVoice);
    EXPECT_TRUE(voicesAsked.empty());

    // Right on a character row changes its own volume by 5, silently.
    advConfigFindVoice(2)[kAdvVoiceVolume] = 100;
    Sounds().clear();
    Repeat(kMkPadRight);
    EXPECT_EQ(advConfigFindVoice(2)[kAdvVoiceVolume], 100);
    Repeat(kMkPadLeft);
    EXPECT_EQ(advConfigFindVoice(2)[kAdvVoiceVolume], 95);
    EXPECT_FALSE(Heard(Sounds(), 3));

    // The next page: characters 9 to 11 on rows 0 to 2, nothing below them.
    Press(kOptionPadNextPage);
    EXPECT_NE(Text(chara).find("C11"), std::string::npos);
    EXPECT_EQ(Text(chara).find("C8"), std::string::npos);
    EXPECT_NE(Text(chara).find("S110"), std::string::npos) << "previous on the last page";
    EXPECT_EQ(Result("uiOptionSoundChara"), static_cast<int32_t>(109 | 8 << 16));
    Press(kMkPadDown);
    Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionSoundChara"), static_cast<int32_t>(109 | 10 << 16));
    Press(kMkPadDown);
    EXPECT_EQ(Result("uiOptionSoundChara"), 111) << "past the last character: the page row";
    Decide();  // back to the first page
    EXPECT_NE(Text(chara).find("Aoi"), std::string::npos);
}

// ---- The voice windows ----

int VoicesOn() {
    int n = 0;
    for (uint32_t i = 0; i < kAdvConfigVoiceCount; ++i)
        n += advConfigGetVoice(i)[kAdvVoiceOn] != 0;
    return n;
}

TEST_F(Options, TheAllVoicesSwitchWritesEveryEntryAndStopsSilentlyAtItsEnds) {
    Open();
    Frames(12);
    OpenCategory(2);
    advConfigFindVoice(2)[kAdvVoiceOn] = 0;  // one off: the switch still shows on
    Decide();
    Sounds().clear();
    Repeat(kMkPadLeft);
    EXPECT_FALSE(Heard(Sounds(), 3)) << "on already";
    EXPECT_EQ(VoicesOn(), 64) << "the switch's value is written to every entry";
    advConfigFindVoice(2)[kAdvVoiceOn] = 0;
    Repeat(kMkPadRight);
    EXPECT_EQ(VoicesOn(), 0) << "all 64 entries, those past the table's too";
    EXPECT_TRUE(Heard(Sounds(), 3));
    Sounds().clear();
    Repeat(kMkPadRight);
    EXPECT_FALSE(Heard(Sounds(), 3));
    Repeat(kMkPadLeft);
    EXPECT_EQ(VoicesOn(), 64);
}

TEST_F(Options, ACharactersSwitchTurnsOffToTheRightAndSilencesItsTestVoice) {
    Open();
    Frames(12);
    OpenCategory(2);
    Press(kMkPadDown);
    Decide();  // the character window
    Frames(12);
    Press(kMkPadDown);
    EXPECT_EQ(Text(Window("uiOptionHelp")), "Ren: switch");
    Decide();
    Sounds().clear();
    Repeat(kMkPadRight);
    EXPECT_EQ(advConfigFindVoice(2)[kAdvVoiceOn], 0);
    EXPECT_EQ(advConfigFindVoice(1)[kAdvVoiceOn], 1);
    EXPECT_TRUE(Heard(Sounds(), 3));
    Sounds().clear();
    Repeat(kMkPadRight);
    EXPECT_FALSE(Heard(Sounds(), 3));
    // The sound window's test voice of Ren is not heard now.
    Decide();
    Cancel();
    Frames(2);
    Cancel();
    Frames(12);
    Press(kMkPadUp);  // the sound item
    OpenCategory(0);
    for (int i = 0; i < 4; ++i)
        Press(kMkPadDown);
    Decide();
    Frames(12);
    Press(kMkPadDown);
    Press(kOptionPadTestVoice);
    EXPECT_TRUE(voicesAsked.empty());
}

// ---- The video window ----

TEST_F(Options, TheVideoWindowAsksOnlyForAChangeAndAppliesOrRestoresIt) {
    Win32SetDesktopSizeOverride(1366, 768);
    optionReadDesktopWidth();
    libWinSetWindowSize(1280.0f, 720.0f, true);
    const auto openVideo = [&] {
        Open();
        Frames(12);
        OpenCategory(4);
    };
    const auto leave = [&](int32_t answer) {
        confTestSetAnswer(answer);
        Cancel();
        Frames(3);
        confTestSetAnswer(0);
    };
    const auto asked = [] { return std::string(confTestLastMessage()) == "S189"; };
    const auto size = [] {
        float w = 0, h = 0;
        libWinGetWindowSize(&w, &h);
        return std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h));
    };

    openVideo();
    EXPECT_EQ(optionVideoState()->sizeSelected, 4u);
    Repeat(kMkPadRight);
    Repeat(kMkPadLeft);  // back to the entry size
    // The last question recorded is forgotten.
    WindowRecord* forget = nullptr;
    confOpenWindowOnce(&forget, "", &confTestLastParam());
    wndDestroy(forget);
    leave(1);
    EXPECT_FALSE(asked()) << "no change, no question";
    EXPECT_EQ(Result("uiOptionTop"), 177);

    // A size declined: the choice goes back, the window keeps its size.
    OpenCategory(0);
    Repeat(kMkPadLeft);
    EXPECT_EQ(optionVideoState()->sizeSelected, 3u);
    leave(2);
    EXPECT_TRUE(asked());
    EXPECT_EQ(optionVideoState()->sizeSelected, 4u);
    EXPECT_EQ(size(), "1280x720");

    // From the last size right wraps to the first, wider than the desktop: shown in
    // colour 1 and applied as 1280 x 720.
    optionVideoState()->sizeSelected = 9;
    OpenCategory(0);
    EXPECT_EQ(optionVideoState()->sizeSelected, 9u);
    Repeat(kMkPadRight);
    EXPECT_EQ(optionVideoState()->sizeSelected, 0u);
    EXPECT_NE(Text(Window("uiOptionVideo")).find("#FontColor[1]1920,1080#FontColor[0]"),
              std::string::npos);
    libWinSetWindowSize(640.0f, 360.0f, true);
    leave(1);
    EXPECT_EQ(optionVideoState()->sizeSelected, 4u);
    EXPECT_EQ(size(), "1280x720");
    Win32SetDesktopSizeOverride(0, 0);
}

// A change whose question window cannot be made is declined: the choice goes back and the
// window is left, instead of waiting for an answer that never comes.
TEST_F(Options, AVideoChangeWhoseQuestionCannotOpenIsDeclined) {
    Win32SetDesktopSizeOverride(1366, 768);
    optionReadDesktopWidth();
    libWinSetWindowSize(1280.0f, 720.0f, true);
    Open();
    Frames(12);
    OpenCategory(4);
    Repeat(kMkPadLeft);
    EXPECT_EQ(optionVideoState()->sizeSelected, 3u);
    confTestRefuseWindow(true);
    Cancel();
    Frames(3);
    EXPECT_STREQ(confTestLastMessage(), "S189");
    EXPECT_EQ(optionVideoState()->sizeSelected, 4u);
    EXPECT_EQ(Window("uiOptionVideo"), nullptr);
    float w = 0, h = 0;
    libWinGetWindowSize(&w, &h);
    EXPECT_EQ(w, 1280.0f);
    Win32SetDesktopSizeOverride(0, 0);
}

}  // namespace
