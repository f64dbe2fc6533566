// The text entry and the text-entry box with the real window layer: typing and
// compositions arrive as SDL events pushed the way an input method sends them
// (Xvfb has none of its own); the box's window-system calls go to the stand-ins.
#include "DeviceLayer/HumanInterface/ImeTextInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/SaveLayer.h"
#include "DeviceLayer/LibWin.h"
#include "DeviceLayer/ProcessLocks.h"
#include "SystemLayer/highend/zel/window/SysMessBox.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowTextLayout.h"
#include "ffu/FfuWriter.h"
#include "platform/base/TextConvert.h"
#include "platform/win32/Win32Ime.h"
#include "platform/win32/Win32Resource.h"
#include "support/WindowTestSupport.h"

namespace {

// The mark-up put before a composition in the display line; #FontColorB after the composition ends
// it.
const std::u16string kTag = u"#FontColorD[1.000000,0.300000,0.300000]";

std::string Utf8(const std::u16string& text) {
    // Four bytes for a UTF-16 unit is more than UTF-8 can need, and the extra one holds the
    // terminator. The source size is passed in bytes and includes its own terminator.
    std::string out(text.size() * 4 + 1, '\0');
    EXPECT_TRUE(Utf16ToUtf8(out.data(), out.size(), text.c_str(), (text.size() + 1) * 2));
    out.resize(std::strlen(out.c_str()));
    return out;
}

class ImeTest : public testing::Test {
protected:
    void SetUp() override {
        InitializeProcessLocks();
        SlSetLanguage(4);
        libWinSetAppParams(GetModuleHandleW(nullptr), "", SW_HIDE, 101, u"Velmora entry");
        ASSERT_TRUE(libWinInitialize(1280.0f, 720.0f, 1280.0f, 720.0f));
        // Takes in the events that opening the window has queued, so that they do not mix with
        // those a test pushes.
        Pump();
        velmora::test::WindowsReset();
    }
    // The hook, the entry and the windows are reset while the window layer is still up;
    // libWinFinalize has to come last. Opening with zeroed parameters leaves the entry without a
    // text or a length.
    void TearDown() override {
        ImeTextInputSetCharHook(nullptr);
        const ImeTextInputParams closed{};
        entry()->Open(&closed);
        velmora::test::WindowsReset();
        libWinFinalize();
    }

    static ImeTextInput* entry() { return GetImeTextInput(); }

    // Opens the entry first and then attaches it to the main window. A failed ASSERT here leaves
    // this helper but not the test that called it.
    static void OpenEntry(uint32_t maxLength, const char16_t* initial = u"",
                          uint32_t filter = kImeFilterPrintable) {
        const ImeTextInputParams params = {maxLength, 0, u"Name", initial, filter};
        ASSERT_TRUE(entry()->Open(&params));
        ASSERT_TRUE(entry()->Attach(libWinGetWork()->window));
    }

    // Pushed events reach the entry when messages are pumped, so a test pumps before it looks at
    // the result. The 64 rounds leave room for several queued events.
    static void Pump() {
        for (int i = 0; i < 64; ++i)
            libWinPumpMessages();
    }

