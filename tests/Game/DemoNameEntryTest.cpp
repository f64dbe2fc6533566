// The demo menu's name item as a player uses it: the game's WinMain runs on the demo's
// working folder in a child process, and a frame-end hook plays a script of key
// presses and typing, pushed as the SDL events a desktop sends (a key goes down, its
// text arrives, the key comes up some frames later). The player moves down to the
// name item, decides with Enter, types a name while pressing Enter once too early,
// corrects a slip with Backspace and keeps the name with Enter; then opens the
// keyboard again, types more and leaves with Escape. What the hook saw is noted as a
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
#include "support/WindowTestSupport.h"

#ifndef VELMORA_DEMO_FOLDER
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kFrameLimit = 6000;
constexpr int kSettledFrames = 3;
constexpr int kHeldFrames = 4;  // a key stays down this long, as a finger keeps it
constexpr int kKeyGap = 3;      // frames between one key's release and the next press
constexpr int kPastGuard = 32;  // frames into a step after the opening one: the guard of 25 is over
constexpr int32_t kNameItem = 3;

// One key of the script: the key and the text it types (or null).
struct Press {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    const char* text;
};

void Push(SDL_Event event) {
    SDL_PushEvent(&event);
}

void Key(Uint32 type, const Press& press) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = press.sym;
    event.key.keysym.scancode = press.scancode;
    Push(event);
    if (type == SDL_KEYDOWN && press.text != nullptr) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::snprintf(text.text.text, sizeof text.text.text, "%s", press.text);
        Push(text);
    }
}

const Press kDown{SDLK_DOWN, SDL_SCANCODE_DOWN, nullptr};
const Press kEnter{SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr};
const Press kEscape{SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr};
const Press kBackspace{SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr};
// K and L are also the keyboard's decide and cancel keys, Backspace its second cancel.
const std::vector<Press> kFirstName = {
    kEnter,  // within the guard: ignored
    {SDLK_l, SDL_SCANCODE_L, "L"},
    {SDLK_i, SDL_SCANCODE_I, "i"},
    {SDLK_k, SDL_SCANCODE_K, "k"},
    {SDLK_a, SDL_SCANCODE_A, "a"},
    {SDLK_a, SDL_SCANCODE_A, "a"},
    kBackspace,
};
const std::vector<Press> kMoreLetters = {
    {SDLK_z, SDL_SCANCODE_Z, "Z"}, {SDLK_e, SDL_SCANCODE_E, "e"}, {SDLK_d, SDL_SCANCODE_D, "d"}};

// Plays a list of presses, one at a time, from the frame it is started.
struct Keys {
    std::vector<Press> presses;
    size_t next = 0;
    int frame = 0;

    void Start(std::vector<Press> list) {
        presses = std::move(list);
        next = 0;
        frame = 0;
    }
    // The frame's events; true once every key has been released.
    bool Step() {
        if (next == presses.size()) return true;
        if (frame == 0) Key(SDL_KEYDOWN, presses[next]);
        if (frame == kHeldFrames) Key(SDL_KEYUP, presses[next]);
        if (++frame == kHeldFrames + kKeyGap) {
            frame = 0;
            ++next;
        }
        return next == presses.size();
    }
};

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

// One step of the script: the keys it plays from its first frame, then what it waits
// for: its keys played and released, at least `frames` frames since it began, and the
// keyboard open or closed. At the end it notes what it saw; a step that waits too long
// notes that instead and ends the script.
struct ScriptStep {
    std::vector<Press> keys;
    int frames;
    bool keyboardOpen;
    std::string (*seen)();
};

const ScriptStep kScript[] = {
    {{kDown, kDown, kDown}, 0, false, [] { return "item " + MenuItem(); }},
    {{kEnter}, 0, true, [] { return "open " + BoxText() + " " + Context(); }},
    {kFirstName, kPastGuard, true, [] { return "typed " + BoxText(); }},
    // The Enter is held past the frame that closes the keyboard.
    {{kEnter}, 0, false, [] { return "kept " + NameRow() + " " + Context(); }},
    {{kEnter}, 0, true, [] { return "open " + BoxText(); }},
    {kMoreLetters, kPastGuard, true, [] { return "typed " + BoxText(); }},
    {{kEscape}, 0, false, [] { return "left " + NameRow() + " " + Context(); }},
};
constexpr size_t kSteps = sizeof kScript / sizeof kScript[0];
constexpr int kStepLimit = 240;  // frames a step may wait beyond its `frames`

Keys gKeys;
size_t gStep = 0;
int gFrames = 0, gStill = 0, gInStep = 0;
std::string gSeen;

void Note(const std::string& what) {
    gSeen += (gSeen.empty() ? "" : " | ") + what;
}

void PlayScript() {
    if (++gFrames >= kFrameLimit) AppRequestExit(0);
    // The script starts once the menu has stood still for some frames.
    const WindowRecord* menu = DemoMenuWindow();
    if (gStill < kSettledFrames) {
        gStill = menu != nullptr && !(menu->style & kWndStyleAnimating) ? gStill + 1 : 0;
        if (gStill == kSettledFrames) gKeys.Start(kScript[0].keys);
        return;
    }
    if (gStep == kSteps) return;
    const ScriptStep& step = kScript[gStep];
    const bool played = gKeys.Step();
    ++gInStep;
    if (!played || gInStep < step.frames) return;
    if (KeyboardScreenIsOpen() == step.keyboardOpen) {
        Note(step.seen());
    } else if (gInStep < step.frames + kStepLimit) {
        return;
    } else {
        Note("step " + std::to_string(gStep) + " waited in vain for the keyboard to " +
             (step.keyboardOpen ? "open" : "close"));
        gStep = kSteps - 1;
    }
    gInStep = 0;
    if (++gStep == kSteps) {
        AppRequestExit(0);
        return;
    }
    gKeys.Start(kScript[gStep].keys);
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
                const int status =
                    velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox, PlayScript);
                return "status " + std::to_string(status) + ": " + gSeen;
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
