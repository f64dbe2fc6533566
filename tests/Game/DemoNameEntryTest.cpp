// The demo menu's name item as a player uses it: the game's WinMain runs on the demo's
// working folder in a child process, and a play script presses keys and types,
// through the SDL events a desktop sends (a key goes down, its text arrives, the key
// comes up some frames later). The player moves down to the
// name item, decides with Enter, types a name while pressing Enter once too early,
// corrects a slip with Backspace and keeps the name with Enter; then opens the
// keyboard again, types more and leaves with Escape. What the script saw is noted as a
// line of observations: the keyboard's box, the name row, and whether the main
// window has its input context.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ApplicationLayer/Win32/Device/HumanInterface/KeyboardSystem.h"
#include "ApplicationLayer/Win32/LibWin.h"
#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "platform/win32/Win32Ime.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/WindowTestSupport.h"

#ifndef VELMORA_DEMO_FOLDER
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

using velmora::test::DemoStep;

constexpr int kSettledFrames = 3;
constexpr int kStepLimit = 240;  // frames a wait on the keyboard may take
constexpr int32_t kNameItem = 3;

// The player moves down to the name item and opens the keyboard; types a name with an
// Enter too early (within the keyboard's opening guard of 25 frames, so ignored) and
// a slip taken back with Backspace, and keeps it with Enter, held past the frame that
// closes the keyboard; opens it again, types more and leaves with Escape. K and L are
// also the keyboard's decide and cancel keys, Backspace its second cancel: typed as
// letters they are only text. A key stays down 4 frames, as a finger keeps it, with
// 3 frames before the next.
constexpr char kScript[] = R"(until-menu-still
key Down
wait 2
key Down
wait 2
key Down
wait 2
until-keyboard closed
note item item
key Return
until-keyboard open
note open box context
key Return
wait 2
type L L
type I i
type K k
type A a
type A a
key Backspace
until-keyboard open
note typed box
key Return
until-keyboard closed
note kept name context
key Return
until-keyboard open
note open box
type Z Z
type E e
type D d
wait 11
until-keyboard open
note typed box
key Escape
until-keyboard closed
note left name context
quit
)";

// The text the menu's name row shows.
std::string NameRow() {
    const WindowRecord* menu = DemoMenuWindow();
    if (menu == nullptr) return "no menu";
    const WindowTextEntry* entry = menu->textEntry.next;
    for (int32_t i = 0; entry != nullptr && i < kNameItem; ++i)
        entry = entry->next;
    return "'" + std::string(entry != nullptr && entry->text != nullptr ? entry->text : "") + "'";
}

std::string MenuItem() {
    return std::to_string(wndGetItemIndex(DemoMenuWindow()));
}

std::string BoxText() {
    return "box '" + velmora::test::OwnText(velmora::test::FindWindow("sys_mess_box")) + "'";
}

// Whether the main window has its input context now.
std::string Context() {
    HWND main = libWinGetWork()->window;
    HIMC context = ImmGetContext(main);
    if (context != nullptr) ImmReleaseContext(main, context);
    return context != nullptr ? "context" : "no context";
}

std::string gSeen;
int gStill = 0;

// The commands of this suite: waits on the menu and the keyboard, a key that types
// its letter as a desktop sends it (the key goes down, its text arrives, the key comes
// up), and a note of what the screen shows.
void DefineCommands(velmora::test::DemoScript* script) {
    script->Define("until-menu-still", 0,
                   [](const std::vector<std::string>&, int frame, std::string* message) {
                       const WindowRecord* menu = DemoMenuWindow();
                       gStill =
                           menu != nullptr && !(menu->style & kWndStyleAnimating) ? gStill + 1 : 0;
                       if (gStill >= kSettledFrames) return DemoStep::kDone;
                       if (frame < velmora::test::kDemoScriptDefaultMaxFrames)
                           return DemoStep::kWaiting;
                       *message = "the menu never stood still";
                       return DemoStep::kFailed;
                   });
    script->Define("until-keyboard", 1,
                   [](const std::vector<std::string>& words, int frame, std::string* message) {
                       if (KeyboardScreenIsOpen() == (words[0] == "open")) return DemoStep::kDone;
                       if (frame < kStepLimit) return DemoStep::kWaiting;
                       *message = "waited in vain for the keyboard to " +
                                  std::string(words[0] == "open" ? "open" : "close");
                       return DemoStep::kFailed;
                   });
    script->Define("type", 2, [](const std::vector<std::string>& words, int frame, std::string*) {
        const SDL_Scancode code = SDL_GetScancodeFromName(words[0].c_str());
        if (frame == 0) {
            velmora::test::DemoPushKey(code, true);
            velmora::test::DemoPushText(words[1]);
        }
        if (frame == velmora::test::kDemoScriptKeyFrames) velmora::test::DemoPushKey(code, false);
        return frame < velmora::test::kDemoScriptKeyFrames + 3 ? DemoStep::kWaiting
                                                               : DemoStep::kDone;
    });
    script->Define("note", -1, [](const std::vector<std::string>& words, int, std::string*) {
        std::string what = words.empty() ? "" : words[0];
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& part = words[i];
            what += " " + (part == "item"   ? MenuItem()
                           : part == "box"  ? BoxText()
                           : part == "name" ? NameRow()
                                            : Context());
        }
        gSeen += (gSeen.empty() ? "" : " | ") + what;
        return DemoStep::kDone;
    });
}

struct Language {
    const char* code;
    const char* contextWhileOpen;  // language 1's text entry takes the context away
};

TEST(DemoNameEntryTest, TheNameItemTakesATypedNameWithEnterAndKeepsItOnEscape) {
    for (const Language& language : {Language{"4", "context"}, Language{"1", "no context"}}) {
        testpack::TempFolder sandbox;
        const testchild::Result run = testchild::Run(
            [&]() -> std::string {
                setenv("VELMORA_LANGUAGE", language.code, 1);
                velmora::test::DemoScript script("name-entry");
                DefineCommands(&script);
                std::string error;
                if (!script.Parse(kScript, &error)) return error;
                velmora::test::DemoScriptInstall(&script);
                const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox,
                                                              velmora::test::DemoScriptFrameEnd);
                return "status " + std::to_string(status) + ": " + gSeen +
                       (script.Failure().empty() ? "" : " | " + script.Failure());
            },
            240);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string expected = std::string("status 0: item 3 | open box '' ") +
                                     language.contextWhileOpen +
                                     " | typed box 'Lika' | kept '#Icon[62] Name: Lika' context"
                                     " | open box 'Lika' | typed box 'LikaZed'"
                                     " | left '#Icon[62] Name: Lika' context";
        EXPECT_EQ(run.output, expected) << "language " << language.code;
    }
}

}  // namespace