    // The event's text array has a fixed size, and snprintf cuts what does not fit. Longer input
    // must be split by the caller or sent as an extended editing event.
    static void PushText(Uint32 type, const std::string& utf8, int start = 0) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_TEXTEDITING) {
            std::snprintf(event.edit.text, sizeof(event.edit.text), "%s", utf8.c_str());
            event.edit.start = start;
        } else {
            std::snprintf(event.text.text, sizeof(event.text.text), "%s", utf8.c_str());
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // A composition that the input method commits as `result`.
    static void Compose(const std::string& composing, const std::string& result) {
        // The empty editing event ends the composition before its result arrives. The three events
        // are queued together and pumped once, in the order an input method sends them.
        PushText(SDL_TEXTEDITING, composing, 1);
        PushText(SDL_TEXTEDITING, "");
        PushText(SDL_TEXTINPUT, result);
        Pump();
    }

    // Goes straight to OnChar without the event queue, so no pump is needed. It passes single
    // UTF-16 units, which makes a surrogate pair arrive as two calls.
    static void Type(const std::u16string& text) {
        for (char16_t c : text)
            entry()->OnChar(c);
    }
};

TEST_F(ImeTest, ACommittedResultIsTakenWholeOrNotAtAll) {
    OpenEntry(8);
    Type(u"abcdefg");
    // Seven of eight places are taken. Two more characters would make nine, so neither goes in,
    // while the single one below fills the last place.
    Compose("xy", "\xE3\x81\x82\xE3\x81\x84");  // two characters: one too many
    EXPECT_EQ(entry()->GetText(), u"abcdefg");
    Compose("x", "\xE3\x81\x82");
    EXPECT_EQ(entry()->GetText(), u"abcdefg\u3042");
    EXPECT_EQ(entry()->GetCaret(), 8);

    OpenEntry(8, u"", kImeFilterDigits);
    // The letter spoils the whole committed result, digits included. Typed characters are filtered
    // one by one instead, so of "3x4" just the x is dropped.
    Compose("1", "12a");
    EXPECT_EQ(entry()->GetText(), u"");
    Compose("1", "12");
    Type(u"3x4");
    EXPECT_EQ(entry()->GetText(), u"1234");
}

// A "#" opens a mark-up tag in the display line, so one that belongs to the text or to the
// composition is doubled there.
TEST_F(ImeTest, TheDisplayLineMarksTheCompositionAndDoublesHashes) {
    OpenEntry(16, u"a#b");
    entry()->OnKeyDown(VK_LEFT);
    EXPECT_EQ(entry()->GetDisplayText(), u"a##b");
    PushText(SDL_TEXTEDITING, "\xE3\x81\x8B#", 1);
    Pump();
    EXPECT_EQ(entry()->GetDisplayText(), u"a##" + kTag + u"\u304B##" + u"#FontColorB" + u"b");
    // The display caret counts characters before doubling and without tags: two of the text, "a"
    // and "#", plus one inside the composition.
    EXPECT_EQ(entry()->GetDisplayCaret(), 2 + 1);
    PushText(SDL_TEXTEDITING, "");
    Pump();
    EXPECT_EQ(entry()->GetDisplayText(), u"a##b");
    EXPECT_EQ(entry()->GetDisplayCaret(), 2);
}

TEST_F(ImeTest, CaretMovesAndDeletionsStayInsideTheText) {
    OpenEntry(16, u"abc");
    entry()->OnKeyDown(VK_DELETE);  // at the end: nothing
    EXPECT_EQ(entry()->GetText(), u"abc");
    entry()->OnKeyDown(VK_HOME);
    entry()->OnChar(8);  // at 0: nothing
    EXPECT_EQ(entry()->GetText(), u"abc");
    EXPECT_EQ(entry()->GetCaret(), 0);
    entry()->OnKeyDown(VK_LEFT);
    EXPECT_EQ(entry()->GetCaret(), 0);
    // The caret goes from 0 to 1, so Delete takes the "b" after it and leaves "ac".
    entry()->OnKeyDown(VK_RIGHT);
    entry()->OnKeyDown(VK_DELETE);
    EXPECT_EQ(entry()->GetText(), u"ac");
    entry()->OnKeyDown(VK_END);
    entry()->OnKeyDown(VK_RIGHT);
    EXPECT_EQ(entry()->GetCaret(), 2);
    entry()->OnChar(8);
    EXPECT_EQ(entry()->GetText(), u"a");
    // False tells the caller that the entry has no use for the key.
    EXPECT_FALSE(entry()->OnKeyDown(VK_UP));
}

TEST_F(ImeTest, ASurrogatePairIsOneCharacter) {
    OpenEntry(16, u"a\U0001F600b");
    entry()->OnKeyDown(VK_LEFT);
    // Caret positions count UTF-16 units. The text has four, so the first step left goes from 4 to
    // 3 and the second passes both halves of the pair to reach 1.
    entry()->OnKeyDown(VK_LEFT);
    EXPECT_EQ(entry()->GetCaret(), 1);
    entry()->OnKeyDown(VK_RIGHT);
    EXPECT_EQ(entry()->GetCaret(), 3);
    entry()->OnChar(8);
    EXPECT_EQ(entry()->GetText(), u"ab");
    // Typed as its two halves it goes in whole; a lone half never does.
    Type(u"\U0001F601");
    entry()->OnChar(0xDE00);
    EXPECT_EQ(entry()->GetText(), u"a\U0001F601b");
    entry()->OnKeyDown(VK_LEFT);
    entry()->OnKeyDown(VK_DELETE);
    EXPECT_EQ(entry()->GetText(), u"ab");
    // One unit short of room: the pair is refused, not split.
    OpenEntry(3, u"ab");
    // The length limit counts units as well: "ab" leaves one of three free, and the pair needs
    // two.
    Type(u"\U0001F601");
    EXPECT_EQ(entry()->GetText(), u"ab");
}

std::vector<std::u16string> gHooked;
// Records the character together with the text at the time of the call, which shows whether the
// hook runs before or after the insertion.
void Hook(char16_t c) {
    gHooked.push_back(std::u16string(1, c) + u":" + GetImeTextInput()->GetText());
}

TEST_F(ImeTest, TheCharacterHookComesFirstAndReturnIsIgnored) {
    OpenEntry(16);
    ImeTextInputSetCharHook(Hook);
    PushText(SDL_TEXTINPUT, "x");
    Pump();
    entry()->OnChar(13);
    EXPECT_EQ(entry()->GetText(), u"x");
    // "x:" has an empty text part, so the hook ran before the x went in. Return reaches the hook
    // too, although the text does not take it.
    EXPECT_EQ(gHooked, (std::vector<std::u16string>{u"x:", u"\r:x"}));
}

// In this language, opening the entry takes the input method's context off the window and keeps
// it, along with the window, so that it can be associated again later.
TEST_F(ImeTest, LanguageOneTakesComposedResultsAsCharacters) {
    SlSetLanguage(1);
    HIMC context = ImmGetContext(libWinGetWork()->window);
    ASSERT_TRUE(ImmSetConversionStatus(context, 0x1B, 0));
    OpenEntry(4);
    EXPECT_EQ(ImmGetContext(libWinGetWork()->window), nullptr);
    EXPECT_EQ(ImeTextInputDetachedContext(), context);
    DWORD conversion = 0;
    ImmGetConversionStatus(context, &conversion, nullptr);
    EXPECT_EQ(conversion, 0x10u);
    // Six letters for four places: the first four go in and the rest are dropped, unlike a
    // composed result in the other tests, which is refused whole.
    Compose("\xE3\x81\x8B", "abcdef");  // more than fits: character by character
    EXPECT_EQ(entry()->GetText(), u"abcd");
    EXPECT_EQ(entry()->GetComposition(), u"");
    // With the context back, compositions come again.
    ImmAssociateContext(ImeTextInputDetachedWindow(), ImeTextInputDetachedContext());
    // The language changes before the entry is opened again, since opening it under language 1
    // would detach the context once more.
    SlSetLanguage(4);
    OpenEntry(16);
    PushText(SDL_TEXTEDITING, "\xE3\x81\x8B");
    Pump();
    EXPECT_EQ(entry()->GetComposition(), u"\u304B");
}

TEST_F(ImeTest, ALongCommitInTwoTextEventsIsOneResult) {
    const std::u16string sixteen =
        u"\u65E5\u672C\u8A9E\u306E\u6587\u5B57\u5217\u3092\u5165\u529B"
        u"\u3057\u307E\u3057\u305F\u3002\u3042";
    const std::string all = Utf8(sixteen);
    ASSERT_EQ(all.size(), 48u);
    // With room for 15 the text stays empty. Had the first event been taken by itself, its ten
    // characters would have fitted, so the two parts must be joined before the length is checked.
    for (uint32_t maxLength : {16u, 15u}) {
        SCOPED_TRACE(maxLength);
        OpenEntry(maxLength);
        PushText(SDL_TEXTEDITING, "\xE3\x81\x8B\xE3\x81\xAA", 1);
        Pump();
        EXPECT_EQ(entry()->GetDisplayText(), kTag + u"\u304B\u306A#FontColorB");
        EXPECT_EQ(entry()->GetDisplayCaret(), 1);
        // SDL splits a commit longer than its event's 32 bytes.
        PushText(SDL_TEXTEDITING, "");
        // 30 bytes are ten characters of three bytes, so the cut falls between characters and both
        // parts fit into an event.
        PushText(SDL_TEXTINPUT, all.substr(0, 30));
        PushText(SDL_TEXTINPUT, all.substr(30));
        Pump();
        EXPECT_EQ(entry()->GetDisplayText(), maxLength == 16 ? sixteen : u"");
        EXPECT_EQ(entry()->GetComposition(), u"");
    }
}

TEST_F(ImeTest, ACompositionLongerThanAnEditingEventComesWhole) {
    OpenEntry(32);
    // Twenty characters of three bytes make 60, more than the fixed array of a plain editing event
    // holds, so the text travels as an allocated string.
    const std::u16string long_ = std::u16string(20, u'\u304B');
    SDL_Event event{};
    event.type = SDL_TEXTEDITING_EXT;
    event.editExt.text = SDL_strdup(Utf8(long_).c_str());  // the window layer frees it
    event.editExt.start = 20;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Pump();
    EXPECT_EQ(entry()->GetComposition(), long_);
    EXPECT_EQ(entry()->GetDisplayCaret(), 20);
}

// --- the text-entry box --------------------------------------------------------

class SysMessBoxTest : public ImeTest {
protected:
    // The box goes before the base class shuts the window layer down. Some tests have closed it
    // already, so closing a closed box must do no harm.
    void TearDown() override {
        SysMessBoxClose(&box_);
        ImeTest::TearDown();
    }
    // The parameters live in a member, so the pointer given to the box stays valid for the whole
    // test.
    bool Open(uint32_t maxLength = 16, const char16_t* initial = u"", int32_t fontSize = 38) {
        params_ = {maxLength, 0, u"Name", initial, kImeFilterPrintable};
        return SysMessBoxOpen(&box_, &params_, nullptr, fontSize, 0);
    }
    WindowRecord* Window() { return box_.window; }

