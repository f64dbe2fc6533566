// The keyboard input screen with the real window layer: typing and keys arrive as SDL
// events pushed as the desktop sends them; the pad's decide and cancel are set on the
// pad state.
#include "SystemLayer/highend/zel/window/KeyboardSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/MkPad.h"
#include "DeviceLayer/ProcessLocks.h"
#include "SystemLayer/highend/zel/MemoryAreas.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "ffu/FfuWriter.h"
#include "platform/win32/Win32Resource.h"
#include "support/WindowTestSupport.h"

namespace {

// Every test gets a hidden desktop window and an initialised k_. From there the order is Start,
// any number of Frame calls until one returns false, then KeyboardSystemEnd.
class KeyboardSystemTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_GE(MemoryAreas::Initialize(), 0);
        MkPadInitialize();
    }
    void SetUp() override {
        InitializeProcessLocks();
        SlSetLanguage(4);
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"Velmora keyboard");
        ASSERT_TRUE(libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f));
        Pump();
        velmora::test::WindowsReset();
        // The pad state and keyboardWait are globals that outlive a test, so a press or guard left
        // by an earlier one is wiped here.
        MkPadGetState(0)->pressed = 0;
        keyboardWait = 0;
        ASSERT_TRUE(KeyboardSystemInit(&k_));
    }
    void TearDown() override {
        // KeyboardSystemEnd sets result to null, so this closes only a screen that the test left
        // open, for example after a failed assertion.
        if (k_.result != nullptr) KeyboardSystemEnd(&k_, nullptr, 0);
        ImeTextInputSetCharHook(nullptr);
        velmora::test::WindowsReset();
        libWinFinalize();
    }
    static void Pump() {
        // A fixed number of rounds, so that several queued events are delivered without waiting
        // for an empty queue.
        for (int i = 0; i < 64; ++i)
            libWinPumpMessages();
    }
    static void Push(const SDL_Event& event) {
        // SDL copies the event into its queue, so the callers' local events may go out of scope.
        // It answers 1 when queued, 0 when filtered and a negative value on error.
        ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 1);
    }
    static void Key(SDL_Keycode sym, SDL_Scancode scancode) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        event.key.state = SDL_PRESSED;
        Push(event);
    }
    static void Text(Uint32 type, const char* utf8) {
        SDL_Event event{};
        event.type = type;
        // Composition and committed text use different members of the event union, so the type
        // decides which one is filled. Longer text is cut to the member's fixed size.
        if (type == SDL_TEXTEDITING)
            std::snprintf(event.edit.text, sizeof event.edit.text, "%s", utf8);
        else
            std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
        Push(event);
    }
    // Start with an initial text and the name entry's guard.
    void Start(const char* initial, int32_t wait = 0, uint32_t maxChars = 16) {
        // Limit, text, title and guard are all in place before KeyboardSystemStart opens the
        // screen.
        KeyboardSystemSetMaxLength(&k_, maxChars);
        KeyboardSystemSetText(&k_, initial);
        std::snprintf(k_.title, sizeof k_.title, "Name");
        keyboardWait = wait;
        ASSERT_TRUE(KeyboardSystemStart(&k_, 0));
        Pump();
    }
    // One frame: the events pushed are delivered, then the screen's step.
    bool Frame() {
        Pump();
        // True while the screen is still open, false once it was accepted or cancelled.
        return KeyboardSystemUpdate(&k_);
    }
    KeyboardSystem k_{};
};

TEST_F(KeyboardSystemTest, EnterIsIgnoredDuringTheGuardAndAcceptsTheTypedTextAfter) {
    Start("Ann", 25);
    EXPECT_TRUE(KeyboardScreenIsOpen());
    Text(SDL_TEXTINPUT, "e");
    // With a guard of 25, Enter in frames 1 to 25 leaves the screen open and the one in frame 26
    // closes it. Typing is not held back: the "e" arrives in frame 1 and is kept.
    for (int frame = 1; frame <= 25; ++frame) {
        Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
        ASSERT_TRUE(Frame()) << frame;
    }
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_FALSE(Frame());
    char out[32] = "untouched";
    EXPECT_EQ(KeyboardSystemEnd(&k_, out, sizeof out), 0u);
    EXPECT_STREQ(out, "Anne");
    EXPECT_FALSE(KeyboardScreenIsOpen());
    EXPECT_EQ(k_.result, nullptr);
}

