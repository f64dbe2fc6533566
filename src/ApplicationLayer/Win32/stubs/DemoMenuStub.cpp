#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"

#include <cstdio>

#include "ApplicationLayer/Win32/Device/HumanInterface/KeyboardSystem.h"
#include "ApplicationLayer/Win32/SaveLayer.h"
#include "SystemLayer/highend/zel/MkPad.h"
#include "SystemLayer/highend/zel/TaskManager.h"
#include "SystemLayer/highend/zel/window/WindowApi.h"
#include "SystemLayer/highend/zel/window/WindowCompose.h"
#include "SystemLayer/highend/zel/window/WindowInput.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowList.h"
#include "platform/win32/Win32Ime.h"

namespace {

constexpr uint32_t kMenuSkinType = 4;  // skin 0, the system skin
constexpr uint32_t kMenuStyle = kWndStyleList | kWndStyleNumbered | kWndStyleAutoHeight;
// In the 960 x 540 space: left of the logo still's plate, in the lower half, its four
// rows ending above the line of text under the still.
constexpr float kMenuLeft = 40.0f, kMenuTop = 314.0f, kMenuWidth = 280.0f;
constexpr int32_t kMenuFontSlot = 0;
constexpr int32_t kMenuRows = 0;  // every item shows
// After the tick broadcast (-1), before the windows' per-frame step (-900).
constexpr int32_t kMenuTaskPriority = -2;

const char* const kItems[] = {"#Icon[5] Start", "#Icon[11] Load", "#Icon[61] Options", nullptr};
constexpr int32_t kItemCount = static_cast<int32_t>(sizeof kItems / sizeof kItems[0]);
constexpr int32_t kStartItem = 0;  // decide runs the start action
constexpr int32_t kOptionsItem = 2;  // decide opens the options under the menu's task
constexpr int32_t kNameItem = 3;   // its text shows the name; decide opens the keyboard
constexpr uint32_t kNameChars = 12;
constexpr int32_t kKeyboardGuardFrames = 25;  // the name entry's guard against the deciding key
// The language whose text entry takes the main window's input context away.
constexpr int32_t kLanguageWithoutIme = 1;

struct DemoMenu {
    WindowRecord* window;
    WindowTextEntry items[kItemCount];
    KeyboardSystem keyboard;
    bool typing;
    bool decideHeld;  // the key or button that ended the keyboard is still down
    char name[kKeyboardTextBytes];
    char nameItem[kKeyboardTextBytes + 32];
};
DemoMenu gMenu;
void (*gStart)() = nullptr;
void (*gOptions)(Task* menu) = nullptr;
Task* gMenuTask = nullptr;

void ShowName() {
    std::snprintf(gMenu.nameItem, sizeof gMenu.nameItem, "#Icon[62] Name: %s", gMenu.name);
    gMenu.items[kNameItem].text = gMenu.nameItem;
    if (gMenu.window != nullptr) wndInvalidate(gMenu.window);
}

// The keyboard input screen over the menu, starting with the name.
void StartTyping() {
    KeyboardSystemInit(&gMenu.keyboard);
    KeyboardSystemSetMaxLength(&gMenu.keyboard, kNameChars);
    KeyboardSystemSetText(&gMenu.keyboard, gMenu.name);
    std::snprintf(gMenu.keyboard.title, sizeof gMenu.keyboard.title, "Name");
    keyboardWait = kKeyboardGuardFrames;
    KeyboardSystemStart(&gMenu.keyboard, 0);
    gMenu.typing = true;
}

// One frame of the keyboard screen; at its end the name it hands back is shown.
void StepTyping() {
    if (KeyboardSystemUpdate(&gMenu.keyboard)) return;
    char typed[kKeyboardTextBytes] = {};
    if (KeyboardSystemEnd(&gMenu.keyboard, typed, sizeof typed) == 0)
        std::snprintf(gMenu.name, sizeof gMenu.name, "%s", typed);
    gMenu.typing = false;
    gMenu.decideHeld = true;
    // The text entry took the input method away from the main window for this
    // language; the owner of the entry gives it back.
    if (SlGetLanguage() == kLanguageWithoutIme && ImeTextInputDetachedWindow() != nullptr)
        ImmAssociateContext(ImeTextInputDetachedWindow(), ImeTextInputDetachedContext());
    ShowName();
}

// True until the decide that may have ended the keyboard is let go: keys typed into
// the keyboard drive no action, so a held Enter would read as a new decide at once.
bool WaitingForRelease() {
    const MkPadState* pad = MkPadGetState(0);
    gMenu.decideHeld = gMenu.decideHeld && pad != nullptr && pad->IsHeld(MkPadDecideMask);
    return gMenu.decideHeld;
}

// Deciding on the name item opens the keyboard; the list takes input again after.
uint32_t MenuProc(WindowRecord* w, uint32_t message, uint32_t, uintptr_t) {
    if (message != kWndMsgFinished) return 0;
    w->state &= ~kWndStateFinished;
    if (wndGetItemIndex(w) == kNameItem && !gMenu.typing) StartTyping();
    if (wndGetItemIndex(w) == kStartItem && gStart) gStart();
    if (wndGetItemIndex(w) == kOptionsItem && gOptions && gMenuTask) gOptions(gMenuTask);
    return 0;
}

// The items as the window's entry chain after its own (empty) text.
void LinkItems(WindowRecord* w) {
    WindowTextEntry* previous = &w->textEntry;
    for (int32_t i = 0; i < kItemCount; ++i) {
        WindowTextEntry& item = gMenu.items[i];
        item = WindowTextEntry{};
        item.scale = 1.0f;
        item.text = kItems[i] != nullptr ? kItems[i] : gMenu.nameItem;
        item.prev = previous;
        previous->next = &item;
        previous = &item;
    }
}

WindowRecord* OpenMenu() {
    WindowDescriptor d{};
    wndInitDesc(&d);
    d.name = "DemoMenu";
    d.style = kMenuStyle;
    d.type = kMenuSkinType;
    d.x = kMenuLeft;
    d.y = kMenuTop;
    d.width = kMenuWidth;
    d.height = 0.0f;
    d.halfScreen = 1;
    d.proc = MenuProc;
    WindowRecord* w = wndCreate(&d);
    if (w == nullptr) return nullptr;
    wndSetFont(w, kMenuFontSlot, 0.0f, 0.0f);
    w->rowsWanted = kMenuRows;
    LinkItems(w);
    ShowName();
    wndListLayout(w);
    return w;
}

uint32_t DemoMenuProc(TaskManager*, uint32_t message, Task* task) {
    switch (message) {
        case kTaskMsgCreate:
            gMenu = DemoMenu{};
            gMenuTask = task;
            return 0;
        case kTaskMsgStep:
            if (gMenu.window == nullptr) gMenu.window = OpenMenu();
            // The options opened from the menu have its input until they end.
            if (CountChildTasks(task) > 0) return 0;
            if (gMenu.typing) {
                StepTyping();
                return 0;
            }
            // The window system's input hook reads the pad: up and down move the cursor.
            if (gMenu.window != nullptr && !WaitingForRelease()) wndUpdate(gMenu.window, nullptr);
            return 0;
        case kTaskMsgKill:
            gMenuTask = nullptr;
            if (gMenu.typing) KeyboardSystemEnd(&gMenu.keyboard, nullptr, 0);
            if (gMenu.window != nullptr) wndDestroy(gMenu.window);
            gMenu.window = nullptr;
            return 0;
        default:
            return 0;
    }
}

}  // namespace

Task* DemoMenuStart(void (*start)(), void (*options)(Task* menu)) {
    gStart = start;
    gOptions = options;
    return CreateTask(gTaskSystem.workRoot, 0, "DemoMenu", 0, kMenuTaskPriority, DemoMenuProc, 0);
}

WindowRecord* DemoMenuWindow() {
    return gMenu.window;
}