    SysMessBox box_{};
    ImeTextInputParams params_{};
};

TEST_F(SysMessBoxTest, OpensItsWindowAndTheEntryOnce) {
    ASSERT_TRUE(Open(16, u"ab#"));
    WindowRecord* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->name, "sys_mess_box");
    EXPECT_EQ(window->style, 0xC0400180u);  // a pool record, centred on (1056, 756)
    // Half the size is taken off the centre: 1056 - 960 / 2 = 576 and 756 - 324 / 2 = 594.
    EXPECT_EQ(window->frame.x, 576.0f);
    EXPECT_EQ(window->frame.y, 594.0f);
    EXPECT_EQ(window->frame.width, 960.0f);
    EXPECT_EQ(window->frame.height, 324.0f);
    EXPECT_EQ(window->textEntry.palette, 11);
    EXPECT_TRUE(window->text.textFlags & kTextEdging);
    // The caret counts the three characters of "ab#", although the shown text has four because of
    // the doubled hash.
    EXPECT_EQ(window->text.caretIndex, 3);
    EXPECT_EQ(velmora::test::OwnText(window), "ab##");
    EXPECT_TRUE(entry()->IsAttached());
    // A second opening changes nothing.
    window->text.caretIndex = 99;
    // The 99 is a mark that an opening would overwrite; finding it again below shows that the
    // refused call left the window and the entry as they were.
    EXPECT_FALSE(Open(4, u"zz"));
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(window->text.caretIndex, 99);
    EXPECT_EQ(entry()->GetText(), u"ab#");
    SysMessBoxClose(&box_);
    EXPECT_EQ(box_.window, nullptr);
    EXPECT_FALSE(velmora::test::WindowOpen(window));
}