TEST_F(KeyboardSystemTest, EscapeAndCancelGiveBackTheInitialText) {
    // A cancel with a non-empty initial text still answers 0 and copies that text out, dropping
    // what was typed. Only an empty initial text gives the answer 1.
    Start("Ann");
    Text(SDL_TEXTINPUT, "xyz");
    ASSERT_TRUE(Frame());
    Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(Frame());
    char out[32] = {};
    EXPECT_EQ(KeyboardSystemEnd(&k_, out, sizeof out), 0u);
    EXPECT_STREQ(out, "Ann");

    // An empty initial text and a cancel: answer 1 and out as it was.
    ASSERT_TRUE(KeyboardSystemInit(&k_));
    Start("");
    Text(SDL_TEXTINPUT, "q");
    ASSERT_TRUE(Frame());
    MkPadGetState(0)->pressed = MkPadCancelMask;
    EXPECT_FALSE(Frame());
    // The test sets pressed by hand, so it also has to release it, or the next screen would see
    // the button again.
    MkPadGetState(0)->pressed = 0;
    char kept[8] = "kept";
    EXPECT_EQ(KeyboardSystemEnd(&k_, kept, sizeof kept), 1u);
    EXPECT_STREQ(kept, "kept");
    // A screen never started answers 1 and touches nothing.
    ASSERT_TRUE(KeyboardSystemInit(&k_));
    EXPECT_EQ(KeyboardSystemEnd(&k_, kept, sizeof kept), 1u);
    EXPECT_STREQ(kept, "kept");
}

TEST_F(KeyboardSystemTest, TheDecideButtonAcceptsEvenDuringTheGuard) {
    Start("", 25);
    Text(SDL_TEXTINPUT, "\xE3\x81\x82\xE3\x81\x84");  // two kana
    ASSERT_TRUE(Frame());
    // Only one of the 25 guard frames has passed, so Enter would still be ignored here, but the
    // pad's button is not held back.
    MkPadGetState(0)->pressed = MkPadDecideMask;
    EXPECT_FALSE(Frame());
    MkPadGetState(0)->pressed = 0;
    // The text is six bytes and four fit before the NUL. The fourth would be the first byte of the
    // second kana, so the copy stops after three.
    char out[5] = {};  // room for one kana of three bytes and the NUL
    EXPECT_EQ(KeyboardSystemEnd(&k_, out, sizeof out), 0u);
    EXPECT_STREQ(out, "\xE3\x81\x82");
}

TEST_F(KeyboardSystemTest, TheBoxShowsTheCompositionInItsColourAndTheTitleItsFont) {
    // Static because the slots stay installed after this test and keep pointing into the image.
    static const std::vector<uint8_t> file = [] {
        ffu::Font font;
        font.format = 3;
        font.height = 20;
        font.glyphs.push_back(ffu::SyntheticGlyph('A', 20, 20));
        return ffu::Write(font, nullptr);
    }();
    for (int32_t slot : {0, 5}) {
        // A slot that already holds a font is left alone. The test needs a font to be there, not
        // this particular one.
        if (wndGetFontSlot(slot)->image == nullptr) {
            ASSERT_TRUE(
                wndFontInstall(slot, const_cast<uint8_t*>(file.data()), file.size(), 64, 64, 1));
        }
    }
    // Language 1 takes the input context away (the screens give it back), so it comes
    // last and types no composition.
    for (const auto& [language, slot] : {std::pair{4, 5u}, std::pair{1, 0u}}) {
        // Language 4 is expected to use font slot 5 and language 1 slot 0, for the title and the
        // box alike.
        SlSetLanguage(language);
        // KeyboardSystemEnd closes the screen at the end of each round, so the next one needs a
        // fresh initialisation.
        ASSERT_TRUE(KeyboardSystemInit(&k_));
        Start("ab");
        ASSERT_NE(k_.titleWindow, nullptr);
        EXPECT_STREQ(k_.titleWindow->name, "sys_keyboard_title");
        EXPECT_EQ(k_.titleWindow->text.fontSlot, slot) << language;
        EXPECT_EQ(k_.titleWindow->text.glyphHeight, 38.0f);
        EXPECT_EQ(k_.box.window->text.fontSlot, slot) << language;
        EXPECT_EQ(velmora::test::OwnText(k_.titleWindow), "Name");
        if (language == 4) {
            Text(SDL_TEXTEDITING, "\xE3\x81\x8B");
            ASSERT_TRUE(Frame());
            // The composition follows the committed "ab" between a colour tag and the tag that
            // ends it, so it is shown without being part of the text yet.
            EXPECT_EQ(velmora::test::OwnText(k_.box.window),
                      "ab#FontColorD[1.000000,0.300000,0.300000]\xE3\x81\x8B#FontColorB");
            Text(SDL_TEXTEDITING, "");
        }
        // A null buffer of size 0 closes the screen when nobody wants the text.
        KeyboardSystemEnd(&k_, nullptr, 0);
    }
}

TEST_F(KeyboardSystemTest, TextsAreCutOnCharacterBoundaries) {
    std::string long_text;
    for (int i = 0; i < 90; ++i)
        long_text += "\xE3\x81\x82";  // 270 bytes
    // 255 bytes hold exactly 85 kana of three bytes, so the cut leaves no partial character
    // behind.
    KeyboardSystemSetText(&k_, long_text.c_str());
    EXPECT_EQ(std::strlen(k_.initialText), 255u);  // 85 whole kana
    // A limit beyond the range is lowered to 255 rather than refused.
    KeyboardSystemSetMaxLength(&k_, 100000);
    EXPECT_EQ(k_.maxChars, 255u);
}

}  // namespace
