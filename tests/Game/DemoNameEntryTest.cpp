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

#include <cstring>
#include <string>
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
constexpr int kHeldFrames = 4;     // a key stays down this long, as a finger keeps it
constexpr int kKeyGap = 3;         // frames between one key's release and the next press
constexpr int kPastGuard = 32;     // frames after the keyboard opens: its guard of 25 is over
constexpr int kClosedFrames = 12;  // frames the menu is watched once the keyboard closed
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
    {SDLK_l, SDL_SCANCODE_L, "L"}, {SDLK_i, SDL_SCANCODE_I, "i"}, {SDLK_k, SDL_SCANCODE_K, "k"},
    {SDLK_a, SDL_SCANCODE_A, "a"}, {SDLK_a, SDL_SCANCODE_A, "a"}, kBackspace,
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

enum class Step {
    kMenuSettles,
    kToNameItem,
    kOpenKeyboard,
    kTypeName,
    kKeepName,
    kWatchClosed,
    kReopen,
    kTypeMore,
    kLeave,
    kWatchLeft,
    kDone,
};

Step gStep = Step::kMenuSettles;
Keys gKeys;
int gFrames = 0, gInStep = 0;
std::string gSeen;

void Note(const std::string& what) {
    gSeen += (gSeen.empty() ? "" : " | ") + what;
}

void Next(Step step) {
    gStep = step;
    gInStep = 0;
}

// The text the menu's name row shows.
std::string NameRow(const WindowRecord* menu) {
    const WindowTextEntry* entry = menu->textEntry.next;
    for (int32_t i = 0; entry != nullptr && i < kNameItem; ++i) entry = entry->next;
    return entry != nullptr && entry->text != nullptr ? entry->text : "";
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

void PlayScript() {
    ++gFrames;
    ++gInStep;
    WindowRecord* menu = DemoMenuWindow();
    switch (gStep) {
        case Step::kMenuSettles:
            // gInStep counts the frames the menu has stood still.
            if (menu == nullptr || (menu->style & kWndStyleAnimating)) {
                gInStep = 0;
            } else if (gInStep >= kSettledFrames) {
                gKeys.Start({kDown, kDown, kDown});
                Next(Step::kToNameItem);
            }
            break;
        case Step::kToNameItem:
            if (gKeys.Step()) {
                Note("item " + std::to_string(wndGetItemIndex(menu)));
                gKeys.Start({kEnter});
                Next(Step::kOpenKeyboard);
            }
            break;
        case Step::kOpenKeyboard:
            gKeys.Step();
            if (KeyboardScreenIsOpen()) {
                Note("open " + BoxText() + " " + Context());
                gKeys.Start(kFirstName);
                Next(Step::kTypeName);
            } else if (gInStep > 60) {
                Note("the keyboard did not open");
                Next(Step::kDone);
            }
            break;
        case Step::kTypeName:
            if (gKeys.Step() && gInStep >= kPastGuard) {
                Note((KeyboardScreenIsOpen() ? "typed " : "closed early ") + BoxText());
                gKeys.Start({kEnter});
                Next(Step::kKeepName);
            }
            break;
        case Step::kKeepName:
            gKeys.Step();
            if (!KeyboardScreenIsOpen()) {
                Note("kept '" + NameRow(menu) + "' " + Context());
                Next(Step::kWatchClosed);
            } else if (gInStep > 60) {
                Note("Enter did not close the keyboard");
                Next(Step::kDone);
            }
            break;
        case Step::kWatchClosed:
            // The Enter that closed the keyboard is held for some frames yet.
            gKeys.Step();
            if (KeyboardScreenIsOpen()) {
                Note("reopened by the held Enter");
                Next(Step::kDone);
            } else if (gInStep >= kClosedFrames) {
                gKeys.Start({kEnter});
                Next(Step::kReopen);
            }
            break;
        case Step::kReopen:
            gKeys.Step();
            if (KeyboardScreenIsOpen()) {
                Note("open " + BoxText());
                gKeys.Start(kMoreLetters);
                Next(Step::kTypeMore);
            } else if (gInStep > 60) {
                Note("the keyboard did not open again");
                Next(Step::kDone);
            }
            break;
        case Step::kTypeMore:
            if (gKeys.Step() && gInStep >= kPastGuard) {
                Note("typed " + BoxText());
                gKeys.Start({kEscape});
                Next(Step::kLeave);
            }
            break;
        case Step::kLeave:
            gKeys.Step();
            if (!KeyboardScreenIsOpen()) {
                Note("left '" + NameRow(menu) + "' " + Context());
                Next(Step::kWatchLeft);
            } else if (gInStep > 60) {
                Note("Escape did not close the keyboard");
                Next(Step::kDone);
            }
            break;
        case Step::kWatchLeft:
            gKeys.Step();
            if (gInStep >= kClosedFrames) {
                Note(KeyboardScreenIsOpen() ? "reopened" : "menu");
                Next(Step::kDone);
            }
            break;
        case Step::kDone:
            AppRequestExit(0);
            break;
    }
    if (gFrames >= kFrameLimit) AppRequestExit(0);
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
                const int status = velmora::test::RunDemoGame(VELMORA_DEMO_FOLDER, sandbox, PlayScript);
                return "status " + std::to_string(status) + ": " + gSeen;
            },
            240);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string expected = std::string("status 0: item 3 | open box '' ") + language.contextWhileOpen +
                                     " | typed box 'Lika' | kept '#Icon[62] Name: Lika' context"
                                     " | open box 'Lika' | typed box 'LikaZed'"
                                     " | left '#Icon[62] Name: Lika' context | menu";
        EXPECT_EQ(run.output, expected) << "language " << language.code;
    }
}

}  // namespace