TEST_F(SysMessBoxTest, TheFontFollowsTheLanguage) {
    // Slots 0, 5 and 8 hold fonts of 20 x 20 glyphs; slot 3, which windows start with,
    // holds none, so a box whose language names no slot keeps slot 0 at 22 x 22.
    static const std::vector<uint8_t> file = [] {
        ffu::Font font;
        font.format = 3;
        font.height = 20;
        font.glyphs.push_back(ffu::SyntheticGlyph('A', 20, 20));
        return ffu::Write(font, nullptr);
    }();
    for (int32_t slot : {0, 5, 8}) {
        // A slot that already holds an image is left as it is. The font bytes are static, so they
        // outlive this test along with the slots installed from them.
        if (wndGetFontSlot(slot)->image == nullptr) {
            ASSERT_TRUE(wndFontInstall(slot, const_cast<uint8_t*>(file.data()), file.size(), 64, 64, 1));
        }
    }
    const struct {
        int32_t language;
        uint32_t slot;
        float height;
    } cases[] = {{1, 0, 40}, {0, 8, 40}, {4, 5, 40}, {2, 0, 22}};
    for (const auto& c : cases) {
        SlSetLanguage(c.language);
        ASSERT_TRUE(Open(16, u"", 20)) << c.language;
        EXPECT_EQ(Window()->text.fontSlot, c.slot) << c.language;
        EXPECT_EQ(Window()->text.glyphHeight, c.height) << c.language;
        SysMessBoxClose(&box_);
        // Opening under language 1 detaches the input method's context, so it is put back before
        // the next case.
        ImmAssociateContext(libWinGetWork()->window, ImeTextInputDetachedContext());
    }
}

// The open and close step is called directly and animTime is set by hand, so no frames have to
// run. It returns 0 while its phase is unfinished and 1 when it is done.
TEST_F(SysMessBoxTest, ButtonsOpenOnTheEighthFrameAtTheirPlaces) {
    SysMessBoxSetButton(&box_, 0, 4);
    SysMessBoxSetButton(&box_, 1, 5);
    ASSERT_TRUE(Open());
    WindowRecord* window = Window();
    window->animTime = 7;
    EXPECT_EQ(SysMessBoxOpenClose(box_.window, 0), 0u);
    EXPECT_EQ(box_.button[0].window, nullptr);
    window->animTime = 8;
    EXPECT_EQ(SysMessBoxOpenClose(box_.window, 0), 1u);
    EXPECT_EQ(box_.flags & kBoxButtonsOpened, kBoxButtonsOpened);
    // The buttons stand along the bottom of the box's client area.
    EXPECT_EQ(box_.button[0].x, 576.0f - 160.0f + 960.0f);
    // With these numbers button 0 stands at (1376, 854), 160 in from the right edge, and button 1
    // starts at the left edge.
    EXPECT_EQ(box_.button[0].y, 594.0f + 324.0f - 64.0f);
    EXPECT_EQ(box_.button[1].x, 576.0f);
    ASSERT_NE(box_.button[1].window, nullptr);
    EXPECT_EQ(box_.button[1].window->prev, box_.window);
    // The result a button's window carries is the button's index.
    EXPECT_EQ(wndGetResult(box_.button[1].window), 1);
    EXPECT_EQ(box_.button[1].flags & kSysButtonSelected, kSysButtonSelected);  // the last set
    EXPECT_EQ(box_.button[0].flags & kSysButtonSelected, 0u);
    EXPECT_EQ(SysMessBoxOpenClose(box_.window, 1), 1u);
    // The same phase gives 1 at time 8 and 0 at time 3, so the answer follows animTime and is not
    // remembered from the call before.
    window->animTime = 3;
    EXPECT_EQ(SysMessBoxOpenClose(box_.window, 1), 0u);
    EXPECT_EQ(SysMessBoxOpenClose(box_.window, 2), 0u);
}

TEST_F(SysMessBoxTest, PassiveButtonsAndButtonsWithoutAnImage) {
    SysMessBoxSetButton(&box_, 0, 0);  // enabled, but no image: never opens
    SysMessBoxSetButton(&box_, 1, 5);
    ASSERT_TRUE(Open());
    SysMessBoxSetButtonsPassive(&box_);
    // The mark is set by hand so that an opening that cleared it would show. Button 1 was the last
    // one set and would be selected if the buttons were not passive.
    box_.button[1].flags = kSysButtonMark;
    Window()->animTime = 8;
    SysMessBoxOpenClose(box_.window, 0);
    EXPECT_EQ(box_.button[0].window, nullptr);
    EXPECT_EQ(box_.buttonFlags[0] & kBoxButtonOpened, 0u);
    ASSERT_NE(box_.button[1].window, nullptr);
    EXPECT_EQ(box_.button[1].flags, kSysButtonMark);  // neither mark cleared nor selected
}

struct Drawn {
    float x, y, z, w, h;
    uintptr_t first, second;
};
// The callback is a plain function with no access to the fixture, so its last call is kept here.
Drawn gDrawn;
void Draw(float x, float y, float z, float w, float h, uintptr_t first, uintptr_t second) {
    gDrawn = {x, y, z, w, h, first, second};
}

TEST_F(SysMessBoxTest, EachFrameTheCaretFollowsAndTheCallbackDraws) {
    ASSERT_TRUE(Open(16, u"abc"));
    box_.drawCallback = Draw;
    // Wider than 32 bits, to show that the argument reaches the callback at full pointer size.
    box_.drawArguments[0] = static_cast<uintptr_t>(0x123456789ull);
    entry()->OnKeyDown(VK_HOME);
    // The entry's caret moved from 3 to 0 with Home; this call carries it over to the window and
    // runs the draw callback.
    EXPECT_EQ(SysMessBoxProc(box_.window, 0, 0, 0), 0u);
    EXPECT_EQ(Window()->text.caretIndex, 0);
    EXPECT_EQ(gDrawn.x, 576.0f);  // the client area of the box centred on x 1056
    EXPECT_EQ(gDrawn.h, 324.0f);
    EXPECT_EQ(gDrawn.first, static_cast<uintptr_t>(0x123456789ull));
}

TEST_F(SysMessBoxTest, AnOverLongLineIsShownCutNeverEmpty) {
    // Each hash is shown doubled, so 400 of them take 800 bytes; the 74 characters add three bytes
    // each, 222 in all.
    std::u16string initial(400, u'#');
    initial += std::u16string(74, u'\u3042');  // 800 + 222 bytes of UTF-8
    ASSERT_TRUE(Open(1000, initial.c_str()));
    EXPECT_EQ(std::strlen(SysMessBoxShownText()), 1022u);
    PushText(SDL_TEXTEDITING, "\xE3\x81\x8B\xE3\x81\x8B\xE3\x81\x8B");
    Pump();
    // Pumping changes the entry; this call brings its new display line into the box.
    SysMessBoxShowEntry(&box_);
    // The whole text fits; the composition's colour tag would not, and goes whole.
    const std::string shown = SysMessBoxShownText();
    EXPECT_EQ(shown.size(), 1022u);
    std::string whole(4096, '\0');
    const std::u16string line = entry()->GetDisplayText();
    ASSERT_TRUE(Utf16ToUtf8(whole.data(), whole.size(), line.c_str(), (line.size() + 1) * 2));
    // What is shown must be a plain prefix of the full line, cut before the tag and with nothing
    // rearranged.
    EXPECT_EQ(whole.compare(0, shown.size(), shown), 0);
    EXPECT_EQ(velmora::test::OwnText(Window()), shown);
    // Neither a doubled "#" nor a mark-up tag is cut in two.
    SysMessBoxClose(&box_);
    ASSERT_TRUE(Open(1000, (u"a" + std::u16string(510, u'#')).c_str()));
    PushText(SDL_TEXTEDITING, "#");
    Pump();
    SysMessBoxShowEntry(&box_);
    // "a" and 510 doubled hashes make 1021 bytes. The tag that follows is left out entirely, so no
    // part of it shows up as text.
    EXPECT_EQ(std::string(SysMessBoxShownText()), "a" + std::string(1020, '#'));
    SysMessBoxClose(&box_);
    ASSERT_TRUE(Open(1000, (u"ab" + std::u16string(509, u'#')).c_str()));
    EXPECT_EQ(std::string(SysMessBoxShownText()), "ab" + std::string(1018, '#'));
    // With the caret after "a", the composition and its tags stand ahead of the hashes and the cut
    // falls among the doubled ones.
    entry()->OnKeyDown(VK_HOME);
    entry()->OnKeyDown(VK_RIGHT);
    PushText(SDL_TEXTEDITING, "x");
    Pump();
    SysMessBoxShowEntry(&box_);
    const std::string shown2 = SysMessBoxShownText();
    EXPECT_EQ(shown2.compare(0, 2, "a#"), 0);
    // Before the hashes come 53 bytes: "a", a tag of 39, "x", a tag of 11 and "b". Whole pairs
    // keep the total odd, and half a pair would make it even.
    EXPECT_EQ(shown2.size() % 2, 1u);  // "a", then whole tags and doubled hashes
}

}  // namespace
